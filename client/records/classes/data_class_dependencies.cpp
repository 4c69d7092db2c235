// The dependency rows of a data class: reading them, their accessors and their one edit.
#include "client/records/classes/data_class_dependencies.h"

#include <memory>

#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "common/base/base_error.h"
#include "common/base/var_utils.h"
#include "platform/ascii_text.h"
#include "platform/mutex.h"

namespace velmoran {

namespace {

constexpr const char* kDependencyFieldsFile = "dependencys.fields";

// The fields of "SYS$DEPENDENCY" from the file next to the program. Not counted: the one
// list is kept for the process.
TClassFields* LoadDependencyFields(const std::string& folder) {
  auto fields = std::make_unique<TClassFields>("SYS$DEPENDENCY", false);
  fields->LoadFromFile(folder + kDependencyFieldsFile);
  fields->CalcDefaultFieldAttributes();
  return fields.release();
}

}  // namespace

// ---- The list ------------------------------------------------------------------------------

TClassFields* TDataClassDependencys::DependencyFields(TRecordSession* session) {
  // Read once and kept for the process: the definitions never change. A file that cannot
  // be read keeps nothing, so that each later list fails the same way.
  static TMutex lock;
  static TClassFields* fields GUARDED_BY(lock) = nullptr;
  TMutexLock guard(lock);
  if (!fields) fields = LoadDependencyFields(TDataClass::DefinitionsDir(session));
  return fields;
}

TDataClassDependencys::TDataClassDependencys(TRecordSession* session, TDataClass* dataClass,
                                             TDataClassTypes::DependencyRelation relation)
    : TRecords(session, DependencyFields(session)), fRecordSession(session), fDataClass(dataClass), fRelation(relation) {}

void TDataClassDependencys::Open() {
  if (IsOpened()) return;
  if (fDataClass && !fDataClass->IsNew())
    if (RefPtr<IData> data = fRecordSession->DataClassDependencysRead(fDataClass, fRelation)) Load(data.get());
  TRecords::Open();
}

RefPtr<TRecords> TDataClassDependencys::CreateRecords() {
  return New<TDataClassDependencys>(fRecordSession, fDataClass, fRelation);
}

RefPtr<TRecord> TDataClassDependencys::CreateRecord() {
  return New<TDataClassDependency>(fRecordSession, __Fields(), fRelation, this);
}

void TDataClassDependencys::Assign(TRecords* source) {
  if (!dynamic_cast<TDataClassDependencys*>(source))
    throw Exception((source ? source->ClassName() : std::string("nil")) + " cannot be assigned to TDataClassDependencys");
  TRecords::Assign(source);
}

RefPtr<IDataClass> TDataClassDependencys::GetDataClass() const { return fDataClass ? RefPtr<IDataClass>(fDataClass) : nullptr; }

RefPtr<IDataClassDependency> TDataClassDependencys::Get(int32_t index) {
  if (index < 0 || index >= TRecords::Count()) return nullptr;
  return RefPtr<IDataClassDependency>(Row(index));
}

// ---- The row -------------------------------------------------------------------------------

TDataClassDependency::TDataClassDependency(TRecordSession* session, TClassFields* fields,
                                           TDataClassTypes::DependencyRelation relation, TDataClassDependencys* list)
    : TRecord(session, fields, list), fRecordSession(session), fRelation(relation), fList(list) {}

RefPtr<TRecord> TDataClassDependency::CreateRecord() {
  return New<TDataClassDependency>(fRecordSession, __Fields(), fRelation, fList);
}

std::string TDataClassDependency::Text(const char* field) const {
  const Variant v = GetValueByName(field);
  return v.IsEmpty() || v.IsNull() ? std::string() : v.AsString();
}

int32_t TDataClassDependency::GetPosition() { return V2Int(GetValueByName("POS"), 0); }

TDataClassTypes::DependencyType TDataClassDependency::GetType() {
  const Variant v = GetValueByName("REF_TYPE");
  const int32_t type = V2Int(v, -1);
  if (v.IsEmpty() || v.IsNull() || type < 0 || type > 3)
    throw EClientError("TDataClassDependency", "GetType", -1, esError,
                       "The dependency " + GetName() + " of " + GetSrcDataClass() + " has no valid reference type.");
  return static_cast<TDataClassTypes::DependencyType>(type);
}

RefPtr<IDataClass> TDataClassDependency::GetSrcDataClassObject() { return fList ? fList->GetDataClass() : nullptr; }

RefPtr<IDataClass> TDataClassDependency::GetRefDataClassObject() {
  const std::string name = GetRefDataClass();
  if (!fDataClass || !AsciiSameText(fDataClass->GetName(), name)) {
    fDataClass = nullptr;
    if (TDataClasses* classes = fRecordSession->GetDataClasses()) fDataClass = classes->GetByName(name);
  }
  return fDataClass ? RefPtr<IDataClass>(fDataClass) : nullptr;
}

void TDataClassDependency::Save() {
  if (!IsEditing()) Edit();
  TRecord::Save();
}

void TDataClassDependency::BeforeSave(bool& allowSave) {
  // Dependencies are made on the server: a row that was never stored cannot be saved, and is
  // refused rather than left unsaved without a word, which would report a failure as success.
  if (IsNew())
    throw EClientError("TDataClassDependency", "Save", -1, esError,
                       "A dependency added on the client cannot be saved: dependencies are made on the server.");
  if (!IsModified()) return;
  RefPtr<IDataClass> src = GetSrcDataClassObject();
  RefPtr<IDataClass> ref = GetRefDataClassObject();
  fRecordSession->DataClassDependencyEdit(GetLabel(), GetJSName(), src.get(), GetSrcField(), ref.get(), GetRefField(),
                                          GetType(), fRelation, GetPosition());
  TRecord::BeforeSave(allowSave);
}

}  // namespace velmoran
