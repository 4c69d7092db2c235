// The key-value stores of scripts, in the manner of the web storage interface:
// "LocalStorage" (the program's settings in the user's registry), "SessionStorage" (values
// in memory) and "ServerStorage" (the server's settings). Each wraps one settings storage;
// every read and write goes to it.
//
// A store scoped to one application (the application's `localStorage` and
// `sessionStorage`): its local store is the program's settings with the keys prefixed by
// the application's name and "."; `clear` removes and enumeration lists only the keys of
// that prefix (enumerated without it). Its session store is the application's own, kept
// from program start to program end, so it outlives a new script context. Two applications'
// stores never see each other's keys.
//
// Values keep their types: a number, a Boolean, a date and a text read back as what was
// written. `getItem` of a missing key answers the default as it was given (undefined when
// none). `removeItem("UI.ComponentsPositions")` on a local store leaves the value in place.
//
// Ownership: a wrapper holds a reference on its store. Threads: the engine's thread.
#pragma once

#include <string>
#include <vector>

#include "client/marshalling/class_template_of.h"
#include "common/base/v8_object.h"
#include "common/base/variant.h"
#include "common/services/settings_storage.h"

namespace velmoran {

class TSessionCachesAndSettings;
class TSessionTypedLists;
class Tv8Engine;

class TStorageJS : public Tv8Object {
public:
  TStorageJS(RefPtr<ISettingsStorage> storage, std::string prefix, bool keepsComponentPositions);

  ISettingsStorage* Storage() const noexcept { return fStorage.get(); }
  const std::string& Prefix() const noexcept { return fPrefix; }

  void SetItem(const std::string& key, const Variant& value);
  // The stored value; the default when there is none; undefined without a store.
  Variant GetItem(const std::string& key, const Variant& defaultValue);
  void RemoveItem(const std::string& key);
  // Every value of the store, or with a prefix every value of that prefix.
  void Clear();
  // The keys of the store (with a prefix: of that prefix, without it).
  std::vector<std::string> Keys();

private:
  std::string NameOf(const std::string& key) const { return fPrefix + key; }

  RefPtr<ISettingsStorage> fStorage;
  std::string fPrefix;             // empty, or an application name followed by "."
  bool fKeepsComponentPositions;  // "UI.ComponentsPositions" is never removed (local stores)
};

class TLocalStorageJS : public TStorageJS {
public:
  // The program's settings; with an application name, that application's keys.
  explicit TLocalStorageJS(TSessionCachesAndSettings& session, const std::string& applicationName = std::string());
};

class TSessionStorageJS : public TStorageJS {
public:
  // The session's settings; with an application name, that application's own store.
  explicit TSessionStorageJS(TSessionCachesAndSettings& session, const std::string& applicationName = std::string());
  // The process's store of an application, made on first request (names compared exactly).
  static RefPtr<ISettingsStorage> ApplicationStore(const std::string& applicationName);
};

class TServerStorageJS : public TStorageJS {
public:
  // The server's settings of the session; none while nobody is logged in.
  explicit TServerStorageJS(TSessionTypedLists& session);
};

// The members of the three classes, whose classes the engine has already.
void RegisterLocalStorageChain(Tv8Engine& engine);
void RegisterSessionStorageChain(Tv8Engine& engine);
void RegisterServerStorageChain(Tv8Engine& engine);
// The native class of the script class Environment: statics only (environment_js.h).
class TEnvironmentJS : public Tv8Object {
public:
  TEnvironmentJS() = delete;
};

// The statics `serverStorage`, `localStorage` and `sessionStorage` of Environment, its last
// members.
void RegisterEnvironmentStorageMembers(TClassTemplateOf<TEnvironmentJS>& tmpl);

}  // namespace velmoran
