// TLiveScriptContexts: the script contexts made and not yet destroyed, each under its address
// with its id and its link (common/base/script_context_link.h). A context enters itself when
// it is made and leaves when it is destroyed; nothing else writes here.
//
// Native objects keep a plain pointer to their context and may outlive it, and a later
// context may be made at the freed address: an object notes the id of its context with the
// pointer (Tv8Object::js_context_id) and reaches the context only while the context at that
// address has that id. Ids are never given twice in a process (the engine's start at 1; test
// stand-ins take negative ones).
//
// Threads: any thread; one lock guards the table. A link found is used on its context's
// thread, which is the one that destroys the context.
#pragma once

#include <cstdint>

namespace velmoran {

class Tv8Context;
class IScriptContextLink;

// A live context as found: id 0 and no link for none.
struct TLiveScriptContext {
  int32_t id = 0;
  IScriptContextLink* link = nullptr;
};

class TLiveScriptContexts {
public:
  // Enters the context under its id (not 0) with its link (not null), replacing an entry at
  // that address.
  static void Enter(const Tv8Context* context, int32_t id, IScriptContextLink* link);
  static void Leave(const Tv8Context* context) noexcept;
  // The live context at that address; none for null.
  static TLiveScriptContext Find(const Tv8Context* context) noexcept;
  // The link of the live context at that address when its id is the one given (not 0).
  static IScriptContextLink* Link(const Tv8Context* context, int32_t id) noexcept;
};

}  // namespace velmoran
