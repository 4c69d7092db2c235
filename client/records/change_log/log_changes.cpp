/*
 * Reads change-log rows and links them to the records and changes they belong to. A list built
 * from a record takes the log class of that record's data class, and one built from a change takes
 * the change's own class. On opening, BeforeOpen narrows such a list to rows naming its owner,
 * while a list of the log class alone is left as the base class made it. Each row reads its fields
 * by name, and builds its attribute list and its detail changes on first use. Lists hold plain
 * pointers to their owner, which must outlive them.
 */
#include "client/records/change_log/log_changes.h"

#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/records/grantees/grantees.h"
#include "common/base/var_utils.h"

namespace velmoran {

namespace {

// Runs in the constructor's initializer list, so a null record or a class without a log class
// raises before the base list is built.
IDataClass* LogClassOf(TDataRecord* record) {
  if (!record) throw EArgumentException("A change log needs its record");
  RefPtr<IDataClass> logClass = record->DataClass()->GetLogClass();
  if (!logClass)
    throw EClientError("TLogChanges", "Create", -1, esWarning,
                       "The data class " + record->DataClass()->GetName() + " has no change-log class");
  return logClass.get();  // kept by the record's data class
}

IDataClass* ClassOfChange(TLogChange* change) {
  if (!change) throw EArgumentException("A detail-change list needs its change");
  return change->DataClass();
}

}  // namespace

// ---- TLogChange ------------------------------------------------------------------------------

TLogChange::TLogChange(TRecordSession* session, IDataClass* logClass, IRecordList* records)
    : TDataRecord(session, logClass, records) {}

TLogChange::~TLogChange() = default;

// A null session, a session without data classes and an unknown name all end in the same error, so
// callers never get null.
TDataClass* TLogChange::DefaultLogClass(TRecordSession* session) {
  TDataClasses* classes = session ? session->GetDataClasses() : nullptr;
  TDataClass* found = classes ? classes->GetByName(kDefaultLogClass) : nullptr;
  if (!found)
    throw EClientError("TLogChange", "DefaultLogClass", -1, esWarning,
                       std::string("The change-log class ") + kDefaultLogClass +
                           " is not known to this session: the entry cannot be stored.");
  return found;
}

RefPtr<TRecord> TLogChange::CreateRecord() { return New<TLogChange>(RecordSession(), DataClass(), Records()); }

// A field the class lacks reads as an empty string, so callers cannot tell it from a field without
// text.
std::string TLogChange::Text(const char* field) const {
  const int32_t index = IndexOfField(field);
  return index < 0 ? std::string() : V2Str(GetValueByIndex(index));
}

// Null comes back for an empty USR, a missing grantee list, an unknown name, or a grantee that is
// not an IUser.
RefPtr<IUser> TLogChange::ChangedBy() {
  const std::string name = Text("USR");
  if (name.empty()) return nullptr;
  TGrantees* users = RecordSession()->GranteeList(1);
  return RefPtr<IUser>(dynamic_cast<IUser*>(users ? users->GetByName(name) : nullptr));
}

TDateTime TLogChange::ChangeTime() const {
  const int32_t index = IndexOfField("DAT");
  const Variant value = index < 0 ? Variant() : GetValueByIndex(index);
  return VarIsNullOrEmptyOrClear(value) ? 0 : V2DateTime(value);
}

std::string TLogChange::Label() const { return Text("LABEL"); }
std::string TLogChange::ChangeAction() const { return Text("ACTION"); }
std::string TLogChange::DataDataClass() const { return Text("RCLS"); }
std::string TLogChange::DataID() const { return Text("RID"); }

// An empty RATTRS gives an empty list, not null, and that list is kept as well.
ILogAttributes* TLogChange::ChangedAttributes() {
  if (!fAttributes) {
    // Parsed into a list of its own first: a text that fails leaves no half-filled cache.
    RefPtr<TLogAttributes> parsed(New<TLogAttributes>());
    const std::string text = Text("RATTRS");
    if (!text.empty()) parsed->FromString(text, true);
    fAttributes = parsed;
  }
  return fAttributes.get();
}

TLogChanges* TLogChange::DetailChanges() {
  if (!fDetailChanges) {
    // The type of this picks the constructor: as a TLogChange* it lists the rows under this change
    // by MID, while as a TDataRecord* it would look for the log of this row by RID.
    RefPtr<TLogChanges> details(New<TLogChanges>(RecordSession(), this));
    details->Open();
    // Kept only after Open succeeds, so a failed read is tried again on the next call. Once kept,
    // the list is not read again here.
    fDetailChanges = details;
  }
  return fDetailChanges.get();
}

// ---- TLogChanges -----------------------------------------------------------------------------

TLogChanges::TLogChanges(TRecordSession* session, TDataRecord* record)
    : TDataRecords(session, LogClassOf(record), false), fRecord(record) {
  // Set before anyone can open the list. The constructor for a log class alone sets no such limit.
  Options()->MaxRecordCount = kMaxChanges;
}

TLogChanges::TLogChanges(TRecordSession* session, TLogChange* change)
    : TDataRecords(session, ClassOfChange(change), false), fLogChange(change) {
  Options()->MaxRecordCount = kMaxChanges;
}

TLogChanges::TLogChanges(TRecordSession* session, IDataClass* logClass, const TRights& dataDenyRights)
    : TDataRecords(session, logClass, dataDenyRights) {}

RefPtr<TRecord> TLogChanges::CreateRecord() { return New<TLogChange>(RecordSession(), DataClass(), this); }

// At most one of the two owners is set, as each constructor fills one or none. Without an owner,
// the new list takes over the class and the denied rights.
RefPtr<TRecords> TLogChanges::CreateRecords() {
  if (fLogChange) return New<TLogChanges>(RecordSession(), fLogChange);
  if (fRecord) return New<TLogChanges>(RecordSession(), fRecord);
  return New<TLogChanges>(RecordSession(), DataClass(), DataDenyRights());
}

// The base call goes first, because condition and sorting are passed to it by reference and are
// used below without a null check.
void TLogChanges::BeforeOpen(RefPtr<ICondition>& condition, RefPtr<ISorting>& sorting) {
  TDataRecords::BeforeOpen(condition, sorting);
  if (!fRecord && !fLogChange) return;
  // Joins the owner test to whatever condition the base call left, so it narrows the rows further.
  condition->And();
  if (fRecord)
    condition->Where("RID", TConditionOperator::coEqual, Variant(fRecord->ID()), false);
  else
    condition->Where("MID", TConditionOperator::coEqual, Variant(fLogChange->ID()), false);
  // The order decides which rows survive the limit: of 40 changes, the newest 15 are kept.
  sorting->Add("DAT", "desc");
}

}  // namespace velmoran
