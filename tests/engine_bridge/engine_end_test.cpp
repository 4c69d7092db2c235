// The end of an engine: freeing a context forces the collections that give its memory back, and
// a freed isolate releases every wrapped object it still holds without reading the host's class
// record, which the host frees first.
#include <cstring>
#include <memory>

#include "engine_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

constexpr int32_t kGarbage = 50;
// kGarbage objects nobody keeps, and one kept by the global object.
constexpr const char16_t* kMakeObjects =
    u"for (let i = 0; i < 50; ++i) new Counter(); globalThis.kept = new Counter(); 'made'";

struct Tally {
  int32_t made = 0;
  int32_t freed = 0;
};
Tally g_tally;

ExternalObject CounterNew(V8Persistent, V8FunctionCallbackInfo, const char16_t*, void*, void*) {
  g_tally.made++;
  return new int32_t(0);
}

void CounterFree(ExternalObject obj) {
  g_tally.freed++;
  delete static_cast<int32_t*>(obj);
}

// One isolate with a class "Counter" registered from a class record the test owns.
class EngineEnd {
 public:
  EngineEnd() {
    std::memset(record_.get(), 0, sizeof(TClassTemplateClassData));
    VELMORAN_V8_RECORD_SET(record_.get(), _name, u"Counter");
    VELMORAN_V8_RECORD_SET(record_.get(), _new, reinterpret_cast<void*>(&CounterNew));
    VELMORAN_V8_RECORD_SET(record_.get(), _free, reinterpret_cast<void*>(&CounterFree));
    VELMORAN_V8_RECORD_SET(record_.get(), _new_args_count, int32_t{-1});
    isolate_ = v8_isolate_new();
    class_ = v8_class_template_new(isolate_, record_.get());
    global_ = v8_object_template_new(isolate_, 0);
    v8_global_add_class(isolate_, global_, u"Counter", class_);
  }

  V8Context NewContext() { return v8_context_new(isolate_, 1, global_, nullptr, nullptr); }

  // A new context in which kGarbage + 1 objects were made; null when that failed.
  V8Context ContextWithObjects() {
    V8Context context = NewContext();
    if (context && !EvalIn(isolate_, context, kMakeObjects)) {
      v8_context_free(isolate_, context);
      return nullptr;
    }
    return context;
  }

  // As a host does at its end: templates and class records go before the isolate.
  void FreeAll() {
    v8_object_template_free(global_);
    v8_class_template_free(class_);
    record_.reset();
    v8_isolate_free(isolate_);
  }

  V8Isolate isolate() const { return isolate_; }

 private:
  std::unique_ptr<TClassTemplateClassData> record_ = std::make_unique<TClassTemplateClassData>();
  V8Isolate isolate_ = nullptr;
  V8ClassTemplate class_ = nullptr;
  V8ObjectTemplate global_ = nullptr;
};

}  // namespace

TEST(EngineEndTest, FreedContextCollectsItsGarbageAndTheFreedIsolateReleasesTheRest) {
  ASSERT_TRUE(EngineProcess::initialised);
  g_tally = Tally();
  const int32_t live = v8_object_count(nullptr, nullptr);
  EngineEnd engine;
  V8Context context = engine.ContextWithObjects();
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(g_tally.made, kGarbage + 1);
  v8_context_free(engine.isolate(), context);
  // The collections forced by the free give back the objects nobody keeps.
  EXPECT_GE(g_tally.freed, kGarbage);
  // The class record is freed before the isolate (sanitizer builds catch any read of it).
  engine.FreeAll();
  EXPECT_EQ(g_tally.freed, g_tally.made);
  EXPECT_EQ(v8_object_count(nullptr, nullptr), live);
}

TEST(EngineEndTest, ANextContextOfTheIsolateStartsWithoutTheFreedContextsGarbage) {
  ASSERT_TRUE(EngineProcess::initialised);
  g_tally = Tally();
  const int32_t live = v8_object_count(nullptr, nullptr);
  EngineEnd engine;
  V8Context first = engine.ContextWithObjects();
  ASSERT_NE(first, nullptr);
  v8_context_free(engine.isolate(), first);
  V8Context second = engine.NewContext();
  ASSERT_NE(second, nullptr);
  // The garbage of the freed context was collected when it was freed.
  EXPECT_GE(g_tally.freed, kGarbage);
  ASSERT_TRUE(EvalIn(engine.isolate(), second, u"new Counter(); 'made'"));
  v8_context_free(engine.isolate(), second);
  engine.FreeAll();
  EXPECT_EQ(g_tally.freed, g_tally.made);
  EXPECT_EQ(v8_object_count(nullptr, nullptr), live);
}
