/*
 * Mirrors the server's generators as records and passes changes on from the hooks that run before
 * a save or a delete. Opening the list loads the rows once; a save sends an add or an edit and
 * then has the script classes evaluated again, if a script context exists. Drawing a value and
 * resetting go straight to the server and leave the record's fields alone. Save has to note
 * whether there are changes before the base starts, because BeforeSave depends on that flag.
 */
#include "client/session/lists/system_generators.h"

#include "client/binding/handles/script_handles.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/login_state.h"
#include "client/session/roles/script_host.h"
#include "client/session/roles/typed_lists.h"
#include "common/base/var_utils.h"
#include "common/contracts/session_contract.h"
#include "common/model/class_fields.h"
#include "common/services/cache.h"
#include "common/services/environment.h"
#include "common/services/guid.h"
#include "common/services/program_files.h"

namespace velmoran {

// --- TSystemGenerator

TSystemGenerator::TSystemGenerator(TSessionTypedLists* session, TClassFields* fields, TSystemGenerators* records)
    : TRecord(session, fields, records) {}

// Goes through the setter so that a script object still attached is made weak before its reference
// is dropped.
TSystemGenerator::~TSystemGenerator() { SetJsObject(nullptr); }

TSessionTypedLists& TSystemGenerator::OwnSession() const { return dynamic_cast<TSessionTypedLists&>(*Session()); }

// The new generator shares the field definitions but belongs to no list.
RefPtr<TRecord> TSystemGenerator::CreateRecord() {
  return RefPtr<TRecord>(New<TSystemGenerator>(&OwnSession(), __Fields(), nullptr));
}

void TSystemGenerator::Assign(TRecord* source) {
  if (source && !dynamic_cast<TSystemGenerator*>(source))
    throw Exception(source->ClassName() + " cannot be assigned to TSystemGenerator");
  TRecord::Assign(source);
}

std::string TSystemGenerator::GetID() { return V2Str(GetValueByName("ID")); }
std::string TSystemGenerator::GetName() { return V2Str(GetValueByName("NAME")); }
void TSystemGenerator::SetName(const std::string& value) { SetValueByName("NAME", Variant(value)); }
std::string TSystemGenerator::GetCode() { return V2Str(GetValueByName("CODE")); }
void TSystemGenerator::SetCode(const std::string& value) { SetValueByName("CODE", Variant(value)); }
int32_t TSystemGenerator::GetStart() { return V2Int(GetValueByName("STARTWITH"), 0); }
void TSystemGenerator::SetStart(int32_t value) { SetValueByName("STARTWITH", Variant(value)); }
int32_t TSystemGenerator::GetIncrement() { return V2Int(GetValueByName("INCREMENTBY"), 0); }
void TSystemGenerator::SetIncrement(int32_t value) { SetValueByName("INCREMENTBY", Variant(value)); }

// Asks the server on every call, under the name the record holds now, even one not saved yet.
Variant TSystemGenerator::NextValue() { return OwnSession().LoginState().op()->GeneratorNextValue(GetName()); }

void TSystemGenerator::Reset(int32_t toValue) {
  if (IsNew()) return;
  // The value takes the place of the start value, and the last argument is true where an ordinary
  // save passes false. Name, code and increment go along as they stand in the record. After
  // Reset(100) on a generator starting at 1, GetStart still answers 1.
  OwnSession().LoginState().op()->GeneratorEdit(GetID(), GetName(), GetCode(), toValue, GetIncrement(), true);
}

RefPtr<Tv8JsObject> TSystemGenerator::GetJsObject() { return fJsObject; }

void TSystemGenerator::SetJsObject(Tv8JsObject* object) {
  if (fJsObject.get() == object) return;
  // The old object is made weak while the reference still holds it; the new one is made strong
  // once stored. Null just detaches.
  if (fJsObject) Tv8ObjectHelper::MakeWeak(fJsObject.get());
  fJsObject = object;
  if (fJsObject) Tv8ObjectHelper::MakeStrong(fJsObject.get());
}

void TSystemGenerator::Save() {
  // Must be read before the base's Save, during which an unchanged generator counts as modified
  // too.
  fSavingChanges = IsChanged();
  TRecord::Save();
}

void TSystemGenerator::BeforeSave(bool& allowSave) {
  TRecord::BeforeSave(allowSave);
  if (!allowSave) return;
  // The attached object is an instance of the present script class, which the evaluation below may
  // replace. A refused save returns earlier and keeps it.
  SetJsObject(nullptr);
  TSessionTypedLists& session = OwnSession();
  // A new generator is sent whether or not it was changed; a stored one only with changes. The
  // evaluation follows in either case.
  if (IsNew())
    session.LoginState().op()->GeneratorAdd(GetID(), GetName(), GetCode(), GetStart(), GetIncrement());
  else if (fSavingChanges)
    session.LoginState().op()->GeneratorEdit(GetID(), GetName(), GetCode(), GetStart(), GetIncrement(), false);
  // The classes follow the list as it will be once saved.
  if (session.ScriptHost().JSContextCreated()) session.CachesAndSettings().JSEvaluateGenerators();
}

void TSystemGenerator::BeforeDelete(bool& allowDelete, bool& keepDeleted) {
  TRecord::BeforeDelete(allowDelete, keepDeleted);
  // A new generator was never sent, so its deletion needs no server call.
  if (!allowDelete || IsNew()) return;
  OwnSession().LoginState().op()->GeneratorDelete(GetID(), GetName());
}

// --- TSystemGenerators

RefPtr<TClassFields> TSystemGenerators::LoadFields() {
  // Each call reads the file again and returns a separate set of fields.
  RefPtr<TClassFields> fields(new TClassFields(kGeneratorClass, true));
  fields->LoadFromFile(ProgramFilesDir() + kGeneratorFieldsFile);
  fields->SetDataClass(kGeneratorClass);
  return fields;
}

// The temporary reference lives until the delegated constructor has returned, so the fields stay
// valid throughout it.
TSystemGenerators::TSystemGenerators(TSessionTypedLists* session) : TSystemGenerators(session, LoadFields().get()) {}

TSystemGenerators::TSystemGenerators(TSessionTypedLists* session, TClassFields* fields)
    : TRecords(session, fields), fOwner(session) {}

RefPtr<TRecords> TSystemGenerators::CreateRecords() {
  // Passing on this list's fields avoids reading the file again.
  return RefPtr<TRecords>(New<TSystemGenerators>(fOwner, __Fields()));
}

RefPtr<TRecord> TSystemGenerators::CreateRecord() {
  return RefPtr<TRecord>(New<TSystemGenerator>(fOwner, __Fields(), this));
}

// The root is joined without a separator, so it has to end in one.
std::string TSystemGenerators::CacheDir() { return Environment().CacheRootDir() + "System generators/"; }

void TSystemGenerators::Assign(TRecords* source) {
  if (source && !dynamic_cast<TSystemGenerators*>(source))
    throw Exception(source->ClassName() + " cannot be assigned to TSystemGenerators");
  TRecords::Assign(source);
}

void TSystemGenerators::Open() {
  if (IsOpened()) return;
  // A null answer still gives an open, empty list; an exception leaves it closed, and a later Open
  // reads again.
  if (RefPtr<IData> rows = fOwner->LoginState().op()->GeneratorsRead()) Load(rows.get());
  TRecords::Open();
  Cache().Exclude(CacheDir());
}

void TSystemGenerators::AfterAdd(TRecord* record) {
  TRecords::AfterAdd(record);
  // The ID is chosen here, and the first save sends it with the new generator.
  record->SetValueByName("ID", Variant(NewGuid()));
}

// The comparison is case-sensitive, and the answer is counted, so the caller may keep it.
RefPtr<IGenerator> TSystemGenerators::GetByID(const std::string& id) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (TSystemGenerator* generator = GetGenerator(i); generator && generator->GetID() == id)
      return RefPtr<IGenerator>(generator);
  return nullptr;
}

// Compares the names the records hold now, so a generator renamed but not yet saved is found under
// its new name only.
RefPtr<IGenerator> TSystemGenerators::GetByName(const std::string& name) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (TSystemGenerator* generator = GetGenerator(i); generator && generator->GetName() == name)
      return RefPtr<IGenerator>(generator);
  return nullptr;
}

}  // namespace velmoran
