// Tv8Debugger: the debugger of one script context. It connects the context's inspector (in
// the v8 library) with the process's DevTools server: each upgraded websocket connection
// is one inspector session, numbered by the connection's id. One server exists per process
// (made on first use) and serves the current debugger.
//
// "#Debugger.terminate" from a front end ends the program through the exit handler of the
// debugger's options (std::exit with kV8DebuggerTerminatedExitCode, 0, without one): an end
// asked for.
//
// Threads: Start, Stop, WaitForDebuggerClient and the destructor run on the context's
// thread. The server's connection threads call the On* handlers, SessionStart, SessionStop
// and ProcessMessage; WaitForDebuggerClientStop may be called from any thread. The
// inspector handle lives in a link shared with those threads: they use it under the link's
// shared lock, and the context's thread makes and frees it under the exclusive lock.
// Lock order: the link, then the server's connection lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/binding/engine/debugger_options.h"
#include "client/binding/debugger/devtools_server.h"
#include "engine_bridge/v8_api.h"
#include "platform/mutex.h"

namespace velmoran {

class Tv8Context;

class Tv8Debugger {
public:
  explicit Tv8Debugger(Tv8Context* context, TDebuggerOptions options = {});
  ~Tv8Debugger();
  Tv8Debugger(const Tv8Debugger&) = delete;
  Tv8Debugger& operator=(const Tv8Debugger&) = delete;

  // Stops the current debugger (another one too), makes the inspector, has the server
  // listen and serve this debugger; when the server was not listening yet and the time-out
  // is above 0, waits that long for the first session, then 100 ms, then pumps the context
  // once. Raises ESocketError when the server's port cannot be had.
  void Start(int32_t wait_timeout_ms);
  // Frees the inspector; the current debugger also removes its handlers from the server and
  // stops the server.
  void Stop();

  // Blocks (draining the main thread's queue meanwhile) until a front end asks the script
  // to run (true) or WaitForDebuggerClientStop released the wait (false); false without an
  // inspector.
  bool WaitForDebuggerClient();
  void WaitForDebuggerClientStop();
  bool WaitingForDebuggerClient() const { return _waiting_for_debugger_client; }

  void SessionStart(int32_t id);
  void SessionStop(int32_t id);
  void ProcessMessage(int32_t id, const std::u16string& text);
  int32_t SessionCount() const { return _sessionCount; }

  // The server's handlers; a client other than this debugger is ignored.
  static void* OnConnect(int32_t id);
  void OnConnectionUpgraded(void* client, int32_t id);
  void OnMessage(void* client, int32_t id, const std::string& text);
  void OnDisconnect(void* client, int32_t id);

  // The inspector's outgoing messages; data is the debugger.
  static void DebuggerCallback(int32_t session, const char16_t* text, int32_t length, void* data);

  // The process's server: null before the first Start, made then on the port of that
  // debugger's options.
  static TWebSocketServer* Server();

private:
  struct Link;

  Tv8Context* _context;  // not owned: the context owns the debugger
  const TDebuggerOptions fOptions;
  std::shared_ptr<Link> _link;
  std::atomic<int32_t> _sessionCount{0};
  std::atomic<bool> _waiting_for_debugger_client{false};
  bool _entered = false;  // the context is entered (its thread holds the isolate) while started
  // The start event: set by the first session while Start waits for it.
  TMutex _start_mutex;
  std::condition_variable _start_event;
  bool _started GUARDED_BY(_start_mutex) = false;
};

}  // namespace velmoran
