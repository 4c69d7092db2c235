// The dependency rows of a data class: reading them, their accessors and their one edit.
#include "client/records/classes/data_class_dependencies.h"

#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "common/base/base_error.h"
#include "common/base/var_utils.h"
#include "platform/ascii_text.h"

namespace velmoran {

namespace {

TClassFields* MakeDependencyFields() {
  auto* fields = new TClassFields("SYS$DEPENDENCY", false);
  auto add = [&](const char* name, TFieldDataType type) {
    fields->Add(name, "", name, TDataClassField::Kind::Data, type, Variant(), 0, 0, false, false, -1, {}, "", false,
                "", false);
  };
  add("CLASS_NAME", dtVarString);
  add("FIELD_NAME", dtVarString);
  add("REF_CLASS_NAME", dtVarString);
  add("REF_FIELD_NAME", dtVarString);
  add("REF_TYPE", dtInteger);
  add("JS", dtVarString);
  add("LABEL", dtVarString);
  add("POS", dtInteger);
  fields->CalcDefaultFieldAttributes();
  return fields;
}

}  // namespace

// ---- The list ------------------------------------------------------------------------------

TClassFields* TDataClassDependencys::DependencyFields() {
  // Built once and kept for the process: the definitions never change.
  static TClassFields* const fields = MakeDependencyFields();
  return fields;
}

TDataClassDependencys::TDataClassDependencys(TRecordSession* session, TDataClass* dataClass,
                                             TDataClassTypes::DependencyRelation relation)
    : TRecords(session, DependencyFields()), fRecordSession(session), fDataClass(dataClass), fRelation(relation) {}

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

RefPtr<IDataClass> TDataClassDependency::GetSrcDataClassObject() {
  return fList && fList->DataClass() ? RefPtr<IDataClass>(fList->DataClass()) : nullptr;
}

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
  // Dependencies are made on the server: a row that was never stored cannot be saved.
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
