// The definition, layout code and script of a data class and their cache folder (the files
// themselves: client/records/class_meta_files.h).
//
// The definition is read from "class.xml" while the file is as new as the class's MDAT,
// and fetched from the server (and the three files rewritten) when it is missing or
// older. The layout code and the script are read from their files when they are asked
// for while empty; they arrive from the server with the definition.
//
// A read, decipher, parse or fetch that fails leaves the class without a definition: the
// error reaches the caller and the next call tries again. The files are written only
// while the class has its definition, so neither a failed load nor a class that was never
// loaded stamps empty or stale texts with the class's MDAT, which would make them pass
// for the server's texts from then on.
#include "client/records/classes/data_class.h"

#include "client/records/classes/class_meta_files.h"
#include "client/records/classes/data_classes.h"
#include "client/records/contracts/document_files_interface.h"
#include "client/records/contracts/document_files_update.h"
#include "common/model/lookup_definition.h"
#include "common/services/environment.h"

namespace velmoran {

namespace {

// The text of a cached file; empty when there is none.
std::string ReadCachedText(const std::string& fileName) { return ReadClassFileIfAny(fileName); }

}  // namespace

std::string TDataClass::CacheDir() { return ClassFolder(Environment().CacheRootDir(), GetLabel()); }

TClassDefinition* TDataClass::GetDefinition() {
  if (fDefinition) return fDefinition.get();
  // The empty definition stands at once, so that a lookup met while loading that leads
  // back to this class finds one; a new class has nothing more to load.
  fDefinition = std::make_unique<TClassDefinition>();
  if (IsNew() || IsNewDeleted()) return fDefinition.get();
  try {
    const std::string fileName = CacheDir() + kClassDefinitionFileName;
    const TClassFileAge age = ClassFileAge(fileName, GetModificationDate());
    if (age == TClassFileAge::Missing || age == TClassFileAge::Older) {
      RetrieveClassMeta();
    } else {
      fDefinition->FromString(ReadClassFile(fileName));
      InitLookupClassAndLocalize(fDefinition->Fields(), Localization().get(), 0);
    }
  } catch (...) {
    fDefinition.reset();
    throw;
  }
  return fDefinition.get();
}

std::string TDataClass::GetAttributesLayoutCode() {
  if (fAttributesLayoutCode.empty() && !IsNew() && !IsNewDeleted())
    fAttributesLayoutCode = ReadCachedText(CacheDir() + kClassLayoutFileName);
  return fAttributesLayoutCode;
}

void TDataClass::SetAttributesLayoutCode(const std::string& value) {
  if (value == fAttributesLayoutCode) return;
  fAttributesLayoutCode = value;
  SetModified(true);
}

std::string TDataClass::GetScript() {
  if (fScript.empty() && !IsNew() && !IsNewDeleted()) fScript = ReadCachedText(CacheDir() + kClassScriptFileName);
  return fScript;
}

void TDataClass::SetScript(const std::string& value) {
  if (value == fScript) return;
  fScript = value;
  SetModified(true);
}

void TDataClass::RetrieveClassMeta() {
  RefPtr<IClassMetadatas> metas = RecordSession()->op()->DataClassGetMetadata(GetTransaction().get(), this, 0.0);
  if (metas && metas->Count() > 0) LoadClassMeta(metas->Get(0));
}

void TDataClass::LoadClassMeta(TClassMetadata* classMeta) {
  // Read aside first: a definition that does not parse leaves the class as it was.
  auto definition = std::make_unique<TClassDefinition>();
  definition->FromString(classMeta->_definition);
  if (fDefinition)
    fDefinition->Assign(definition.get());
  else
    fDefinition = std::move(definition);
  fAttributesLayoutCode = classMeta->_layout;
  fScript = classMeta->_script;
  // The cache keeps the server's texts: the labels are translated after they are written, so
  // that the files serve a session of another language as well.
  SaveClassMeta();
  InitLookupClassAndLocalize(fDefinition->Fields(), Localization().get(), 0);
}

void TDataClass::InitLookupClassAndLocalize(TClassFields* fields, IObjectLocalization* localization, int32_t depth) {
  if (!fields) return;
  TDataClasses* classes = RecordSession()->GetDataClasses();
  for (int32_t i = 0; i < fields->Count(); ++i) {
    TClassField* field = fields->Get(i);
    if (localization) field->SetLabel(localization->Get(field->GetLabel()));
    TClassFieldLookupDefinition* lookup = field->IsLookup() ? field->LookUpIfAny() : nullptr;
    if (!lookup) continue;
    TDataClass* target = classes ? classes->GetByName(lookup->GetDataClass()) : nullptr;
    lookup->SetDataClassObject(target ? static_cast<IDataClass*>(target) : nullptr);
    // Without translations the lookup's own fields still have their classes resolved.
    RefPtr<IObjectLocalization> lookupLocalization = RecordSession()->GetObjectLocalization(lookup->GetDataClass());
    InitLookupClassAndLocalize(lookup->GetFields(), lookupLocalization.get(), depth + 1);
    if (lookupLocalization) InitLookupClassAndLocalize(lookup->GetFields(), Localization().get(), depth + 1);
  }
}

void TDataClass::SaveClassMeta() {
  if (!fDefinition) return;
  const std::string folder = CacheDir();
  ForceClassFolder(folder);
  const TDateTime modified = GetModificationDate();
  const bool developerMode = RecordSession()->IsDeveloperMode();
  // Each file is written only when its time is not the class's MDAT already.
  // A class record checked out by the logged user uploads what is written as its own
  // document file of the same name.
  RefPtr<IDocumentFilesUpdate> files;
  if (IsCheckedOutByMe())
    if (RefPtr<IDocumentFiles> list = Files()) files = RefPtr<IDocumentFilesUpdate>(dynamic_cast<IDocumentFilesUpdate*>(list.get()));
  const auto save = [&](const char* name, const auto& text) {
    const std::string fileName = folder + name;
    if (ClassFileAge(fileName, modified) == TClassFileAge::Same) return;
    WriteClassFile(fileName, text(), modified, developerMode);
    if (files) files->MarkFileChanged(name);
  };
  save(kClassDefinitionFileName, [&] { return fDefinition->ToString(); });
  save(kClassLayoutFileName, [&] { return GetAttributesLayoutCode(); });
  save(kClassScriptFileName, [&] { return GetScript(); });
}

void TDataClass::ReloadDefinition() {
  if (!fDefinition) return;
  // The cached default-value records go with the definition they were cached on.
  ReleaseLookupDefaults();
  fDefinition.reset();
  ReloadNormalizedFields();
  fScript.clear();
  fAttributesLayoutCode.clear();
  GetDefinition();
  GetNormalizedFields();
  GetScript();
  GetAttributesLayoutCode();
}

}  // namespace velmoran
