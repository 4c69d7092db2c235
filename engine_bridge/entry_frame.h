// The opening every entry function shares: the isolate's recursive lock, the isolate entered,
// a handle scope and, where the export works in a context, that context read from its cell
// and, when asked, entered. Everything is left in reverse order on every path. A frame given
// no isolate sets up nothing and tests false.
#pragma once

#include <v8.h>

#include <optional>

#include "engine_bridge/handle_cell.h"
#include "engine_bridge/v8_api.h"

namespace velmoran::v8bridge {

class EntryFrame {
 public:
  enum ContextUse { kReadContext, kEnterContext };

  explicit EntryFrame(v8::Isolate* isolate) : isolate_(isolate) {
    if (!isolate_) return;
    locker_.emplace(isolate_);
    isolate_scope_.emplace(isolate_);
    handles_.emplace(isolate_);
  }
  explicit EntryFrame(V8Isolate isolate) : EntryFrame(EngineIsolate(isolate)) {}
  // The context of the cell is read (empty for a null cell or an empty slot) and, with
  // kEnterContext, entered when it is not empty.
  EntryFrame(V8Isolate isolate, const void* context_cell, ContextUse use) : EntryFrame(isolate) {
    if (isolate_) UseContext(context_cell, use);
  }
  // The isolate and context of a call context; the context is entered.
  explicit EntryFrame(const TCallContext* call)
      : EntryFrame(call ? VELMORAN_V8_RECORD_GET(call, _isolate) : nullptr,
                   call ? VELMORAN_V8_RECORD_GET(call, _context) : nullptr, kEnterContext) {}
  ~EntryFrame() {
    if (entered_) context_->Exit();
  }
  EntryFrame(const EntryFrame&) = delete;
  EntryFrame& operator=(const EntryFrame&) = delete;

  explicit operator bool() const { return isolate_ != nullptr; }
  v8::Isolate* isolate() const { return isolate_; }
  v8::Local<v8::Context> context() const { return context_; }
  bool has_context() const { return !context_.IsEmpty(); }

 private:
  void UseContext(const void* context_cell, ContextUse use) {
    context_ = CellContext(isolate_, context_cell);
    if (use == kEnterContext && !context_.IsEmpty()) {
      context_->Enter();
      entered_ = true;
    }
  }

  v8::Isolate* isolate_;
  std::optional<v8::Locker> locker_;
  std::optional<v8::Isolate::Scope> isolate_scope_;
  std::optional<v8::HandleScope> handles_;
  v8::Local<v8::Context> context_;
  bool entered_ = false;
};

}  // namespace velmoran::v8bridge
