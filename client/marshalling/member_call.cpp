/*
 * Carries an asynchronous member call from its promise to settlement, and turns native exceptions
 * into script errors. Start makes the promise and queues the call under its order key; Begin
 * prepares it and passes Work to the pool; Finish settles it. Success and failure both pass
 * through End, which gives up the call's place so the next one on that key can begin.
 */
#include "client/marshalling/member_call.h"

#include "client/binding/async/async_order.h"
#include "client/binding/engine/script_error.h"
#include "client/binding/templates/class_template.h"
#include "client/binding/templates/member_templates.h"

namespace velmoran::member_call {

TClassTemplate* TemplateForType(Tv8Engine* engine, const std::type_info& native) {
  return engine ? engine->GetClass(native) : nullptr;
}

void StoreRecordField(v8bridge::TFunctionData& record, size_t slot, int32_t code) noexcept {
  // The offset is computed by hand, four bytes per slot (slot 3 lands at 12), so this check keeps
  // the write inside the ten codes.
  if (slot >= 10) return;
  v8bridge::StoreField(&record, offsetof(v8bridge::TFunctionData, _args_types) + slot * sizeof(int32_t), code);
}

void RaiseRangeCheck() { throw EArgumentOutOfRangeException("Range check error"); }

std::string CurrentMessage() noexcept {
  try {
    // Rethrows the exception being handled to learn its type, so this may be called only from
    // inside a catch block; elsewhere it would terminate the program.
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}

void ThrowCurrent(Tv8Context* context) noexcept {
  try {
    context->ThrowException(0, CurrentMessage(), false);
  } catch (...) {
    // Nothing may leave a callback of the library.
  }
}

TAsyncCallBase::TAsyncCallBase(Tv8Context* context, v8bridge::TFunctionData* record, const void* orderKey) noexcept
    : _context(context),
      _record(record),
      _alive(context ? context->AliveToken() : std::weak_ptr<Tv8Context*>()),
      _orderKey(orderKey) {}

TAsyncCallBase::~TAsyncCallBase() {
  // A call dropped unsettled (its context went) must not keep the calls behind it waiting.
  if (_entered) TAsyncOrder::Leave(_orderKey);
}

void TAsyncCallBase::Start(v8bridge::V8FunctionCallbackInfo info) {
  _resolver = v8bridge::v8_function_result_promise_resolver(info);
  if (!_resolver) throw Exception("The script engine could not create a promise");
  RefPtr<TAsyncCallBase> self(this);
  // Set before Enter, which may run Begin at once: if that fails, End leaves the order only when
  // this flag is set.
  _entered = _orderKey != nullptr;
  TAsyncOrder::Enter(_orderKey, [self] { self->Begin(); });
}

void TAsyncCallBase::Begin() noexcept {
  // With the context gone there is nothing to settle against, so the call only gives up its place
  // and its holdings.
  if (!_alive.lock()) {
    End();
    return;
  }
  try {
    _session = _context->HeldSession();
    Prepare();
  } catch (...) {
    const std::string message = CurrentMessage();
    Reject(message);
    try {
      _context->Error(v8etError, message);
    } catch (...) {
    }
    return;
  }
  RefPtr<TAsyncCallBase> self(this);
  TAsync::Run(
      _context, [self] { self->Work(); }, [self] { self->Finish(); },
      [self](const std::string& message) { self->Reject(message); });
}

void TAsyncCallBase::Finish() noexcept {
  try {
    Settle();
  } catch (...) {
    Reject(CurrentMessage());
  }
  // After a failed Settle, Reject has already run End; the second run is harmless because the flag
  // is cleared and the holdings are reset.
  End();
}

void TAsyncCallBase::Reject(const std::string& message) noexcept {
  if (_resolver) {
    const std::u16string text = Utf8ToUtf16(message);
    // Clearing the resolver as it is handed over keeps a later Reject from settling the same
    // promise twice.
    v8bridge::v8_promise_reject(_context->Isolate(), _context->Handle(), std::exchange(_resolver, nullptr),
                                text.c_str(), 1);
  }
  End();
}

void TAsyncCallBase::End() noexcept {
  if (_entered) {
    _entered = false;
    TAsyncOrder::Leave(_orderKey);
  }
  Release();
  _session.reset();
}

void ThrowForeignReceiver(Tv8Context* context, const TClassFunctionTemplate& member) {
  try {
    context->ThrowException(4, "Illegal invocation: " + member.Name() + " must be called on a native " +
                                   member.Owner()->Name() + " object", false);
  } catch (...) {
  }
}

}  // namespace velmoran::member_call
