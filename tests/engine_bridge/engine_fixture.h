// One engine for the whole test process: v8_init runs once (the engine cannot be set up
// twice in a process), one isolate is shared, and each test gets its own context.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine_bridge/v8_api.h"

namespace velmoran::test {

using namespace velmoran::v8bridge;

struct EngineProcess {
  static Tv8Platform platform;
  static V8Isolate isolate;
  static bool initialised;
};

// What a report delivered to a callback carried (the record's texts live only during it).
struct SeenReport {
  std::u16string text;
  std::u16string source_url;
  std::u16string source_line;
  int32_t line = 0;
  int32_t column = 0;
  std::vector<Tv8StackFrameInfo> frames;
  std::vector<std::u16string> frame_lines;
  std::vector<std::u16string> frame_urls;
};

std::string Narrow(const std::u16string& s);

// Evaluates the source in any context of any isolate; true when it ran without an error.
bool EvalIn(V8Isolate isolate, V8Context context, const char16_t* source);

class ContextTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A call context for this test's context, reporting into on_error_ / context_errors_.
  TCallContext MakeCall(bool async = false);
  // Frees the text a call left in the call context, as the host does before reusing it.
  static void FreeCallError(TCallContext* call);
  // Evaluates and returns the export's result; the call context's _error is freed.
  bool Eval(const std::u16string& source, TArg* result, const std::u16string& name = u"test.js",
            bool module = false);
  // Evaluates source and returns its value as UTF-8 text ("" when it failed).
  std::string EvalText(const std::u16string& source, const std::u16string& name = u"test.js");
  void Pump(int passes = 10);
  // Pumps and waits until a wait finds nothing left for nothingLeftMs, for at most 20
  // rounds; answers the number of waits that ended by an event.
  int PumpAndWaitUntilIdle(int32_t nothingLeftMs);
  // Pumps until the condition holds or a generous number of rounds has passed.
  template <class Cond>
  void PumpUntil(Cond cond) {
    for (int i = 0; i < 5000 && !cond(); ++i) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  static void OnError(TErrorData* data, void* self);
  static void OnContextError(TErrorData* data, void* self);

  V8Isolate isolate_ = nullptr;
  V8ObjectTemplate global_ = nullptr;
  V8Context context_ = nullptr;
  std::vector<SeenReport> call_errors_;
  std::vector<SeenReport> context_errors_;
  bool mark_handled_ = false;
};

}  // namespace velmoran::test
