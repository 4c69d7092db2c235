// Tv8Object: the base of every native object that a script can hold. On top of the
// counted base it keeps the slots through which the script binding ties the object to
// its script-side twin: the script context, the opaque handle of the script object, the
// class template that made it, the count of outstanding strong requests and the two
// callbacks that read members of, or call methods on, the script object. Through
// IInvokable any native caller can do the same without knowing the binding.
//
// What only the binding can do with the script instance (switching it strong or weak,
// sealing it, reading and writing its members as Variants, telling a function member from
// a data member) and the session the context serves now, the object asks of its own context,
// through the link that the context entered among the live contexts
// (common/base/live_script_contexts.h) under the context's address and id. So every
// script-reachable class carries the six helpers js_session, js_context, FunctionExists,
// MakeStrong, MakeWeak and Seal from here. The strong counter itself lives here, so that the
// layers below the binding can keep an object's script twin alive.
//
// Also here: ICallable (a callable script value, implemented by the binding), the two
// callback types, TSessionBase (the script context a session hands to its objects), and the
// name of the engine's script error record TErrorData, the v8 library's own boundary record,
// declared ahead (engine_bridge/v8_api.h defines it; its call-stack entries, TStackFrameInfo,
// have a header of their own: common/base/stack_frame_info.h).
//
// Threads: nothing here is synchronised but the search of the live contexts (under their
// table's lock). The script engine belongs to the thread that created it; IInvokable calls,
// the switches, member access and every change of the handle, the counter and the
// callbacks happen on that thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/base/interfaced_object.h"
#include "common/base/variant.h"

namespace velmoran {

// The script context of the binding (defined by the engine bridge); never owned here.
class Tv8Context;
class Tv8Object;
class IScriptContextLink;
class TSessionBase;
class TSessionKeeper;

// The script error record that the engine library fills (a packed 74-byte record).
namespace v8bridge {
struct TErrorData;
}  // namespace v8bridge
using TErrorData = v8bridge::TErrorData;

// (object, member name) -> the member's value
using Tv8InvokeGetProc = std::function<Variant(Tv8Object*, const std::string&)>;
// (object, method name, arguments) -> the result
using Tv8InvokeCallProc =
    std::function<Variant(Tv8Object*, const std::string&, const std::vector<Variant>&)>;

// {1787FC5F-1111-BBBB-BBBB-BBB43C8136AA}
inline constexpr const char* IID_IInvokable = "{1787FC5F-1111-BBBB-BBBB-BBB43C8136AA}";
// {1787FC5F-1111-BBBB-BBBB-BBB43C8136BB}
inline constexpr const char* IID_ICallable = "{1787FC5F-1111-BBBB-BBBB-BBB43C8136BB}";

// Reads members of, and calls methods on, an object's script twin. Member names are
// null-terminated UTF-16 texts. CallN packs its arguments in order and behaves as Call.
class IInvokable : public virtual IInterface {
public:
  virtual Variant Get(const char16_t* name) = 0;
  virtual Variant Call(const char16_t* name, const std::vector<Variant>& args) = 0;
  virtual Variant Call0(const char16_t* name) = 0;
  virtual Variant Call1(const char16_t* name, const Variant& a1) = 0;
  virtual Variant Call2(const char16_t* name, const Variant& a1, const Variant& a2) = 0;
  virtual Variant Call3(const char16_t* name, const Variant& a1, const Variant& a2,
                        const Variant& a3) = 0;
  virtual Variant Call4(const char16_t* name, const Variant& a1, const Variant& a2,
                        const Variant& a3, const Variant& a4) = 0;
  virtual Variant Call5(const char16_t* name, const Variant& a1, const Variant& a2,
                        const Variant& a3, const Variant& a4, const Variant& a5) = 0;
};

// A callable script value (implemented by the binding for script functions).
class ICallable : public virtual IInterface {
public:
  virtual Variant Call(const std::vector<Variant>& args) = 0;
  virtual Variant Call0() = 0;
  virtual Variant Call1(const Variant& a1) = 0;
  virtual Variant Call2(const Variant& a1, const Variant& a2) = 0;
  virtual Variant Call3(const Variant& a1, const Variant& a2, const Variant& a3) = 0;
  virtual Variant Call4(const Variant& a1, const Variant& a2, const Variant& a3,
                        const Variant& a4) = 0;
  virtual Variant Call5(const Variant& a1, const Variant& a2, const Variant& a3,
                        const Variant& a4, const Variant& a5) = 0;
};

// A hold that keeps the session's memory (common/base/session_hold.h tells the kinds of hold):
// one pointer, nothing counted for a session without a keeper. The object that takes it keeps
// its own pointer to the session. Declared here, beside Tv8Object, which takes one, so that
// the units of script objects need not see the holds' header.
class TSessionObjectHold {
public:
  TSessionObjectHold() noexcept = default;
  explicit TSessionObjectHold(const TSessionBase* session) noexcept;
  TSessionObjectHold(const TSessionObjectHold& other) noexcept;
  TSessionObjectHold& operator=(const TSessionObjectHold& other) noexcept;
  ~TSessionObjectHold() { reset(); }

  // The held session was closed; false without a session, or for one without keeper.
  bool IsClosed() const noexcept;
  // Raises SessionClosedError when the held session was closed.
  void CheckOpen() const;
  void reset() noexcept;

private:
  TSessionKeeper* fKeeper = nullptr;
};

// Carries the script context that objects created for a session take over. Not counted
// itself: the client session derives from it and is freed by its owner, or, for a second
// session of a script, by its keeper once nothing holds it (common/base/session_hold.h).
class TSessionBase : public TObjectImplements {
public:
  Tv8Context* _js_context = nullptr;  // not owned
  // The keeper that counts the holds of the session; null for a session that its owner frees.
  TSessionKeeper* SessionKeeper() const noexcept { return fSessionKeeper; }

private:
  friend class TSessionKeeper;
  TSessionKeeper* fSessionKeeper = nullptr;  // not owned: it owns the session
};

class Tv8Object : public TInterfacedObject, public virtual IInvokable {
public:
  // No context, no script twin, no callbacks.
  Tv8Object() noexcept = default;
  // Wraps an existing script object (no template, counter 0, no callbacks).
  Tv8Object(Tv8Context* context, void* instance) noexcept;
  // Takes the session's script context; no script twin yet. The object holds the session's
  // memory (TSessionObjectHold, common/base/session_hold.h) for its whole life, so that a
  // second session of a script outlives every object made for it.
  explicit Tv8Object(TSessionBase* session) noexcept;

  Tv8Context* js_context() const noexcept { return _js_context; }
  // Also notes the id of the context, by which the object tells it from a later context
  // made at the same address.
  void js_context(Tv8Context* value) noexcept;
  // The id of the context when it was set; 0 without one, or when no live context was at
  // that address then.
  int32_t js_context_id() const noexcept { return _js_context_id; }

  void* js_instance() const noexcept { return _js_instance; }
  void js_instance(void* value) noexcept { _js_instance = value; }
  void js_instance(std::nullptr_t) noexcept { _js_instance = nullptr; }
  // The handle of the object's script twin; null for a null object.
  static void* js_instance(const Tv8Object* obj) noexcept { return obj ? obj->_js_instance : nullptr; }
  // The address of the handle, so that the binding can write or clear it in place.
  void** js_instance_ptr() noexcept { return &_js_instance; }

  void* js_class_template() const noexcept { return _js_class_template; }
  void js_class_template(void* value) noexcept { _js_class_template = value; }

  int32_t js_strong_counter() const noexcept { return _js_strong_counter; }
  // The address of the counter, through which the binding's strong and weak requests
  // raise and lower it.
  int32_t* js_strong_counter_ptr() noexcept { return &_js_strong_counter; }
  bool IsStrong() const noexcept { return _js_strong_counter > 0; }

  // The session the object's context serves now (the first of its engine's session stack);
  // null without a context, or when the context noted is gone.
  TSessionBase* js_session() const noexcept;
  // Raises SessionClosedError when the session the object was made for (Tv8Object(session))
  // was closed by its keeper; nothing for an object made without a session.
  void CheckSessionOpen() const { fSessionHold.CheckOpen(); }

  // Counted strong and weak requests: the script instance goes strong when the counter rises
  // from 0 and weak when it drops back to 0; an object without an instance only counts (its
  // instance is made strong later while the counter is above 0). A weak request at 0 is
  // ignored. A switch reaches the context only while it is the one the object noted: an
  // object whose context went (or was replaced by another at its address) forgets the
  // context instead. Never raise.
  void MakeStrong() noexcept;
  void MakeWeak() noexcept;
  // Seals the script instance, when there is one and its context is the one noted: scripts
  // can no longer add or remove its members. Never raises.
  void Seal() noexcept;
  // Whether the script instance (made first when missing) has a function of that name; a
  // data member or a missing one answers false. Without a context that can reach members,
  // as GetScriptMember.
  bool FunctionExists(const std::string& name);
  // The named member of the object's script instance, through the object's context while it
  // is the one noted (which makes the instance first when missing). Without such a context,
  // or from one that cannot reach members, EAssertionFailed (RaiseNoMemberAccess).
  Variant GetScriptMember(const std::string& name);
  void SetScriptMember(const std::string& name, const Variant& value);
  // Raises EAssertionFailed "<class> instance does not have JS equivalent and no class
  // template or js context, therefore js calls are not possible".
  [[noreturn]] void RaiseNoScriptContext() const;
  // Raises the error for a member access that no context serves: RaiseNoScriptContext for
  // an object without instance and context, else EAssertionFailed "<class> cannot reach its
  // script instance: the script binding is not loaded".
  [[noreturn]] void RaiseNoMemberAccess() const;

  // The Tv8Object inside a script-facing Variant: the implementing object of an interface
  // reference (dispatch, unknown or the script-handle types 512..517) or a plain object
  // reference; null for anything else (also 518). Never raises.
  static Tv8Object* FromVariant(const Variant& value) noexcept;

  // Store a callback, replacing (and releasing) the previous one.
  void js_invoke_get(Tv8InvokeGetProc callback);
  void js_invoke_call(Tv8InvokeCallProc callback);

  // IInvokable. Without the needed callback (no script twin) every operation raises
  // Exception "Object of class <class> do not support IInvokable interface calls";
  // errors of the callbacks pass through unchanged.
  Variant Get(const char16_t* name) override;
  Variant Call(const char16_t* name, const std::vector<Variant>& args) override;
  Variant Call0(const char16_t* name) override;
  Variant Call1(const char16_t* name, const Variant& a1) override;
  Variant Call2(const char16_t* name, const Variant& a1, const Variant& a2) override;
  Variant Call3(const char16_t* name, const Variant& a1, const Variant& a2,
                const Variant& a3) override;
  Variant Call4(const char16_t* name, const Variant& a1, const Variant& a2, const Variant& a3,
                const Variant& a4) override;
  Variant Call5(const char16_t* name, const Variant& a1, const Variant& a2, const Variant& a3,
                const Variant& a4, const Variant& a5) override;

private:
  // The strong/weak switch through the object's context, when that is still the one noted.
  void SwitchInstance(bool strong) noexcept;
  // The link of the object's context while it is the one noted; null without.
  IScriptContextLink* LiveLink() const noexcept;
  // The same; RaiseNoMemberAccess without.
  IScriptContextLink& MemberLink() const;
  [[noreturn]] void RaiseNotInvokable() const;

  // First: the last member to go, after everything of the object that may reach the session.
  TSessionObjectHold fSessionHold;
  Tv8Context* _js_context = nullptr;  // not owned, not counted
  void* _js_instance = nullptr;       // owned by the binding
  void* _js_class_template = nullptr;
  int32_t _js_strong_counter = 0;
  int32_t _js_context_id = 0;  // of _js_context when it was set
  // The callbacks live apart, made on the first one stored: most objects never get a
  // script twin, and they are created by the thousand when lists are read.
  struct TInvokeCallbacks {
    Tv8InvokeGetProc Get;
    Tv8InvokeCallProc Call;
  };
  std::unique_ptr<TInvokeCallbacks> _js_invoke;
};

}  // namespace velmoran
