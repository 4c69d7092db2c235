/*
 * Builds the column lists that document file rows are made with: one read from the field file, one
 * that extends it with three version numbers. Each accessor builds its list on first use and hands
 * out a bare pointer, while its static reference keeps the list alive. The version accessor
 * finishes the call for the plain list before it takes its own lock, so it does not hold both
 * locks together.
 */
#include "client/documents/document_file_fields.h"

#include "client/documents/document_files.h"
#include "common/services/program_files.h"
#include "platform/mutex.h"

namespace velmoran {

RefPtr<TClassFields> LoadDocumentFileFields(const std::string& fileName) {
  RefPtr<TClassFields> fields(new TClassFields(kDocumentFileClass, true));
  fields->LoadFromFile(fileName);
  fields->SetDataClass(kDocumentFileClass);
  return fields;
}

RefPtr<TClassFields> MakeDocumentFileVersionFields(TClassFields* fileFields) {
  RefPtr<TClassFields> fields(new TClassFields(kDocumentFileClass, true));
  for (TClassField* field : *fileFields) fields->Add(field);
  const auto add = [&](const char* name, int32_t defaultValue, const char* label) {
    // Count() is read anew on each call: after 20 file fields the three calls pass 20, 21 and 22.
    fields->Add(name, "", label, TDataClassField::Kind::Data, dtInteger, Variant(defaultValue), 0, 0, false, false,
                fields->Count(), {}, "", false, kDocumentFileClass, false);
  };
  add("MAJOR", 1, "Version Major");
  add("MINOR", 0, "Version Minor");
  add("BUILD", 0, "Version Build");
  fields->SetDataClass(kDocumentFileClass);
  return fields;
}

TClassFields* TDocumentFiles::InitFileVersionFields() {
  static TMutex lock;
  static RefPtr<TClassFields> shared GUARDED_BY(lock);
  TClassFields* fileFields = InitFileFields();
  TMutexLock guard(lock);
  if (!shared) shared = MakeDocumentFileVersionFields(fileFields);
  return shared.get();
}

TClassFields* TDocumentFiles::InitFileFields() {
  static TMutex lock;
  static RefPtr<TClassFields> shared GUARDED_BY(lock);
  TMutexLock guard(lock);
  if (!shared) shared = LoadDocumentFileFields(ProgramFilesDir() + kDocumentFileFieldsFile);
  return shared.get();
}

}  // namespace velmoran
