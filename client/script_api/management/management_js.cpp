#include "client/binding/engine/script_error.h"
#include "client/records/storages/data_class_storages.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_class_row.h"
#include "client/script_api/management/management_js.h"
#include "client/script_api/management/storages_js.h"
#include "client/session/session.h"
#include "client/session/system_generators.h"

namespace velmoran {

void RegisterManagementChain(Tv8Engine& engine) {
  StandInChain<TManagementJS>(engine, "Management");
  ScriptClassOf<TManagementJS>(engine, "Management")
      .StaticProperty<RefPtr<TDataClassStorages>>(
          "storages",
          [](Tv8Context* context) {
            RefPtr<TDataClassStorages> storages = ScriptSession(context).GetStorages();
            if (storages) storages->Open();
            return storages;
          },
          nullptr, "static readonly storages: Storages")
      .StaticProperty<RefPtr<TSystemGenerators>>(
          "generators", [](Tv8Context* context) { return ScriptSession(context).GetSystemGenerators(); }, nullptr,
          "static readonly generators: Generators");
}

}  // namespace velmoran
