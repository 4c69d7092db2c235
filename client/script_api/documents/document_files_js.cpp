#include "client/script_api/documents/document_files_js.h"

#include <filesystem>
#include <system_error>

#include "client/binding/engine/script_error.h"
#include "client/binding/engine/type_helper.h"
#include "common/base/var_utils.h"
#include "client/documents/document_files.h"
#include "client/records/record/data_record.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_class_row.h"

namespace velmoran {

namespace {

constexpr const char* kInvalidAddArgument =
    "Invalid parameter! DocumentFiles.Add(fileOrFilePath) method accepts only file path or other file object as "
    "parameter.";

TDocumentFile* AddToFiles(TDocumentFiles* files, const Variant& fileOrFilePath) {
  if (auto* file = TTypeHelper::VariantAsObject<TDocumentFile>(fileOrFilePath)) return files->Add(file);
  if (!VarTypeIsStr(fileOrFilePath.Type())) throw Tv8Exception(3, kInvalidAddArgument);
  const std::string text = fileOrFilePath.AsString();
  std::error_code error;
  const std::filesystem::path path(text);
  if (path.is_absolute() && std::filesystem::is_regular_file(path, error))
    return files->Add(path.filename().string(), text);
  return files->Add(text, std::string());
}

}  // namespace

void RegisterDocumentFilesChain(Tv8Engine& engine) {
  StandInChain<TDocumentFiles>(engine, "DocumentFiles");
  ScriptClassOf<TDocumentFiles>(engine, "DocumentFiles")
      .Function<RefPtr<TDocumentFile>, Variant>(
          "add",
          [](Tv8Context*, TDocumentFiles* files, const Variant& fileOrFilePath) {
            return RefPtr<TDocumentFile>(AddToFiles(files, fileOrFilePath));
          },
          "add( fileOrFilePath: string | DocumentFile ): DocumentFile");
}

void RegisterRecordFilesMembers(Tv8Engine& engine) {
  ScriptClassOf<TDataRecord>(engine, "__record")
      .Property<RefPtr<TDocumentFiles>>(
          "files",
          [](Tv8Context*, TDataRecord* record) {
            RefPtr<IDocumentFiles> files = record->Files();
            return RefPtr<TDocumentFiles>(dynamic_cast<TDocumentFiles*>(files.get()));
          },
          nullptr, "readonly files: DocumentFiles");
}

}  // namespace velmoran
