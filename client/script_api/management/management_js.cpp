/*
 * Registers the script class Management, which has static members and cannot be constructed. Its
 * getters receive the context instead of an object and look up the session's role on every read,
 * so nothing about a session is stored in the class template. Storages, users and groups have no
 * setter. The generators member is added by a separate function working on the same template.
 */
#include "client/script_api/management/management_js.h"
#include "client/binding/engine/script_error.h"
#include "client/records/contracts/record_session.h"
#include "client/records/grantees/grantees.h"
#include "client/records/storages/data_class_storages.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_class_row.h"
#include "client/script_api/chain/script_role.h"
#include "client/script_api/management/storages_js.h"
#include "client/script_api/system/generator_js.h"
#include "client/session/roles/caches_and_settings.h"

namespace velmoran {

namespace {

// The session's list as the script sees it; undefined while there is none.
Variant GranteesVariant(TGrantees* list) {
  // The cast selects the Tv8Object base, whose interface the Variant then holds through a RefPtr.
  return list ? Variant::FromInterface(RefPtr<IInterface>(static_cast<Tv8Object*>(list)), varUnknown) : Variant();
}

}  // namespace

// Reading storages also calls Open on the list, unless there is none. Users and groups share one
// getter and differ by its argument: 1 gives users, 2 gives groups.
void RegisterManagementChain(Tv8Engine& engine) {
  TClassTemplateOf<TManagementJS>& cls = ScriptClassOf<TManagementJS>(engine, "Management");
  cls.New([](Tv8Context*, const std::string&, void*) -> TManagementJS* {
       RaiseScriptRefusal("Cannot create \"Management\" object on its own. Management has only static members.");
     })
      .StaticProperty<RefPtr<TDataClassStorages>>(
          "storages",
          [](Tv8Context* context) {
            RefPtr<TDataClassStorages> storages = ScriptRole<TSessionCachesAndSettings>(context).GetStorages();
            if (storages) storages->Open();
            return storages;
          },
          nullptr, "static readonly storages: Storages")
      .StaticProperty<Variant>(
          "users",
          [](Tv8Context* context) { return GranteesVariant(ScriptRole<TRecordSession>(context).GranteeList(1)); },
          nullptr, "static readonly users: Grantees")
      .StaticProperty<Variant>(
          "groups",
          [](Tv8Context* context) { return GranteesVariant(ScriptRole<TRecordSession>(context).GranteeList(2)); },
          nullptr, "static readonly groups: Grantees");
  RegisterManagementGeneratorsMember(cls);
}

}  // namespace velmoran
