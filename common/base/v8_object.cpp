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
    : _js_context(context), _js_instance(instance) {}

Tv8Object::Tv8Object(TSessionBase* session) noexcept
    : _js_context(session ? session->_js_context : nullptr) {}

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
