/*
 * Brings the engine up once for the test process and lends its single isolate to the tests, each
 * of which builds its own global template and context on it. An environment registered during
 * static initialisation fills the platform record, starts the engine and creates the isolate
 * before the first test runs. Evaluations go through a zeroed call context made for each call, and
 * its error text is freed afterwards. Reports come back through two static callbacks, which find
 * the test through their data pointer and copy what they were given.
 */
#include "engine_fixture.h"

#include <cstring>
#include <iterator>

namespace velmoran::test {

Tv8Platform EngineProcess::platform;
V8Isolate EngineProcess::isolate = nullptr;
bool EngineProcess::initialised = false;

namespace {

// The switch is given in capitals: it must match in any letter case. (The file-access
// switches, which this engine cannot honour, refuse the start: process_setup_test.cpp.)
const char* kArgv[] = {"velmoran.command", "-IDE", "app.json"};

class EngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::memset(&EngineProcess::platform, 0, sizeof EngineProcess::platform);
    VELMORAN_V8_RECORD_SET(&EngineProcess::platform, _argc, static_cast<int32_t>(std::size(kArgv)));
    VELMORAN_V8_RECORD_SET(&EngineProcess::platform, _argv, const_cast<char**>(kArgv));
    EngineProcess::initialised = v8_init(&EngineProcess::platform) == 1;
    ASSERT_TRUE(EngineProcess::initialised);
    EngineProcess::isolate = v8_isolate_new();
    ASSERT_NE(EngineProcess::isolate, nullptr);
  }
  void TearDown() override {
    // The isolate goes before the engine it runs on is shut down.
    v8_isolate_free(EngineProcess::isolate);
    v8_cleanup();
  }
};

// The initialiser registers the environment before main runs the tests; googletest owns and
// deletes it.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

// Each frame is copied as a record, so its text pointers are dead once the callback returns; read
// frame_lines and frame_urls at the same index instead.
SeenReport Copy(TErrorData* data) {
  SeenReport r;
  auto text = [](const char16_t* p) { return p ? std::u16string(p) : std::u16string(); };
  r.text = text(VELMORAN_V8_RECORD_GET(data, _error));
  r.source_url = text(VELMORAN_V8_RECORD_GET(data, _source_url));
  r.source_line = text(VELMORAN_V8_RECORD_GET(data, _source_line));
  r.line = VELMORAN_V8_RECORD_GET(data, _line);
  r.column = VELMORAN_V8_RECORD_GET(data, _column);
  Tv8StackFrameInfo* frames = VELMORAN_V8_RECORD_GET(data, _call_stack);
  for (int32_t i = 0; i < VELMORAN_V8_RECORD_GET(data, _call_stack_size); ++i) {
    r.frames.push_back(frames[i]);
    r.frame_lines.push_back(text(VELMORAN_V8_RECORD_GET(&frames[i], _source_line)));
    r.frame_urls.push_back(text(VELMORAN_V8_RECORD_GET(&frames[i], _source_url)));
  }
  return r;
}

}  // namespace

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

bool EvalIn(V8Isolate isolate, V8Context context, const char16_t* source) {
  TCallContext call;
  std::memset(&call, 0, sizeof call);
  VELMORAN_V8_RECORD_SET(&call, _isolate, isolate);
  VELMORAN_V8_RECORD_SET(&call, _context, context);
  TArg result{kV8Undefined, nullptr, 0, nullptr};
  bool ok = v8_eval_script(&call, u"other.js", source, &result) == 1;
  v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
  return ok;
}

void ContextTest::SetUp() {
  ASSERT_TRUE(EngineProcess::initialised);
  isolate_ = EngineProcess::isolate;
  global_ = v8_object_template_new(isolate_, 0);
  context_ = v8_context_new(isolate_, 1, global_, &ContextTest::OnContextError, this);
  ASSERT_NE(context_, nullptr);
}

void ContextTest::TearDown() {
  // TearDown also runs after a failed SetUp, when there may be no context.
  if (context_) v8_context_free(isolate_, context_);
  v8_object_template_free(global_);
}

TCallContext ContextTest::MakeCall(bool async) {
  TCallContext call;
  std::memset(&call, 0, sizeof call);
  VELMORAN_V8_RECORD_SET(&call, _isolate, isolate_);
  VELMORAN_V8_RECORD_SET(&call, _context, context_);
  VELMORAN_V8_RECORD_SET(&call, _async, uint8_t{async ? uint8_t{1} : uint8_t{0}});
  VELMORAN_V8_RECORD_SET(&call, _on_error, static_cast<ErrorCallback>(&ContextTest::OnError));
  VELMORAN_V8_RECORD_SET(&call, _call_data, static_cast<void*>(this));
  return call;
}

void ContextTest::FreeCallError(TCallContext* call) {
  v8_error_clear(VELMORAN_V8_RECORD_GET(call, _error));
  // Cleared so that a second free of the same call context does not release the text twice.
  VELMORAN_V8_RECORD_SET(call, _error, static_cast<char16_t*>(nullptr));
}

bool ContextTest::Eval(const std::u16string& source, TArg* result, const std::u16string& name, bool module) {
  TCallContext call = MakeCall();
  uint8_t ok = module ? v8_eval_module(&call, name.c_str(), source.c_str(), result)
                      : v8_eval_script(&call, name.c_str(), source.c_str(), result);
  v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
  return ok == 1;
}

std::string ContextTest::EvalText(const std::u16string& source, const std::u16string& name) {
  const char* text = nullptr;
  TArg arg{kV8Utf8String, &text, 0, nullptr};
  if (!Eval(source, &arg, name) || !text) {
    v8_value_clear(&arg);
    return "";
  }
  // The text is copied out before v8_value_clear releases it. A script that yields an empty string
  // gives the same "" as a failed one.
  std::string out(text);
  v8_value_clear(&arg);
  return out;
}

void ContextTest::Pump(int passes) {
  v8_process_messages(isolate_, context_, passes);
}

// If two waits end by an event and the third finds nothing, the answer is 2; an answer of 20 means
// the limit was reached without an idle wait.
int ContextTest::PumpAndWaitUntilIdle(int32_t nothingLeftMs) {
  int waits = 0;
  for (; waits < 20; ++waits) {
    Pump();
    if (v8_wait_for_events(isolate_, -1, nothingLeftMs) == 0) break;
  }
  return waits;
}

void ContextTest::OnError(TErrorData* data, void* self) {
  auto* test = static_cast<ContextTest*>(self);
  test->call_errors_.push_back(Copy(data));
  // The mark goes into the caller's record, not the copy, so it must be set before returning.
  if (test->mark_handled_) VELMORAN_V8_RECORD_SET(data, _handled, uint8_t{1});
}

void ContextTest::OnContextError(TErrorData* data, void* self) {
  static_cast<ContextTest*>(self)->context_errors_.push_back(Copy(data));
}

}  // namespace velmoran::test
