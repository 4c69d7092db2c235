/*
 * Turns a double click on an application node into a script that starts the application.
 * DblClick() chooses the launch from the record's files and name and collects the texts; a builder
 * joins line tables and fills in their placeholders; StartLaunch() evaluates the result in the
 * session's script context. The node's RunningApp flag is set before the evaluation and cleared
 * when it succeeds or fails, and no other launch from that node starts in between. Record texts
 * are escaped for the string literals they go into, while the class name stands bare in the code
 * and must pass CheckedAppClassName() first.
 */
#include "client/application/ui/navigation/ui_navigation_launch.h"

#include <utility>
#include <vector>

#include "client/application/app/application.h"
#include "client/application/app/application_cache.h"
#include "client/application/ui/navigation/ui_navigation.h"
#include "client/documents/document_file.h"
#include "client/marshalling/evaluator.h"
#include "client/marshalling/script_calls.h"
#include "client/records/contracts/record_session.h"
#include "client/script_text/js_text.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/script_host.h"
#include "common/base/base_error.h"
#include "common/base/date_time.h"
#include "common/base/format.h"
#include "common/base/var_utils.h"
#include "common/services/path_helper.h"
#include "common/services/settings_storage.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

constexpr const char* kCRLF = "\r\n";
constexpr const char* kNoIndex = "Application is missing index file and cannot be run!";
constexpr const char* kNoClassIdentifier =
    "Cannot launch application %s: its class name \"%s\" is not a script identifier.";
// RecentAppsAfter() steps over this separator with a literal 3, its length, so the two must change
// together.
constexpr const char* kRecentSeparator = "#_#";
constexpr size_t kRecentMax = 6;

// Lines 1 to 28 of the page launch.
const char* const kPageLines[] = {
    "//WEB app Node.DblClick handler implementation",
    "(async ()=>{",
    "  class {APPCLASS}Runner extends App {",
    "     constructor(args) {",
    "        super();",
    "        class Page extends PageView {",
    "            constructor(app) {",
    "               super(app);",
    "               this.appView = new FileView(this);",
    "               this.appView.align = Align.Client;",
    "               this.appView.kind = \".html\";",
    "            }",
    "        }",
    "        this.pageView = new Page(this);",
    "    }",
    "    run(url) {",
    "        this.pageView.appView.source = url;",
    "    }",
    "  }",
    ("  App.__descs.push({ __dir: \"\", __path: \"\", __class: \"{APPCLASS}Runner\", __id: \"{ID}\", __name: "
     "\"{APPCLASS}Runner\", __label: \"{APP_LABEL}\", __desc: \"{APP_DESC}\", __time: new Date() });"),
    "  let app = App.instances.find(a => a.id === \"{ID}\");  ",
    "  if (app && app.views)",
    "      app.views[0].show();",
    "  else",
    "     app = new {APPCLASS}Runner();",
    "  if (app.run)",
    "      app.run(\"{URL}\");",
    "})()",
};

// Continues the async function that the page lines open, and closes it. The result of run()
// becomes a url: response data and plain text are written to a temporary file, while an absolute
// path is used as it is. In {{APPCLASS}} the outer braces belong to the script's destructuring.
const char* const kWebBody[] = {
    "  const {{APPCLASS}} = await import(\"velmoran:{APP}\");",
    "  if( !{APPCLASS} ) {",
    "      ui.messages.addWarning(\"Cannot start app {APP}. {APPCLASS} class does not exist in app:{APP}\");",
    "      return false;",
    "  }",
    "  let app = new {APPCLASS}();",
    "  if (!app.run) ",
    ("      ui.messages.addWarning(\"Javascript WEB app {APP} must have run() method that returns either html content "
     "or an absolute file path containing desired content (with appropriate file extension).\");"),
    "  var res = await app.run();",
    "  if (res instanceof HTTPResponse) {",
    "    url = env.getTempFile(res.header(\"Content-Type\").startsWith(\"text/html\") ? \".html\" : \".txt\");",
    "    await fs.writeFile(url, res.data, \"utf8\");",
    "  }",
    "  else if (typeof res === \"string\" || res instanceof String) {",
    "    if (path.isAbsolute(res)) {",
    "       url = res;",
    "    }",
    "    else {",
    "      url = env.getTempFile(\".html\");",
    "      await fs.writeFile(url, res, \"utf8\");",
    "    }",
    "  }",
    "",
    "  let runner = App.instances.find( a => a.id === \"{ID}\" );",
    "  if (runner && runner.views)",
    "      runner.views[0].show();",
    "  else",
    "     runner = new {APPCLASS}Runner();",
    "  if (runner.run)",
    "      runner.run(url);",
    "})()",
};

// A single-instance class that already has a view is shown again instead of being created twice.
// The finally block unlocks the view even when the constructor raises, and app is declared with
// var because it is read after the try block, where a let would be out of scope.
const char* const kDefaultBody[] = {
    "  const {{APPCLASS}} = await import(\"velmoran:{APP}\");",
    "  if( !{APPCLASS} ) {",
    "    ui.messages.addWarning(\"Cannot start app {APP}. {APPCLASS} class does not exist in app:{APP}\");",
    "    return;",
    "  }",
    "  let view = {APPCLASS}.singleInstance && {APPCLASS}.instances[0]?.views[0];",
    "  if (view) {",
    "    view.show();",
    "    return;",
    "  }",
    "  ui.view.lock();",
    "  try {",
    "    var app = new {APPCLASS}();",
    "  }",
    "  finally {",
    "    ui.view.unlock();",
    "  }",
    "  if (app.run)",
    "    await app.run();",
    "})()",
};

// The lines joined, each followed by CR LF except the last.
template <size_t N>
std::string Joined(const char* const (&lines)[N], size_t first = 0, size_t last = N) {
  std::string out;
  for (size_t i = first; i < last; ++i) {
    out += lines[i];
    if (i + 1 < last) out += kCRLF;
  }
  return out;
}

// The text as the content of a double-quoted script string (the quotes taken off).
std::string Escaped(const std::string& text) {
  // The quotes are the first and last characters, so size - 2 characters from index 1 remain; an
  // empty text gives "" as literal and an empty result.
  const std::string literal = JsStringLiteral(text);
  return literal.substr(1, literal.size() - 2);
}

using TValues = std::vector<std::pair<std::string_view, std::string_view>>;

// The reload block: three lines, each ending in CR LF; `blank` adds the blank that the
// default launch has before the second line's break.
std::string ReloadBlock(bool blank) {
  // The block must stand before the import in the body. If the application was registered at 10:00
  // and its file written at 10:05, unrequire drops the loaded module and the import loads it anew;
  // with a registration at 10:10 the loaded one stays.
  return std::string("  let desc = App.__descs.findLast(d => d.__name == \"{APP}\");") + kCRLF +
         "  if(desc && desc.__time < new Date(\"{LASTWRITE}\"))" + (blank ? " " : "") + kCRLF +
         "     unrequire(\"velmoran:{APP}\");" + kCRLF;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    // Just the text is raised to upper case, and just its ASCII letters, so the prefix must be
    // given in upper case: a lower-case letter in it would not match.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string TNavigationLaunch::CheckedAppClassName(const std::string& name) {
  // The class is the part after the last dot: "Sales.Orders" gives "Orders", and a name without a
  // dot is taken whole.
  const size_t dot = name.rfind('.');
  const std::string appClass = dot == std::string::npos ? name : name.substr(dot + 1);
  if (!IsScriptIdentifier(appClass))
    throw EClientError("TUINavigationNode", "DblClick", -1, esError,
                       Format(kNoClassIdentifier, {Variant(name), Variant(appClass)}));
  return appClass;
}

std::string TNavigationLaunch::PageAddress(const std::string& name) {
  // "WEB.Shop", "WEBShop" and "Shop" all give "/web/Shop". The longer prefix is tested first, as
  // "WEB" alone would leave "/web/.Shop". Case counts here: "web.Shop" gives "/web/web.Shop".
  std::string rest = name;
  if (name.starts_with("WEB.")) {
    // The first "WEB." in any case goes (here: the prefix itself).
    rest = name.substr(4);
  } else if (name.starts_with("WEB")) {
    rest = name.substr(3);
  }
  return "/web/" + rest;
}

bool TNavigationLaunch::IsWebName(const std::string& name) {
  // The length test makes the second case an exact match in any case: "web" and "WEB.Shop" are web
  // names, "web.Shop" and "WEBShop" are not.
  return name.starts_with("WEB.") || (name.size() == 3 && StartsWithNoCase(name, "WEB"));
}

std::string TNavigationLaunch::PageScript(const TLaunchTexts& t) {
  // Entries 0 to 19 end with the App.__descs.push line. Joined() leaves off the break after its
  // last line, and a bare LF takes that place before entries 20 to 27.
  std::string text = Joined(kPageLines, 0, 20) + "\n" + Joined(kPageLines, 20);
  // TValues holds views, not copies, so these locals own the escaped texts until the expansion is
  // done.
  const std::string url = Escaped(t.url), label = Escaped(t.label), desc = Escaped(t.desc), id = Escaped(t.id);
  return ExpandPlaceholders(
      text, TValues{{"URL", url}, {"APPCLASS", t.appClass}, {"APP_LABEL", label}, {"APP_DESC", desc}, {"ID", id}});
}

std::string TNavigationLaunch::WebScript(const TLaunchTexts& t, bool reload) {
  std::string text = std::string("//js WEB app Node.DblClick handler implementation") + kCRLF;
  text += std::string(kPageLines[1]) + kCRLF + kPageLines[2] + kCRLF;
  text += std::string("    constructor(args) {") + kCRLF;
  // Entries 4 to 18 complete the Runner class shared with the page launch. Entries 0 and 3 are
  // replaced by this script's own heading and constructor line, so a line added to or taken from
  // the table shifts these bounds.
  for (size_t i = 4; i < 19; ++i) text += std::string(kPageLines[i]) + kCRLF;
  text += std::string(kPageLines[19]) + "\n";
  // The body assigns url and uses path and fs, so the declarations have to come before it.
  text += std::string(kCRLF) + "  let url = \"\";" + kCRLF + "  const path = require(\"path\");" + kCRLF +
          "  const fs = require(\"fs/promises\");" + kCRLF;
  if (reload) text += ReloadBlock(false);
  text += Joined(kWebBody);
  const std::string app = Escaped(t.app), label = Escaped(t.label), desc = Escaped(t.desc), id = Escaped(t.id),
                    lastWrite = Escaped(t.lastWrite);
  return ExpandPlaceholders(text, TValues{{"APP", app},
                                          {"APPCLASS", t.appClass},
                                          {"APP_LABEL", label},
                                          {"APP_DESC", desc},
                                          {"ID", id},
                                          {"LASTWRITE", lastWrite}});
}

std::string TNavigationLaunch::DefaultScript(const TLaunchTexts& t, bool reload) {
  std::string text = std::string("//default Node.DblClick handler implementation") + kCRLF + "(async ()=>{" + kCRLF;
  if (reload) text += ReloadBlock(true);
  text += Joined(kDefaultBody);
  const std::string app = Escaped(t.app), lastWrite = Escaped(t.lastWrite);
  // Without the reload block the text has no LASTWRITE placeholder and that value goes unused.
  return ExpandPlaceholders(text, TValues{{"APPCLASS", t.appClass}, {"APP", app}, {"LASTWRITE", lastWrite}});
}

std::string TNavigationLaunch::RecentAppsAfter(const std::string& list, const std::string& name) {
  std::vector<std::string> entries;
  // An empty list is skipped because the loop would make one empty entry of it.
  if (!list.empty()) {
    size_t start = 0;
    for (;;) {
      const size_t at = list.find(kRecentSeparator, start);
      entries.push_back(list.substr(start, at == std::string::npos ? std::string::npos : at - start));
      if (at == std::string::npos) break;
      start = at + 3;
    }
  }
  // The name is removed wherever it stands and then put in front, so it appears once: "A#_#B#_#C"
  // with "B" becomes "B#_#A#_#C". A seventh entry falls off the end, which is the one launched
  // longest ago.
  std::erase(entries, name);
  entries.insert(entries.begin(), name);
  if (entries.size() > kRecentMax) entries.resize(kRecentMax);
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) out += (i ? kRecentSeparator : "") + entries[i];
  return out;
}

// ---- The double click -------------------------------------------------------------------------

namespace {

enum class TLaunchKind { page, web, standard };

// The main file's last-write time as ISO 8601 in UTC when its local copy exists; "" otherwise.
std::string LastWriteOf(IDocumentFile* main) {
  auto* file = main ? dynamic_cast<TDocumentFile*>(main->_obj()) : nullptr;
  // The empty answer makes DblClick() leave out the reload block.
  if (!file || !file->PathExists()) return std::string();
  const TDateTime time = file->LastWriteTime();
  return IsNoDate(time) ? std::string() : DateToISO8601(time, true);
}

// The folder of the launched file's local copy.
std::string FolderOf(IDocumentFile* file) {
  const std::string path = file->LocalPath();
  const size_t slash = path.rfind('/');
  // "/apps/shop/main.js" gives "/apps/shop"; a path without a slash, or with just a leading one,
  // gives "".
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void AddToRecentApps(TSessionCachesAndSettings* session, const std::string& name) {
  ISettingsStorage& settings = session->LocalSettings();
  const std::string current =
      V2Str(settings.ValueDefault(TNavigationLaunch::kRecentAppsSetting, Variant(std::string())));
  settings.SetValue(TNavigationLaunch::kRecentAppsSetting, Variant(TNavigationLaunch::RecentAppsAfter(current, name)));
}

// Starts one launch; false when a launch from the node is under way already.
bool StartLaunch(TUINavigationNode* node, TLaunchKind kind, IDocumentFile* file, const std::string& script) {
  if (node->RunningApp()) return false;
  TSessionScriptHost* session = ScriptHostOf(node->App()->Session());
  Tv8Context* context = session ? session->JSContext() : nullptr;
  // Raised before the flag is set, so the node is not left marked as running.
  if (!context) throw Exception("Cannot launch an application without JSContext!");
  node->RunningApp(true);
  // The callbacks capture these two references, which keep the node and its application alive
  // until the evaluation ends, even if the tree is rebuilt meanwhile.
  RefPtr<TUINavigationNode> self(node);
  RefPtr<TApplication> app(node->App());
  const std::string name = app->GetName();
  const std::string scriptName = TPathHelper::SmartCombine(FolderOf(file), "__run." + name + ".js");
  // A standard launch clears the flag before the view check, page and web launches after it. The
  // latter two end there; a standard launch goes on to the recent list, which takes type "A"
  // applications whose name does not begin with "System.Internals".
  auto onSuccess = [self, app, kind, name](const Variant&) {
    if (kind == TLaunchKind::standard) self->RunningApp(false);
    TSessionCachesAndSettings* s = app->Session();
    if (s && s->RecordGateway().IsDeveloperMode()) app->CheckVisibleTopMostViews();
    if (kind != TLaunchKind::standard) {
      self->RunningApp(false);
      return;
    }
    if (s && app->GetType() == "A" && !name.starts_with("System.Internals")) AddToRecentApps(s, name);
  };
  auto onError = [self](TErrorData*) { self->RunningApp(false); };
  RefPtr<Tv8Eval<Variant>> eval(New<Tv8Eval<Variant>>(context));
  try {
    eval->Run(scriptName, script, onSuccess, onError);
  } catch (const std::exception&) {
    // A launch that fails at once (a failing import) ends as the failure callback says:
    // the node may launch again, nothing else happens.
    self->RunningApp(false);
  }
  // A launch that failed at once also answers true; false just means that the node was busy.
  return true;
}

}  // namespace

Variant TUINavigationNode::DblClick() {
  // A handler of the node's own replaces the whole built-in launch. The local reference keeps it
  // alive during the call, even if it sets another handler on the node.
  if (RefPtr<Tv8Callable> handler = _DblClickHandler)
    return CallNodeHandler(handler.get(), this);
  RefPtr<TApplication> app = _App;
  if (!app) return Variant();
  const std::string type = app->GetType();
  if (type != "A" && type != "C" && type != "W") return Variant();
  const std::string name = app->GetName();
  RefPtr<IDocumentFile> main = app->Main();
  RefPtr<IDocumentFile> page = app->MainHtml();
  const bool web = TNavigationLaunch::IsWebName(name);
  // With neither a main file nor a page, type "A" raises, while "C" and "W" do nothing.
  if (!main && !page) {
    if (type == "A") throw Exception(kNoIndex);
    return Variant();
  }
  TLaunchTexts texts;
  texts.app = name;
  // A name that yields no valid class raises here, before the cache entry is changed or a launch
  // is started.
  texts.appClass = TNavigationLaunch::CheckedAppClassName(name);
  texts.label = app->GetLabel();
  texts.desc = app->GetDescription();
  texts.id = app->ID();
  // The entry is set before a launch because the main file's script imports the application by
  // this same name.
  ApplicationCache(ScriptHostOf(app->Session()), name)->Application = RefPtr<IApplication>(app.get());
  if (page) {
    texts.url = TNavigationLaunch::PageAddress(name);
    if (!StartLaunch(this, TLaunchKind::page, page.get(), TNavigationLaunch::PageScript(texts))) return Variant();
  }
  // With both files present the page goes first, then the main file. The second StartLaunch() is
  // refused while the page's evaluation is still under way, so it takes effect just when that one
  // has already ended.
  if (!main) return Variant();
  texts.lastWrite = LastWriteOf(main.get());
  // The reload is for developer mode and needs a write time: an empty one would give the script an
  // invalid date, and a comparison with that is false.
  const bool reload = app->Session() && app->Session()->RecordGateway().IsDeveloperMode() && !texts.lastWrite.empty();
  // The name decides between the two scripts, not the type: a type "W" application without a web
  // name gets the default one.
  if (web)
    StartLaunch(this, TLaunchKind::web, main.get(), TNavigationLaunch::WebScript(texts, reload));
  else
    StartLaunch(this, TLaunchKind::standard, main.get(), TNavigationLaunch::DefaultScript(texts, reload));
  return Variant();
}

}  // namespace velmoran
