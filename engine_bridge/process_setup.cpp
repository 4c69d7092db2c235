// Process, platform and isolate set-up: v8_init, v8_cleanup and the isolate exports.
#include <node.h>

#include <cstdlib>
#include <cstring>

#include "engine_bridge/callback_stop.h"
#include "engine_bridge/context_record.h"
#include "engine_bridge/engine_state.h"
#include "engine_bridge/event_wait.h"
#include "engine_bridge/handle_cell.h"
#include "engine_bridge/message_pump.h"
#include "engine_bridge/object_wrapper.h"
#include "engine_bridge/heap_text.h"
#include "engine_bridge/host_call.h"
#include "engine_bridge/stop_signals_kept.h"
#include "engine_bridge/node_arguments.h"
#include "engine_bridge/uv_loop.h"
#include "engine_bridge/v8_api.h"
#include "platform/file_access_switches.h"

namespace velmoran::v8bridge {
namespace {

constexpr int kWorkerThreads = 4;
constexpr int kErrorStackFrames = 10;

void* LibraryAlloc(int32_t length) {
  return HeapAlloc(length);
}

void LibraryFree(void* ptr) {
  HeapFree(ptr);
}

void IsolateFinished(void* data) {
  *static_cast<bool*>(data) = true;
}

void FreeLoop(uv_loop_s* loop) {
  if (!loop) return;
  uv_loop_close(loop);
  std::free(loop);
}

}  // namespace
}  // namespace velmoran::v8bridge

using namespace velmoran::v8bridge;

extern "C" VELMORAN_V8_EXPORT uint8_t v8_init(Tv8Platform* record) {
  return Guarded("v8_init", uint8_t{0}, [&]() -> uint8_t {
    EngineState& engine = Engine();
    int argc = record ? VELMORAN_V8_RECORD_GET(record, _argc) : 0;
    char** argv = record ? VELMORAN_V8_RECORD_GET(record, _argv) : nullptr;
    NodeArguments node_args = BuildNodeArguments(argc, argv);
    // A host that asked for confined file access gets no engine, which could not confine it;
    // also when an earlier call started the engine for another host.
    if (node_args.file_access) {
      LogLine(velmoran::kFileAccessSwitchesRefused);
      return 0;
    }
    if (engine.platform) return 1;
    if (engine.disposed) {
      LogLine("v8_init: the engine was disposed by v8_cleanup and cannot be initialised again");
      return 0;
    }

    if (!engine.init_result) {
      // A stop signal during Node.js's set-up does not end the process, and the host's
      // handlers of the stop signals are its own afterwards (stop_signals_kept.h).
      RunKeepingStopSignals([&] {
        engine.init_result = node::InitializeOncePerProcess(
            node_args.args, {node::ProcessInitializationFlags::kNoInitializeV8,
                             node::ProcessInitializationFlags::kNoInitializeNodeV8Platform});
      });
      // Refuse to continue half-initialised.
      if (!engine.init_result || engine.init_result->early_return() || engine.init_result->exit_code() != 0) {
        if (engine.init_result)
          for (const std::string& error : engine.init_result->errors()) LogLine("Node.js initialisation: " + error);
        LogLine("v8_init: the Node.js per-process initialisation failed");
        engine.init_result.reset();
        return 0;
      }
    }
    engine.platform = node::MultiIsolatePlatform::Create(kWorkerThreads);
    if (!engine.allocator) engine.allocator = node::ArrayBufferAllocator::Create();
    if (!engine.platform) return 0;
    // The engine queues a young-generation collection as a task once its new space is 80%
    // full. A run's start fills it without pumping, so the first pump after the start, often
    // the first turn of a wait, would collect what the start left; without the task the
    // engine collects when the space is full, which a short run or a waiting one reaches
    // late or never. Not a Node.js argument: scripts see the argument list unchanged.
    v8::V8::SetFlagsFromString("--no-scavenge-task");
    v8::V8::InitializePlatform(engine.platform.get());
    if (!v8::V8::Initialize()) {
      v8::V8::DisposePlatform();
      engine.platform.reset();
      return 0;
    }
    if (record) {
      VELMORAN_V8_RECORD_SET(record, _alloc, static_cast<V8Alloc>(&LibraryAlloc));
      VELMORAN_V8_RECORD_SET(record, _free, static_cast<V8Free>(&LibraryFree));
      char version[50];
      std::memset(version, 0, sizeof version);
      const char* text = v8::V8::GetVersion();
      std::strncpy(version, text ? text : "", sizeof version);
      std::memcpy(reinterpret_cast<char*>(record) + offsetof(Tv8Platform, _version), version, sizeof version);
    }
    return 1;
  });
}

extern "C" VELMORAN_V8_EXPORT void v8_cleanup() {
  GuardedVoid("v8_cleanup", [] {
    EngineState& engine = Engine();
    if (!engine.platform) return;
    v8::V8::Dispose();
    v8::V8::DisposePlatform();
    node::TearDownOncePerProcess();
    engine.platform.reset();
    engine.disposed = true;
  });
}

extern "C" VELMORAN_V8_EXPORT V8Isolate v8_isolate_new() {
  return Guarded("v8_isolate_new", static_cast<V8Isolate>(nullptr), [&]() -> V8Isolate {
    EngineState& engine = Engine();
    if (!engine.platform) {
      LogLine("v8_isolate_new: the engine is not initialised");
      return nullptr;
    }
    auto* loop = static_cast<uv_loop_s*>(std::calloc(1, uv_loop_size()));
    if (!loop || uv_loop_init(loop) != 0) {
      std::free(loop);
      return nullptr;
    }
    uv_loop_configure(loop, kUvMetricsIdleTime);
    v8::Isolate* isolate = node::NewIsolate(engine.allocator.get(), loop, engine.platform.get());
    if (!isolate) {
      FreeLoop(loop);
      return nullptr;
    }
    {
      v8::Locker locker(isolate);
      v8::Isolate::Scope scope(isolate);
      // Error reports list the frames of the thrown exception; without this the engine keeps
      // none for exceptions and every report would come without its call stack.
      isolate->SetCaptureStackTraceForUncaughtExceptions(true, kErrorStackFrames, v8::StackTrace::kDetailed);
      isolate->SetData(kIsolateLoopSlot, loop);
      CountScriptRuns(isolate);
      AttachRecordCache(isolate);
      AttachWrapperList(isolate);
    }
    return IsolateHandle(isolate);
  });
}

extern "C" VELMORAN_V8_EXPORT void v8_isolate_free(V8Isolate isolate) {
  GuardedVoid("v8_isolate_free", [&] {
    v8::Isolate* iso = EngineIsolate(isolate);
    EngineState& engine = Engine();
    if (!iso || !engine.platform) return;
    uv_loop_s* loop = IsolateLoop(iso);
    bool finished = false;
    engine.platform->AddIsolateFinishedCallback(iso, &IsolateFinished, &finished);
    {
      // Wrappers never collected go with their isolate (their handles must be released first).
      v8::Locker locker(iso);
      v8::Isolate::Scope scope(iso);
      int32_t released = ReleaseIsolateWrappers(iso);
      DropRecordCache(iso);
      if (released > 0)
        LogLine("v8_isolate_free: " + std::to_string(released) + " wrapped objects were never collected",
                kLogInformation);
    }
    void* loop_service = TakeLoopService(iso);
    ForgetStops(iso);
    engine.platform->UnregisterIsolate(iso);
    iso->Dispose();
    // The platform signals through the loop; a loop with nothing left cannot signal any more.
    while (!finished && loop) {
      if (RunLoop(loop, kUvRunOnce) == 0 && !finished) {
        LogLine("v8_isolate_free: the platform did not signal the end of the isolate");
        break;
      }
    }
    CloseLoopService(loop, loop_service);
    FreeLoop(loop);
  });
}

extern "C" VELMORAN_V8_EXPORT void v8_isolate_enter(V8Isolate isolate) {
  if (isolate) EngineIsolate(isolate)->Enter();
}

extern "C" VELMORAN_V8_EXPORT void v8_isolate_leave(V8Isolate isolate) {
  if (isolate) EngineIsolate(isolate)->Exit();
}

extern "C" VELMORAN_V8_EXPORT int64_t v8_isolate_adjust_amount_of_external_allocated_memory(V8Isolate isolate,
                                                                                           int64_t change) {
  if (!isolate) return 0;
  return EngineIsolate(isolate)->AdjustAmountOfExternalAllocatedMemory(change);
}
