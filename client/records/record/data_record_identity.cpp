// TDataRecord: construction, identity (the ID, caption, hash, users and dates of its system
// fields), the change state of the record with its details and files, and editing.
#include "client/records/core/data_record.h"

#include "client/binding/engine/type_helper.h"
#include "client/records/change_log/log_changes.h"
#include "client/records/contracts/record_part.h"
#include "client/records/classes/data_class.h"
#include "client/records/record/generator_info.h"
#include "client/records/relations/data_record_detail_relations.h"
#include "client/records/relations/data_record_lookup_relations.h"
#include "common/base/var_utils.h"
#include "common/model/grantee_interfaces.h"
#include "common/model/records.h"

namespace velmoran {

namespace {

// UserOrNone hands this out in place of a user ID when the data class has no such field.
const std::string kNoUser(32, '0');

// Runs while the arguments of the TRecord constructor are worked out, so an interface without a
// TDataClass object behind it raises before any part of the record is built.
TDataClass* DataClassOf(IDataClass* dataClass) {
  TDataClass* object = AsDataClassObject(dataClass);
  if (!object) throw EArgumentException("TDataRecord needs the object of a data class");
  return object;
}

}  // namespace

// ---- Construction ---------------------------------------------------------------------------

TDataRecord::TDataRecord(TRecordSession* session, IDataClass* dataClass, IRecordList* records)
    : TRecord(session, DataClassOf(dataClass)->GetNormalizedFields(), records),
      fDataClass(DataClassOf(dataClass)),
      fRecordSession(session) {
  // This reference keeps the class alive as long as the record; the destructor gives it back, as
  // fOwnDataClass is not set on this path.
  fDataClass->__AddRef();
  // A record in a list uses the list's own options object. Without a list, or while the list has
  // no options, fOptions stays null until GetOptions makes one.
  if (IDataRecordList* list = DataRecords())
    if (TDataRecordsOptions* options = list->GetOptions()) fOptions = options;
}

// For a data class that is itself a record and is described by itself. It takes no reference to
// its class: a count held on itself would never fall to zero. fOwnDataClass tells the destructor
// that there is none to give back.
TDataRecord::TDataRecord(TDataClass* self, TRecordSession* session, TClassFields* fields)
    : TRecord(session, fields, nullptr), fDataClass(self), fOwnDataClass(true), fRecordSession(session) {
  VELMORAN_ASSERT(self && static_cast<TDataRecord*>(self) == this,
                  "This TDataRecord.Create() constructor is for DataClass chicken-egg creation ONLY.");
}

TDataRecord::~TDataRecord() {
  // The infos know their record: they go while it is whole.
  fGeneratorInfos.reset();
  // The parts handed out of the record point back at it without a count, and a script may
  // keep them: they forget it now.
  for (IBaseInterface* part : {static_cast<IBaseInterface*>(fFiles.get()), static_cast<IBaseInterface*>(fVersions.get()),
                               static_cast<IBaseInterface*>(fRemarks.get())})
    if (auto* owned = dynamic_cast<IRecordPart*>(part)) owned->RecordGone();
  // Pairs with the __AddRef of the ordinary constructor; a class that describes itself took no
  // reference and must not release one here.
  if (!fOwnDataClass) fDataClass->__Release();
}

bool TDataRecord::IsRecordObject(const Variant& v, TDataRecord*& r) { return TTypeHelper::VariantIsObject(v, r); }

TDataRecord* TDataRecord::FromVariant(const Variant& v) { return TTypeHelper::VariantAsObject<TDataRecord>(v); }

void TDataRecord::CalcFields() { CalcUserAccessStatus(); }

RefPtr<TRecord> TDataRecord::CreateRecord() { return New<TDataRecord>(fRecordSession, fDataClass, Records()); }

std::unique_ptr<TRecordEventDispatcher> TDataRecord::CreateEventDispatcher() {
  return std::make_unique<TDataRecordEventDispatcher>(this);
}

// Never null: a record that got no options from its list makes its own on the first call and keeps
// them for later calls.
TDataRecordsOptions* TDataRecord::GetOptions() {
  if (!fOptions) fOptions = New<TDataRecordsOptions>();
  return fOptions.get();
}

// ---- Identity -------------------------------------------------------------------------------

IDataRecordList* TDataRecord::DataRecords() const { return dynamic_cast<IDataRecordList*>(Records()); }

TRights TDataRecord::DataDenyRights() const {
  IDataRecordList* list = DataRecords();
  return list ? list->DataDenyRights() : TRights();
}

// A class without the field yields Null, not an error, so the getters built on this convert Null
// when their field is missing.
Variant TDataRecord::SystemValue(TSystemField field) const {
  const int32_t index = fDataClass->FieldIndex(field);
  return index < 0 ? Variant::Null() : GetValueByIndex(index);
}

// Does nothing when the class lacks the field, so callers need not test for it first.
void TDataRecord::SetSystemValue(TSystemField field, const Variant& value, bool notify) {
  const int32_t index = fDataClass->FieldIndex(field);
  if (index >= 0) InternalSetValueByIndex(index, value, notify);
}

std::string TDataRecord::ID() const { return V2Guid(SystemValue(TSystemField::ID)); }

std::string TDataRecord::GetCaption() const {
  const int32_t index = __Fields()->IndexOfCaptionField();
  return index < 0 ? std::string() : V2Str(GetValueByIndex(index));
}

std::string TDataRecord::GetHash() const { return V2Str(SystemValue(TSystemField::RHASH)); }

void TDataRecord::SetHash(const std::string& value) {
  const int32_t index = fDataClass->FieldIndex(TSystemField::RHASH);
  if (index >= 0) SetValueByIndex(index, Variant(value));
}

namespace {

// Tells a missing field from an empty one: without the field the result is kNoUser, while a field
// that exists goes through V2Guid whatever it holds. GetCreator, GetModifier and GetOwner look up
// grantees by these IDs.
std::string UserOrNone(const TDataRecord& record, TDataClass* dataClass, TSystemField field) {
  return dataClass->FieldIndex(field) < 0 ? kNoUser : V2Guid(record.SystemValue(field));
}

}  // namespace

std::string TDataRecord::GetCreatorID() const { return UserOrNone(*this, fDataClass, TSystemField::CUSR); }
std::string TDataRecord::GetOwnerID() const { return UserOrNone(*this, fDataClass, TSystemField::OUSR); }
std::string TDataRecord::GetModifierID() const { return UserOrNone(*this, fDataClass, TSystemField::MUSR); }
TDateTime TDataRecord::GetCreationDate() const { return V2DateTime(SystemValue(TSystemField::CDAT)); }
TDateTime TDataRecord::GetModificationDate() const { return V2DateTime(SystemValue(TSystemField::MDAT)); }

// The cast keeps the low 16 bits only: a stored 65537 would come back as 1.
uint16_t TDataRecord::RecordStatus() const {
  return static_cast<uint16_t>(V2Int(SystemValue(TSystemField::STATUS), 0));
}

// Either raises or returns false, never true, so callers such as Edit can ignore the result.
bool TDataRecord::CheckFinalized() const {
  if (IsFinalized()) throw EAccessDenied(FinalizedDataText);
  return false;
}

TDateTime TDataRecord::NowUTCTime() const { return NowUTC(); }

// ---- State ----------------------------------------------------------------------------------

bool TDataRecord::IsMasterDependent() const {
  IDataRecordList* list = DataRecords();
  return list && list->IsMasterDependent();
}

// Null without a list, and the list itself may have no master to give; callers test the result
// even after IsMasterDependent has said true.
TDataRecord* TDataRecord::MasterRecord() const {
  IDataRecordList* list = DataRecords();
  return list ? list->GetMasterRecord() : nullptr;
}

namespace {

// Whether a master-dependent detail list that exists answers the test.
template <class F>
bool AnyDetailList(TDataClass* dataClass, TDataRecordDetailRelations* relations, F&& test) {
  // Relations that were never made count as no change; the callers pass the field itself, so that
  // asking for the state does not create them.
  if (!dataClass->HasDetails() || !relations) return false;
  for (int32_t k = 0; k < relations->Count(); ++k) {
    TDataRecordDetailRelation* relation = relations->Get(k);
    // Stops at the first list that passes. With three relations, the first independent, the second
    // without a list yet and the third dependent and changed, only the third is tested and the
    // answer is true.
    if (relation->IsMasterDependent() && relation->Details() && test(*relation->Details())) return true;
  }
  return false;
}

}  // namespace

bool TDataRecord::IsDetailsChanged() const {
  return AnyDetailList(fDataClass, fDetailRelations.get(), [](IDataRecordList& l) { return l.IsChanged(); });
}

bool TDataRecord::IsDetailsModified() const {
  return AnyDetailList(fDataClass, fDetailRelations.get(), [](IDataRecordList& l) { return l.IsModified(); });
}

bool TDataRecord::IsDetailsChangedLocally() const {
  return AnyDetailList(fDataClass, fDetailRelations.get(), [](IDataRecordList& l) { return l.IsChangedLocally(); });
}

bool TDataRecord::IsDetailsModifiedLocally() const {
  return AnyDetailList(fDataClass, fDetailRelations.get(), [](IDataRecordList& l) { return l.IsModifiedLocally(); });
}

// Looks only at files that were already made, and FilesCreated must be asked before fFiles is
// used. Files that nobody has requested count as unchanged.
bool TDataRecord::IsFilesChanged() const {
  if (!fDataClass || !fDataClass->IsDocumentClass() || !FilesCreated()) return false;
  return fFiles->IsChanged();
}

// Unlike IsFilesChanged this goes through Files(), which may create the files object through the
// session's factory, hence no const. Files() gives null when the right or the factory is missing,
// and that counts as unchanged.
bool TDataRecord::IsFilesChangedLocally() {
  if (!fDataClass || !fDataClass->IsDocumentClass()) return false;
  RefPtr<IDocumentFiles> files = Files();
  return files && files->IsChangedLocally();
}

// The record's own fields are asked first, so a change there answers without creating the files
// object. The call names TRecord to leave out this class's override, which would bring in the
// non-local tests of files and details.
bool TDataRecord::IsChangedLocally() {
  return TRecord::IsChanged() || IsFilesChangedLocally() || IsDetailsChangedLocally();
}

bool TDataRecord::IsModifiedLocally() {
  return TRecord::IsModified() || IsFilesChangedLocally() || IsDetailsModifiedLocally();
}

// An added file row is changed but not modified, so both tests ask the files list whether it
// is changed.
bool TDataRecord::IsChanged() const { return TRecord::IsChanged() || IsFilesChanged() || IsDetailsChanged(); }

bool TDataRecord::IsModified() const { return TRecord::IsModified() || IsFilesChanged() || IsDetailsModified(); }

// ---- Editing --------------------------------------------------------------------------------

void TDataRecord::Edit() {
  CheckRight("w", true);
  // Comes before TRecord::Edit, so that a finalized record raises without having entered editing.
  CheckFinalized();
  TRecord::Edit();
}

void TDataRecord::BeforeEdit() {
  // The list hears of the edit before the record's own step; if DoEditMaster raises,
  // TRecord::BeforeEdit is not reached.
  if (IDataRecordList* list = DataRecords()) list->DoEditMaster();
  TRecord::BeforeEdit();
}

void TDataRecord::AfterDataChange(int32_t fieldIdx, const std::string& fieldName) {
  // A changed field in a dependent detail also marks its master as modified, before the base class
  // handles the change. The null test covers a dependent list that has no master record.
  if (IsMasterDependent())
    if (TDataRecord* master = MasterRecord()) master->SetModified(true);
  TRecord::AfterDataChange(fieldIdx, fieldName);
}

}  // namespace velmoran
