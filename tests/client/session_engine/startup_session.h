// The session of the engine tests: its start-up scripts run over the stand-ins of the script
// interface (data/script_interface_stand_ins.js), evaluated in each new
// context first; the tests may give it a class list and developer mode of their own.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "client/records/classes/data_class.h"
#include "client/script_text/js_text.h"
#include "client/binding/engine/v8_context.h"
#include "client/session/lists/icon_interface.h"
#include "client/session/session.h"

namespace velmoran::testing {

class TStartupSession : public TSession {
public:
  using TSession::TSession;
  TDataClasses* GetDataClasses() override { return classes ? classes : TSession::GetDataClasses(); }
  bool IsDeveloperMode() override { return developer; }
  RefPtr<IIconList> GetIcons() override { return icons; }
  // What the session's debugger is made with.
  TDebuggerOptions& Debugger() noexcept { return OwnServices().debugger; }
  // The folder of the stand-in modules ("class:" and "velmoran:" specifiers).
  std::string moduleDir;
  TDataClasses* classes = nullptr;  // not owned
  bool developer = false;
  RefPtr<IIconList> icons;  // none unless a test gives one

protected:
  void JSContextRunStartupScripts() override {
    std::ifstream in(VELMORAN_TEST_DATA "/script_interface_stand_ins.js");
    if (!in) throw std::runtime_error("the stand-ins of the script interface are missing");
    std::stringstream text;
    text << in.rdbuf();
    JSContext()->Run(moduleDir + "/stand_ins.js",
                     "globalThis.standInDir = " + JsStringLiteral(moduleDir) + ";\n" + text.str());
    TSession::JSContextRunStartupScripts();
  }
};

// A data class of the session with that name and script name and an ID field.
inline RefPtr<TDataClass> ClassNamed(TSession& session, const std::string& name, const std::string& jsName) {
  RefPtr<TDataClass> c(New<TDataClass>(&session, session.GetChickenEggDataClass(), nullptr));
  c->GetDefinition()->SetName(name);
  c->GetDefinition()->Fields()->Add("ID", "", "", TDataClassField::Kind::Data, dtFixString, Variant(), 32, 0, false,
                                    false, -1, {}, "", false, "", false);
  c->GetDefinition()->Fields()->CalcDefaultFieldAttributes();
  c->InternalSetValueByIndex(c->IndexOfField("NAME"), Variant(name), false);
  c->InternalSetValueByIndex(c->IndexOfField("JSNAME"), Variant(jsName), false);
  return c;
}

// The session of the test process (made once, with its engine) and its temporary folder,
// which is also the folder of the stand-in modules.
TStartupSession& EngineSession();
const std::string& EngineDir();
// What the session's error callback heard (kind and text) since the last clearing.
std::vector<std::pair<int32_t, std::string>> EngineReports();
void ClearEngineReports();

}  // namespace velmoran::testing
