/*
 * Registers five global functions that pass a script's call on to the server operations of its
 * session. The callbacks capture nothing and find the session's login state from the context at
 * each call, so registering needs no session, and one registration serves whichever session the
 * context leads to.
 */
#include "client/script_api/session/session_functions.h"

#include <cstdint>
#include <string>

#include "client/marshalling/global_function_template.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/session/roles/login_state.h"
#include "common/base/var_utils.h"
#include "common/contracts/session_contract.h"
#include "common/model/server_message.h"

namespace velmoran {

namespace {

// The type of the notification that sendMessage posts.
constexpr uint32_t kNotificationMessage = 100002;
// The server session id that addresses every session of the named user and computer.
constexpr int64_t kAllSessions = -1;

// An optional name argument: the empty text when missing, undefined or null.
std::string OptionalName(const Variant& value) { return VarHasValue(value) ? V2Str(value) : std::string(); }

}  // namespace

void RegisterSendMessageFunction(Tv8Engine& engine) {
  // The template arguments are the result type followed by the script's parameters; the context
  // comes first in the callback but is not listed. The two names are Variants so that OptionalName
  // can tell a missing value from a text.
  engine.Function<void, std::string, Variant, Variant>(
      "sendMessage",
      [](Tv8Context* context, const std::string& text, const Variant& userOrGroup, const Variant& computer) {
        RefPtr<TServerMessage> message(New<TServerMessage>(kNotificationMessage, text));
        // For sendMessage("Hi", undefined, "PC1") the names passed are the empty text and "PC1".
        // The RefPtr above holds the message for the whole call, since only a raw pointer is
        // handed over.
        ScriptRole<TSessionLoginState>(context).op()->PostServerMessage(
            kAllSessions, OptionalName(userOrGroup), OptionalName(computer), message.get(), false);
      },
      "");
}

void RegisterRestartServerFunction(Tv8Engine& engine) {
  engine.Function<void>(
      "restartServer", [](Tv8Context* context) { ScriptRole<TSessionLoginState>(context).op()->ServerRestart(); }, "");
}

void RegisterEndSessionFunction(Tv8Engine& engine) {
  engine.Function<void, int64_t>(
      "endSession",
      [](Tv8Context* context, const int64_t& sessionID) {
        // The number goes to the server as given; unlike in sendMessage, no argument here is
        // optional.
        ScriptRole<TSessionLoginState>(context).op()->EndSession(sessionID);
      },
      "");
}

void RegisterRunAppOnServerFunction(Tv8Engine& engine) {
  engine.Function<std::string, std::string, std::string, std::string, bool>(
      "runAppOnServer",
      [](Tv8Context* context, const std::string& id, const std::string& name, const std::string& arguments,
         const bool& wait) {
        // Starts empty, so a script receives the empty text when AppRun writes no result. AppRun
        // gets the address of this local variable, which is valid only until the callback returns.
        std::string result;
        ScriptRole<TSessionLoginState>(context).op()->AppRun(id, name, arguments, std::string(), wait, &result,
                                                             nullptr);
        return result;
      },
      "");
}

void RegisterSchedulerCheckFunction(Tv8Engine& engine) {
  engine.Function<void>(
      "schedulerCheck", [](Tv8Context* context) { ScriptRole<TSessionLoginState>(context).op()->SchedulerRecheck(); },
      "");
}

}  // namespace velmoran
