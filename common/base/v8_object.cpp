/*
 * Implements the native side of the bond between an object and its script twin. Strong and weak
 * switches, sealing, the session query and named member access look up the link of the noted
 * context afresh at each request, by address and id, so a context that has gone is never touched.
 * The operations that cannot raise then do nothing or answer null, while member access raises. Get
 * and Call take another path, through callbacks that must have been stored beforehand.
 */
#include "common/base/v8_object.h"

#include <string_view>

#include "common/base/live_script_contexts.h"
#include "common/base/script_context_link.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// A null name becomes an empty one, because building a view from a null pointer is undefined.
std::string MemberName(const char16_t* name) {
  return name ? Utf16ToUtf8(std::u16string_view(name)) : std::string();
}

}  // namespace

Tv8Object::Tv8Object(Tv8Context* context, void* instance) noexcept
    : _js_context(context), _js_instance(instance), _js_context_id(TLiveScriptContexts::Find(context).id) {}

Tv8Object::Tv8Object(TSessionBase* session) noexcept : Tv8Object(session ? session->_js_context : nullptr, nullptr) {
  // The delegated constructor has already dealt with a null session; the hold is taken after it
  // and lasts as long as the object.
  _js_session_hold = TSessionObjectHold(session);
}

void Tv8Object::js_context(Tv8Context* value) noexcept {
  // Address and id must change together: a new address with the old id would make LiveLink look
  // for a context that does not match.
  _js_context = value;
  _js_context_id = TLiveScriptContexts::Find(value).id;
}

void Tv8Object::js_invoke_get(Tv8InvokeGetProc callback) {
  if (!_js_invoke) {
    // Clearing a callback that was never stored must not allocate the block. When the block
    // exists, an empty callback does overwrite the slot, and the next Get raises.
    if (!callback) return;
    _js_invoke = std::make_unique<TInvokeCallbacks>();
  }
  _js_invoke->Get = std::move(callback);
}

void Tv8Object::js_invoke_call(Tv8InvokeCallProc callback) {
  if (!_js_invoke) {
    if (!callback) return;
    _js_invoke = std::make_unique<TInvokeCallbacks>();
  }
  _js_invoke->Call = std::move(callback);
}

void Tv8Object::MakeStrong() noexcept {
  // Only the first of several requests switches: three MakeStrong and three MakeWeak calls cause
  // one switch each way. The link is called while the counter is still 0, and the request is
  // counted even when the context has gone.
  if (_js_strong_counter == 0 && _js_instance) SwitchInstance(true);
  ++_js_strong_counter;
}

void Tv8Object::MakeWeak() noexcept {
  if (_js_strong_counter < 1) return;
  // The counter drops before the test, so the link already sees 0 when the instance goes weak.
  if (--_js_strong_counter == 0 && _js_instance) SwitchInstance(false);
}

void Tv8Object::SwitchInstance(bool strong) noexcept {
  // Without a context there is no engine to ask.
  if (!_js_context) return;
  // The script value went with its context: there is nothing left to switch, and the
  // object forgets the context so that nothing reaches it any more. A context made since
  // at the same address is another one: the id tells them apart.
  IScriptContextLink* link = LiveLink();
  if (!link) {
    js_context(nullptr);
    return;
  }
  link->SwitchInstance(this, strong);
}

TSessionBase* Tv8Object::js_session() const noexcept {
  IScriptContextLink* link = LiveLink();
  // This is the session the context reports at this moment; it need not be the one the object was
  // made for and holds.
  return link ? link->CurrentSession() : nullptr;
}

void Tv8Object::Seal() noexcept {
  if (!_js_instance) return;
  if (IScriptContextLink* link = LiveLink()) link->SealInstance(this);
}

bool Tv8Object::FunctionExists(const std::string& name) { return MemberLink().FunctionMember(this, name); }

void Tv8Object::RaiseNoScriptContext() const {
  throw EAssertionFailed(ClassName() +
                         " instance does not have JS equivalent and no class template or js context, therefore js "
                         "calls are not possible");
}

void Tv8Object::RaiseNoMemberAccess() const {
  // An object whose context has gone may still carry the old pointer, so it gets the second
  // message, not the one about a missing context.
  if (!_js_instance && !_js_context) RaiseNoScriptContext();
  throw EAssertionFailed(ClassName() + " cannot reach its script instance: the script binding is not loaded");
}

IScriptContextLink* Tv8Object::LiveLink() const noexcept {
  return TLiveScriptContexts::Link(_js_context, _js_context_id);
}

IScriptContextLink& Tv8Object::MemberLink() const {
  IScriptContextLink* link = LiveLink();
  if (!link) RaiseNoMemberAccess();
  return *link;
}

Variant Tv8Object::GetScriptMember(const std::string& name) { return MemberLink().GetMember(this, name); }

void Tv8Object::SetScriptMember(const std::string& name, const Variant& value) {
  MemberLink().SetMember(this, name, value);
}

Tv8Object* Tv8Object::FromVariant(const Variant& value) noexcept {
  const uint16_t type = value.Type();
  if (type == varDispatch || type == varUnknown || (type >= varJsObject && type <= varJsModuleNamespace)) {
    // The reference keeps the interface alive during the casts. The returned pointer is not
    // counted, so the caller must keep the Variant, or another reference, while using it.
    RefPtr<IInterface> intf = value.Interface();
    auto* base = dynamic_cast<IBaseInterface*>(intf.get());
    return base ? dynamic_cast<Tv8Object*>(base->_obj()) : nullptr;
  }
  if (type == varObject) return dynamic_cast<Tv8Object*>(value.Object());
  return nullptr;
}

void Tv8Object::RaiseNotInvokable() const {
  throw Exception("Object of class " + ClassName() + " do not support IInvokable interface calls");
}

Variant Tv8Object::Get(const char16_t* name) {
  // Two tests are needed: there may be no block at all, or one that holds only the Call callback.
  if (!_js_invoke || !_js_invoke->Get) RaiseNotInvokable();
  return _js_invoke->Get(this, MemberName(name));
}

Variant Tv8Object::Call(const char16_t* name, const std::vector<Variant>& args) {
  if (!_js_invoke || !_js_invoke->Call) RaiseNotInvokable();
  return _js_invoke->Call(this, MemberName(name), args);
}

// The fixed-arity forms all go through the virtual Call, so an override of Call also serves them.
// Each copies its arguments into a vector.
Variant Tv8Object::Call0(const char16_t* name) { return Call(name, {}); }

Variant Tv8Object::Call1(const char16_t* name, const Variant& a1) { return Call(name, {a1}); }

Variant Tv8Object::Call2(const char16_t* name, const Variant& a1, const Variant& a2) {
  return Call(name, {a1, a2});
}

Variant Tv8Object::Call3(const char16_t* name, const Variant& a1, const Variant& a2,
                         const Variant& a3) {
  return Call(name, {a1, a2, a3});
}

Variant Tv8Object::Call4(const char16_t* name, const Variant& a1, const Variant& a2,
                         const Variant& a3, const Variant& a4) {
  return Call(name, {a1, a2, a3, a4});
}

Variant Tv8Object::Call5(const char16_t* name, const Variant& a1, const Variant& a2,
                         const Variant& a3, const Variant& a4, const Variant& a5) {
  return Call(name, {a1, a2, a3, a4, a5});
}

}  // namespace velmoran
