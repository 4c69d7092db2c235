/*
 * Registers the script classes DataStorage and FileStorage, whose members read and write the
 * native object directly. Each register function gets its class template from the engine, blocks
 * construction, then adds string members through the shared Text helper. A value set by a script
 * goes straight to the native setter, and nothing is cached here. The two classes differ in one
 * member: charset exists on DataStorage alone.
 */
#include "client/binding/engine/script_error.h"
#include "client/records/storages/storage_views.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/management/storages_js.h"

namespace velmoran {

namespace {

template <class T, std::string (T::*Get)(), void (T::*Set)(const std::string&)>
void Text(TClassTemplateOf<T>& tmpl, const char* name, const char* desc) {
  // Get and Set are template arguments, so the callbacks capture nothing and each member gets its
  // own instantiation.
  tmpl.template Property<std::string>(
      name, [](Tv8Context*, T* s) { return (s->*Get)(); }, [](Tv8Context*, T* s, const std::string& v) { (s->*Set)(v); },
      desc);
}

}  // namespace

void RegisterDataStorageChain(Tv8Engine& engine) {
  using T = TDataStorage;
  TClassTemplateOf<T>& tmpl = ScriptClassOf<T>(engine, "DataStorage");
  // The callback has no return statement, so it relies on RaiseScriptRefusal not coming back.
  tmpl.New([](Tv8Context*, const std::string&, void*) -> T* {
    RaiseScriptRefusal("Cannot create \"DataStorage\" object on its own. Use Storage.DataStorage instead.");
  });
  Text<T, &T::GetName, &T::SetName>(tmpl, "name", "name: string");
  Text<T, &T::GetDriver, &T::SetDriver>(tmpl, "driver", "driver: string");
  Text<T, &T::GetHostName, &T::SetHostName>(tmpl, "host", "host: string");
  Text<T, &T::GetUserName, &T::SetUserName>(tmpl, "userName", "user: string");
  Text<T, &T::GetPassword, &T::SetPassword>(tmpl, "password", "password: string");
  Text<T, &T::GetCharset, &T::SetCharset>(tmpl, "charset", "charset: string");
}

// Takes the same steps as RegisterDataStorageChain, so a member meant for both classes must be
// added twice.
void RegisterFileStorageChain(Tv8Engine& engine) {
  using T = TFileStorage;
  TClassTemplateOf<T>& tmpl = ScriptClassOf<T>(engine, "FileStorage");
  tmpl.New([](Tv8Context*, const std::string&, void*) -> T* {
    RaiseScriptRefusal("Cannot create \"FileStorage\" object on its own. Use Storage.FileStorage instead.");
  });
  Text<T, &T::GetName, &T::SetName>(tmpl, "name", "name: string");
  Text<T, &T::GetDriver, &T::SetDriver>(tmpl, "driver", "driver: string");
  Text<T, &T::GetHostName, &T::SetHostName>(tmpl, "host", "host: string");
  Text<T, &T::GetUserName, &T::SetUserName>(tmpl, "userName", "user: string");
  Text<T, &T::GetPassword, &T::SetPassword>(tmpl, "password", "password: string");
}

}  // namespace velmoran
