// Promises settled by the host: v8_promise_resolver_new, v8_promise_resolver_get,
// v8_promise_resolve and v8_promise_reject.
#include <v8.h>

#include "engine_bridge/call_arguments.h"
#include "engine_bridge/entry_frame.h"
#include "engine_bridge/handle_cell.h"
#include "engine_bridge/host_call.h"
#include "engine_bridge/message_pump.h"
#include "engine_bridge/value_conversion.h"

using namespace velmoran::v8bridge;

namespace {

constexpr int32_t kPumpPasses = 10;

// Gives an empty handle for an empty cell and for a value that is no promise, so callers test
// IsEmpty() instead of risking a bad cast.
v8::Local<v8::Promise::Resolver> ResolverIn(v8::Isolate* isolate, const void* cell) {
  v8::Local<v8::Value> value = CellValue(isolate, cell);
  // A resolver is the promise object itself on the engine's side.
  if (value.IsEmpty() || !value->IsPromise()) return {};
  return value.As<v8::Promise::Resolver>();
}

// Resolve and reject differ only in the settle step, which runs only when both the context and the
// resolver are there. A resolver that cannot be settled is still released if the host asked for
// that.
template <class Settle>
void SettleAndPump(const char* name, V8Isolate isolate, V8Context context, V8PromiseResolver resolver,
                   uint8_t free_resolver, Settle&& settle) {
  GuardedVoid(name, [&] {
    if (!isolate) return;
    {
      // The frame ends with this block, before the cell is freed below.
      EntryFrame frame(isolate, context, EntryFrame::kEnterContext);
      v8::Isolate* iso = frame.isolate();
      v8::Local<v8::Context> ctx = frame.context();
      v8::Local<v8::Promise::Resolver> r = ResolverIn(iso, resolver);
      if (!r.IsEmpty() && !ctx.IsEmpty()) {
        {
          // What settling throws is caught here and dropped, so it does not reach the host's
          // caller. The trap closes before the pump and does not cover errors raised by the
          // promise's reactions.
          v8::TryCatch trap(iso);
          settle(iso, ctx, r);
        }
        // Settling only queues the reactions as microtasks; the pump lets them run before the
        // export returns.
        Pump(iso, kPumpPasses);
      }
    }
    // A nonzero free_resolver ends the host's ownership: the handle must not be used after the
    // call, whether or not anything was settled.
    if (free_resolver) FreeCell(resolver);
  });
}

}  // namespace

extern "C" VELMORAN_V8_EXPORT V8PromiseResolver v8_promise_resolver_new(V8Isolate isolate, V8Context context) {
  return Guarded("v8_promise_resolver_new", static_cast<V8PromiseResolver>(nullptr), [&]() -> V8PromiseResolver {
    EntryFrame frame(isolate, context, EntryFrame::kEnterContext);
    if (!frame.has_context()) return nullptr;
    v8::Local<v8::Promise::Resolver> resolver;
    if (!v8::Promise::Resolver::New(frame.context()).ToLocal(&resolver)) return nullptr;
    return NewHandle<V8PromiseResolver>(frame.isolate(), resolver);
  });
}

extern "C" VELMORAN_V8_EXPORT V8Object v8_promise_resolver_get(V8Isolate isolate, V8Context context,
                                                             V8PromiseResolver resolver) {
  return Guarded("v8_promise_resolver_get", static_cast<V8Object>(nullptr), [&]() -> V8Object {
    EntryFrame frame(isolate, context, EntryFrame::kEnterContext);
    if (!frame) return nullptr;
    v8::Isolate* iso = frame.isolate();
    v8::Local<v8::Promise::Resolver> r = ResolverIn(iso, resolver);
    if (r.IsEmpty()) return NewHandle<V8Object>(iso, v8::Local<v8::Data>());
    // The promise and its resolver are one object to the engine, so settling through the resolver
    // handle shows on this one.
    return NewHandle<V8Object>(iso, r->GetPromise());
  });
}

extern "C" VELMORAN_V8_EXPORT void v8_promise_resolve(V8Isolate isolate, V8Context context, V8PromiseResolver resolver,
                                                    TArg* arg, uint8_t free_resolver) {
  SettleAndPump("v8_promise_resolve", isolate, context, resolver, free_resolver,
                [&](v8::Isolate* iso, v8::Local<v8::Context> ctx, v8::Local<v8::Promise::Resolver> r) {
                  v8::Local<v8::Value> value = RecordToValue(iso, ctx, arg);
                  // A record that gives no value resolves with undefined, so the promise does not
                  // stay pending. A value that is itself a promise is followed: the outcome is
                  // then that promise's.
                  if (value.IsEmpty()) value = v8::Undefined(iso);
                  (void)r->Resolve(ctx, value).IsNothing();
                });
}

// The text becomes the message of a new Error, so a script's catch handler receives an Error
// object and not a bare string.
extern "C" VELMORAN_V8_EXPORT void v8_promise_reject(V8Isolate isolate, V8Context context, V8PromiseResolver resolver,
                                                   const char16_t* text, uint8_t free_resolver) {
  SettleAndPump("v8_promise_reject", isolate, context, resolver, free_resolver,
                [&](v8::Isolate* iso, v8::Local<v8::Context> ctx, v8::Local<v8::Promise::Resolver> r) {
                  (void)r->Reject(ctx, v8::Exception::Error(ScriptString(iso, text))).IsNothing();
                });
}
