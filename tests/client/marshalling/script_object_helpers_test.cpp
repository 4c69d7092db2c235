// The six helpers that every script-reachable native object carries (js_session, js_context,
// FunctionExists, MakeStrong, MakeWeak, Seal), seen at run time on objects of a registered
// script class; and what a context makes and runs as its own members (New, NewObject,
// NewPromiseResolver with Resolve, GetStackFrames, Eval, ThreadSafeEval).
#include <gtest/gtest.h>

#include <string>

#include "client/marshalling/script_eval.h"
#include "script_class_fixture.h"

namespace velmoran::test {
namespace {

// Answers, from inside a script call, up to a number of the frames the context sees:
// "<count>:<line of the innermost frame>", "0" for none.
class TFrameProbe : public Tv8Object {};

[[maybe_unused]] const bool kProbeRegistered = BindingProcess::AddRegistration([](Tv8Engine* engine) {
  engine->AddClass<TFrameProbe>("FrameProbe")
      .New<>([](Tv8Context*, const std::string&, void*) { return New<TFrameProbe>(); })
      .Function<std::string, int32_t>("frames", [](Tv8Context* context, TFrameProbe*, const int32_t& max) {
        Tv8StackFrames frames = context->GetStackFrames(max);
        if (frames.Count() == 0) return std::string("0");
        return std::to_string(frames.Count()) + ":" + std::to_string(VELMORAN_V8_RECORD_GET(&frames[0], _line));
      });
});

class ScriptObjectHelpersTest : public ScriptClassTest {
protected:
  // A native object shown as "Thing0" in the test's context, its instance made.
  RefPtr<TThing> Shown(const std::string& name) {
    RefPtr<TThing> obj = context_->New<TThing>();
    obj->name = name;
    Tv8ObjectHelper::EnsureV8Object(obj.get());
    return obj;
  }
  // Calls the script function (source) with the object and answers its text.
  template <class T>
  std::string With(T* obj, const std::string& source) {
    auto fn = context_->Eval<RefPtr<Tv8Function>>(root_ + "with.js", source);
    return fn->template CallAsFunction<std::string, RefPtr<T>>(nullptr, RefPtr<T>(obj), nullptr, nullptr);
  }
  // Collects garbage until the condition holds (bounded).
  template <class Cond>
  void CollectUntil(Cond cond) {
    PumpUntil([&] {
      Run("gc(); 0");
      return cond();
    });
  }
  void SetUp() override {
    ScriptClassTest::SetUp();
    const std::string gc =
        Run("typeof gc === 'function' ? 'ok' : (globalThis.gc = require('vm').runInNewContext('gc'), typeof gc)");
    ASSERT_TRUE(gc == "ok" || gc == "function") << gc;
  }
};

TEST_F(ScriptObjectHelpersTest, JsSessionFollowsTheEnginesSessionStack) {
  TSessionBase session, clone;
  RefPtr<TThing> obj = Shown("held");
  RefPtr<TThing> unbound(New<TThing>());
  TSessionBase* before = context_->Session();
  EXPECT_EQ(obj->js_context(), context_.get());
  EXPECT_EQ(Tv8ObjectHelper::js_context(obj.get()), context_.get());
  EXPECT_EQ(obj->js_session(), before);

  context_->SessionStackPush(&session);
  EXPECT_EQ(obj->js_session(), &session);
  context_->SessionStackPush(&clone);  // a clone runs on top while it works
  EXPECT_EQ(obj->js_session(), &clone);
  EXPECT_EQ(Tv8ObjectHelper::js_session(obj.get()), &clone);
  context_->SessionStackPop(&clone);
  EXPECT_EQ(obj->js_session(), &session);
  // Without a context there is no session, whatever the stack holds.
  EXPECT_EQ(unbound->js_session(), nullptr);
  EXPECT_EQ(unbound->js_context(), nullptr);
  EXPECT_EQ(Tv8ObjectHelper::js_session(nullptr), nullptr);
  context_->SessionStackPop(&session);
  EXPECT_EQ(obj->js_session(), before);
}

TEST_F(ScriptObjectHelpersTest, SealMakesTheInstanceSealed) {
  RefPtr<TThing> obj = Shown("sealed");
  const std::string probe = "(o) => Object.isSealed(o) + ' ' + (o.added = 1, 'added' in o)";
  EXPECT_EQ(With(obj.get(), probe), "false true");
  obj->Seal();
  RefPtr<TThing> other = Shown("other");
  EXPECT_EQ(With(obj.get(), "(o) => Object.isSealed(o) + ' ' + (o.more = 1, 'more' in o)"), "true false");
  EXPECT_EQ(With(other.get(), "(o) => String(Object.isSealed(o))"), "false");
  Tv8ObjectHelper::Seal(other.get());
  EXPECT_EQ(With(other.get(), "(o) => String(Object.isSealed(o))"), "true");
  // Without an instance there is nothing to seal, and nothing is made for it.
  RefPtr<TThing> bare = context_->New<TThing>();
  bare->Seal();
  EXPECT_EQ(bare->js_instance(), nullptr);
}

TEST_F(ScriptObjectHelpersTest, DeveloperModeSealsWhatItShows) {
  Tv8Context developer(BindingProcess::engine, true, nullptr, root_);
  RefPtr<TThing> obj = developer.New<TThing>();
  Tv8ObjectHelper::EnsureV8Object(obj.get());
  auto sealed = developer.Eval<RefPtr<Tv8Function>>(root_ + "sealed.js", "(o) => String(Object.isSealed(o))");
  EXPECT_EQ((sealed->CallAsFunction<std::string, RefPtr<TThing>>(nullptr, obj, nullptr, nullptr)), "true");
  EXPECT_EQ(With(Shown("plain").get(), "(o) => String(Object.isSealed(o))"), "false");
}

TEST_F(ScriptObjectHelpersTest, FunctionExistsTellsMethodsFromDataMembers) {
  RefPtr<TThing> obj = context_->New<TThing>();
  // The first question makes the instance.
  EXPECT_TRUE(obj->FunctionExists("text"));
  ASSERT_NE(obj->js_instance(), nullptr);
  With(obj.get(), "(o) => { o.count = 3; o.label = 'x'; o.own = () => 1; return ''; }");
  const struct {
    const char* name;
    bool exists;
  } cases[] = {{"text", true}, {"describe", true}, {"own", true}, {"count", false},
               {"label", false}, {"missing", false}, {"constructor", true}};
  for (const auto& c : cases) {
    EXPECT_EQ(obj->FunctionExists(c.name), c.exists) << c.name;
    EXPECT_EQ(Tv8ObjectHelper::FunctionExists(obj.get(), c.name), c.exists) << c.name;
  }
  // An object that no context shows cannot be asked.
  RefPtr<TThing> unbound(New<TThing>());
  EXPECT_THROW(unbound->FunctionExists("text"), EAssertionFailed);
}

TEST_F(ScriptObjectHelpersTest, MakeStrongKeepsTheInstanceAndMakeWeakReleasesIt) {
  const int32_t before = TThing::live;
  TThing* raw = nullptr;
  {
    RefPtr<TThing> obj = Shown("kept");
    raw = obj.get();
    raw->MakeStrong();
  }
  // Only the script instance holds the object now, and the engine keeps it while strong.
  for (int i = 0; i < 20; ++i) Run("gc(); 0");
  EXPECT_EQ(TThing::live, before + 1);
  EXPECT_EQ(With(raw, "(o) => o.text()"), "kept");
  raw->MakeStrong();
  raw->MakeWeak();  // still one strong request left
  for (int i = 0; i < 20; ++i) Run("gc(); 0");
  EXPECT_EQ(TThing::live, before + 1);
  raw->MakeWeak();
  CollectUntil([&] { return TThing::live == before; });
  EXPECT_EQ(TThing::live, before);
}

TEST_F(ScriptObjectHelpersTest, ContextNewBindsWithoutAnInstance) {
  RefPtr<TThing> obj = context_->New<TThing>();
  EXPECT_EQ(obj->js_context(), context_.get());
  EXPECT_EQ(obj->js_context_id(), context_->Id());
  EXPECT_EQ(obj->js_instance(), nullptr);
  EXPECT_EQ(obj->RefCount(), 1);
  obj->name = "made";
  EXPECT_EQ(Tv8ObjectHelper::Call<std::string>(obj.get(), "text"), "made");
  EXPECT_EQ(obj->js_class_template(), ScriptClasses::thing);

  RefPtr<Tv8JsObject> plain = context_->NewObject();
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->V8Type(), v8bridge::kV8PlainObject);
  plain->Set<int32_t>("n", 5);
  EXPECT_EQ(With(plain.get(), "(o) => JSON.stringify(o)"), "{\"n\":5}");
}

TEST_F(ScriptObjectHelpersTest, ResolveSettlesThePromiseWithTheTypedValue) {
  struct Case {
    const char* name;
    std::function<void(Tv8PromiseResolver*)> settle;
    const char* expected;
  };
  const Case cases[] = {
      {"int", [](Tv8PromiseResolver* r) { r->Resolve<int32_t>(42); }, "ok number 42"},
      {"text", [](Tv8PromiseResolver* r) { r->Resolve<std::string>("done"); }, "ok string done"},
      {"bool", [](Tv8PromiseResolver* r) { r->Resolve(true); }, "ok boolean true"},
      {"free function", [](Tv8PromiseResolver* r) { ResolvePromise<double>(r, 2.5); }, "ok number 2.5"},
      {"reject", [](Tv8PromiseResolver* r) { r->Reject("refused"); }, "error refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<Tv8PromiseResolver> resolver = context_->NewPromiseResolver();
    ASSERT_TRUE(resolver);
    EXPECT_EQ(resolver->V8Type(), v8bridge::kV8PromiseResolver);
    RefPtr<Tv8Promise> promise = resolver->GetPromise();
    auto watch = context_->Eval<RefPtr<Tv8Function>>(
        root_ + "watch.js",
        "(p) => { globalThis.outcome = ''; p.then((v) => outcome = 'ok ' + typeof v + ' ' + v,"
        " (e) => outcome = 'error ' + e.message); return ''; }");
    watch->CallAsFunction<std::string, RefPtr<Tv8Promise>>(nullptr, promise, nullptr, nullptr);
    c.settle(resolver.get());
    PumpUntil([&] { return Run("outcome") != ""; });
    EXPECT_EQ(Run("outcome"), c.expected);
  }
}

TEST_F(ScriptObjectHelpersTest, AResolverWhoseContextEndedSettlesNothing) {
  RefPtr<TThing> obj = context_->New<TThing>();
  RefPtr<Tv8PromiseResolver> resolver = context_->NewPromiseResolver();
  context_.reset();
  EXPECT_EQ(resolver->js_context(), nullptr);
  resolver->Resolve<int32_t>(1);
  resolver->Reject("late");
  // The object's context is gone: no session, and nothing to ask for members.
  EXPECT_EQ(obj->js_session(), nullptr);
  obj->Seal();
  EXPECT_THROW(obj->FunctionExists("text"), EAssertionFailed);
}

TEST_F(ScriptObjectHelpersTest, StackFramesAreThoseOfTheRunningScript) {
  EXPECT_EQ(context_->GetStackFrames(5).Count(), 0) << "outside any script";
  EXPECT_EQ(EvalText("const probe = new FrameProbe();\n"
                     "function inner(max) {\n"
                     "  return probe.frames(max);\n"
                     "}\n"
                     "[inner(1), inner(2), inner(0)].join(' ')"),
            "1:3 2:3 0");
}

TEST_F(ScriptObjectHelpersTest, EvalAndThreadSafeEvalAreTheContexts) {
  EXPECT_EQ(context_->Eval<int32_t>(root_ + "eval.js", "6 * 7"), 42);
  EXPECT_EQ(context_->ThreadSafeEval<std::string>(root_ + "eval.js", "'on ' + 'thread'"), "on thread");
  // With a success callback the value of a promise arrives later.
  int32_t settled = 0;
  EXPECT_EQ(context_->Eval<int32_t>(root_ + "later.js", "Promise.resolve(5)",
                                    [&](const int32_t& value) { settled = value; }),
            0);
  PumpUntil([&] { return settled != 0; });
  EXPECT_EQ(settled, 5);
  // With only an error callback it stays synchronous; the callback sees the error first.
  std::string seen;
  EXPECT_THROW(context_->Eval<int32_t>(root_ + "bad.js", "throw new TypeError('bad')", nullptr,
                                       [&](TErrorData* data) { seen = ScriptText(VELMORAN_V8_RECORD_GET(data, _error)); }),
               Tv8Exception);
  EXPECT_NE(seen.find("bad"), std::string::npos) << seen;
}

}  // namespace
}  // namespace velmoran::test
