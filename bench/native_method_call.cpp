// A registered native method called one million times from a script loop, next to the same
// method written directly against the V8 API and the same work through Node-API, both as
// addons loaded with process.dlopen into the same context of the same engine. Each run
// evaluates one loop, the three in turn for nine rounds; the medians give nanoseconds per call
// and the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/addon_counter.h"
#include "bench/list_only.h"
#include "bench/round_runs.h"

#include "engine_bridge/v8_api.h"

using namespace velmoran::v8bridge;

namespace {

constexpr int kRounds = 9;
constexpr double kCallsPerLoop = 1'000'000;

struct Counter {
  int64_t sum = 0;
};

V8Isolate g_isolate = nullptr;
V8Context g_context = nullptr;

ExternalObject CounterNew(V8Persistent, V8FunctionCallbackInfo, const char16_t*, void*, void*) {
  return new Counter;
}
void CounterFree(ExternalObject obj) {
  delete static_cast<Counter*>(obj);
}
// add(i): adds the argument and returns the new sum, as the script method does.
void CounterAdd(ExternalObject obj, V8FunctionCallbackInfo info, void*, void*) {
  int32_t value = 0;
  TArg arg{kV8Int32, &value, 0, nullptr};
  v8_error_clear(v8_function_argument_get(g_isolate, nullptr, info, 0, &arg));
  auto* counter = static_cast<Counter*>(obj);
  counter->sum += value;
  double result = static_cast<double>(counter->sum);
  TArg out{kV8Double, &result, 0, nullptr};
  v8_function_result_set(g_isolate, nullptr, info, &out);
}

bool Eval(const char16_t* source) {
  TCallContext call;
  std::memset(&call, 0, sizeof call);
  VELMORAN_V8_RECORD_SET(&call, _isolate, g_isolate);
  VELMORAN_V8_RECORD_SET(&call, _context, g_context);
  TArg result{kV8Undefined, nullptr, 0, nullptr};
  bool ok = v8_eval_script(&call, u"bench.js", source, &result) == 1;
  v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
  return ok;
}

void RunLoop(benchmark::State& state, const char16_t* loop) {
  for (auto _ : state) {
    if (!Eval(loop)) {
      state.SkipWithError("the script loop failed");
      break;
    }
  }
}

struct Loop {
  const char* name;
  const char16_t* source;
};
const Loop kLoops[] = {
    {"BM_NativeMethodCall", u"{ const c = nativeCounter; for (let i = 0; i < 1000000; ++i) c.add(i); }"},
    {"BM_DirectV8MethodCall", u"{ const c = directCounter; for (let i = 0; i < 1000000; ++i) c.add(i); }"},
    {"BM_NodeApiMethodCall", u"{ const c = napiCounter; for (let i = 0; i < 1000000; ++i) c.add(i); }"},
};

}  // namespace

int main(int argc, char** argv) {
  const bool listOnly = ListsBenchmarksOnly(argc, argv);
  benchmark::Initialize(&argc, argv);
  std::vector<RoundCandidate> candidates;
  for (const Loop& loop : kLoops)
    candidates.push_back({loop.name, [&loop](benchmark::State& state) { RunLoop(state, loop.source); }});
  if (listOnly) {  // the loops' names, without the engine
    RegisterRounds(kRounds, candidates);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
  }
  Tv8Platform platform;
  std::memset(&platform, 0, sizeof platform);
  char program[] = "bench_native_method_call";
  char* args[] = {program};
  VELMORAN_V8_RECORD_SET(&platform, _argc, int32_t{1});
  VELMORAN_V8_RECORD_SET(&platform, _argv, static_cast<char**>(args));
  if (v8_init(&platform) != 1 || !(g_isolate = v8_isolate_new())) {
    std::fprintf(stderr, "the engine could not be started\n");
    return 1;
  }
  // Kept for the whole run: the templates read them at every call.
  static TClassTemplateClassData counter_class;
  static TClassTemplateFunctionData add_method;
  std::memset(&counter_class, 0, sizeof counter_class);
  std::memset(&add_method, 0, sizeof add_method);
  VELMORAN_V8_RECORD_SET(&counter_class, _name, u"Counter");
  VELMORAN_V8_RECORD_SET(&counter_class, _id, int32_t{1});
  VELMORAN_V8_RECORD_SET(&counter_class, _new, reinterpret_cast<void*>(&CounterNew));
  VELMORAN_V8_RECORD_SET(&counter_class, _free, reinterpret_cast<void*>(&CounterFree));
  VELMORAN_V8_RECORD_SET(&counter_class, _new_args_count, int32_t{-1});
  VELMORAN_V8_RECORD_SET(&add_method, _name, u"add");
  VELMORAN_V8_RECORD_SET(&add_method, _func, reinterpret_cast<void*>(&CounterAdd));
  VELMORAN_V8_RECORD_SET(&add_method, _args_count, int32_t{1});
  V8ClassTemplate counter = v8_class_template_new(g_isolate, &counter_class);
  VELMORAN_V8_RECORD_SET(&counter_class, _template, counter);
  v8_class_template_method(g_isolate, counter, &add_method, 0);
  V8ObjectTemplate global = v8_object_template_new(g_isolate, 0);
  v8_global_add_class(g_isolate, global, u"Counter", counter);
  g_context = v8_context_new(g_isolate, 1, global, nullptr, nullptr);
  if (!g_context || !Eval(u"globalThis.nativeCounter = new Counter();") ||
      !Eval(AddonCounter(u"directCounter", "direct_counter").c_str()) ||
      !Eval(AddonCounter(u"napiCounter", "napi_counter").c_str()) ||
      !Eval(u"if (nativeCounter.add(2) !== 2 || directCounter.add(2) !== 2 || napiCounter.add(2) !== 2)"
            u"  throw new Error('the counters disagree');")) {
    std::fprintf(stderr, "the benchmark context could not be set up\n");
    return 1;
  }

  // One unmeasured turn of each loop first, so that no round pays for compiling its loop.
  for (const Loop& loop : kLoops) Eval(loop.source);
  RegisterRounds(kRounds, candidates);
  RoundReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double native_ns = reporter.Median("BM_NativeMethodCall") * 1e6 / kCallsPerLoop;
  double direct_ns = reporter.Median("BM_DirectV8MethodCall") * 1e6 / kCallsPerLoop;
  double napi_ns = reporter.Median("BM_NodeApiMethodCall") * 1e6 / kCallsPerLoop;
  if (native_ns > 0 && direct_ns > 0 && napi_ns > 0) {
    std::printf("median per call: native method %.1f ns, direct V8 API %.1f ns, Node-API %.1f ns; "
                "ratio to direct V8 API %.2f, to Node-API %.2f\n",
                native_ns, direct_ns, napi_ns, native_ns / direct_ns, native_ns / napi_ns);
  }
  benchmark::Shutdown();
  v8_context_free(g_isolate, g_context);
  v8_object_template_free(global);
  v8_class_template_free(counter);
  v8_isolate_free(g_isolate);
  v8_cleanup();
  return 0;
}
