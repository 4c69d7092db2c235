// Process-wide state of the library (platform, Node.js initialisation result, allocator,
// counters) and the per-isolate slots that hold an isolate's event loop and Node.js data.
//
// Threads: the platform, the initialisation result, the allocator and the disposed mark are
// written by v8_init and v8_cleanup only and read between them; the counters are atomic,
// since isolates on different threads change them. An isolate's slots belong to the isolate's
// thread.
#pragma once

#include <node.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace velmoran::v8bridge {

struct EngineState {
  // Present between v8_init and v8_cleanup; its presence marks the library initialised.
  std::unique_ptr<node::MultiIsolatePlatform> platform;
  std::unique_ptr<node::InitializationResult> init_result;
  std::unique_ptr<node::ArrayBufferAllocator> allocator;
  // V8 cannot be initialised again once disposed.
  bool disposed = false;
  // Wrappers alive in the whole process. Each isolate changes it under its own lock, and two
  // isolates may run on two threads, so it is atomic (see object_wrapper.h).
  std::atomic<int32_t> live_wrappers{0};
  std::atomic<int32_t> inspector_generation{0};
};

EngineState& Engine();

// The isolate data slot that holds the isolate's event loop (Node.js uses none of them).
// Node.js 18 keeps the templates of its bindings in its isolate data and sets them again for
// every environment, so one isolate data cannot serve two living environments: each context
// gets its own (see ContextRecord), on the isolate's one loop.
constexpr uint32_t kIsolateLoopSlot = 2;
// The isolate data slot that holds the isolate's RecordCache (see context_record.h).
constexpr uint32_t kIsolateRecordCacheSlot = 3;
// The isolate data slot that holds the isolate's list of live wrappers (see object_wrapper.h).
constexpr uint32_t kIsolateWrappersSlot = 1;

// The isolate data slot that holds the library's own handle on the loop (see event_wait.h).
constexpr uint32_t kIsolateLoopServiceSlot = 0;

inline uv_loop_s* IsolateLoop(v8::Isolate* isolate) {
  return static_cast<uv_loop_s*>(isolate->GetData(kIsolateLoopSlot));
}

}  // namespace velmoran::v8bridge
