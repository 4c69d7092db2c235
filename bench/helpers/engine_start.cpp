// Starts the engine the way the console program does, evaluates "1+1" and exits: the
// whole-process start-up measured by bench_engine_startup.
#include <cstdio>
#include <cstring>

#include "engine_bridge/v8_api.h"

using namespace velmoran::v8bridge;

// Each failing step has its own exit code, 2 to 5, which tells where the start stopped; the
// benchmark that runs this program accepts only 0.
int main(int argc, char** argv) {
  Tv8Platform platform;
  std::memset(&platform, 0, sizeof platform);
  VELMORAN_V8_RECORD_SET(&platform, _argc, int32_t{argc});
  VELMORAN_V8_RECORD_SET(&platform, _argv, argv);
  if (v8_init(&platform) != 1) return 2;
  V8Isolate isolate = v8_isolate_new();
  if (!isolate) return 3;
  V8Context context = v8_context_new(isolate, 1, nullptr, nullptr, nullptr);
  if (!context) return 4;
  TCallContext call;
  std::memset(&call, 0, sizeof call);
  VELMORAN_V8_RECORD_SET(&call, _isolate, isolate);
  VELMORAN_V8_RECORD_SET(&call, _context, context);
  // Starts at 0, so the 2 checked at the end can only have been written through result, which
  // points here.
  int32_t value = 0;
  TArg result{kV8Int32, &value, 0, nullptr};
  uint8_t ok = v8_eval_script(&call, u"start.js", u"1+1", &result);
  v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
  // Released in the reverse order of creation: the context, its isolate, then the engine.
  v8_context_free(isolate, context);
  v8_isolate_free(isolate);
  v8_cleanup();
  if (ok != 1 || value != 2) {
    std::fprintf(stderr, "1+1 did not evaluate to 2\n");
    return 5;
  }
  return 0;
}
