/*
 * Exposes native document files and file lists to scripts as two classes, each built as one chain
 * of named members whose lambdas forward to the native object they are handed. Nothing is kept
 * here between calls, so a getter asks the native object afresh each time. Two helpers hold the
 * choices a plain forward can't make: which version numbers a row shows, and how the argument of
 * `add` is read.
 */
#include "client/script_api/documents/document_files_js.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "client/binding/engine/script_error.h"
#include "client/binding/engine/type_helper.h"
#include "client/documents/document_files.h"
#include "client/documents/file_versions.h"
#include "client/records/record/data_record.h"
#include "client/records/versions/record_versions.h"
#include "common/base/var_utils.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_class_row.h"

namespace velmoran {

namespace {

// The version number a row shows: a row of a file's versions its own, any other row its
// document's (or document version's).
int32_t RowVersion(TDocumentFile* file, bool major) {
  // This test has to come first: a version row that also has an owner would otherwise show the
  // owner's numbers instead of its own.
  if (auto* row = dynamic_cast<TFileVersionRow*>(file)) return major ? row->VersionMajor() : row->VersionMinor();
  TDataRecord* owner = file->Owner();
  // A file without an owner counts as version 1.0: major gives 1, minor 0.
  if (!owner) return major ? 1 : 0;
  return major ? owner->VersionMajor() : owner->VersionMinor();
}

constexpr const char* kInvalidAddArgument =
    "Invalid parameter! DocumentFiles.Add(fileOrFilePath) method accepts only file path or other file object as "
    "parameter.";

TDocumentFile* AddToFiles(TDocumentFiles* files, const Variant& fileOrFilePath) {
  if (auto* file = TTypeHelper::VariantAsObject<TDocumentFile>(fileOrFilePath)) return files->Add(file);
  if (!VarTypeIsStr(fileOrFilePath.Type())) throw Tv8Exception(3, kInvalidAddArgument);
  const std::string text = fileOrFilePath.AsString();
  // With an error code, is_regular_file answers false on failure instead of throwing, so a path
  // that can't be examined is handled like a missing one.
  std::error_code error;
  const std::filesystem::path path(text);
  // An existing "/tmp/a.pdf" is added as Add("a.pdf", "/tmp/a.pdf"), while a bare "a.pdf" falls
  // through to Add("a.pdf", ""). Relative text is not looked up here in the process's working
  // directory.
  if (path.is_absolute() && std::filesystem::is_regular_file(path, error))
    return files->Add(path.filename().string(), text);
  return files->Add(text, std::string());
}

}  // namespace

void RegisterDocumentFileChain(Tv8Engine& engine) {
  StandInChain<TDocumentFile>(engine, "DocumentFile");
  // Scripts reach the members by these strings, `revertoToThis` included as spelled; a rename must
  // change the name and its declaration text together, and breaks scripts that use the old one.
  ScriptClassOf<TDocumentFile>(engine, "DocumentFile")
      .Property<std::string>(
          "id", [](Tv8Context*, TDocumentFile* file) { return file->GetID(); }, nullptr, "readonly id: string")
      .Property<std::string>(
          "name", [](Tv8Context*, TDocumentFile* file) { return file->GetName(); }, nullptr, "readonly name: string")
      .Property<std::string>(
          "path", [](Tv8Context*, TDocumentFile* file) { return file->Path(); }, nullptr, "readonly path: string")
      .Property<bool>(
          "isFolder", [](Tv8Context*, TDocumentFile* file) { return file->GetIsFolder(); }, nullptr,
          "readonly isFolder: boolean")
      .Property<bool>(
          "isLatestVersion", [](Tv8Context*, TDocumentFile* file) { return IsLatestVersion(*file); }, nullptr,
          "isLatestVersion: boolean")
      .Property<int32_t>(
          "versionMajor", [](Tv8Context*, TDocumentFile* file) { return RowVersion(file, true); }, nullptr,
          "readonly versionMajor: number")
      .Property<int32_t>(
          "versionMinor", [](Tv8Context*, TDocumentFile* file) { return RowVersion(file, false); }, nullptr,
          "readonly versionMinor: number")
      .Function<void>(
          "retrieve", [](Tv8Context*, TDocumentFile* file) { file->Retrieve(false, ""); }, "retrieve(): void")
      .Property<RefPtr<TDocumentFiles>>(
          "versions", [](Tv8Context*, TDocumentFile* file) { return RefPtr<TDocumentFiles>(file->Versions()); },
          nullptr, "readonly versions: DocumentFiles")
      .Function<void>(
          "revertoToThis", [](Tv8Context*, TDocumentFile* file) { file->RevertToThisVersion(); },
          "revertoToThis(): void");
}

void RegisterDocumentFilesChain(Tv8Engine& engine) {
  StandInChain<TDocumentFiles>(engine, "DocumentFiles");
  ScriptClassOf<TDocumentFiles>(engine, "DocumentFiles")
      .IndexedProperty<RefPtr<TDocumentFile>>(
          [](Tv8Context*, TDocumentFiles* files, int32_t index) {
            // With 3 rows, indexes 0 to 2 reach File; -1 and 3 give a null reference without
            // calling it.
            return RefPtr<TDocumentFile>(index >= 0 && index < files->Count() ? files->File(index) : nullptr);
          },
          nullptr, [](Tv8Context*, TDocumentFiles* files) { return files->Count(); }, nullptr,
          "[Symbol.iterator](): Iterator<DocumentFile>")
      .TypeDefine("readonly length: number")
      .Function<RefPtr<TDocumentFile>, Variant>(
          "add",
          [](Tv8Context*, TDocumentFiles* files, const Variant& fileOrFilePath) {
            return RefPtr<TDocumentFile>(AddToFiles(files, fileOrFilePath));
          },
          "add( fileOrFilePath: string | DocumentFile ): DocumentFile");
}

}  // namespace velmoran
