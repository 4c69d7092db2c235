// The inspector of one context: the engine's inspector with the client that it asks about
// the context, the sessions of the host's debugger front ends and their channels, and the
// queue through which front-end messages reach the isolate's thread.
//
// Only the newest client of the process works: the process-wide generation counter
// (EngineState::inspector_generation) is increased when a client is made (its new value is
// the client's context group id) and when one is destroyed, and a client drains its queue
// only while the counter still equals its group id.
//
// Threads: Queue, Release and WakeHost may be called from any thread (they take only the
// queue lock and signal the condition variable). Everything else runs on the isolate's
// thread. Locks: queue_mutex_ guards queue_, the host-work flag and the wait condition;
// maps_mutex_ guards channels_ and sessions_; it is recursive, since a dispatch that pauses
// runs the pause loop, which dispatches further messages. The isolate's recursive lock is
// taken inside maps_mutex_ for dispatch and around it for connection.
#pragma once

#include <v8-inspector.h>
#include <v8.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine_bridge/v8_api.h"
#include "platform/mutex.h"

namespace velmoran::v8bridge::v8_debugger {

class InspectorClient;

// Carries the inspector's answers and notifications of one session to the host.
class InspectorChannel final : public v8_inspector::V8Inspector::Channel {
 public:
  InspectorChannel(InspectorClient* client, int32_t session) : client_(client), session_(session) {}
  void sendResponse(int callId, std::unique_ptr<v8_inspector::StringBuffer> message) override;
  void sendNotification(std::unique_ptr<v8_inspector::StringBuffer> message) override;
  void flushProtocolNotifications() override {}
  // Hands one text to the host's message callback (an empty text is the closing notice).
  void Send(const v8_inspector::StringView& text);

 private:
  InspectorClient* client_;
  int32_t session_;
};

class InspectorClient final : public v8_inspector::V8InspectorClient {
 public:
  enum State : int32_t { kRunning = 1, kConnected = 2, kClosing = 3 };

  // Made on the isolate's thread inside the context (entered).
  InspectorClient(v8::Isolate* isolate, v8::Local<v8::Context> context, DebuggerMessageCallback callback,
                  void* data);
  // On the isolate's thread, under its lock: the closing notice, then the inspector is told
  // that the context is gone and everything is freed.
  ~InspectorClient() override;
  InspectorClient(const InspectorClient&) = delete;
  InspectorClient& operator=(const InspectorClient&) = delete;

  // Any thread: appends a copy of the text for the session, posts a task and requests an
  // interrupt that drain the queue on the isolate's thread, and wakes every waiter.
  void Queue(int32_t session, std::u16string text);
  // Any thread: ends a wait for the debugger client (the wait then answers false).
  void Release();
  // Any thread: the host has work of its own for the isolate's thread; a waiting thread
  // runs the host-work callback.
  void WakeHost();

  // The isolate's thread: blocks until a front end asks the script to run (true) or the wait
  // is released (false), draining the queue and running the host's work meanwhile; a request
  // to run that was drained before the call counts (no block then).
  bool WaitForDebuggerClient();
  // The isolate's thread: the drain of a posted task or an interrupt; nothing while a drain
  // is running already (the message being dispatched may be what let the script run).
  void DrainFromTask();
  // The isolate's thread: breaks the program at once in the session with the smallest id.
  void DebugBreak();
  // The isolate's thread, inside the context: tells the sessions of an error that nothing
  // caught (Runtime.exceptionThrown, as Node.js's inspector does).
  void ExceptionThrown(v8::Local<v8::Context> context, v8::Local<v8::Value> error);

  void SetHostWork(DebuggerHostWorkCallback callback, void* data);
  void SetTerminate(DebuggerTerminateCallback callback, void* data);

  int32_t GroupId() const { return group_id_; }
  bool Active() const;
  v8::Isolate* isolate() const { return isolate_; }
  DebuggerMessageCallback message_callback() const { return callback_; }
  void* message_data() const { return callback_data_; }

  // The engine's questions.
  void runMessageLoopOnPause(int contextGroupId) override;
  void quitMessageLoopOnPause() override { paused_ = false; }
  v8::Local<v8::Context> ensureDefaultContextInGroup(int contextGroupId) override;
  double currentTimeMS() override;
  bool canExecuteScripts(int) override { return true; }
  bool isInspectableHeapObject(v8::Local<v8::Object>) override { return true; }

 private:
  using Message = std::pair<int32_t, std::u16string>;

  // Runs queued messages one at a time (the pause loop may run messages while one of them
  // is being dispatched) until the queue is empty or the client is no longer active.
  void Drain();
  void Execute(int32_t session, const std::u16string& text);
  void Connect(int32_t session);
  void Disconnect(int32_t session);
  void Dispatch(int32_t session, const std::u16string& text);
  void Terminate();
  // Blocks until a message is queued, the host has work or the stop condition holds; runs
  // the host's work when it has some. Answers whether a message is queued.
  // The host's work runs only where no script is on the stack (the wait, not the pause loop).
  template <class Stop>
  bool AwaitMessage(bool host_work, Stop stop);
  // Drops a session; one that is dispatching (a pause inside its message) is kept until the
  // outermost dispatch has returned.
  void RetireSession(int32_t session);
  // The session with the smallest id, or null (under maps_mutex_).
  v8_inspector::V8InspectorSession* FirstSession();
  void ClosingNotice();

  std::unique_ptr<v8_inspector::V8Inspector> inspector_;
  std::shared_ptr<v8::TaskRunner> task_runner_;
  // Recursive, so it carries no capability: the thread-safety analysis has no re-entrant one.
  std::recursive_mutex maps_mutex_;
  std::map<int32_t, std::unique_ptr<InspectorChannel>> channels_;
  std::map<int32_t, std::unique_ptr<v8_inspector::V8InspectorSession>> sessions_;
  std::vector<std::unique_ptr<v8_inspector::V8InspectorSession>> retired_;
  std::vector<std::unique_ptr<InspectorChannel>> retired_channels_;  // freed with the client
  int32_t dispatch_depth_ = 0;
  v8::Isolate* isolate_;
  v8::Global<v8::Context> context_;
  DebuggerMessageCallback callback_;
  void* callback_data_;
  DebuggerHostWorkCallback host_work_ GUARDED_BY(queue_mutex_) = nullptr;
  void* host_work_data_ GUARDED_BY(queue_mutex_) = nullptr;
  DebuggerTerminateCallback terminate_ = nullptr;
  void* terminate_data_ = nullptr;
  int32_t group_id_;
  int32_t current_session_ = -1;
  std::atomic<bool> waiting_{true};
  std::atomic<bool> released_{false};
  TMutex queue_mutex_;
  std::condition_variable queued_;  // signalled when a message is queued, on release and on host work
  std::deque<Message> queue_ GUARDED_BY(queue_mutex_);
  bool host_work_pending_ GUARDED_BY(queue_mutex_) = false;
  bool draining_ = false;
  std::atomic<bool> paused_{false};
  bool in_pause_loop_ = false;
  State state_ = kRunning;
  bool connected_at_close_ = false;
};

}  // namespace velmoran::v8bridge::v8_debugger

namespace velmoran::v8bridge {

// The debug-break global's work: breaks in the client's first session (null: nothing).
void DebugBreakIn(void* inspector_client);
// An uncaught error's report to the client's sessions (null: nothing).
void ExceptionThrownIn(void* inspector_client, v8::Local<v8::Context> context, v8::Local<v8::Value> error);

}  // namespace velmoran::v8bridge
