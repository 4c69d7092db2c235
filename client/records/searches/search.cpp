/*
 * Implements searches kept as data records and the list that holds them. A search has two parts:
 * ordinary fields, reached through indexes found at construction, and a set of queries made on
 * first use and, for a stored search, read through the session. Adding and editing send both parts
 * together and then clear the queries' modified mark, and a change in either part makes the search
 * modified. Cancelling reads a loaded definition of a stored search again. The list creates its
 * records as searches and gives an added one a fresh name and label.
 */
#include "client/records/searches/search.h"

#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "common/base/base_error.h"
#include "common/base/date_time.h"
#include "common/base/var_utils.h"
#include "platform/ascii_text.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// The order has to match TSearchField, whose values select the entries of fIndex filled from this
// table.
constexpr const char* kFieldNames[] = {"NAME", "LABEL", "DESCRIPTION", "CAT", "ICON", "MON"};

TDataClass* SearchClassOf(TRecordSession* session) {
  TDataClasses* classes = session ? session->GetDataClasses() : nullptr;
  TDataClass* found = classes ? classes->GetByName(kSearchClassName) : nullptr;
  if (!found || found->GetName() != kSearchClassName)
    throw EClientError("TSearches", "Create", -1, esError, "The data class SYS$SEARCH does not exist.");
  return found;
}

}  // namespace

// --- TSearch

TSearch::TSearch(TRecordSession* session, IDataClass* dataClass, IRecordList* records)
    : TDataRecord(session, dataClass, records) {
  // A field the data class lacks leaves a negative index. Readers then answer empty text or 0, and
  // setters do nothing.
  for (int32_t i = 0; i < kCount; ++i) fIndex[i] = IndexOfField(kFieldNames[i]);
}

TSearch::~TSearch() = default;

RefPtr<TRecord> TSearch::CreateRecord() {
  return RefPtr<TRecord>(New<TSearch>(RecordSession(), DataClass(), Records()));
}

std::string TSearch::Text(TSearchField field) const {
  return fIndex[field] < 0 ? std::string() : V2Str(GetValueByIndex(fIndex[field]));
}

void TSearch::SetText(TSearchField field, const std::string& value) {
  if (fIndex[field] >= 0) SetValueByIndex(fIndex[field], Variant(value));
}

RefPtr<IIcon> TSearch::GetIcon() {
  const std::string name = Text(kIcon);
  // The cached icon counts only while its name matches the ICON field, so a change made to the
  // field by another path is picked up here.
  if (fIcon && AsciiSameText(fIcon->Name(), name)) return fIcon;
  fIcon = nullptr;
  if (name.empty()) return nullptr;
  if (RefPtr<IIconList> icons = RecordSession()->GetIcons()) fIcon = icons->GetByName(name);
  return fIcon;
}

void TSearch::SetIcon(IIcon* icon) {
  fIcon = RefPtr<IIcon>(icon);
  if (fIndex[kIcon] >= 0) SetValueByIndex(fIndex[kIcon], icon ? Variant(icon->Name()) : Variant());
}

int32_t TSearch::GetMonitorTime() const {
  return fIndex[kMonitorTime] < 0 ? 0 : V2Int(GetValueByIndex(fIndex[kMonitorTime]), 0);
}

void TSearch::SetMonitorTime(int32_t value) {
  if (fIndex[kMonitorTime] >= 0) SetValueByIndex(fIndex[kMonitorTime], Variant(value));
}

// The queries object must exist before ReadDefinition runs, because that fills it in place.
TSearchQueries* TSearch::Queries() {
  if (!fQueries) {
    fQueries = std::make_unique<TSearchQueries>(RecordSession(), this);
    if (IsStoredSearch()) ReadDefinition();
  }
  return fQueries.get();
}

// Drops the partly filled queries on failure and passes the exception on; otherwise Queries()
// would go on answering an incomplete definition.
void TSearch::ReadDefinition() {
  try {
    RecordSession()->SearchGetDefinition(ID(), fQueries.get());
  } catch (...) {
    fQueries.reset();  // asked again on the next use
    throw;
  }
}

// Loads the definition if needed and stops at the first query that needs a value; a search without
// queries answers false.
bool TSearch::ConditionNeedsValue() {
  for (TSearchQuery* query : *Queries())
    if (query->GetConditionNeedsValue()) return true;
  return false;
}

bool TSearch::VisibleConditionNeedsValue() {
  for (TSearchQuery* query : *Queries())
    if (query->GetVisibleConditionNeedsValue()) return true;
  return false;
}

bool TSearch::MustConditionNeedsValue() {
  for (TSearchQuery* query : *Queries())
    if (query->GetMustConditionNeedsValue()) return true;
  return false;
}

// Looks at fQueries directly, as queries not yet loaded cannot have been changed and asking should
// not fetch them.
bool TSearch::IsModified() const { return TDataRecord::IsModified() || (fQueries && fQueries->IsModified()); }

void TSearch::BeforeSave(bool& allowSave) {
  const int32_t flagsIndex = IndexOfField("FLAGS");
  if (flagsIndex >= 0) {
    int32_t flags = V2Int(GetValueByIndex(flagsIndex), 0);
    // Two or more queries set the flag, one or none clears it, and the other bits stay. An empty
    // field reads as 0 but is still written, so that the record carries an explicit value.
    if (Queries()->Count() > 1)
      flags |= kSearchManyQueriesFlag;
    else
      flags &= ~kSearchManyQueriesFlag;
    // Marked as changed when it changes, so that an edit sends it too.
    if (V2Int(GetValueByIndex(flagsIndex), 0) != flags || IsValueEmpty(flagsIndex))
      SetValueByIndex(flagsIndex, Variant(flags));
  }
  TDataRecord::BeforeSave(allowSave);
}

void TSearch::ReloadDefinition() {
  if (!IsStoredSearch() || !fQueries) return;
  // Cleared first, so the old queries are gone before the definition is read into the same object.
  fQueries->Clear();
  ReadDefinition();
}

void TSearch::Cancel() {
  // Judged before the base Cancel, which may change the status. It covers a record whose fields
  // are untouched while its queries were edited.
  const bool onlyDefinition = Status() == usUnmodified && fQueries && fQueries->IsModified();
  TDataRecord::Cancel();
  if (onlyDefinition) ReloadDefinition();
}

void TSearch::AfterCancel() {
  TDataRecord::AfterCancel();
  ReloadDefinition();
}

void TSearch::Assign(TRecord* source) {
  auto* other = dynamic_cast<TSearch*>(source);
  if (!other) throw Exception((source ? source->ClassName() : std::string("nil")) + " cannot be assigned to TSearch");
  // The copy's queries run into lists of the same class as the source's.
  fDataRecordsClass = other->fDataRecordsClass;
  TDataRecord::Assign(source);
  // The copy gets its own queries object tied to itself. If the source never loaded its queries,
  // the copy drops its own too and obtains them on next use.
  if (other->fQueries) {
    fQueries = std::make_unique<TSearchQueries>(RecordSession(), this);
    fQueries->Assign(other->fQueries.get());
  } else {
    fQueries.reset();
  }
}

void TSearch::ServerRecordAdd(IParameters* attributes, ILogAttributes*) {
  // Queries() loads a definition not read yet, so an edit of the fields alone still sends the
  // complete queries.
  TSearchQueries* queries = Queries();
  RecordSession()->SearchAdd(ID(), attributes, queries);
  queries->SetModified(false);
}

void TSearch::ServerRecordEdit(IParameters* attributes, bool, bool, ILogAttributes*) {
  TSearchQueries* queries = Queries();
  RecordSession()->SearchEdit(ID(), attributes, queries);
  // Reached only when the call succeeded; after an exception the queries stay marked and the
  // search still counts as modified.
  queries->SetModified(false);
}

void TSearch::ServerRecordDelete(ILogAttributes*) { RecordSession()->op()->SearchDelete(ID()); }

// --- TSearches

TSearches::TSearches(TRecordSession* session) : TDataRecords(session, SearchClassOf(session), false) {}

TSearches::TSearches(TRecordSession* session, IDataClass* dataClass) : TDataRecords(session, dataClass, false) {}

RefPtr<TRecord> TSearches::CreateRecord() { return RefPtr<TRecord>(New<TSearch>(RecordSession(), DataClass(), this)); }

RefPtr<TRecords> TSearches::CreateRecords() { return RefPtr<TRecords>(New<TSearches>(RecordSession(), DataClass())); }

// The qualified name picks the free function; without it the method would call itself without end.
TDateTime TSearches::NowUTC() const { return velmoran::NowUTC(); }

void TSearches::AfterAdd(TRecord* record) {
  TDataRecords::AfterAdd(record);
  auto* search = dynamic_cast<TSearch*>(record);
  if (!search) return;
  // Only the two-digit year is padded: day 5 of month 3 in a year ending in 08, at 9 hours, 7
  // minutes and 3 seconds, gives "5-3-08:9:7:3".
  const TDateTimeParts t = DecodeDateTime(NowUTC());
  const std::string name = std::to_string(t.Day) + "-" + std::to_string(t.Month) + "-" +
                           (t.Year % 100 < 10 ? "0" : "") + std::to_string(t.Year % 100) + ":" +
                           std::to_string(t.Hour) + ":" + std::to_string(t.Minute) + ":" + std::to_string(t.Second);
  const int32_t nameIndex = search->IndexOfField("NAME");
  const int32_t labelIndex = search->IndexOfField("LABEL");
  if (nameIndex >= 0) search->InternalSetValueByIndex(nameIndex, Variant(name), true);
  // A search labelled Overdue becomes "Overdue (copy)".
  if (labelIndex >= 0) search->InternalSetValueByIndex(labelIndex, Variant(search->GetLabel() + " (copy)"), true);
}

void TSearches::Assign(TRecords* source) {
  if (!dynamic_cast<TSearches*>(source))
    throw Exception((source ? source->ClassName() : std::string("nil")) + " cannot be assigned to TSearches");
  TDataRecords::Assign(source);
}

TSearch* TSearches::GetByID(const std::string& id) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (Get(i)->ID() == id) return Get(i);
  return nullptr;
}

// The comparison is exact, including case, and the first match in list order wins; null if there
// is none.
TSearch* TSearches::GetByName(const std::string& name) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (Get(i)->GetName() == name) return Get(i);
  return nullptr;
}

}  // namespace velmoran
