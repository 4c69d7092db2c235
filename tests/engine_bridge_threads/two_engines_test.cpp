// Two engines, each an isolate with its own context on its own thread, making and collecting
// wrapped native objects at the same time. Each keeps its own wrapper list; the live-wrapper
// count is shared by the process. Built and run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <thread>

#include "engine_bridge/v8_api.h"

using namespace velmoran::v8bridge;

namespace {

constexpr int32_t kRounds = 20;
constexpr int32_t kPerRound = 200;
// One round: kPerRound objects made by the script, then a full collection.
constexpr const char16_t* kRoundSource = u"for (let i = 0; i < 200; ++i) new Thing(i); gc(); 0";

// What one engine's host saw; touched only on that engine's thread.
struct HostTally {
  int32_t made = 0;
  int32_t freed = 0;
};

struct HostObject {
  HostTally* tally;
};

ExternalObject NewHost(V8Persistent, V8FunctionCallbackInfo, const char16_t*, void*, void* data) {
  auto* tally = static_cast<HostTally*>(data);
  tally->made++;
  return new HostObject{tally};
}

void FreeHost(ExternalObject obj) {
  auto* host = static_cast<HostObject*>(obj);
  host->tally->freed++;
  delete host;
}

// One engine's whole life on the calling thread: its objects are made by scripts and collected
// by the garbage collector round after round. Returns false when a step failed.
bool RunEngine(HostTally& tally, std::string& failure) {
  V8Isolate isolate = v8_isolate_new();
  if (!isolate) {
    failure = "no isolate";
    return false;
  }
  TClassTemplateClassData thing;
  std::memset(&thing, 0, sizeof thing);
  VELMORAN_V8_RECORD_SET(&thing, _name, u"Thing");
  VELMORAN_V8_RECORD_SET(&thing, _id, int32_t{7});
  VELMORAN_V8_RECORD_SET(&thing, _new, reinterpret_cast<void*>(&NewHost));
  VELMORAN_V8_RECORD_SET(&thing, _free, reinterpret_cast<void*>(&FreeHost));
  VELMORAN_V8_RECORD_SET(&thing, _data, static_cast<void*>(&tally));
  VELMORAN_V8_RECORD_SET(&thing, _new_args_count, int32_t{-1});
  V8ClassTemplate thing_class = v8_class_template_new(isolate, &thing);
  VELMORAN_V8_RECORD_SET(&thing, _template, thing_class);
  V8ObjectTemplate global = v8_object_template_new(isolate, 0);
  v8_global_add_class(isolate, global, u"Thing", thing_class);
  V8Context context = v8_context_new(isolate, 1, global, nullptr, nullptr);
  bool ok = context != nullptr;
  if (!ok) failure = "no context";
  TCallContext call;
  std::memset(&call, 0, sizeof call);
  VELMORAN_V8_RECORD_SET(&call, _isolate, isolate);
  VELMORAN_V8_RECORD_SET(&call, _context, context);
  for (int32_t round = 0; ok && round < kRounds; ++round) {
    int32_t result = -1;
    TArg arg{kV8Int32, &result, 0, nullptr};
    ok = v8_eval_script(&call, u"round.js", kRoundSource, &arg) == 1 && result == 0;
    if (!ok) failure = "round " + std::to_string(round) + " failed";
    v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
    VELMORAN_V8_RECORD_SET(&call, _error, static_cast<char16_t*>(nullptr));
  }
  if (context) v8_context_free(isolate, context);
  v8_object_template_free(global);
  v8_class_template_free(thing_class);
  // Wrappers still alive go with their isolate, their host objects freed.
  v8_isolate_free(isolate);
  return ok;
}

}  // namespace

TEST(TwoEngines, MakeAndCollectWrappersOnTwoThreadsAtOnce) {
  const char* argv[] = {"velmoran.command", "-ide"};
  Tv8Platform platform;
  std::memset(&platform, 0, sizeof platform);
  VELMORAN_V8_RECORD_SET(&platform, _argc, int32_t{2});
  VELMORAN_V8_RECORD_SET(&platform, _argv, const_cast<char**>(argv));
  ASSERT_EQ(v8_init(&platform), 1);
  const int32_t before = v8_object_count(nullptr, nullptr);

  std::array<HostTally, 2> tallies;
  std::array<std::string, 2> failures;
  std::array<bool, 2> ok{false, false};
  std::thread first([&] { ok[0] = RunEngine(tallies[0], failures[0]); });
  std::thread second([&] { ok[1] = RunEngine(tallies[1], failures[1]); });
  first.join();
  second.join();

  for (size_t i = 0; i < tallies.size(); ++i) {
    SCOPED_TRACE("engine " + std::to_string(i));
    EXPECT_TRUE(ok[i]) << failures[i];
    EXPECT_EQ(tallies[i].made, kRounds * kPerRound);
    // Every host object is freed: by a collection, or with its isolate.
    EXPECT_EQ(tallies[i].freed, tallies[i].made);
  }
  EXPECT_EQ(v8_object_count(nullptr, nullptr), before);
  v8_cleanup();
}
