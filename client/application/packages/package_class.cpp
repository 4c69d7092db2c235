// TPackageClass: a data class of a package read from and written to its folder.
#include "client/application/packages/package_class.h"

#include <filesystem>

#include "client/application/packages/package.h"
#include "client/application/packages/package_files.h"
#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/records/contracts/record_session.h"
#include "client/session/roles/caches_and_settings.h"
#include "common/model/class_definition.h"

namespace velmoran {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefinitionFile = "class.xml";
constexpr const char* kScriptFile = "script.js";
constexpr const char* kLayoutFile = "layout.js";
constexpr const char* kDataFolder = "data";

std::string Join(const std::string& folder, const char* name) { return (fs::path(folder) / name).string(); }

// Writes the text to the file, or deletes the file when the text is empty.
void WriteOrDelete(const std::string& path, const std::string& text) {
  // An empty text has to remove the file of an earlier save, or the next Load would read the old
  // script or layout back.
  if (text.empty())
    DeletePackageFile(path);
  else
    WritePackageText(path, text, true);
}

}  // namespace

TPackageClass::TPackageClass(TPackage* package) : Tv8Object(), fPackage(package) {}

TRecordSession& TPackageClass::Session() const { return fPackage->Session()->RecordGateway(); }

std::string TPackageClass::Name() { return fDataClass ? fDataClass->GetName() : std::string(); }

void TPackageClass::Load(const std::string& folder) {
  const std::string definitionFile = Join(folder, kDefinitionFile);
  // Returning here leaves the class and records the entry already holds as they are.
  if (!PackageFileExists(definitionFile)) return;
  TDataClassPersistence persistence;
  persistence.FromString(ReadPackageText(definitionFile));
  TRecordSession& session = Session();
  TDataClasses* classes = session.GetDataClasses();
  // The class list may be null or have no class of its own yet; the session's chicken-egg class
  // then describes the new record.
  IDataClass* classOfClasses = classes && classes->DataClass() ? static_cast<IDataClass*>(classes->DataClass())
                                                               : static_cast<IDataClass*>(session.GetChickenEggDataClass());
  RefPtr<TDataClass> dataClass(New<TDataClass>(&session, classOfClasses, nullptr));
  // Defaults go in before the import, so that they cannot replace imported values.
  dataClass->InitDefaultValues();
  dataClass->ImportMetadata(&persistence);
  dataClass->SetAttributesLayoutCode(ReadPackageTextIfAny(Join(folder, kLayoutFile)));
  dataClass->SetScript(ReadPackageTextIfAny(Join(folder, kScriptFile)));
  // Set before LoadData, which drops the records when the entry has no class. An exception further
  // up leaves the previous class in place.
  fDataClass = RefPtr<IDataClass>(dataClass.get());
  LoadData(folder);
}

void TPackageClass::LoadData(const std::string& folder) {
  const std::string dataFolder = Join(folder, kDataFolder);
  // A link named "data" does not count as a folder, so it also leaves the entry without records.
  if (!fDataClass || !PackageFolderExists(dataFolder)) {
    fData = nullptr;
    return;
  }
  RefPtr<TDataRecords> records(New<TDataRecords>(&Session(), fDataClass.get(), false));
  // The entry takes the list before the import runs; if ImportData raises, the entry keeps the new
  // list, not its earlier one.
  fData = records;
  records->ImportData(dataFolder, true, true);
}

void TPackageClass::Save(const std::string& folder) {
  // SetDataClass accepts any IDataClass, but the export needs a TDataClass. Testing this first
  // means a failing entry raises before its folder is touched.
  auto* dataClass = fDataClass ? dynamic_cast<TDataClass*>(fDataClass.get()) : nullptr;
  if (!dataClass) throw EClientError(ClassName(), "Save", -1, esError, "A class of the package has no data class.");
  ForcePackageFolder(folder);
  WritePackageText(Join(folder, kDefinitionFile), dataClass->ExportMetadata()->ToString(), true);
  WriteOrDelete(Join(folder, kLayoutFile), dataClass->GetAttributesLayoutCode());
  WriteOrDelete(Join(folder, kScriptFile), dataClass->GetScript());
  const std::string dataFolder = Join(folder, kDataFolder);
  // Deleted even when the entry has no records: a "data" folder left behind would be imported by
  // the next Load.
  DeletePackageFolder(dataFolder);
  if (fData) fData->ExportData(dataFolder, {dreoExportFiles});
}

}  // namespace velmoran
