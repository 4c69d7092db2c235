#include "client/records/classes/data_class.h"
#include "client/records/contracts/client_messages.h"
#include "client/records/core/document_files_plan.h"

#include <cstdio>
#include <filesystem>

#include "client/binding/engine/type_helper.h"
#include "client/records/classes/class_meta_files.h"
#include "client/records/classes/data_classes.h"
#include "client/records/classes/data_record_class.h"
#include "client/records/classes/ocr_templates.h"
#include "common/base/base_error.h"
#include "common/base/format.h"
#include "common/base/string_helpers.h"
#include "common/base/var_utils.h"
#include "common/model/lookup_definition.h"
#include "common/model/normalized_fields.h"
#include "common/services/cache_folders.h"
#include "common/services/environment.h"
#include "common/services/file_helper.h"
#include "common/services/guid.h"
#include "common/services/program_files.h"

namespace velmoran {

namespace {

constexpr const char* kSystemFieldNames[] = {
    "ID",   "CLS",  "STATUS", "CUSR", "OUSR",  "MUSR",  "CDAT",  "MDAT", "RHASH",  "ACSDAT",
    "ACSSTAT", "VER", "VERC", "VERD", "WVER", "WVERC", "WVERD", "MAJOR", "MINOR", "FLAGS",
    "NAME", "JSNAME", "BASE", "LABEL", "DESCRIPTION", "CAT", "ICON", ""};
static_assert(std::size(kSystemFieldNames) == static_cast<size_t>(TSystemField::Count_));

// The flags every class record starts with: records carry ACLs and a hash, changes are logged.
constexpr uint32_t kNewClassFlags =
    DataClassFlag(dcfSecurity) | DataClassFlag(dcfRecordIntegrity) | DataClassFlag(dcfLogChanges);
// Those of the class of classes: a document class with ACLs whose changes are logged.
constexpr uint32_t kChickenEggFlags =
    DataClassFlag(dcfDocument) | DataClassFlag(dcfSecurity) | DataClassFlag(dcfLogChanges);
// What a custom class cannot have: record ACLs and monitored access.
constexpr uint32_t kNotForCustomClasses = DataClassFlag(dcfSecurity) | DataClassFlag(dcfMonitoredAccess);

// The definition file of the class of classes.
constexpr const char* kClassDefinitionFile = "$class.def";

// The ID of the bootstrap secondary classes, and the beginning that marks a class the
// system needs.
const std::string kSecondaryClassID = "00000000000000000000000000000004";
const std::string kSystemClassIDPrefix(26, '0');


// No class hierarchy is deeper; a base chain that long loops back on itself.
constexpr int32_t kMaxBaseChain = 256;

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (AnsiSameText(name, n)) return true;
  return false;
}

// A folder path without its final "/".
std::string WithoutDelimiter(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Moves a class folder to its new place below the classes folder. It passes through a
// temporary name in the classes folder, so that a new place inside the old folder ("A" to
// "A/B") or around it ("A/B" to "A") works too, and missing parents of the new place are
// made. A folder of the new name is replaced, unless it is the old one under another case.
// On failure the folder is put back where it was and the error raised.
void MoveClassFolder(const std::string& from, const std::string& to) {
  const auto move = [](const std::string& a, const std::string& b) {
    if (std::rename(a.c_str(), b.c_str()) != 0)
      throw EInOutError("Cannot move the class folder \"" + a + "\" to \"" + b + "\"");
  };
  if (AnsiSameText(from, to)) return move(from, to);
  const std::string temp = ClassesFolder(Environment().CacheRootDir()) + ".moving-" + NewGuid();
  move(from, temp);
  try {
    if (IsFolderNoFollow(to)) ForceRemDirectories(to);
    ForceClassFolder(std::filesystem::path(to).parent_path().string() + "/");
    move(temp, to);
  } catch (...) {
    std::rename(temp.c_str(), from.c_str());
    throw;
  }
}

// The definition read from a definition file next to the program.
std::unique_ptr<TClassDefinition> LoadDefinitionFile(TRecordSession* session, const std::string& fileName) {
  auto definition = std::make_unique<TClassDefinition>();
  definition->LoadFromFile(TDataClass::DefinitionsDir(session) + fileName);
  return definition;
}

// The record fields of the class of classes: the definition's fields normalized under the
// definition's own name, in a counted list of the given class name.
RefPtr<TClassFields> BootstrapFields(TClassDefinition& definition, const std::string& fieldsClassName) {
  RefPtr<TClassFields> fields(new TClassFields(fieldsClassName, true));
  TClassFields::NormalizeFields(definition.GetName(), definition.Fields(), fields.get());
  return fields;
}

}  // namespace

IDataClass* AsDataClassInterface(TDataClass* dataClass) noexcept { return dataClass; }

TDataClass* AsDataClassObject(IDataClass* dataClass) noexcept {
  return dataClass ? dynamic_cast<TDataClass*>(dataClass->_obj()) : nullptr;
}

const char* SystemFieldName(TSystemField field) noexcept { return kSystemFieldNames[static_cast<size_t>(field)]; }

// ---- Construction ---------------------------------------------------------------------------

TDataClass::TDataClass(TRecordSession* session, IDataClass* classOfClasses, IRecordList* records)
    : TDataRecord(session, classOfClasses, records) {
  fIndices.fill(-1);
  const int32_t flags = IndexOfField("FLAGS");
  if (flags >= 0)
    InternalSetValueByIndex(flags, Variant(V2Int(GetValueByIndex(flags)) | static_cast<int32_t>(kNewClassFlags)),
                            false);
}

TDataClass::TDataClass(TRecordSession* session, const std::string& fileName, const std::string& fieldsClassName,
                       const std::string& name, const std::string& label, const std::string& id)
    : TDataClass(session, LoadDefinitionFile(session, fileName), fileName, fieldsClassName, name, label, id) {}

TDataClass::TDataClass(TRecordSession* session, std::unique_ptr<TClassDefinition> definition,
                       const std::string& fileName, const std::string& fieldsClassName, const std::string& name,
                       const std::string& label, const std::string& id)
    : TDataRecord(this, session, BootstrapFields(*definition, fieldsClassName).get(), nullptr),
      fDefinition(std::move(definition)),
      fChickenEggClass(true) {
  fIndices.fill(-1);
  // The record's fields are its normalized fields; the class's own reference is taken once
  // nothing can fail any more (a constructor that raises runs no destructor).
  fNormalizedFields = __Fields();
  // Its record lists are lists of classes.
  fDataRecordsClass = &NewDataClassRecords;
  MarkSystemFields(fNormalizedFields);
  InitFieldsAccessors();
  SetBootstrapValue(fileName, "ID", Variant(id));
  SetBootstrapValue(fileName, "NAME", Variant(name));
  SetBootstrapValue(fileName, "LABEL", Variant(label));
  SetBootstrapValue(fileName, "JSNAME", Variant(fDefinition->GetJavaScriptName()));
  SetBootstrapValue(fileName, "FLAGS", Variant(static_cast<int32_t>(kChickenEggFlags)));
  SetModified(false);
  fNormalizedFields->__AddRef();
}

TDataClass::~TDataClass() {
  if (fNormalizedFields) TClassFields::ReleaseAndNil(fNormalizedFields);
}

std::string TDataClass::DefinitionsDir(const TRecordSession* session) {
  const std::string& folder = session->RecordOptions().DefinitionsDir;
  if (folder.empty()) return ProgramFilesDir();
  return folder.back() == '/' ? folder : folder + "/";
}

RefPtr<TDataClass> TDataClass::CreateChickenEggDataClass(TRecordSession* session) {
  // Made as New makes counted objects (the constructor is not for anyone else); the returned
  // reference owns it.
  auto* result = new TDataClass(session, kClassDefinitionFile, "SYS$CLASS", "SYS$CLASS", "Data Class", std::string(32, '0'));
  result->_EndConstruction();
  return RefPtr<TDataClass>(result);
}

RefPtr<TDataClass> TDataClass::CreateChickenEggGrantee(TRecordSession* session) {
  return CreateSecondaryClass(session, "$grantee.def");
}

RefPtr<TDataClass> TDataClass::CreateChickenEggLocalization(TRecordSession* session) {
  return CreateSecondaryClass(session, "$local.def");
}

RefPtr<TDataClass> TDataClass::CreateSecondaryClass(TRecordSession* session, const std::string& fileName) {
  TDataClass* classOfClasses = session->GetChickenEggDataClass();
  VELMORAN_ASSERT(classOfClasses, "The session has no class of classes");
  RefPtr<TDataClass> result(static_cast<TDataClass*>(classOfClasses->CreateRecord().get()));
  std::unique_ptr<TClassDefinition> definition = LoadDefinitionFile(session, fileName);
  // Of the class record only the fields below are written: the category that setting the
  // definition writes goes back to what it was.
  const int32_t category = result->DataClass()->FieldIndex(TSystemField::CAT);
  const Variant noCategory = category >= 0 ? result->GetValueByIndex(category) : Variant();
  result->SetDefinition(definition.get());
  if (category >= 0) result->InternalSetValueByIndex(category, noCategory, false);
  // The values are fields of a class record: those of the class of classes' file.
  result->SetBootstrapValue(kClassDefinitionFile, "ID", Variant(kSecondaryClassID));
  result->SetBootstrapValue(kClassDefinitionFile, "NAME", Variant(definition->GetName()));
  result->SetBootstrapValue(kClassDefinitionFile, "JSNAME", Variant(definition->GetJavaScriptName()));
  result->SetBootstrapValue(kClassDefinitionFile, "FLAGS", Variant(int32_t{0}));
  // The rights a class offers follow its name: a list made while the definition was set, before
  // the name, goes.
  {
    TMutexLock guard(result->fRightInfosLock);
    result->fRightInfos = nullptr;
  }
  // Nothing counts as changed: the fields were written without status bookkeeping.
  for (int32_t k = 0; k < result->FieldCount(); ++k) result->SetValueIsChangedByIndex(k, false);
  result->SetModified(false);
  return result;
}

void TDataClass::SetBootstrapValue(const std::string& fileName, const char* field, const Variant& value) {
  const int32_t index = IndexOfField(field);
  if (index < 0)
    throw EClientError(ClassName(), "Create", -1, esError,
                       "The class definition file \"" + fileName + "\" has no field " + field + ".");
  InternalSetValueByIndex(index, value, false);
}

bool TDataClass::IsDataClassObject(const Variant& v, RefPtr<IDataClass>& dataClass) {
  dataClass = TTypeHelper::VariantAsInterface<IDataClass>(v);
  return dataClass != nullptr;
}

bool TDataClass::IsDataClassObject(const Variant& v, TDataClass*& dataClass) {
  return TTypeHelper::VariantIsObject(v, dataClass);
}

RefPtr<TRecord> TDataClass::CreateRecord() { return New<TDataClass>(RecordSession(), DataClass(), Records()); }

// ---- Class values ---------------------------------------------------------------------------

std::string TDataClass::ClassText(TSystemField field) const {
  const int32_t index = DataClass()->FieldIndex(field);
  return index < 0 ? std::string() : V2Str(GetValueByIndex(index));
}

void TDataClass::SetClassValue(TSystemField field, const Variant& value) {
  const int32_t index = DataClass()->FieldIndex(field);
  if (index < 0)
    throw EClientError(ClassName(), "SetValue", -1, esError,
                       std::string("The class of classes has no field ") + SystemFieldName(field) + ".");
  SetValueByIndex(index, value);
}

int32_t TDataClass::GetFlags() {
  const int32_t index = DataClass()->FieldIndex(TSystemField::FLAGS);
  return index < 0 ? 0 : V2Int(GetValueByIndex(index), 0);
}

void TDataClass::SetFlags(int32_t value) { SetClassValue(TSystemField::FLAGS, Variant(value)); }

bool TDataClass::IsSystemClass() {
  const std::string name = GetName();
  return name.starts_with("SYS$") || name.starts_with("LOG$");
}

bool TDataClass::IsStoredSystemClass() {
  return Status() != usNew && Status() != usNewDeleted && ID().starts_with(kSystemClassIDPrefix);
}

void TDataClass::SetName(const std::string& value) {
  if (IsStoredSystemClass() && value != GetName())
    throw EClientError(ClassName(), "SetName", -1, esWarning, Format(SCannotRenameSystemClass, {Variant(GetName())}));
  SetClassValue(TSystemField::NAME, Variant(value));
  if (fDefinition) {
    fDefinition->SetName(value);
    if (GetJSName().empty()) SetJSName(LowerCaseFirstChar(value, false));
  }
}

void TDataClass::SetJSName(const std::string& value) {
  SetClassValue(TSystemField::JSNAME, Variant(value));
  if (fDefinition) fDefinition->SetJavaScriptName(value);
}

void TDataClass::SetLabel(const std::string& value) {
  const std::string oldLabel = GetLabel();
  if (value == oldLabel) return;
  const std::string oldFolder = GetLabel().empty() ? std::string() : CacheDir();
  SetClassValue(TSystemField::LABEL, Variant(value));
  if (oldFolder.empty() || !IsFolderNoFollow(WithoutDelimiter(oldFolder))) return;
  try {
    const std::string newFolder = CacheDir();
    if (newFolder != oldFolder) MoveClassFolder(WithoutDelimiter(oldFolder), WithoutDelimiter(newFolder));
  } catch (...) {
    SetClassValue(TSystemField::LABEL, Variant(oldLabel));  // the label follows the folder
    throw;
  }
}

void TDataClass::SetDescription(const std::string& value) {
  SetClassValue(TSystemField::DESCRIPTION, Variant(value));
}

void TDataClass::SetCategory(const std::string& value) {
  SetClassValue(TSystemField::CAT, Variant(value));
  if (fDefinition) fDefinition->SetCategory(value);
}

void TDataClass::SetIconName(const std::string& value) {
  if (value == GetIconName()) return;
  fIcon = nullptr;
  SetClassValue(TSystemField::ICON, Variant(value));
}

void TDataClass::SetBase(const std::string& value) {
  if (value == GetBaseClassName()) return;
  fBaseClass = nullptr;
  SetClassValue(TSystemField::BASE, Variant(value));
}

void TDataClass::SetBaseClass(IDataClass* value) {
  if (value == fBaseClass.get()) return;
  fBaseClass = value;
  SetClassValue(TSystemField::BASE, value ? Variant(value->GetName()) : Variant::Null());
}

void TDataClass::SetDefinition(TClassDefinition* source) {
  ReloadNormalizedFields();
  if (!fDefinition) fDefinition = std::make_unique<TClassDefinition>();
  fDefinition->Assign(source);
  if (!fDefinition->GetCategory().empty())
    SetClassValue(TSystemField::CAT, Variant(fDefinition->GetCategory()));
  if (!fDefinition->GetName().empty())
    SetClassValue(TSystemField::NAME, Variant(fDefinition->GetName()));
  if (!fDefinition->GetJavaScriptName().empty())
    SetClassValue(TSystemField::JSNAME, Variant(fDefinition->GetJavaScriptName()));
}

// ---- Fields ---------------------------------------------------------------------------------

TClassFields* TDataClass::GetNormalizedFields() {
  if (!fNormalizedFields) {
    // A definition without a name (a new class named before its definition was made, or a
    // class whose fetch brought none) normalizes under the class's name.
    if (TClassDefinition* definition = GetDefinition(); definition->GetName().empty()) definition->SetName(GetName());
    fNormalizedFields = CreateNormalizedFields(this, true);
    fNormalizedFields->__AddRef();
    MarkSystemFields(fNormalizedFields);
    InitFieldsAccessors();
  }
  return fNormalizedFields;
}

void TDataClass::MarkSystemFields(TClassFields* fields) {
  // The columns the server keeps are system fields; of them only ID and RHASH are also
  // value fields, which requests and hashes carry.
  for (TClassField* field : *fields) {
    if (!IsSystemFieldName(field->GetName())) continue;
    TClassFieldAttributes flags{faSystem};
    if (IsOneOf(field->GetName(), {"ID", "RHASH"})) flags.Include(faValue);
    if (IsOneOf(field->GetName(), {"ACSUSR", "ACSDAT", "ACSSTAT"})) flags.Include(faAccess);
    field->SetAttributesFlags(flags);
  }
}

void TDataClass::InitFieldsAccessors() {
  for (size_t k = 0; k < fIndices.size(); ++k)
    fIndices[k] = static_cast<TSystemField>(k) == TSystemField::Caption
                      ? fNormalizedFields->IndexOfCaptionField()
                      : fNormalizedFields->IndexOfName(kSystemFieldNames[k]);
  if (!HasRecordIntegrity()) fIndices[static_cast<size_t>(TSystemField::RHASH)] = -1;
}

int32_t TDataClass::FieldIndex(TSystemField field) {
  GetNormalizedFields();
  return fIndices[static_cast<size_t>(field)];
}

void TDataClass::ReloadNormalizedFields() {
  if (fNormalizedFields) TClassFields::ReleaseAndNil(fNormalizedFields);
}

RefPtr<TDataClassDependencys>& TDataClass::DependencyList(TDataClassTypes::DependencyRelation relation) {
  RefPtr<TDataClassDependencys>& list =
      relation == TDataClassTypes::DependencyRelation::ClassesDependOnMe ? fClassesDependOnMe : fIDependOnClasses;
  if (!list) {
    list = New<TDataClassDependencys>(RecordSession(), this, relation);
    list->Open();
  }
  return list;
}

RefPtr<IDataClassDependencies> TDataClass::GetClassesDependOnMe() {
  return RefPtr<IDataClassDependencies>(DependencyList(TDataClassTypes::DependencyRelation::ClassesDependOnMe).get());
}

RefPtr<IDataClassDependencies> TDataClass::GetIDependOnClasses() {
  return RefPtr<IDataClassDependencies>(DependencyList(TDataClassTypes::DependencyRelation::IDependOnClasses).get());
}

namespace {

void DropLookupDefaults(TClassFields* fields) {
  if (!fields) return;
  for (int32_t k = 0; k < fields->Count(); ++k)
    if (TClassField* field = fields->Get(k); field && field->IsLookup())
      if (TClassFieldLookupDefinition* lookup = field->GetLookUp()) lookup->SetDefaultValueRecord(nullptr);
}

}  // namespace

void TDataClass::ReleaseLookupDefaults() {
  DropLookupDefaults(fNormalizedFields);
  if (fDefinition) DropLookupDefaults(fDefinition->Fields());
}

// ---- Related classes ------------------------------------------------------------------------

RefPtr<IDataClass> TDataClass::GetBaseClass() {
  if (!fBaseClass) {
    const std::string base = GetBaseClassName();
    if (TDataClasses* classes = RecordSession()->GetDataClasses(); classes && !base.empty())
      fBaseClass = classes->GetByName(base);
  }
  return fBaseClass;
}

RefPtr<IDataClass> TDataClass::GetRootClass() {
  RefPtr<IDataClass> result(this);
  for (int32_t steps = 0; steps < kMaxBaseChain; ++steps) {
    RefPtr<IDataClass> base = result->GetBaseClass();
    if (!base) break;
    result = base;
  }
  return result;
}

RefPtr<IDataClass> TDataClass::GetLogClass() {
  if (!fLogClass && IsLoggingChanges()) {
    TDataClasses* classes = RecordSession()->GetDataClasses();
    const std::string named = GetDefinition()->GetLogClass();
    TDataClass* found = classes && !named.empty() ? classes->GetByName(named) : nullptr;
    if (!found && classes) found = classes->GetByName("LOG$DEFAULT");
    fLogClass = found;
  }
  return fLogClass;
}

std::string TDataClass::EffectiveApp(std::string (IDataClass::*app)()) {
  // The value of the topmost class of the base chain, or of the first class named "SYS$APP"
  // on the way up; a base's value replaces the class's own, also when that is set. A chain
  // longer than any real hierarchy is taken for a loop and ends there.
  RefPtr<IDataClass> current(this);
  std::string result;
  for (int32_t steps = 0; current && steps < kMaxBaseChain; ++steps) {
    result = ((*current).*app)();
    if (current->GetName() == "SYS$APP") break;
    current = current->GetBaseClass();
  }
  return result;
}

std::string TDataClass::EffectiveEditorApp() { return EffectiveApp(&IDataClass::EditorApp); }

std::string TDataClass::EffectiveSearchApp() { return EffectiveApp(&IDataClass::SearchApp); }

RefPtr<IObjectLocalization> TDataClass::Localization() {
  if (!fLocalization)
    if (TRecordSession* session = RecordSession()) fLocalization = session->GetObjectLocalization(GetName());
  return fLocalization;
}

// ---- Rights ---------------------------------------------------------------------------------

RefPtr<TRightInfos> TDataClass::AvailableRights() {
  if (TRightInfos* own = GetDefinition()->Rights(); own && own->Count() > 0) return RefPtr<TRightInfos>(own);
  TMutexLock guard(fRightInfosLock);
  if (!fRightInfos) {
    // Published once whole: no thread meets a list still being filled.
    RefPtr<TRightInfos> made(New<TRightInfos>());
    made->Init(this);
    fRightInfos = made;
  }
  return fRightInfos;
}

TSecurity* TDataClass::Security() {
  // The class record's own evaluation, with the rights of the records of THIS class and no
  // parent: a user's rights on a class are expressed in those its records offer.
  return DataClass()->HasSecurity() ? SecurityWith(false, AvailableRights().get()) : nullptr;
}

void TDataClass::ResetSecurity() {
  TDataRecord::ResetSecurity();
  // The next AvailableRights builds them from the class's current label, name and flags. The
  // evaluations made with the old ones (the records') hold them as long as they need them.
  TMutexLock guard(fRightInfosLock);
  fRightInfos = nullptr;
}

// ---- Copying --------------------------------------------------------------------------------

void TDataClass::Assign(TRecord* source) {
  auto* from = dynamic_cast<TDataClass*>(source);
  if (!from) throw Exception((source ? source->ClassName() : std::string("nil")) + " cannot be assigned to TDataClass");
  TDataRecord::Assign(source);
  fBaseClass = from->fBaseClass;
  fLogClass = from->fLogClass;
  if (fDefinition.get() != from->fDefinition.get()) {
    fDefinition.reset();
    if (from->fNormalizedFields) {
      fDefinition = std::make_unique<TClassDefinition>();
      fDefinition->Assign(from->GetDefinition());
    }
  }
  if (fNormalizedFields != from->fNormalizedFields) {
    ReloadNormalizedFields();
    if (from->fNormalizedFields) {
      fNormalizedFields = new TClassFields(std::string(), true);  // the class's own reference owns it
      fNormalizedFields->__AddRef();
      fNormalizedFields->Assign(from->fNormalizedFields);
      // The positions follow the copied fields, so that the records of this class read
      // their values where they now are.
      InitFieldsAccessors();
    }
  }
  fAttributesLayoutCode = from->fAttributesLayoutCode;
  fScript = from->fScript;
  for (auto relation : {TDataClassTypes::DependencyRelation::IDependOnClasses,
                        TDataClassTypes::DependencyRelation::ClassesDependOnMe}) {
    RefPtr<TDataClassDependencys>& own =
        relation == TDataClassTypes::DependencyRelation::ClassesDependOnMe ? fClassesDependOnMe : fIDependOnClasses;
    const RefPtr<TDataClassDependencys>& theirs = relation == TDataClassTypes::DependencyRelation::ClassesDependOnMe
                                                      ? from->fClassesDependOnMe
                                                      : from->fIDependOnClasses;
    if (!theirs) {
      own = nullptr;
      continue;
    }
    if (!own) own = New<TDataClassDependencys>(RecordSession(), this, relation);
    if (own != theirs) own->Assign(theirs.get());
  }
  AssignStoragesAndTemplates(*from);
}

void TDataClass::Copy(TRecord* source) {
  TDataRecord::Copy(source);
  auto* from = dynamic_cast<TDataClass*>(source);
  if (!from) throw Exception("Cannot copy " + (source ? source->ClassName() : std::string("nil")) + " to TDataClass");
  if (GetDefinition() != from->GetDefinition()) GetDefinition()->Assign(from->GetDefinition());
  if (GetNormalizedFields() != from->GetNormalizedFields()) {
    GetNormalizedFields()->Assign(from->GetNormalizedFields());
    InitFieldsAccessors();
  }
  fAttributesLayoutCode = from->GetAttributesLayoutCode();
  fScript = from->GetScript();
  for (auto relation : {TDataClassTypes::DependencyRelation::IDependOnClasses,
                        TDataClassTypes::DependencyRelation::ClassesDependOnMe}) {
    RefPtr<TDataClassDependencys>& own = DependencyList(relation);
    RefPtr<TDataClassDependencys>& theirs = from->DependencyList(relation);
    if (own != theirs) own->Copy(theirs.get());
  }
}

// ---- Saving and deleting --------------------------------------------------------------------

bool TDataClass::IsModified() const {
  return TDataRecord::IsModified() || (fDefinition && fDefinition->IsModified());
}

void TDataClass::Save() {
  if (!IsEditing()) Edit();
  TDataRecord::Save();
}

void TDataClass::DropCustomClassBits() {
  // A custom class has neither record ACLs nor monitored access. The class record loses the
  // bits as it is sent; the attributes, which the record's save built before, go as they are.
  // Written without status bookkeeping (a refused save leaves FLAGS as changed as it was),
  // but the after-change event is heard.
  if (!IsCustomClass()) return;
  const uint32_t flags = static_cast<uint32_t>(GetFlags());
  if (!(flags & kNotForCustomClasses)) return;
  const int32_t index = DataClass()->FieldIndex(TSystemField::FLAGS);
  InternalSetValueByIndex(index, Variant(static_cast<int32_t>(flags & ~kNotForCustomClasses)), true);
}

void TDataClass::ServerRecordAdd(IParameters* attributes, ILogAttributes* changeLog) {
  SendClass(true, attributes, false, changeLog);
  JoinClassLists();
}

// The check-in flag does not travel with a class. The script modules of the class and of
// the classes that depend on it are unloaded, so that the next import loads them anew.
// The classes it depends on are read anew, and an open versions list shows the new version.
void TDataClass::ServerRecordEdit(IParameters* attributes, bool unlock, bool, ILogAttributes* changeLog) {
  SendClass(false, attributes, unlock, changeLog);
  if (fIDependOnClasses) {
    fIDependOnClasses->Close();
    fIDependOnClasses->Open();
  }
  RefreshOpenVersions();
  UnloadClass(true);
}

void TDataClass::SendClass(bool adding, IParameters* attributes, bool unlock, ILogAttributes* changeLog) {
  DropCustomClassBits();
  SaveClassMeta();
  // The class definition files travel as the plan of the class record's own files.
  TDocumentFilesPlan plan(*this, true);
  if (adding)
    RecordSession()->DataClassAdd(GetTransaction().get(), ID(), attributes, GetDefinition(), GetAttributesLayoutCode(),
                                  GetScript(), plan.Get(), changeLog);
  else
    RecordSession()->DataClassEdit(GetTransaction().get(), ID(), VersionID(), attributes, GetDefinition(),
                                   GetAttributesLayoutCode(), GetScript(), plan.Get(), unlock, changeLog);
  plan.End();
  GetDefinition()->SetIsModified(false);
}

void TDataClass::ServerRecordDelete(ILogAttributes* changeLog) {
  RecordSession()->DataClassDelete(GetTransaction().get(), this, changeLog);
  LeaveClassLists();
  UnloadClass(false);
  const std::string folder = WithoutDelimiter(CacheDir());
  if (IsFolderNoFollow(folder)) ForceRemDirectories(folder);
}

void TDataClass::BeforeDelete(bool& allowDelete, bool& keepDeleted) {
  if (IsStoredSystemClass())
    throw EClientError(ClassName(), "BeforeDelete", -1, esWarning, Format(SCannotDeleteSystemClass, {Variant(GetName())}));
  TDataRecord::BeforeDelete(allowDelete, keepDeleted);
}

// The logged user's list only when it was read already: one read later holds the class anyway.
void TDataClass::JoinClassLists() {
  // Each list takes the class once: a class added through a list stands in it already, and
  // a class standing twice would be found, exported and deleted twice.
  for (TDataClasses* list : {RecordSession()->GetDataClasses(), RecordSession()->BuiltUserDataClasses()})
    if (list && list->GetByID(ID()) != this) list->AppendClass(this);
}

void TDataClass::LeaveClassLists() {
  for (TDataClasses* list : {RecordSession()->GetDataClasses(), RecordSession()->BuiltUserDataClasses()})
    if (list) list->RemoveClass(this);
}

}  // namespace velmoran
