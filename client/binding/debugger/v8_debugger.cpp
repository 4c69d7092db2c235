#include "client/binding/debugger/v8_debugger.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "client/binding/debugger/devtools_local_answers.h"
#include "client/binding/engine/script_error.h"
#include "client/binding/engine/v8_context.h"
#include "client/binding/engine/v8_engine.h"
#include "platform/main_thread_queue.h"
#include "platform/utf_codec.h"

namespace velmoran {

using namespace v8bridge;

namespace {

constexpr std::u16string_view kSkipAllPauses = u"{ \"id\": 1000000, \"method\" : \"Debugger.setSkipAllPauses\" }";
constexpr char kClientDisconnected[] = "Debugger client diconnected.";
constexpr auto kAfterStartWait = std::chrono::milliseconds(100);

// Process-wide: the server and the debugger it serves. Changed on the context's thread; the
// server's threads read the current one.
std::unique_ptr<TWebSocketServer> g_server;
std::atomic<Tv8Debugger*> g_current{nullptr};

// data: the debugger's exit handler (empty: std::exit).
void Terminate(int32_t exit_code, void* data) {
  const auto* handler = static_cast<const std::function<void(int32_t)>*>(data);
  if (handler && *handler)
    (*handler)(exit_code);
  else
    std::exit(exit_code);
}

void DrainMainThreadQueue(void*) { MainThreadQueue::Drain(); }

// The script's console writes to the program's output; a DevTools client sees its calls
// only through the engine's own console, which this makes every console method call too
// (once per context), through the library's native helper, so that the message's top frame
// is the caller's. The script never raises.
constexpr char kConsoleScriptName[] = "debugger_console.js";
constexpr char kConsoleToInspector[] = R"JS((() => {
  try {
    const key = Symbol.for('velmoran.console.call');
    const call = globalThis[key];
    delete globalThis[key];
    const mark = Symbol.for('velmoran.console.inspector');
    if (console[mark] || typeof call !== 'function') return;
    const engineConsole = require('inspector').console;
    for (const name of Object.keys(engineConsole)) {
      const own = console[name], engine = engineConsole[name];
      if (typeof own !== 'function' || typeof engine !== 'function') continue;
      console[name] = call.bind(console, engine, own);
    }
    Object.defineProperty(console, mark, { value: true });
  } catch (e) {}
})();)JS";

}  // namespace

struct Tv8Debugger::Link {
  TSharedMutex mutex;
  // Written under the exclusive lock, on the context's thread.
  V8InspectorClient client GUARDED_BY(mutex) = nullptr;

  template <class Fn>
  void WithClient(Fn fn) {
    TSharedMutexReadLock lock(mutex);
    if (client) fn(client);
  }
  V8InspectorClient Client() {
    TSharedMutexReadLock lock(mutex);
    return client;
  }
};

Tv8Debugger::Tv8Debugger(Tv8Context* context, TDebuggerOptions options)
    : _context(context), fOptions(std::move(options)), _link(std::make_shared<Link>()) {}

Tv8Debugger::~Tv8Debugger() { Stop(); }

TWebSocketServer* Tv8Debugger::Server() { return g_server.get(); }

void Tv8Debugger::Start(int32_t wait_timeout_ms) {
  if (Tv8Debugger* current = g_current.load(); current && current != this) current->Stop();
  Stop();
  g_current = this;
  if (!g_server) g_server = std::make_unique<TWebSocketServer>(Tv8Engine::Version(), fOptions.port);
  // The engine keeps what a pause on the next statement needs ("Break on start", a pause
  // asked for while the script idles) only while its thread holds the isolate: released by
  // the outermost lock, it is gone when the next call locks again. Entered, the context
  // holds the lock between the library's calls as long as the debugger runs. Entered first,
  // so that this thread always takes the isolate's lock before the debugger's and the
  // server's own locks (the server's threads take those two in that order).
  _context->Enter();
  _entered = true;
  bool created;
  {
    // The inspector exists before the server can hand it a session.
    TSharedMutexLock lock(_link->mutex);
    _link->client = v8_debugger_new(_context->Isolate(), _context->Handle(), &Tv8Debugger::DebuggerCallback, this);
    created = _link->client != nullptr;
    if (created) {
      // The handler is only read: the library's data pointer is not const.
      auto* exitHandler = const_cast<std::function<void(int32_t)>*>(&fOptions.exitHandler);
      v8_debugger_set_terminate(_link->client, &Terminate, exitHandler);
      if (MainThreadQueue::IsMainThread()) v8_debugger_set_host_work(_link->client, &DrainMainThreadQueue, nullptr);
    }
  }
  if (!created) {
    Stop();
    throw Exception("The script engine could not create the debugger");
  }
  g_server->SetHandlers({
      [](int32_t id) { return OnConnect(id); },
      [this](void* client, int32_t id) { OnConnectionUpgraded(client, id); },
      [this](void* client, int32_t id, const std::string& text) { OnMessage(client, id, text); },
      [this](void* client, int32_t id) { OnDisconnect(client, id); },
  });
  try {
    _context->Run(kConsoleScriptName, kConsoleToInspector);
  } catch (const std::exception&) {
    // Without it the client misses the console's calls; debugging works all the same.
  }
  bool was_listening;
  try {
    was_listening = g_server->Listen();
  } catch (...) {
    Stop();
    throw;
  }
  if (was_listening || wait_timeout_ms <= 0) return;
  {
    TMutexLock lock(_start_mutex);
    _started = false;
    lock.WaitFor(_start_event, std::chrono::milliseconds(wait_timeout_ms),
                 [this]() REQUIRES(_start_mutex) { return _started; });
  }
  std::this_thread::sleep_for(kAfterStartWait);
  if (!_waiting_for_debugger_client) _context->ProcessMessages(false);
}

void Tv8Debugger::Stop() {
  const bool current = g_current.load() == this;
  if (current) g_current = nullptr;
  {
    TSharedMutexLock lock(_link->mutex);
    if (_link->client) v8_debugger_free(_context->Isolate(), _context->Handle(), _link->client);
    _link->client = nullptr;
  }
  if (_entered) {
    _entered = false;
    _context->Leave();
  }
  if (current && g_server) {
    g_server->ClearHandlers();
    g_server->Stop();
  }
}

bool Tv8Debugger::WaitForDebuggerClient() {
  // Only this thread changes it: it stays what it is while the wait lasts.
  V8InspectorClient client = _link->Client();
  if (!client) return false;
  _waiting_for_debugger_client = true;
  // Work handed to the main thread wakes the wait, which then drains the queue.
  bool result;
  {
    const MainThreadQueue::TArrivalWatch watch([link = _link] { link->WithClient(v8_debugger_wake_host); });
    if (MainThreadQueue::PendingCount() > 0) v8_debugger_wake_host(client);
    result = v8_debugger_wait_for_debugger_client(client, 1) != 0;
  }
  _waiting_for_debugger_client = false;
  return result;
}

void Tv8Debugger::WaitForDebuggerClientStop() {
  if (!_waiting_for_debugger_client) return;
  _link->WithClient([](V8InspectorClient client) { v8_debugger_wait_for_debugger_client(client, 0); });
}

void Tv8Debugger::SessionStart(int32_t id) {
  _link->WithClient([id](V8InspectorClient client) { v8_debugger_session_new(client, id); });
  ++_sessionCount;
}

void Tv8Debugger::SessionStop(int32_t id) {
  --_sessionCount;
  _link->WithClient([id](V8InspectorClient client) { v8_debugger_session_free(client, id); });
}

void Tv8Debugger::ProcessMessage(int32_t id, const std::u16string& text) {
  _link->WithClient([&](V8InspectorClient client) {
    v8_debugger_on_front_message(client, id, text.c_str(), static_cast<int32_t>(text.size()));
  });
}

void* Tv8Debugger::OnConnect(int32_t) { return g_current.load(); }

void Tv8Debugger::OnConnectionUpgraded(void* client, int32_t id) {
  if (client != this) return;
  SessionStart(id);
  {
    TMutexLock lock(_start_mutex);
    _started = true;
  }
  _start_event.notify_all();
}

void Tv8Debugger::OnMessage(void* client, int32_t id, const std::string& text) {
  if (client != this) return;
  if (const std::optional<std::string> answer = LocalDevToolsAnswer(text)) {
    if (g_server) g_server->SendMessage(this, id, *answer);
    return;
  }
  ProcessMessage(id, Utf8ToUtf16(text));
}

void Tv8Debugger::OnDisconnect(void* client, int32_t id) {
  if (client != this) return;
  ProcessMessage(id, std::u16string(kSkipAllPauses));
  SessionStop(id);
  if (_sessionCount > 0) return;
  // The error callback belongs to the context's thread.
  MainThreadQueue::Queue([alive = _context->AliveToken()] {
    const std::shared_ptr<Tv8Context*> context = alive.lock();
    if (!context) return;
    const std::u16string message = Utf8ToUtf16(kClientDisconnected);
    Tv8ErrorData record;
    VELMORAN_V8_RECORD_SET(record.Record(), _kind, int32_t{v8ekInformation});
    VELMORAN_V8_RECORD_SET(record.Record(), _error, const_cast<char16_t*>(message.c_str()));
    (*context)->Error(record.Record());
  });
}

void Tv8Debugger::DebuggerCallback(int32_t session, const char16_t* text, int32_t length, void* data) {
  if (!g_server || length < 0) return;
  if (length == 0) {
    // The inspector's closing notice: the debugged context goes away. Clients cannot parse
    // an empty message; they understand a close frame.
    g_server->CloseSession(data, session, kWebSocketGoingAway);
    return;
  }
  const std::string message = Utf16ToUtf8(std::u16string_view(text, static_cast<size_t>(length)));
  g_server->SendMessage(data, session, message);
}

}  // namespace velmoran
