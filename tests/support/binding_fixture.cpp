/*
 * Gives the binding tests one script engine for the whole process, and each test its own context
 * and folder. The environment makes the engine, runs the collected registrations on it and only
 * then exports the classes, so a registration added later has no effect. Each BindingTest builds
 * its context on that shared engine, evaluates scripts in it and collects the reported errors in
 * errors_.
 */
#include "support/binding_fixture.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/binding/engine/call_context.h"
#include "platform/main_thread_queue.h"
#include "platform/utf_codec.h"
#include "support/main_thread_reset.h"

namespace velmoran::test {

using namespace v8bridge;

// Owned by BindingEnvironment: null before its SetUp and again after its TearDown.
Tv8Engine* BindingProcess::engine = nullptr;
int32_t BindingProcess::first_context_id = 0;
int32_t BindingProcess::second_context_id = 0;

// The list is built at the first call, so static initialisers in other source files can add to it
// whatever order they run in.
std::vector<std::function<void(Tv8Engine*)>>& BindingProcess::Registrations() {
  static std::vector<std::function<void(Tv8Engine*)>> registrations;
  return registrations;
}

// The result is always true, which lets a call initialise a static variable and so run before
// main.
bool BindingProcess::AddRegistration(std::function<void(Tv8Engine*)> registration) {
  Registrations().push_back(std::move(registration));
  return true;
}

namespace {

class BindingEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    MainThreadQueue::SetMainThread();
    BindingProcess::engine = new Tv8Engine();
    for (const auto& registration : BindingProcess::Registrations()) registration(BindingProcess::engine);
    BindingProcess::engine->ExportClasses();
    const std::string root = std::filesystem::temp_directory_path().string() + "/";
    // The first two contexts of the process, to see how ids are handed out.
    BindingProcess::first_context_id = Tv8Context(BindingProcess::engine, false, nullptr, root).Id();
    // Each context is a temporary that is gone at the end of its statement, so the second is made
    // when the first no longer exists.
    BindingProcess::second_context_id = Tv8Context(BindingProcess::engine, false, nullptr, root).Id();
  }
  void TearDown() override {
    delete BindingProcess::engine;
    BindingProcess::engine = nullptr;
    velmoran::testing::ResetMainThread();
  }
};

// Initialising this pointer registers the environment before the tests run; GoogleTest owns the
// object and deletes it.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new BindingEnvironment);

}  // namespace

void BindingTest::SetUp() {
  ASSERT_NE(BindingProcess::engine, nullptr);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process id keeps test processes that run side by side from deleting each other's folders.
  dir_ = (std::filesystem::temp_directory_path() / ("velmoran_binding_" + std::to_string(::getpid())) /
          (std::string(info->test_suite_name()) + "." + info->name()))
             .string();
  std::filesystem::remove_all(dir_);
  root_ = dir_ + "/Apps/";
  std::filesystem::create_directories(root_);
  context_ = std::make_unique<Tv8Context>(BindingProcess::engine, false, [this](TErrorData* data) {
    SeenError e;
    e.kind = VELMORAN_V8_RECORD_GET(data, _kind);
    e.message = ScriptText(VELMORAN_V8_RECORD_GET(data, _error));
    e.line = VELMORAN_V8_RECORD_GET(data, _line);
    e.column = VELMORAN_V8_RECORD_GET(data, _column);
    e.frames = VELMORAN_V8_RECORD_GET(data, _call_stack_size);
    errors_.push_back(e);
  }, root_, fMakeWeak, fMemberAccess);
}

// The context goes first, as its error callback writes into this fixture and its root lies in the
// folder removed last. The drain between them runs what is still queued on the main thread.
void BindingTest::TearDown() {
  context_.reset();
  MainThreadQueue::Drain();
  std::filesystem::remove_all(dir_);
}

std::string BindingTest::WriteFile(const std::string& relative, const std::string& text) {
  const std::filesystem::path path = std::filesystem::path(dir_) / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

std::string BindingTest::EvalText(const std::string& source, const std::string& name) {
  velmoran::TCallContext call;
  call.InitCapturing(context_->Isolate(), context_->Handle());
  const char* text = nullptr;
  TArg arg{kV8Utf8String, &text, -1, nullptr};
  const std::u16string script = Utf8ToUtf16(source);
  const std::u16string script_name = Utf8ToUtf16(name.empty() ? root_ + "test.js" : name);
  const bool ok = v8_eval_script(call.Raw(), script_name.c_str(), script.c_str(), &arg) == 1;
  // The text is copied before arg is cleared, because it was received through arg. Success without
  // a text gives an empty string, and a failure gives the error's text inside <error: >.
  std::string out = ok ? (text ? text : "") : "<error: " + ScriptText(call.ErrorText()) + ">";
  v8_value_clear(&arg);
  return out;
}

// One turn for tests that wait for something: the context's messages, then the main thread's
// queue, then a short sleep that leaves other threads time to work.
void BindingTest::Pump() {
  context_->ProcessMessages(false);
  MainThreadQueue::Drain();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace velmoran::test
