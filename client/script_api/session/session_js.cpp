/*
 * Lets a script log in to a second session and make it the current one for a stretch of code. The
 * Session constructor obtains a logged-in clone and moves its hold into a TSessionJS; the
 * SessionContext constructor takes that object and pushes its session onto the engine's stack.
 * fPushed ties each push to one pop: it is set when the push happens and cleared by Close, which
 * both the script and the destructor reach.
 */
#include "client/script_api/session/session_js.h"

#include <string>
#include <utility>

#include "client/binding/engine/v8_context.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/session/roles/script_host.h"

namespace velmoran {

namespace {

// The application type of a script's own sessions.
constexpr const char* kScriptSessionApplicationType = "vel.moran.ac";

}  // namespace

TSessionJS::TSessionJS(TSessionHold session) : fSession(std::move(session)) {}

TSessionJS::~TSessionJS() = default;

bool TSessionJS::IsValid() const noexcept { return Session() && IsLoggedIn(*Session()); }

TSessionContextJS::TSessionContextJS(Tv8Engine* engine, RefPtr<TSessionJS> session)
    : fEngine(engine), fSession(std::move(session)) {
  // Without an engine, a Session object or a session behind it nothing is pushed; fPushed stays
  // null, so the context counts as closed from the start.
  if (!fEngine || !fSession || !fSession->Session()) return;
  fPushed = SessionBaseOf(fSession->Session());
  fEngine->SessionStackPush(fPushed);
}

TSessionContextJS::~TSessionContextJS() { Close(); }

void TSessionContextJS::Close() noexcept {
  if (!fPushed) return;
  // fEngine needs no test here: fPushed is set only after the constructor found an engine.
  fEngine->SessionStackPop(fPushed);
  fPushed = nullptr;
}

void RegisterSessionChain(Tv8Engine& engine) {
  ScriptClassOf<TSessionJS>(engine, "Session")
      .New<std::string, std::string, std::string>(
          [](Tv8Context* context, const std::string&, void*, const std::string& system, const std::string& user,
             const std::string& password) -> TSessionJS* {
            // A refused login leaves the clone logged out; one that raises frees it.
            TSessionHold clone = LoggedInClone(ScriptRole<TSessionScriptHost>(context), system, user, password,
                                                kScriptSessionApplicationType);
            if (!clone) ScriptRoleMissing();
            return New<TSessionJS>(std::move(clone));
          },
          "constructor( system: string, user: string, password: string )")
      .Property<bool>(
          "isValid", [](Tv8Context*, TSessionJS* session) { return session->IsValid(); }, nullptr,
          "readonly isValid: boolean");
}

void RegisterSessionContextChain(Tv8Engine& engine) {
  ScriptClassOf<TSessionContextJS>(engine, "SessionContext")
      .New<Variant>(
          [](Tv8Context* context, const std::string&, void*, const Variant& session) -> TSessionContextJS* {
            TSessionJS* given = OptionalScriptObject<TSessionJS>(session, "SessionContext expects a Session.");
            // A null result is refused with the same text, so a context made by a script has a
            // TSessionJS to keep.
            if (!given) throw Exception("SessionContext expects a Session.");
            return New<TSessionContextJS>(context->Engine(), RefPtr<TSessionJS>(given));
          },
          "constructor(session: Session)")
      .Function<void>(
          "close", [](Tv8Context*, TSessionContextJS* sessionContext) { sessionContext->Close(); }, "close(): void");
}

}  // namespace velmoran
