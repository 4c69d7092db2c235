/*
 * Registers the script class Storages, a list of storages that scripts can index, extend and
 * shorten. The callbacks pass to the native TDataClassStorages and wrap its results as script
 * objects. Elements cannot be assigned by index, but deleting an index and calling delete both end
 * in the list's Delete.
 */
#include "client/binding/engine/script_error.h"
#include "client/records/storages/data_class_storages.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/management/storages_js.h"
#include "client/script_text/js_class_declarations.h"

namespace velmoran {

void RegisterStoragesChain(Tv8Engine& engine) {
  ScriptClassOf<TDataClassStorages>(engine, "Storages")
      .New([](Tv8Context*, const std::string&, void*) -> TDataClassStorages* {
        // The refusal must not return, since the callback has no value to give.
        RaiseScriptRefusal("Cannot create \"Storages\" object on its own. Use Management.Storages instead.");
      })
      .Function<RefPtr<TDataClassStorages>>("__clone",
                                            [](Tv8Context*, TDataClassStorages* list) {
                                              // CreateRecords decides what the new list is; this
                                              // member just takes a reference to it.
                                              return RefPtr<TDataClassStorages>(list->CreateRecords());
                                            })
      .Function<RefPtr<TDataClassStorage>, RefPtr<TDataClassStorage>>(
          "append",
          [](Tv8Context*, TDataClassStorages* list, const RefPtr<TDataClassStorage>& storage) {
            // A null storage is skipped without an error, and the script then gets null back as
            // the result.
            if (storage) list->Append(storage.get(), false, false, true);
            return storage;
          })
      .Function<RefPtr<TDataClassStorage>>("add",
                                           [](Tv8Context*, TDataClassStorages* list) {
                                             // Add returns a wider type and the cast is unchecked,
                                             // so this relies on the list creating
                                             // TDataClassStorage objects.
                                             return RefPtr<TDataClassStorage>(
                                                 static_cast<TDataClassStorage*>(list->Add().get()));
                                           })
      .Function<void, int32_t>("delete", [](Tv8Context*, TDataClassStorages* list, int32_t index) { list->Delete(index); })
      .IndexedProperty<RefPtr<TDataClassStorage>>(
          [](Tv8Context*, TDataClassStorages* list, int32_t index) {
            // Bounds are tested before GetObject: with three storages, indexes 0 to 2 reach it,
            // while -1 and 3 give null.
            return RefPtr<TDataClassStorage>(index >= 0 && index < list->Count() ? list->GetObject(index) : nullptr);
          },
          nullptr, [](Tv8Context*, TDataClassStorages* list) { return list->Count(); },
          [](Tv8Context*, TDataClassStorages* list, int32_t index) { list->Delete(index); })
      .TypeDefines(
          JSGenerate_ClassArrayManipulationMethodsTypeDefines("Storage", {"findRecursive", "forEachRecursive"}));
}

}  // namespace velmoran
