// The frame every entry function sets up around the engine: the isolate's recursive lock,
// the isolate entered and a handle scope; optionally a context entered.
#pragma once

#include <v8.h>

#include <optional>

namespace velmoran::v8bridge {

class EntryFrame {
 public:
  explicit EntryFrame(v8::Isolate* isolate) : locker_(isolate), isolate_scope_(isolate), handles_(isolate) {}
  EntryFrame(const EntryFrame&) = delete;
  EntryFrame& operator=(const EntryFrame&) = delete;

 private:
  v8::Locker locker_;
  v8::Isolate::Scope isolate_scope_;
  v8::HandleScope handles_;
};

// Enters the context for the scope's lifetime; an empty context is not entered.
class ContextScope {
 public:
  ContextScope(v8::Isolate* isolate, v8::Local<v8::Context> context) : context_(context) {
    if (!context_.IsEmpty()) context_->Enter();
  }
  ~ContextScope() {
    if (!context_.IsEmpty()) context_->Exit();
  }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;
  bool entered() const { return !context_.IsEmpty(); }

 private:
  v8::Local<v8::Context> context_;
};

}  // namespace velmoran::v8bridge
