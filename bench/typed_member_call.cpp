// A member registered through the class template (a native class's method with two typed
// arguments and a result) called one million times from a script loop, next to the same
// method of a Node-API addon loaded with process.dlopen into the same context. The two loops
// take turns for nine rounds; the medians give nanoseconds per call and the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/addon_counter.h"
#include "bench/list_only.h"
#include "bench/round_runs.h"
#include "client/binding/engine/v8_context.h"
#include "client/binding/engine/v8_engine.h"
#include "client/marshalling/class_template_of.h"
#include "platform/utf_codec.h"

using namespace velmoran;

namespace {

constexpr int kRounds = 9;
// Must equal the literal 1000000 written into both script loops, as it is the divisor that turns a
// loop's time into a time per call. Changing one without the other skews both printed figures,
// though not their ratio.
constexpr double kCallsPerLoop = 1'000'000;

// The native side of the comparison. One instance lives in the script global typedCounter for the
// whole run, so its total carries over from check to warm-up to rounds.
class TCounter : public Tv8Object {
public:
  double total = 0;
};

struct Loop {
  const char* name;
  const char* source;
};
// The names double as the keys given to reporter.Median after the run, so they must match there.
// The braces around each script keep `const c` local to a block; without them a second run in the
// same context would fail on the redeclaration.
const Loop kLoops[] = {
    {"BM_TypedMemberCall", "{ const c = typedCounter; for (let i = 0; i < 1000000; ++i) c.add2(i, 0.5); }"},
    {"BM_NodeApiTypedCall", "{ const c = napiCounter; for (let i = 0; i < 1000000; ++i) c.add2(i, 0.5); }"},
};

}  // namespace

int main(int argc, char** argv) {
  // Read before benchmark::Initialize, which takes the flags it recognises out of argv.
  const bool listOnly = ListsBenchmarksOnly(argc, argv);
  benchmark::Initialize(&argc, argv);
  auto engine = std::make_unique<Tv8Engine>();
  engine->AddClass<TCounter>("Counter")
      .New<>([](Tv8Context*, const std::string&, void*) { return New<TCounter>(); }, "constructor()")
      .Function<double, int32_t, double>(
          "add2",
          [](Tv8Context*, TCounter* counter, const int32_t& value, const double& amount) {
            return counter->total += value + amount;
          },
          "add2(value: number, amount: number): number");
  engine->ExportClasses();
  const std::string root = std::filesystem::temp_directory_path().string() + "/";
  int status = 0;
  {
    // The inner scope destroys the context before engine.reset() below, since the context was
    // built on that engine.
    Tv8Context context(engine.get(), false, nullptr, root);
    try {
      context.Run("setup.js", "globalThis.typedCounter = new Counter();");
      context.Run("addon.js", Utf16ToUtf8(AddonCounter(u"napiCounter", "napi_counter")));
      // Holds only on fresh counters: 0 + 2 + 0.5 gives 2.5, while a second call would give 5. It
      // therefore has to come before the warm-up loops.
      context.Run("check.js",
                  "if (typedCounter.add2(2, 0.5) !== 2.5 || napiCounter.add2(2, 0.5) !== 2.5)"
                  "  throw new Error('the counters disagree');");
      // One untimed pass of each loop keeps first-run costs out of the rounds.
      for (const Loop& loop : kLoops) context.Run("warm.js", loop.source);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "the benchmark context could not be set up: %s\n", e.what());
      return 1;
    }
    std::vector<RoundCandidate> candidates;
    for (const Loop& loop : kLoops)
      candidates.push_back({loop.name, [&context, &loop](benchmark::State& state) {
                              for (auto _ : state) {
                                try {
                                  context.Run("loop.js", loop.source);
                                } catch (const std::exception& e) {
                                  // After SkipWithError the loop has to be left by hand, hence the
                                  // break.
                                  state.SkipWithError(e.what());
                                  break;
                                }
                              }
                            }});
    RegisterRounds(kRounds, candidates);
    RoundReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The median is in milliseconds, so 1e6 makes it nanoseconds. With a million calls the two
    // factors cancel: a 5 ms loop reports 5.0 ns per call.
    const double typed_ns = reporter.Median("BM_TypedMemberCall") * 1e6 / kCallsPerLoop;
    const double napi_ns = reporter.Median("BM_NodeApiTypedCall") * 1e6 / kCallsPerLoop;
    if (typed_ns > 0 && napi_ns > 0)
      std::printf("median per call: registered member %.1f ns, Node-API %.1f ns; ratio %.2f\n", typed_ns, napi_ns,
                  typed_ns / napi_ns);
    else if (!listOnly)  // a listing runs nothing
      status = 1;
  }
  benchmark::Shutdown();
  engine.reset();
  return status;
}
