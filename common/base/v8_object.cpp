#include "common/base/v8_object.h"

#include <string_view>

#include "platform/exception.h"

namespace velmoran {

namespace {

std::string MemberName(const char16_t* name) {
  return name ? Utf16ToUtf8(std::u16string_view(name)) : std::string();
}

}  // namespace

Tv8Object::Tv8Object(Tv8Context* context, void* instance) noexcept
    : _js_context(context), _js_instance(instance), _js_context_id(ContextId(context)) {}

Tv8Object::Tv8Object(TSessionBase* session) noexcept
    : _js_context(session ? session->_js_context : nullptr), _js_context_id(ContextId(_js_context)) {}

int32_t Tv8Object::ContextId(const Tv8Context* context) noexcept {
  if (!context) return 0;
  auto context_id = Binding().context_id;
  return context_id ? context_id(context) : 0;
}

void Tv8Object::js_invoke_get(Tv8InvokeGetProc callback) {
  if (!_js_invoke) {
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

Tv8ObjectBinding& Tv8Object::Binding() noexcept {
  static Tv8ObjectBinding binding;
  return binding;
}

void Tv8Object::MakeStrong() noexcept {
  if (_js_strong_counter == 0 && _js_instance)
    if (auto switch_instance = Binding().switch_instance) switch_instance(this, true);
  ++_js_strong_counter;
}

void Tv8Object::MakeWeak() noexcept {
  if (_js_strong_counter < 1) return;
  if (--_js_strong_counter == 0 && _js_instance)
    if (auto switch_instance = Binding().switch_instance) switch_instance(this, false);
}

void Tv8Object::RaiseNoScriptContext() const {
  throw EAssertionFailed(ClassName() +
                         " instance does not have JS equivalent and no class template or js context, therefore js "
                         "calls are not possible");
}

void Tv8Object::RaiseNoMemberAccess() const {
  if (!_js_instance && !_js_context) RaiseNoScriptContext();
  throw EAssertionFailed(ClassName() + " cannot reach its script instance: the script binding is not loaded");
}

Variant Tv8Object::GetScriptMember(const std::string& name) {
  auto get = Binding().get_member;
  if (!get) RaiseNoMemberAccess();
  return get(this, name);
}

void Tv8Object::SetScriptMember(const std::string& name, const Variant& value) {
  auto set = Binding().set_member;
  if (!set) RaiseNoMemberAccess();
  set(this, name, value);
}

Tv8Object* Tv8Object::FromVariant(const Variant& value) noexcept {
  const uint16_t type = value.Type();
  if (type == varDispatch || type == varUnknown || (type >= varJsObject && type <= varJsModuleNamespace)) {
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
  if (!_js_invoke || !_js_invoke->Get) RaiseNotInvokable();
  return _js_invoke->Get(this, MemberName(name));
}

Variant Tv8Object::Call(const char16_t* name, const std::vector<Variant>& args) {
  if (!_js_invoke || !_js_invoke->Call) RaiseNotInvokable();
  return _js_invoke->Call(this, MemberName(name), args);
}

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
