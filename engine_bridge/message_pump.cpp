#include "engine_bridge/message_pump.h"

#include <dlfcn.h>

#include <cstring>

#include "engine_bridge/context_record.h"
#include "engine_bridge/engine_state.h"
#include "engine_bridge/entry_frame.h"
#include "engine_bridge/event_wait.h"
#include "engine_bridge/handle_cell.h"
#include "engine_bridge/host_call.h"
#include "engine_bridge/uncaught_error.h"
#include "engine_bridge/uv_loop.h"

namespace velmoran::v8bridge {

namespace {

// How many turns of the event loop the calling thread is inside (one isolate and its loop
// belong to one thread).
thread_local int t_loop_depth = 0;

bool FlushTasks(v8::Isolate* isolate) {
  node::MultiIsolatePlatform* platform = Engine().platform.get();
  return platform && platform->FlushForegroundTasks(isolate);
}

// A microtask checkpoint. In a context with a Node.js environment, when no script code and no
// asynchronous context of Node.js's is on the stack, it first runs what Node.js runs when a
// callback of its own returns: the ticks queued with process.nextTick, the microtasks, and the
// check of rejections nobody handled. Skipped when nothing can have been queued since the
// last checkpoint (a timer's callback, for one, was followed by Node.js's own).
void RunTaskQueues(v8::Isolate* isolate) {
  if (DrainedSinceLastRun(isolate)) return;
  ContextRecord* record = CurrentRecord(isolate);
  bool ticks_run = false;
  if (record && record->environment && node::AsyncHooksGetExecutionAsyncId(isolate) == 0 &&
      node::AsyncHooksGetTriggerAsyncId(isolate) == 0 &&
      v8::StackTrace::CurrentStackTrace(isolate, 1)->GetFrameCount() == 0) {
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    node::CallbackScope ticks(record->environment, context->Global(), {0, 0});
    ticks_run = true;
  }
  isolate->PerformMicrotaskCheckpoint();
  if (!ticks_run) NoteUndrained();
}

// The engine's run of a microtask queue, the one a checkpoint makes. A checkpoint runs
// nothing while its queue is running, so a synchronous wait that a microtask started could
// never let its promise settle (the launch of an application awaits its module's import).
// The run itself takes the queued microtasks one at a time, reading the queue's start and
// size afresh for each, so a run from inside a microtask leaves the outer run to go on with
// what is left. The engine offers it only among its internal exports (a member function:
// the queue is its first argument); looked up once, and without it nothing runs.
using EngineMicrotaskRun = int (*)(v8::MicrotaskQueue* queue, v8::Isolate* isolate);

EngineMicrotaskRun MicrotaskRun() {
  static const EngineMicrotaskRun run = [] {
    void* symbol = ::dlsym(RTLD_DEFAULT, "_ZN2v88internal14MicrotaskQueue13RunMicrotasksEPNS0_7IsolateE");
    EngineMicrotaskRun function = nullptr;
    static_assert(sizeof(function) == sizeof(symbol));
    std::memcpy(&function, &symbol, sizeof(function));
    return function;
  }();
  return run;
}

}  // namespace

int RunQueuedMicrotasks(v8::Isolate* isolate, v8::Local<v8::Context> context) {
  // Not only while the queue says it runs: a run from inside a microtask clears that mark
  // for the rest of the outer one, whose own suppression of checkpoints stays.
  v8::MicrotaskQueue* queue = context->GetMicrotaskQueue();
  if (!queue) return 0;
  const EngineMicrotaskRun run = MicrotaskRun();
  if (!run) return 0;
  const int ran = run(queue, isolate);
  return ran > 0 ? ran : 0;
}

int RunLoop(uv_loop_s* loop, int mode) {
  ++t_loop_depth;
  const int alive = uv_run(loop, mode);
  --t_loop_depth;
  return alive;
}

bool InsideLoopTurn() { return t_loop_depth > 0; }

bool Pump(v8::Isolate* isolate, int32_t passes) {
  uv_loop_s* loop = IsolateLoop(isolate);
  v8::HandleScope scope(isolate);
  EngineWork engine_work;
  RunTaskQueues(isolate);
  // A task handed to the platform signals through the isolate's loop: while the loop is alive
  // and not inside a turn, the turn below runs it.
  const bool loop_runs = loop && t_loop_depth == 0 && uv_loop_alive(loop);
  bool busy = loop_runs || FlushTasks(isolate);
  if (!loop || t_loop_depth > 0) {
    RunTaskQueues(isolate);
    return busy;
  }
  // Work is pending while the loop has something ready now (a due timer, I/O, a callback
  // queued for the next turn), or while script code ran in the pass: the I/O it started is
  // watched only from the next turn on. A loop that merely lives (a later timer, an idle
  // socket) is left to the wait.
  // Repeating the passes for as long as the loop only lives would give no script and no host
  // another result, only more empty turns in each pump: measured with bench_idle_wait (the
  // settling test and the wait unchanged), a waiting script then takes 9.9% of a core on a
  // 20 ms interval, 0.52% on one timer and 0.60% waiting for a server's answer, against 1.4%,
  // 0.08% and 0.18% with this rule (Node.js: 0.94%, 0.04%, 0.14%): about seven times the
  // processor time of every wait, past the bound of 1.5 times Node.js's.
  PrepareLoopService(isolate, loop);
  ServiceIdleLoop(isolate, loop);
  bool pending = false;
  uint64_t runs = ScriptRuns();
  if (uv_loop_alive(loop)) {
    busy = true;
    for (int32_t pass = 0; pass == 0 || (pending && pass < passes); ++pass) {
      BeginTurn();
      RunLoop(loop, kUvRunNoWait);
      runs = ScriptRuns();
      if (!uv_loop_alive(loop)) {
        pending = false;
        break;
      }
      // A turn in which nothing ran after its registration of I/O (a timer's callback runs
      // before it) leaves the loop's descriptor watching all there is. A task handed to the
      // platform meanwhile signals through the loop: the descriptor reports it.
      if (QuietSinceRegistration()) {
        pending = ReadyNow(loop);
        continue;
      }
      FlushTasks(isolate);
      runs = ScriptRuns();
      // This turn also watches the I/O that the script code run so far started.
      RunLoop(loop, kUvRunNoWait);
      pending = ReadyNow(loop) || ScriptRuns() != runs;
    }
  }
  if (!pending) NoteSettled(runs);
  RunTaskQueues(isolate);
  return busy;
}

}  // namespace velmoran::v8bridge

using namespace velmoran::v8bridge;

extern "C" VELMORAN_V8_EXPORT void v8_process_messages(V8Isolate isolate, V8Context context, int32_t passes) {
  GuardedVoid("v8_process_messages", [&] {
    EntryFrame frame(isolate, context, EntryFrame::kEnterContext);
    if (frame) Pump(frame.isolate(), passes);
  });
}

extern "C" VELMORAN_V8_EXPORT int32_t v8_pump_messages(V8Isolate isolate, V8Context context, int32_t passes) {
  bool busy = false;
  GuardedVoid("v8_pump_messages", [&] {
    EntryFrame frame(isolate, context, EntryFrame::kEnterContext);
    if (frame) busy = Pump(frame.isolate(), passes);
  });
  return busy ? 1 : 0;
}
