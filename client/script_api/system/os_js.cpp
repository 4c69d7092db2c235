/*
 * Registers the static members that let a script start programs, print, make shortcuts, read
 * system errors and end the program. Most of them pass their arguments to a platform function on
 * the calling thread; execAsync hands the same call to the pool and halt defers its work to the
 * main thread's queue. The printer members and halt first find a role of the session through the
 * script context.
 */
#include "client/script_api/system/os_js.h"

#include "client/binding/async/async_steps.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "client/application/ui/ui_manager.h"
#include "client/binding/engine/script_error.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/login_state.h"
#include "common/contracts/session_contract.h"
#include "common/services/log.h"
#include "platform/desktop_shortcut.h"
#include "platform/main_thread_queue.h"
#include "platform/program_quit.h"
#include "platform/shell_process.h"

namespace velmoran {

namespace {

using Str = std::string;
using Strs = std::vector<std::string>;

int32_t Exec(Tv8Context*, const Str& program, const Strs& args) { return ShellExecute(program, args); }

// The arguments of `print` as lp's options: each word of each argument.
Strs PrintOptions(const Strs& args) {
  // Flattens the arguments in order, so {"-n 2", "-o landscape"} becomes the four options "-n",
  // "2", "-o" and "landscape".
  Strs options;
  for (const Str& arg : args)
    for (Str& word : SplitCommandLine(arg)) options.push_back(std::move(word));
  return options;
}

}  // namespace

void RegisterOSChain(Tv8Engine& engine) {
  // The template arguments give the result type first, then the parameters; TRest gathers the
  // remaining script arguments into one vector. A property with nullptr in the setter's place is
  // read-only. The function print turns the numeric result into a boolean: 33 answers true, 32 and
  // below answer false.
  ScriptClassOf<TOSJS>(engine, "OS")
      .New([](Tv8Context*, const Str&, void*) -> TOSJS* {
        // TOSJS has a deleted constructor, so this factory can never return an object and has to
        // raise.
        RaiseScriptRefusal("Cannot create \"os\" object on its own. os has only static members.");
      })
      .StaticFunction<int32_t, Str, TRest<Str>>("exec", &Exec,
                                                "static exec( program: string, ...args: string[] ): number")
      .StaticFunction<int32_t, Str, TRest<Str>>(
          "execAsync",
          [](Tv8Context*, const Str& program, const Strs& args) {
            // The process runs on the pool with copies of its program and arguments.
            return PoolSteps<int32_t>([program, args] { return ShellExecute(program, args); });
          },
          "static execAsync( program: string, ...args: string[] ): Promise<number>", kAsync)
      .StaticFunction<bool, Str, Str, Str, Str>(
          "createShortcut",
          [](Tv8Context*, const Str& location, const Str& name, const Str& path, const Str& args) {
            // The script gets a boolean, not an exception: a failure while writing or while
            // checking the written path is logged and answers false. True means that the path the
            // writer returned exists.
            try {
              return std::filesystem::exists(WriteDesktopShortcut(location, name, path, args));
            } catch (const std::exception& e) {
              Log().LogError("os.createShortcut failed", e.what());
              return false;
            }
          },
          "static createShortcut( location: string, name: string, path: string, args: string ): boolean")
      .StaticFunction<void>(
          "halt",
          [](Tv8Context* context) {
            // The role is looked up now, while the context is at hand. The queued function keeps a
            // raw pointer to it, which holds nothing alive; the token captured beside it tells
            // whether the pointer may still be used.
            auto* session = &ScriptRole<TSessionLoginState>(context);
            // Always from the queue, after the script work under way; the session owns the
            // context, so a live context vouches for it. A run that ended first has logged
            // out and ended on its own.
            MainThreadQueue::Queue([session, alive = context->AliveToken()] {
              // Has to stay ahead of any use of session. With the token expired, neither the
              // logout nor the quit request below happens.
              if (!alive.lock()) return;
              try {
                // A session without op() skips the logout and still goes on to the quit request.
                if (session->op()) session->op()->GranteeLogOut();
              } catch (const std::exception& e) {
                Log().LogError("os.halt: the logout failed", e.what());
              }
              // Stands outside the try block so that a logout that threw a standard exception,
              // already logged, does not keep the program running.
              RequestProgramQuit(0);
            });
          },
          "static halt(): void")
      .StaticProperty<int32_t>(
          "lastError", [](Tv8Context*) { return static_cast<int32_t>(errno); }, nullptr,
          "static readonly lastError: number")
      .StaticProperty<Str>(
          "lastErrorMessage", [](Tv8Context*) { return SystemErrorMessage(errno); }, nullptr,
          "static readonly lastErrorMessage: string")
      .StaticFunction<Str, int32_t>(
          "errorMessage", [](Tv8Context*, const int32_t& code) { return SystemErrorMessage(code); },
          "static errorMessage( code: number ): string")
      .StaticFunction<bool, Str, TRest<Str>>(
          "print",
          [](Tv8Context*, const Str& path, const Strs& args) { return ShellPrint(path, PrintOptions(args)) > 32; },
          "static print( file_path: string, ...args: string[] ): boolean")
      .StaticFunction<Str>(
          "selectPrinter",
          [](Tv8Context* context) {
            // The role is looked up at each call because registration receives just the engine,
            // with no session to capture.
            return GetUIManager(&ScriptRole<TSessionCachesAndSettings>(context))->SelectPrinter();
          },
          "static selectPrinter(): string")
      // Declared "string[] | undefined": without a user-interface host the list is undefined,
      // and a script checked against "string[]" alone would index it unguarded.
      .StaticProperty<Variant>(
          "printers",
          [](Tv8Context* context) { return GetUIManager(&ScriptRole<TSessionCachesAndSettings>(context))->Printers(); },
          nullptr, "static readonly printers: string[] | undefined")
      .StaticProperty<Str>(
          "defaultPrinter",
          [](Tv8Context* context) {
            return GetUIManager(&ScriptRole<TSessionCachesAndSettings>(context))->GetDefaultPrinter();
          },
          [](Tv8Context* context, const Str& name) {
            // Assigning to defaultPrinter in a script arrives here; the getter above asks the same
            // manager.
            GetUIManager(&ScriptRole<TSessionCachesAndSettings>(context))->SetDefaultPrinter(name);
          },
          "static defaultPrinter: string");
}

}  // namespace velmoran
