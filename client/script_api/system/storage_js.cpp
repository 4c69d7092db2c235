/*
 * Gives scripts three key-value stores that differ only in the settings storage they wrap.
 * TStorageJS does all the work: it puts its prefix before a key, passes the call to the storage,
 * and takes the prefix off again when listing keys. The subclasses merely choose storage and
 * prefix in their constructors. The wrappers hold no values of their own, so several of them over
 * one storage see the same data. The register functions attach the shared members to each script
 * class, and Environment offers ready-made instances as statics.
 */
#include "client/script_api/system/storage_js.h"

#include <map>
#include <utility>

#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_class_row.h"
#include "client/script_api/chain/script_role.h"
#include "client/session/lists/server_settings.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/typed_lists.h"
#include "common/services/session_settings.h"
#include "platform/mutex.h"

namespace velmoran {

namespace {

// Kept by the user interface for itself: a script's removeItem leaves it alone.
constexpr const char* kComponentsPositions = "UI.ComponentsPositions";

RefPtr<ISettingsStorage> LocalStore(TSessionCachesAndSettings& session) {
  return RefPtr<ISettingsStorage>(&session.LocalSettings());
}

// The application stores of the session storages, from program start to program end.
TMutex& ApplicationStoresLock() {
  // Built on first use, so it is ready whenever the first application store is asked for.
  static TMutex lock;
  return lock;
}
// The lock must be held for as long as the returned map or a reference into it is used.
std::map<std::string, RefPtr<ISettingsStorage>>& ApplicationStores() REQUIRES(ApplicationStoresLock()) {
  // Never freed (a deliberate leak): released among the destructors at exit, a store could reach
  // objects already gone.
  static auto* stores = new std::map<std::string, RefPtr<ISettingsStorage>>();
  return *stores;
}

// The members every store has, in their order; clear only where the class has it.
template <class T>
void RegisterStorageMembers(TClassTemplateOf<T>& tmpl, bool withClear) {
  // T is the concrete script class, so one list of members serves all three stores and each
  // callback receives its own type.
  tmpl.template Function<void, std::string, Variant>(
          "setItem", [](Tv8Context*, T* store, const std::string& key, const Variant& value) { store->SetItem(key, value); },
          "setItem(key: string, value: any): void")
      .template Function<Variant, std::string, Variant>(
          "getItem",
          [](Tv8Context*, T* store, const std::string& key, const Variant& defaultValue) {
            return store->GetItem(key, defaultValue);
          },
          "getItem(key: string, defaultValue?: any): any")
      .template Function<void, std::string>(
          "removeItem", [](Tv8Context*, T* store, const std::string& key) { store->RemoveItem(key); },
          "removeItem(key: string): void");
  // ServerStorage passes false, so its scripts get no call that empties the server's settings at
  // once.
  if (withClear)
    tmpl.template Function<void>("clear", [](Tv8Context*, T* store) { store->Clear(); }, "clear(): void");
  // Makes `store.color` the same as `store.getItem("color")` without a default, and an assignment
  // to it the same as setItem. The third callback supplies the names for enumeration.
  tmpl.template NamedProperty<Variant>(
      [](Tv8Context*, T* store, const std::string& name) { return store->GetItem(name, Variant()); },
      [](Tv8Context*, T* store, const std::string& name, const Variant& value) { store->SetItem(name, value); },
      [](Tv8Context*, T* store) { return store->Keys(); }, "[x: string | number | symbol]: any");
}

}  // namespace

TStorageJS::TStorageJS(RefPtr<ISettingsStorage> storage, std::string prefix, bool keepsComponentPositions)
    : fStorage(std::move(storage)), fPrefix(std::move(prefix)), fKeepsComponentPositions(keepsComponentPositions) {}

// Without a storage the value is dropped silently; nothing is raised to the script.
void TStorageJS::SetItem(const std::string& key, const Variant& value) {
  if (fStorage) fStorage->SetValue(NameOf(key), value);
}

Variant TStorageJS::GetItem(const std::string& key, const Variant& defaultValue) {
  // Without a storage even a given default is not returned.
  if (!fStorage) return Variant();
  // The default comes back as it was given, never as a text read in its place.
  const std::string name = NameOf(key);
  return fStorage->ValueExists(name) ? fStorage->GetValue(name) : defaultValue;
}

void TStorageJS::RemoveItem(const std::string& key) {
  // The script's key is compared before the prefix is added, so the store of an application "Demo"
  // protects its own "Demo.UI.ComponentsPositions" as well.
  if (!fStorage || (fKeepsComponentPositions && key == kComponentsPositions)) return;
  fStorage->DeleteValue(NameOf(key));
}

// Without a prefix the whole storage is emptied. With the prefix "Demo." the name "Demo.size" is
// deleted while "Demo2.size" stays, because the dot ends the application's name.
void TStorageJS::Clear() {
  if (!fStorage) return;
  if (fPrefix.empty()) return fStorage->Clear();
  for (const std::string& name : fStorage->Identifiers())
    if (name.starts_with(fPrefix)) fStorage->DeleteValue(name);
}

std::vector<std::string> TStorageJS::Keys() {
  std::vector<std::string> keys;
  if (!fStorage) return keys;
  for (std::string& name : fStorage->Identifiers()) {
    // With the prefix "Demo." the stored name "Demo.size" is listed as "size". A name equal to the
    // prefix, written by setItem with an empty key, would be listed as an empty key and is left
    // out; getItem with an empty key still reads it.
    if (fPrefix.empty())
      keys.push_back(std::move(name));
    else if (name.size() > fPrefix.size() && name.starts_with(fPrefix))
      keys.push_back(name.substr(fPrefix.size()));
  }
  return keys;
}

// The application "Demo" gets the prefix "Demo."; an empty name gets none, not a lone dot, and so
// sees the whole storage under its full names.
TLocalStorageJS::TLocalStorageJS(TSessionCachesAndSettings& session, const std::string& applicationName)
    : TStorageJS(LocalStore(session), applicationName.empty() ? std::string() : applicationName + ".", true) {}

// Applications are kept apart here by separate storages, so the prefix stays empty in both cases.
TSessionStorageJS::TSessionStorageJS(TSessionCachesAndSettings& session, const std::string& applicationName)
    : TStorageJS(applicationName.empty() ? session.SessionSettings() : ApplicationStore(applicationName), "", false) {}

// The lookup inserts an empty entry for a new name, which is filled before the lock is let go; two
// threads asking for the same name therefore get the same store. The result is copied out while
// the lock is still held, and the map's own reference keeps the store alive when no wrapper is
// left.
RefPtr<ISettingsStorage> TSessionStorageJS::ApplicationStore(const std::string& applicationName) {
  TMutexLock guard(ApplicationStoresLock());
  RefPtr<ISettingsStorage>& store = ApplicationStores()[applicationName];
  if (!store) store = RefPtr<ISettingsStorage>(New<TSessionSettings>());
  return store;
}

// When the session has no such list the wrapper is made all the same: its reads give undefined,
// its writes do nothing and it lists no keys.
TServerStorageJS::TServerStorageJS(TSessionTypedLists& session)
    : TStorageJS(RefPtr<ISettingsStorage>(session.List<TServerSettings>().get()), "", false) {}

void RegisterLocalStorageChain(Tv8Engine& engine) {
  auto& tmpl = ScriptClassOf<TLocalStorageJS>(engine, "LocalStorage");
  tmpl.New<std::string>(
      [](Tv8Context* context, const std::string&, void*, const std::string&) {
        return New<TLocalStorageJS>(ScriptRole<TSessionCachesAndSettings>(context));
      },
      "constructor(name: string)");
  RegisterStorageMembers(tmpl, true);
}

void RegisterSessionStorageChain(Tv8Engine& engine) {
  auto& tmpl = ScriptClassOf<TSessionStorageJS>(engine, "SessionStorage");
  tmpl.New<std::string>(
      [](Tv8Context* context, const std::string&, void*, const std::string&) {
        return New<TSessionStorageJS>(ScriptRole<TSessionCachesAndSettings>(context));
      },
      "constructor(name: string)");
  RegisterStorageMembers(tmpl, true);
}

void RegisterServerStorageChain(Tv8Engine& engine) {
  auto& tmpl = ScriptClassOf<TServerStorageJS>(engine, "ServerStorage");
  tmpl.New<std::string>(
      [](Tv8Context* context, const std::string&, void*, const std::string&) {
        return New<TServerStorageJS>(ScriptRole<TSessionTypedLists>(context));
      },
      "constructor(name: string)");
  RegisterStorageMembers(tmpl, false);
}

// Each call of a getter makes a new wrapper, which loses nothing because the values live in the
// storage behind it. No application name is passed, so localStorage works on unprefixed keys and
// sessionStorage on the session's own settings.
void RegisterEnvironmentStorageMembers(TClassTemplateOf<TEnvironmentJS>& tmpl) {
  tmpl.StaticProperty<RefPtr<TServerStorageJS>>(
          "serverStorage",
          [](Tv8Context* context) {
            return RefPtr<TServerStorageJS>(New<TServerStorageJS>(ScriptRole<TSessionTypedLists>(context)));
          },
          nullptr, "static readonly serverStorage: ServerStorage")
      .StaticProperty<RefPtr<TLocalStorageJS>>(
          "localStorage",
          [](Tv8Context* context) {
            return RefPtr<TLocalStorageJS>(New<TLocalStorageJS>(ScriptRole<TSessionCachesAndSettings>(context)));
          },
          nullptr, "static readonly localStorage: LocalStorage")
      .StaticProperty<RefPtr<TSessionStorageJS>>(
          "sessionStorage",
          [](Tv8Context* context) {
            return RefPtr<TSessionStorageJS>(New<TSessionStorageJS>(ScriptRole<TSessionCachesAndSettings>(context)));
          },
          nullptr, "static readonly sessionStorage: SessionStorage");
}

}  // namespace velmoran
