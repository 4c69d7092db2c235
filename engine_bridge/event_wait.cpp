#include "engine_bridge/event_wait.h"

#include <fcntl.h>
#include <poll.h>

#include <cerrno>
#include <cstdlib>

#include "engine_bridge/engine_state.h"
#include "engine_bridge/handle_cell.h"
#include "engine_bridge/host_call.h"
#include "engine_bridge/message_pump.h"
#include "engine_bridge/uv_loop.h"

namespace velmoran::v8bridge {

namespace {

thread_local uint64_t t_script_runs = 0;
// The count at which the pump last left the loop settled; no count matches at first.
thread_local uint64_t t_settled_at = ~uint64_t{0};
// The count at which a microtask checkpoint last ended, and the isolate it ended in (a thread
// may run several); no count matches at first.
thread_local uint64_t t_drained_at = ~uint64_t{0};
thread_local v8::Isolate* t_drained_isolate = nullptr;

// Where the last turn of the loop stands: the loop registers the I/O that script code started
// with its descriptor just after the prepare phase; what runs after that (I/O callbacks, tasks
// handed over, immediates, close callbacks) is registered only by the next turn.
thread_local bool t_prepared = false;           // the turn passed the prepare phase
thread_local uint64_t t_runs_at_prepare = 0;    // the script runs then
thread_local uint64_t t_checkpoints = 0;        // microtask checkpoints ended so far
thread_local uint64_t t_checkpoints_at_prepare = 0;
thread_local bool t_quiet_poll = false;  // the turn's I/O phase ran no callback of Node.js's

void OnScriptRunDone(v8::Isolate*) { ++t_script_runs; }

void OnCheckpointDone(v8::Isolate* isolate, void*) {
  t_drained_at = t_script_runs;
  t_drained_isolate = isolate;
  ++t_checkpoints;
}

// The shorter of two time-outs, -1 meaning none.
int32_t Shorter(int32_t a, int32_t b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return a < b ? a : b;
}

void OnPrepare(uv_prepare_s*) {
  t_prepared = true;
  t_runs_at_prepare = t_script_runs;
  t_checkpoints_at_prepare = t_checkpoints;
}

// Node.js ends each of its callbacks (I/O, a task handed over) with a checkpoint; the library's
// check handle runs before Node.js's own (a check handle started later runs first).
void OnCheck(uv_check_s*) {
  t_quiet_poll = t_prepared && t_checkpoints == t_checkpoints_at_prepare && t_script_runs == t_runs_at_prepare;
}

// The library's own handles on an isolate's loop, started and not referenced: a check handle
// (referenced for one turn by ServiceIdleLoop) and a prepare handle; both note where a turn
// stands. Freed when both are closed.
struct LoopService {
  uv_handle_s* check = nullptr;
  uv_handle_s* prepare = nullptr;
  int open = 0;
};

void FreeServiceHandle(uv_handle_s* handle) {
  auto* service = static_cast<LoopService*>(uv_handle_get_data(handle));
  std::free(handle);
  if (service && --service->open == 0) delete service;  // its handles own it: the last one frees it
}

uv_handle_s* NewServiceHandle(LoopService* service, int type) {
  auto* handle = static_cast<uv_handle_s*>(std::calloc(1, uv_handle_size(type)));
  if (handle) ++service->open;
  return handle;
}

LoopService* ServiceOf(v8::Isolate* isolate, uv_loop_s* loop) {
  if (auto* service = static_cast<LoopService*>(isolate->GetData(kIsolateLoopServiceSlot))) return service;
  auto* service = new LoopService;  // owned by its handles once they are made (FreeServiceHandle)
  service->check = NewServiceHandle(service, kUvCheckHandle);
  service->prepare = NewServiceHandle(service, kUvPrepareHandle);
  if (!service->check || !service->prepare) {
    std::free(service->check);
    std::free(service->prepare);
    delete service;  // no handle holds it yet
    return nullptr;
  }
  uv_check_init(loop, reinterpret_cast<uv_check_s*>(service->check));
  uv_handle_set_data(service->check, service);
  uv_check_start(reinterpret_cast<uv_check_s*>(service->check), OnCheck);
  uv_unref(service->check);
  uv_prepare_init(loop, reinterpret_cast<uv_prepare_s*>(service->prepare));
  uv_handle_set_data(service->prepare, service);
  uv_prepare_start(reinterpret_cast<uv_prepare_s*>(service->prepare), OnPrepare);
  uv_unref(service->prepare);
  isolate->SetData(kIsolateLoopServiceSlot, service);
  return service;
}

bool DescriptorReadable(uv_loop_s* loop) {
  pollfd fd = {uv_backend_fd(loop), POLLIN, 0};
  return ::poll(&fd, 1, 0) > 0;
}

}  // namespace

void PrepareLoopService(v8::Isolate* isolate, uv_loop_s* loop) { ServiceOf(isolate, loop); }

void BeginTurn() {
  t_prepared = false;
  t_quiet_poll = false;
}

bool QuietSinceRegistration() { return t_quiet_poll && t_script_runs == t_runs_at_prepare; }

void ServiceIdleLoop(v8::Isolate* isolate, uv_loop_s* loop) {
  if (uv_loop_alive(loop) || !DescriptorReadable(loop)) return;
  LoopService* service = ServiceOf(isolate, loop);
  if (!service) return;
  uv_ref(service->check);
  RunLoop(loop, kUvRunNoWait);
  uv_unref(service->check);
}

void* TakeLoopService(v8::Isolate* isolate) {
  void* service = isolate->GetData(kIsolateLoopServiceSlot);
  isolate->SetData(kIsolateLoopServiceSlot, nullptr);
  return service;
}

void CloseLoopService(uv_loop_s* loop, void* service) {
  if (!service || !loop) return;
  auto* own = static_cast<LoopService*>(service);
  uv_close(own->check, FreeServiceHandle);
  uv_close(own->prepare, FreeServiceHandle);
  RunLoop(loop, kUvRunNoWait);  // runs the close callbacks
}

void CountScriptRuns(v8::Isolate* isolate) {
  isolate->AddCallCompletedCallback(OnScriptRunDone);
  isolate->AddMicrotasksCompletedCallback(OnCheckpointDone);
}

uint64_t ScriptRuns() { return t_script_runs; }

void NoteSettled(uint64_t runs) { t_settled_at = runs; }

bool DrainedSinceLastRun(v8::Isolate* isolate) {
  return t_drained_at == t_script_runs && t_drained_isolate == isolate;
}

void NoteUndrained() { t_drained_at = ~uint64_t{0}; }

bool ReadyNow(uv_loop_s* loop) { return uv_loop_alive(loop) != 0 && uv_backend_timeout(loop) == 0; }

bool WaitForEvents(v8::Isolate* isolate, int wake_fd, int32_t timeout_ms) {
  // A descriptor that is not open could never wake the wait, and poll would report it at once
  // on every call: the call fails instead of answering a wake that did not happen.
  if (wake_fd < -1 || (wake_fd >= 0 && ::fcntl(wake_fd, F_GETFD) == -1)) return false;
  pollfd fds[2];
  nfds_t count = 0;
  if (wake_fd >= 0) fds[count++] = {wake_fd, POLLIN, 0};
  bool loop_timer = false;  // the time-out is the loop's next timer
  uv_loop_s* loop = isolate ? IsolateLoop(isolate) : nullptr;
  if (loop) {
    if (!InsideLoopTurn()) {
      // Script code that ran since the loop was last settled may have started I/O that the
      // loop's descriptor does not watch yet: the caller pumps first.
      if (t_settled_at != t_script_runs || ReadyNow(loop)) return true;
      if (uv_loop_alive(loop)) {
        const int32_t next_timer = uv_backend_timeout(loop);
        loop_timer = next_timer >= 0 && (timeout_ms < 0 || next_timer < timeout_ms);
        timeout_ms = Shorter(timeout_ms, next_timer);
      }
    }
    // Readable when an event of the loop is due: I/O, a task handed over by another thread
    // (the platform signals it through the loop), a debugger message (queued as such a task).
    fds[count++] = {uv_backend_fd(loop), POLLIN, 0};
  }
  if (count == 0 && timeout_ms < 0) return false;  // nothing could ever end the wait
  const int ready = ::poll(fds, count, timeout_ms);
  // The wake descriptor closed meanwhile, or broke: it has nothing to read and never will.
  if (ready > 0 && wake_fd >= 0 && (fds[0].revents & (POLLNVAL | POLLERR)) != 0) return false;
  return ready > 0 || (ready == 0 && loop_timer) || (ready < 0 && errno == EINTR);
}

}  // namespace velmoran::v8bridge

using namespace velmoran::v8bridge;

extern "C" VELMORAN_V8_EXPORT int32_t v8_wait_for_events(V8Isolate isolate, int32_t wake_fd, int32_t timeout_ms) {
  return Guarded("v8_wait_for_events", int32_t{0},
                 [&] { return WaitForEvents(EngineIsolate(isolate), wake_fd, timeout_ms) ? 1 : 0; });
}
