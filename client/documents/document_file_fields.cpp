#include "client/documents/document_file_fields.h"

#include <mutex>

#include "common/services/program_files.h"

namespace velmoran {

RefPtr<TClassFields> LoadDocumentFileFields(const std::string& fileName) {
  RefPtr<TClassFields> fields(new TClassFields(kDocumentFileClass, true));
  fields->LoadFromFile(fileName);
  fields->SetDataClass(kDocumentFileClass);
  return fields;
}

TClassFields* DocumentFileFields() {
  static std::mutex lock;
  static RefPtr<TClassFields> shared;
  std::lock_guard guard(lock);
  if (!shared) shared = LoadDocumentFileFields(ProgramFilesDir() + kDocumentFileFieldsFile);
  return shared.get();
}

}  // namespace velmoran
