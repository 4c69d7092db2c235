/*
 * Builds the field lists that storage records are made from. The loaded list is the base, and the
 * attachment list repeats its fields and appends four more. ClassStorageFields runs both steps
 * under its lock and then hands out the one list it keeps.
 */
#include "client/records/storages/storage_fields.h"

#include "common/model/lookup_definition.h"
#include "common/services/program_files.h"
#include "platform/mutex.h"

namespace velmoran {

RefPtr<TClassFields> LoadStorageFields(const std::string& fileName) {
  RefPtr<TClassFields> fields(new TClassFields(kStorageClass, true));
  fields->LoadFromFile(fileName);
  fields->SetDataClass(kStorageClass);
  return fields;
}

RefPtr<TClassFields> StorageFields() { return LoadStorageFields(ProgramFilesDir() + kStorageFieldsFile); }

RefPtr<TClassFields> MakeClassStorageFields(TClassFields* storageFields) {
  using Kind = TDataClassField::Kind;
  RefPtr<TClassFields> fields(new TClassFields(kStorageClass, true));
  // The loaded fields go in first, so Count() below continues after them: with 10 loaded fields
  // CLS gets 10 and STATE gets 11.
  for (TClassField* f : *storageFields) fields->Add(f);
  const TDataClassField::Visibility attribute{TDataClassField::inAttribute};
  auto add = [&](const char* name, Kind kind, int32_t size, bool must, const Variant& def, const char* label,
                 TDataClassField::Visibility visibility) {
    return fields->Add(name, "", label, kind, dtFixString, def, size, 0, must, false, fields->Count(), visibility, "",
                       false, kStorageClass, false);
  };
  add("CLS", Kind::Data, 32, true, Variant(), "", {});
  TClassField* state = add("STATE", Kind::StaticLookUp, 1, true, Variant("-"), "Status", attribute);
  // Each value is one character, to fit the size 1 of STATE, and "-" is also its default.
  for (const auto& [value, label] : {std::pair{"-", "Structure is unverified"}, std::pair{"V", "Structure is valid"},
                                     std::pair{"O", "Structure is mismatched, but operational"},
                                     std::pair{"I", "Structure is invalid"}})
  {
    TClassFieldStaticLookupItem* item = state->GetStaticLookUp()->Values()->Add();
    item->SetValue(Variant(value));
    item->SetLabel(label);
  }
  add("VERIFY", Kind::Data, 512, false, Variant(), "Verify", attribute);
  add("ACTV", Kind::Data, 1, true, Variant("T"), "", {});
  return fields;
}

TClassFields* ClassStorageFields() {
  static TMutex lock;
  static RefPtr<TClassFields> shared GUARDED_BY(lock);
  TMutexLock guard(lock);
  // If loading throws, shared stays empty and the next call tries again. The returned pointer
  // outlives the guard because shared keeps its reference.
  if (!shared) shared = MakeClassStorageFields(StorageFields().get());
  return shared.get();
}

}  // namespace velmoran
