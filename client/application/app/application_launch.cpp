// The instance side of TApplication: the launch snippets, launching an instance from its
// record, compiling, running, reading and calling members of the instance and the commands
// of an application.
#include <filesystem>

#include "client/application/app/application.h"
#include "client/application/app/application_cache.h"
#include "client/marshalling/reporting_once.h"
#include "client/marshalling/script_calls.h"
#include "client/script_text/js_text.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/script_host.h"
#include "client/session/roles/script_host_objects.h"
#include "common/base/format.h"
#include "common/services/path_helper.h"

namespace velmoran {

namespace {

// {APPCLASS}: the application class name; {APP}: NAME inside the double-quoted specifier.
constexpr const char* kLaunchFunction =
    "async(args)=>{\n"
    "  const {{APPCLASS}} = await import(\"velmoran:{APP}\");\n"
    "  return new {APPCLASS}(args);\n"
    "}";
// The trailing () runs the function at once, so evaluating this text imports the module, whereas
// the launch text above only yields a function to be called later. The inner braces of
// {{APPCLASS}} are the placeholder and the outer ones stay as script destructuring: for a class
// Sales the text reads const {Sales} = await import(...).
constexpr const char* kCompileExpression =
    "(async ()=>{ const {{APPCLASS}} = await import(\"velmoran:{APP}\"); return {APPCLASS}; })()";
// The optional chaining makes the result undefined, not an error, when the module exports no class
// of that name.
constexpr const char* kCommandsExpression =
    "(async ()=>{ const {{APPCLASS}} = await import(\"velmoran:{APP}\"); return {APPCLASS}?.commands; })()";

constexpr const char* kNoClassIdentifier =
    "Cannot launch application %s: its class name \"%s\" is not a script identifier.";
constexpr const char* kNoMainFile =
    "App %s either does not have index.mjs file, or user has insufficient rights to access it.";
constexpr const char* kNoMainFileAsync = "App %s does not have index.(m)js file";
constexpr const char* kGenericInstance =
    "Cannot run a generic App instance (you normally get by querying App data class).\r\n"
    "To obtain a runnable application object, call genericAppInstance.New() or simply crate a new object using "
    "new %s().";
constexpr const char* kCommandsPromise = "commands handler cannot return a promise.";

// The folder of a file path.
std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

// Makes the record the application of its name's cache entry.
void RememberLauncher(TSessionScriptHost* session, TApplication* record) {
  // A later call for the same name replaces the record in the entry. Launching and Commands do
  // this before they evaluate any script, so the entry already names this record when module code
  // runs.
  ApplicationCache(session, record->GetName())->Application = RefPtr<IApplication>(record);
}

// The arguments object as the script value handed to the launch function.
RefPtr<Tv8Object> ArgumentsObject(IApplicationArguments* args) {
  // Null arguments and arguments whose object is not a Tv8Object both end as a null reference, so
  // the launch function is still called, with nothing in it.
  return RefPtr<Tv8Object>(args ? dynamic_cast<Tv8Object*>(args->_obj()) : nullptr);
}

}  // namespace

// Fills one of the snippets above with this record's names. The class name goes into the script as
// bare code, so it must be an identifier and anything else throws before a text is built. The
// application name lands inside a string and is escaped instead of refused.
std::string TApplication::LaunchSnippet(const char* snippet) {
  const std::string name = GetName();
  const std::string appClass = GetAppClassName();
  if (!IsScriptIdentifier(appClass))
    throw EClientError(ClassName(), "LaunchSnippet", -1, esError,
                       Format(kNoClassIdentifier, {Variant(name), Variant(appClass)}));
  // The literal without its quotes: NAME stands inside the specifier's quotes.
  const std::string literal = JsStringLiteral(name);
  // Cuts the first and last character, the quotes: "Sales" with quotes has 7 characters, so
  // substr(1, 5) leaves Sales with any escapes kept.
  const std::string quoted = literal.substr(1, literal.size() - 2);
  return ExpandPlaceholders(snippet, {{"APPCLASS", appClass}, {"APP", quoted}});
}

std::string TApplication::LaunchFunctionText() { return LaunchSnippet(kLaunchFunction); }
std::string TApplication::CompileExpressionText() { return LaunchSnippet(kCompileExpression); }
std::string TApplication::CommandsExpressionText() { return LaunchSnippet(kCommandsExpression); }

// Evaluates the launch text under the path of a __launch.js beside the main file. This yields only
// the function; the module is imported when the function is called. The main file must not be
// null, which both callers check first. A result that is not callable comes back as null.
RefPtr<Tv8Callable> TApplication::LaunchFunction(RefPtr<IDocumentFile> mainFile) {
  const Variant value = fSession->ScriptHost().JSEval<Variant>(
      TPathHelper::SmartCombine(FolderOf(mainFile->LocalPath()), "__launch.js"), LaunchFunctionText());
  return RefPtr<Tv8Callable>(TTypeHelper::VariantAsObject<Tv8Callable>(value));
}

// Both launch methods call this after the launch function exists but before it is called, so a
// debugger can attach before the import begins. A cancelled wait is only logged and the launch
// goes on.
void TApplication::WaitForDebugger(bool pauseDebugger) {
  if (!pauseDebugger) return;
  if (fSession->ScriptHost().JSDebuggerWaitForDebuggerClient())
    Info("Debugger client connected.", 5);
  else
    Info("Waiting for debugger client canceled.", 5);
}

// Launches and hands back the instance itself. The record has to be remembered and the main file
// found before the launch function is made, since its script path comes from that file. A missing
// main file throws, while a launch text that gives no function returns null.
RefPtr<IApplication> TApplication::NewAppInstance(IApplicationArguments* args, bool pauseDebugger) {
  CheckSessionOpen();
  RememberLauncher(ScriptHostOf(fSession), this);
  RefPtr<IDocumentFile> mainFile = Main();
  if (!mainFile) throw Exception(Format(kNoMainFile, {Variant(GetName())}));
  RefPtr<Tv8Callable> launch = LaunchFunction(mainFile);
  if (!launch) return nullptr;
  WaitForDebugger(pauseDebugger);
  RefPtr<TApplication> instance = launch->CallAsFunction<RefPtr<TApplication>, RefPtr<Tv8Object>>(
      nullptr, ArgumentsObject(args), nullptr, nullptr);
  return RefPtr<IApplication>(instance.get());
}

// Takes the same steps as NewAppInstance but reads the call's result as a promise, so the caller
// gets the instance once that promise settles. Without a launch function or a promise the result
// is an empty Variant.
Variant TApplication::NewAppInstanceAsync(IApplicationArguments* args, bool pauseDebugger) {
  CheckSessionOpen();
  RememberLauncher(ScriptHostOf(fSession), this);
  RefPtr<IDocumentFile> mainFile = Main();
  VELMORAN_ASSERT(mainFile != nullptr, Format(kNoMainFileAsync, {Variant(GetName())}));
  RefPtr<Tv8Callable> launch = LaunchFunction(mainFile);
  if (!launch) return Variant();
  WaitForDebugger(pauseDebugger);
  RefPtr<Tv8Promise> promise = launch->CallAsFunction<RefPtr<Tv8Promise>, RefPtr<Tv8Object>>(
      nullptr, ArgumentsObject(args), nullptr, nullptr);
  if (!promise) return Variant();
  // The varJsPromise tag marks the interface in the Variant as a promise rather than a plain
  // object.
  return Variant::FromInterface(RefPtr<IInterface>(static_cast<Tv8Object*>(promise.get())), varJsPromise);
}

// The expression is built first, so an unusable class name throws before any file is retrieved.
// Every file is then retrieved, not just the main one, before the import is started.
void TApplication::Compile() {
  const std::string expression = CompileExpressionText();
  RefPtr<IDocumentFiles> files = Files();
  ForEachDocumentFile(files.get(), [](IDocumentFile& file) { file.Retrieve(false, {}); });
  // Importing the module once is the compilation; its outcome is not waited for.
  fSession->ScriptHost().JSEval<RefPtr<Tv8Promise>>(TPathHelper::SmartCombine(FilesCacheDir(), "__compile.js"),
                                                    expression);
}

// Guards the members that need a launched script object behind the record; a record that only
// describes the application throws here.
void TApplication::RequireAppInstance() {
  if (!_isAppInstance) throw Exception(Format(kGenericInstance, {Variant(GetName())}));
}

// Both checks stand outside CallReportingOnce, so their exceptions go to the caller and not to
// onError. Failures of the script's run method go through the reportError that the wrapper
// supplies.
void TApplication::Run(TSuccessCallback<Variant> onSuccess, TErrorCallback onError) {
  RequireAppInstance();
  CheckRight("x", true);
  CallReportingOnce(
      [&](TErrorCallback reportError) {
        // The lambda captures by reference and moves onSuccess away, so it may run only once and
        // only while Run is still on the stack.
        Tv8ObjectHelper::Call<Variant>(this, "run", std::move(onSuccess), std::move(reportError));
      },
      std::move(onError));
}

RefPtr<IApplication> TApplication::IDE() {
  RequireAppInstance();
  RefPtr<TApplication> ide = Tv8ObjectHelper::Get<RefPtr<TApplication>>(this, "ide");
  return RefPtr<IApplication>(ide.get());
}

// Reaches a script member by name without the instance and right checks that Run makes; a caller
// who needs them must make them first.
Variant TApplication::Call(const std::string& name, const std::vector<Variant>& args) {
  return Tv8ObjectHelper::Call<Variant, Variant>(this, name, args);
}

Variant TApplication::Get(const std::string& name) { return Tv8ObjectHelper::Get<Variant>(this, name); }

void TApplication::MakeStrong() { Tv8ObjectHelper::MakeStrong(this); }

void TApplication::MakeWeak() { Tv8ObjectHelper::MakeWeak(this); }

// The common end of Commands and InstanceCommands. The promise test comes first because the
// command array is built from the value right away, and a promise would not hold the list yet.
TCommandArray TApplication::CommandsOf(const Variant& value, const char* promiseText) {
  if (TTypeHelper::VariantAsObject<Tv8Promise>(value)) throw Exception(promiseText);
  return TCommand::FromArray(RecordGatewayOf(fSession), nullptr, value);
}

// Reads the commands from the class, without creating an instance. Only types "A" and "C" are
// asked; any other type, or a missing main file, gives an empty list and no script runs.
TCommandArray TApplication::Commands() {
  RememberLauncher(ScriptHostOf(fSession), this);
  const std::string type = GetType();
  if (type != "A" && type != "C") return {};
  RefPtr<IDocumentFile> mainFile = Main();
  if (!mainFile) return {};
  const Variant value = fSession->ScriptHost().JSEval<Variant>(
      TPathHelper::SmartCombine(FolderOf(mainFile->LocalPath()), "__app.commands.js"), CommandsExpressionText());
  return CommandsOf(value, kCommandsPromise);
}

// Reads the commands property of the launched object, so its result can differ from what the class
// offers through Commands.
TCommandArray TApplication::InstanceCommands() {
  VELMORAN_ASSERT(_isAppInstance, "Assertion failure");
  return CommandsOf(Tv8ObjectHelper::Get<Variant>(this, "commands"), kCommandsPromise);
}

}  // namespace velmoran
