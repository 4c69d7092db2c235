// The inspector's exports: a client per context, front-end sessions and messages, the wait
// for a debugger client, and the debug-break global's way into the debugger.
#include "engine_bridge/console_call.h"
#include "engine_bridge/context_record.h"
#include "engine_bridge/entry_frame.h"
#include "engine_bridge/host_call.h"
#include "engine_bridge/inspector_client.h"

using namespace velmoran::v8bridge;
using velmoran::v8bridge::v8_debugger::InspectorClient;

namespace {

// The handle is the client's address itself, with no table in between, so it is valid only from
// v8_debugger_new until v8_debugger_free; callers test it for null first.
InspectorClient* ClientOf(V8InspectorClient client) { return reinterpret_cast<InspectorClient*>(client); }

// Enters no isolate, since Queue may be called from any thread. Connects, messages and disconnects
// share the one queue, which keeps their order.
void QueueFor(const char* name, V8InspectorClient client, int32_t session, std::u16string text) {
  GuardedVoid(name, [&] {
    if (client) ClientOf(client)->Queue(session, std::move(text));
  });
}

}  // namespace

namespace velmoran::v8bridge {

// The cast back from void* holds only for a pointer stored as InspectorClient*, not as one of its
// base classes.
void DebugBreakIn(void* inspector_client) {
  if (inspector_client) static_cast<InspectorClient*>(inspector_client)->DebugBreak();
}

void ExceptionThrownIn(void* inspector_client, v8::Local<v8::Context> context, v8::Local<v8::Value> error) {
  if (inspector_client) static_cast<InspectorClient*>(inspector_client)->ExceptionThrown(context, error);
}

}  // namespace velmoran::v8bridge

extern "C" VELMORAN_V8_EXPORT V8InspectorClient v8_debugger_new(V8Isolate isolate, V8Context context,
                                                                 DebuggerMessageCallback callback, void* data) {
  return Guarded("v8_debugger_new", static_cast<V8InspectorClient>(nullptr), [&]() -> V8InspectorClient {
    EntryFrame frame(isolate, context, EntryFrame::kEnterContext);
    // The client is built inside the entered context, so a frame without one yields null.
    if (!frame || !frame.has_context()) return nullptr;
    ContextRecord* record = RecordOf(frame.context());
    if (!record) return nullptr;
    // The host's handle: v8_debugger_free frees it.
    auto* client = new InspectorClient(frame.isolate(), frame.context(), callback, data);
    // The record only borrows the client. A second client for the same context replaces the first
    // here.
    record->inspector_client = client;
    InstallConsoleCall(frame.isolate(), frame.context());
    return reinterpret_cast<V8InspectorClient>(client);
  });
}

extern "C" VELMORAN_V8_EXPORT void v8_debugger_free(V8Isolate isolate, V8Context context, V8InspectorClient client) {
  GuardedVoid("v8_debugger_free", [&] {
    EntryFrame frame(isolate, context, EntryFrame::kEnterContext);
    // The destructor needs the isolate's lock, so without a frame the client is not deleted.
    if (!frame || !client) return;
    if (frame.has_context()) {
      ContextRecord* record = RecordOf(frame.context());
      // Cleared before the delete, and only if it is this client: after making A and then B,
      // freeing A leaves B in place.
      if (record && record->inspector_client == ClientOf(client)) record->inspector_client = nullptr;
    }
    delete ClientOf(client);  // the handle v8_debugger_new made
  });
}

extern "C" VELMORAN_V8_EXPORT void v8_debugger_session_new(V8InspectorClient client, int32_t session) {
  // Only queued, so the session may not be connected yet when this returns.
  QueueFor("v8_debugger_session_new", client, session, u"#Debugger.connect");
}

extern "C" VELMORAN_V8_EXPORT void v8_debugger_session_free(V8InspectorClient client, int32_t session) {
  QueueFor("v8_debugger_session_free", client, session, u"#Debugger.disconnect");
}

extern "C" VELMORAN_V8_EXPORT void v8_debugger_on_front_message(V8InspectorClient client, int32_t session,
                                                                const char16_t* text, int32_t length) {
  // The length counts UTF-16 units, not bytes. Zero passes and queues an empty text; a negative
  // one would turn into a huge size_t in the copy below.
  if (!text || length < 0) return;
  QueueFor("v8_debugger_on_front_message", client, session,
           std::u16string(text, static_cast<size_t>(length)));
}

// With wait 0 it ends another thread's wait and answers 1. Otherwise it blocks the isolate's
// thread: 1 means a front end asked to run, 0 a release or a null client.
extern "C" VELMORAN_V8_EXPORT uint8_t v8_debugger_wait_for_debugger_client(V8InspectorClient client, uint8_t wait) {
  return Guarded("v8_debugger_wait_for_debugger_client", uint8_t{0}, [&]() -> uint8_t {
    if (!client) return 0;
    if (!wait) {
      ClientOf(client)->Release();
      return 1;
    }
    return ClientOf(client)->WaitForDebuggerClient() ? 1 : 0;
  });
}

extern "C" VELMORAN_V8_EXPORT void v8_debugger_set_host_work(V8InspectorClient client,
                                                             DebuggerHostWorkCallback callback, void* data) {
  if (client) ClientOf(client)->SetHostWork(callback, data);
}

// Takes no isolate, so another thread can call it while the isolate's thread is blocked in the
// wait.
extern "C" VELMORAN_V8_EXPORT void v8_debugger_wake_host(V8InspectorClient client) {
  if (client) ClientOf(client)->WakeHost();
}

// For the isolate's thread only: unlike the host-work pair, the terminate callback and its data
// are not guarded by queue_mutex_.
extern "C" VELMORAN_V8_EXPORT void v8_debugger_set_terminate(V8InspectorClient client,
                                                             DebuggerTerminateCallback callback, void* data) {
  if (client) ClientOf(client)->SetTerminate(callback, data);
}
