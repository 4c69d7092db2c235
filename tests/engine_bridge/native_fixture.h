// A small native test class library registered through the class-template exports: a base
// class, a derived class "Thing" with methods, accessors, a named interceptor, statics and a
// constant, an indexed class "List", and global functions. The registration records live for
// the whole process (the engine may call them as long as the templates exist).
#pragma once

#include <string>
#include <vector>

#include "engine_fixture.h"

namespace velmoran::test {

struct Thing {
  int32_t value = 0;
  V8Persistent self = nullptr;  // the script object made for it
};

struct List {
  std::vector<int32_t> items{10, 20, 30};
  std::vector<int32_t> deleted;
};

// What the host callbacks saw; reset for every test.
struct HostLog {
  int news = 0;
  int add_calls = 0;
  std::u16string last_class_name;
  void* last_context_data = nullptr;
  std::vector<void*> freed;
  std::vector<std::u16string> named_sets;
  V8PromiseResolver resolver = nullptr;
  V8Context context = nullptr;  // where settleHostPromise() settles the resolver
  std::u16string script_name;
  std::u16string script_path;
  int32_t past_end_value = -1;  // what reading the argument just past the last one left
  int32_t stack_frames = -1;
  std::vector<int32_t> stack_lines;
};
extern HostLog g_host;

class NativeTest : public ContextTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Evaluates and returns "<error name>: <message>" of what the source throws, else its text.
  std::string Outcome(const std::u16string& source);
  // Runs a full collection in the context.
  void CollectGarbage();
  // Collects what earlier tests left behind and forgets their frees, so that a test sees only
  // its own objects come and go.
  void StartClean();
  static bool WasFreed(const void* host);

  V8ClassTemplate base_ = nullptr;
  V8ClassTemplate thing_ = nullptr;
  V8ClassTemplate list_ = nullptr;
  std::vector<V8FunctionTemplate> functions_;
};

// The class records (for v8_object_new with a class).
TClassTemplateClassData* ThingClass();
TClassTemplateClassData* ListClass();

}  // namespace velmoran::test
