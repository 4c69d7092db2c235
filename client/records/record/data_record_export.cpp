// Export and import of records as folder trees: a record folder holds "attributes.json"
// (the record's field values), the files of a document record and one list folder per
// detail relation; a list folder holds one record folder per record, named by its ID.
//
// Folder names come from record IDs and class names, which are outside data: each is
// confined below its parent folder. An export replaces a folder only when it is empty or
// holds an earlier export, so that a wrong path never wipes other data; deleting never
// follows symbolic links.
#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "client/records/classes/class_meta_files.h"
#include "client/records/classes/data_class.h"
#include "client/records/contracts/document_files_exchange.h"
#include "client/records/contracts/document_files_interface.h"
#include "client/records/list/data_records.h"
#include "client/records/core/data_record.h"
#include "client/records/relations/data_record_detail_relations.h"
#include "common/base/base_error.h"
#include "common/base/format.h"
#include "common/model/attributes.h"
#include "common/model/class_fields.h"
#include "platform/confined_path.h"
#include "platform/known_folders.h"
#include "platform/stream.h"

namespace velmoran {

namespace fs = std::filesystem;

namespace {

constexpr const char kAttributesFile[] = "attributes.json";

// The record's way of exchanging its files with a folder; none without a session.
TDocumentFilesExchange FilesExchange(const TDataRecord& record) {
  const TRecordSession* session = record.RecordSession();
  return session ? session->RecordOptions().DocumentFilesExchange : TDocumentFilesExchange();
}

[[noreturn]] void RaiseFolderError(const std::string& method, const std::string& text) {
  throw EClientError("TDataRecord", method, -1, esError, text);
}

// Removes an earlier export at the directory: an empty folder or one with "attributes.json";
// anything else there is refused. Links are never followed.
void ClearExportFolder(const std::string& directory) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(directory, error);
  if (error || status.type() == fs::file_type::not_found) return;
  if (status.type() != fs::file_type::directory)
    RaiseFolderError("ExportData", Format("Cannot export to \"%s\": it is not a folder.", {directory}));
  const bool empty = fs::is_empty(directory, error);
  if (error) RaiseFolderError("ExportData", Format("Cannot read the folder \"%s\": %s", {directory, error.message()}));
  if (!empty) {
    const fs::file_status marker = fs::symlink_status(fs::path(directory) / kAttributesFile, error);
    if (marker.type() != fs::file_type::regular)
      RaiseFolderError("ExportData",
                       Format("Cannot export to \"%s\": the folder is not empty and holds no earlier export.",
                              {directory}));
  }
  fs::remove_all(directory, error);
  if (error) RaiseFolderError("ExportData", Format("Cannot clear the folder \"%s\": %s", {directory, error.message()}));
}

void WriteText(const std::string& path, const std::string& text) {
  TFileStream out(path, fmCreate | fmNoFollow);
  if (out.Write(text.data(), static_cast<int64_t>(text.size())) != static_cast<int64_t>(text.size()))
    RaiseFolderError("ExportData", Format("Cannot write \"%s\"", {path}));
}

// The file's text as UTF-8: a byte-order mark decides the encoding, as for the class files.
std::string ReadText(const std::string& path) {
  TFileStream in(path, fmOpenRead | fmNoFollow);
  std::string bytes(static_cast<size_t>(in.Size()), '\0');
  if (!bytes.empty() && in.Read(bytes.data(), static_cast<int64_t>(bytes.size())) != static_cast<int64_t>(bytes.size()))
    RaiseFolderError("ImportData", Format("Cannot read \"%s\"", {path}));
  return TextFromFileBytes(bytes);
}

// The folder name of each detail relation, in relation order: its data class's name; a
// class that several relations share gets the relation's name after it for every relation
// but the first, so that each relation keeps its own records.
std::vector<std::string> DetailFolderNames(TDataRecordDetailRelations* relations) {
  std::vector<std::string> names;
  std::map<std::string, int32_t> seen;
  for (int32_t i = 0; i < relations->Count(); ++i) {
    TDataRecordDetailRelation* relation = relations->Get(i);
    IDataClass* dataClass = relation->DataClass();
    const std::string className = dataClass ? dataClass->GetName() : relation->Name();
    const int32_t uses = seen[className]++;
    if (uses == 0)
      names.push_back(className);
    else
      names.push_back(className + "." + (relation->Name().empty() ? std::to_string(i) : relation->Name()));
  }
  return names;
}

// The subfolders of a folder, sorted by name; links are passed over.
std::vector<std::string> SubfolderNames(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error))
    if (it->symlink_status(error).type() == fs::file_type::directory) names.push_back(it->path().filename().string());
  if (error) RaiseFolderError("ImportData", Format("Cannot list the folder \"%s\": %s", {directory, error.message()}));
  std::sort(names.begin(), names.end());
  return names;
}

// An empty text or byte array, or null, is written as no value (the attribute keeps its
// name), as an unassigned value is.
void LeaveOutEmptyValues(TAttributes& attributes) {
  for (int32_t k = 0; k < attributes.Count(); ++k) {
    const Variant value = attributes.Value(k);
    const bool empty = value.IsNull() || (value.IsArray() ? value.ArrayCount() == 0
                                                          : value.IsString() && value.AsString().empty());
    if (empty && !value.IsEmpty()) attributes.Set(k, Variant());
  }
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

}  // namespace

void TDataRecord::ExportData(const std::string& directory, TDataRecordExportOptions options) {
  ClearExportFolder(directory);
  ForceFolder(directory, 0700);
  RefPtr<TAttributes> attributes(New<TAttributes>());
  CopyAttributes(attributes.get(), true);
  LeaveOutEmptyValues(*attributes);
  WriteText((fs::path(directory) / kAttributesFile).string(), attributes->ToString());
  if (options.Contains(dreoExportFiles) && fDataClass && fDataClass->IsDocumentClass()) {
    const TDocumentFilesExchange exchange = FilesExchange(*this);
    RefPtr<IDocumentFiles> files = Files();
    if (files && exchange.Export) exchange.Export(*files, directory);
  }
  if (!options.Contains(dreoExportDetails)) return;
  TDataRecordDetailRelations* relations = GetDetailRelations();
  const std::vector<std::string> folders = DetailFolderNames(relations);
  for (int32_t i = 0; i < relations->Count(); ++i) {
    TDataRecords* details = relations->Get(i)->Records();
    if (details) details->ExportData(ConfinedPath(directory, folders[static_cast<size_t>(i)]), options);
  }
}

void TDataRecord::ImportData(const std::string& directory, bool overwriteSystemFields, bool ignoreAllExceptions) {
  const std::string attributesPath = (fs::path(directory) / kAttributesFile).string();
  std::error_code error;
  if (fs::symlink_status(attributesPath, error).type() != fs::file_type::regular) return;
  RefPtr<TAttributes> attributes(New<TAttributes>());
  attributes->FromString(ReadText(attributesPath));
  // Each attribute is an ordinary change of the field of its name; system fields only when
  // asked to; attributes without a field are passed over.
  for (int32_t k = 0; k < attributes->Count(); ++k) {
    RefPtr<IAttribute> attribute = attributes->Get(k);
    const int32_t index = IndexOfField(attribute->GetName());
    if (index < 0) continue;
    const TClassField* field = __Fields()->Get(index);
    if (!overwriteSystemFields && (field->IsSystem() || IsSystemFieldName(field->GetName()))) continue;
    SetValueByIndex(index, attribute->GetValue());
  }
  if (fDataClass && fDataClass->IsDocumentClass()) {
    const TDocumentFilesExchange exchange = FilesExchange(*this);
    RefPtr<IDocumentFiles> files = Files();
    if (files && exchange.Import) exchange.Import(*files, directory);
  }
  TDataRecordDetailRelations* relations = GetDetailRelations();
  const std::vector<std::string> folders = DetailFolderNames(relations);
  for (int32_t i = 0; i < relations->Count(); ++i) {
    TDataRecords* details = relations->Get(i)->Records();
    if (!details) continue;
    for (int32_t k = details->Count() - 1; k >= 0; --k) details->Delete(k);
    const std::string folder = ConfinedPath(directory, folders[static_cast<size_t>(i)]);
    if (IsFolder(folder)) details->ImportData(folder, ignoreAllExceptions, overwriteSystemFields);
  }
}

void TDataRecords::ExportData(const std::string& directory, TDataRecordExportOptions options,
                              const TDataRecordsExportEvent& onExport) {
  CheckRight("fe", false);
  ForceFolder(directory, 0700);
  for (int32_t i = 0; i < Count(); ++i) {
    TDataRecord* record = Get<TDataRecord>(i);
    if (!record) continue;
    record->ExportData(ConfinedPath(directory, record->ID()), options);
    if (onExport && !onExport(*this, *record, i, Count())) return;
  }
}

void TDataRecords::ImportData(const std::string& directory, bool ignoreAllExceptions, bool overwriteSystemFields,
                              const TDataRecordsImportEvent& onImport) {
  CheckRight("fi", false);
  std::string errors;
  for (const std::string& name : SubfolderNames(directory)) {
    RefPtr<TDataRecord> record;
    try {
      StartTransaction();
      record = AddRecord();
      record->ImportData(ConfinedPath(directory, name), overwriteSystemFields, ignoreAllExceptions);
      record->Save();
      CommitTransaction();
      if (onImport && !onImport(*this, *record)) break;
    } catch (const std::exception& e) {
      RollbackTransaction();
      if (!ignoreAllExceptions) throw;
      errors += Format("Error importing %s (%s)", {record ? record->ID() : name, std::string(e.what())}) + "\r\n";
    }
  }
  if (!errors.empty()) throw EClientError(ClassName(), "ImportData", -1, esError, errors);
}

}  // namespace velmoran
