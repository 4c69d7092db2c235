/*
 * Calls script functions from native code, by function value and by member name, and checks the
 * receiver, arguments, results and errors on both sides. CallAsFunction takes the receiver first,
 * then the arguments, then a success and an error callback. Without a success callback the call is
 * synchronous and raises on failure; with one, the value goes to the callback and the call itself
 * returns an empty or zero result. Each call runs through an evaluator, and Tv8EvalBase::LiveCount
 * shows whether one was left behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "client/marshalling/late_bound_invoke.h"
#include "evaluator_fixture.h"

using namespace velmoran;
using namespace velmoran::test;
using ::testing::HasSubstr;

class TypedCallTest : public EvaluatorTest {
protected:
  // The base fixture has to be ready before Script can compile anything. The function is a plain
  // one, not an arrow and not strict, so a call without a receiver sees globalThis as `this`; in
  // strict mode reading this.tag would throw instead.
  void SetUp() override {
    EvaluatorTest::SetUp();
    // What the function saw: the receiver's tag (or "global"), then its arguments.
    show_ = Script<Tv8Function>(R"((function (...a) {
      const self = this === globalThis ? 'global' : this.tag;
      return self + ' ' + a.length + ':' + a.map((v) => typeof v + ' ' + String(v)).join(',');
    }))");
  }
  // Reports a call as text: for the arguments 7 and "x" without a receiver it answers "global
  // 2:number 7,string x", so one comparison checks receiver, count, types, values and order.
  RefPtr<Tv8Function> show_;
};

TEST_F(TypedCallTest, ZeroToFiveTypedArgumentsByFunctionValue) {
  // The first template argument is the result type and the others are the argument types. With no
  // arguments, the three nulls are the receiver, the success callback and the error callback.
  EXPECT_EQ((show_->CallAsFunction<std::string>(nullptr, nullptr, nullptr)), "global 0:");
  EXPECT_EQ((show_->CallAsFunction<std::string, int32_t>(nullptr, 7, nullptr, nullptr)), "global 1:number 7");
  EXPECT_EQ((show_->CallAsFunction<std::string, int32_t, std::string>(nullptr, 7, "x", nullptr, nullptr)),
            "global 2:number 7,string x");
  EXPECT_EQ((show_->CallAsFunction<std::string, int32_t, std::string, bool>(nullptr, 7, "x", true, nullptr,
                                                                             nullptr)),
            "global 3:number 7,string x,boolean true");
  EXPECT_EQ((show_->CallAsFunction<std::string, int32_t, std::string, bool, double>(nullptr, 7, "x", true, 1.5,
                                                                                     nullptr, nullptr)),
            "global 4:number 7,string x,boolean true,number 1.5");
  // An int64_t inside a Variant arrives as a bigint even when the value is as small as 10, while
  // the int32_t beside it arrives as a number.
  EXPECT_EQ((show_->CallAsFunction<std::string, int32_t, std::string, bool, double, Variant>(
                nullptr, 7, "x", true, 1.5, Variant(int64_t{10}), nullptr, nullptr)),
            "global 5:number 7,string x,boolean true,number 1.5,bigint 10");
  // The receiver, when given, is `this`.
  auto receiver = Script<Tv8JsObject>("({ tag: 'mine' })");
  EXPECT_EQ((show_->CallAsFunction<std::string, int32_t>(receiver.get(), 1, nullptr, nullptr)), "mine 1:number 1");
  EXPECT_EQ(Tv8EvalBase::LiveCount(), 0) << "a synchronous call frees its evaluator before it returns";
}

// These calls take no receiver. The function compares `this` with its own name f, so "self" proves
// that the callable was passed as its own receiver.
TEST_F(TypedCallTest, GenericCallsRunWithTheCallableAsThis) {
  auto fn = Script<Tv8Function>(R"((function f(...a) {
    if (a[0] === 'fail') throw new Error('refused');
    return (this === f ? 'self' : 'other') + ' ' + a.length + ':' + a.join(',');
  }))");
  const Variant a("a"), b(2), c(true), d(1.5), e("e");
  EXPECT_EQ(fn->Call0().AsString(), "self 0:");
  EXPECT_EQ(fn->Call1(a).AsString(), "self 1:a");
  EXPECT_EQ(fn->Call2(a, b).AsString(), "self 2:a,2");
  EXPECT_EQ(fn->Call3(a, b, c).AsString(), "self 3:a,2,true");
  EXPECT_EQ(fn->Call4(a, b, c, d).AsString(), "self 4:a,2,true,1.5");
  EXPECT_EQ(fn->Call5(a, b, c, d, e).AsString(), "self 5:a,2,true,1.5,e");
  EXPECT_EQ(fn->Call({a, e}).AsString(), "self 2:a,e");
  EXPECT_EQ(fn->Call(std::vector<Variant>{}).AsString(), "self 0:");
  EXPECT_EQ((fn->Call<std::string, int32_t, std::string>(7, "x")), "self 2:7,x");
  EXPECT_THROW(fn->Call1(Variant("fail")), std::exception);
  // Checked after the throwing call as well, so a failure must free its evaluator just as a result
  // does.
  EXPECT_EQ(Tv8EvalBase::LiveCount(), 0);
}

// A script function that reaches native code as a Variant answers ICallable, through which a
// caller that knows nothing of the binding calls it.
TEST_F(TypedCallTest, AScriptFunctionInAVariantAnswersICallable) {
  const Variant fn = Eval<Variant>(context_.get(), root_ + "c.js", "(function (a, b) { return a * 10 + b; })");
  RefPtr<ICallable> callable = TTypeHelper::VariantAsInterface<ICallable>(fn);
  ASSERT_TRUE(callable);
  // 4 * 10 + 2 = 42, whereas swapped arguments would give 24, so the order is checked too.
  EXPECT_EQ(callable->Call2(Variant(4), Variant(2)).AsInteger(), 42);
  EXPECT_FALSE(TTypeHelper::VariantAsInterface<ICallable>(Eval<Variant>(context_.get(), root_ + "o.js", "({})")))
      << "a plain object is not callable";
}

// What a native caller gets back from a script, through ICallable (Call, Call0 .. Call5) and
// through the late-bound get and call of an object, is an OLE-compatible Variant: a text is
// type 8 with the same text, a script function type 13 holding the same function, a number
// and a Boolean keep their types.
TEST_F(TypedCallTest, NativeCallersGetOleCompatibleResults) {
  // `v` is the value of the case; every route answers it.
  auto answer = Script<Tv8Function>("((...a) => v)");
  // The getter and the method read the global `v` when they are called, so one holder serves all
  // cases; only the global changes between them.
  auto holder = Script<Tv8JsObject>("({ get value() { return v; }, read(...a) { return v; } })");
  BindLateBoundInvoke(holder.get());  // as every wrapped native object has it
  auto isV = Script<Tv8Function>("((x) => x === v)");
  const Variant x("x");
  // Each route is a closure that makes its call afresh, so it answers whatever `v` holds at that
  // moment. Both loops below run through the whole table.
  const std::pair<const char*, std::function<Variant()>> routes[] = {
      {"Call", [&] { return answer->Call({x}); }},
      {"Call0", [&] { return answer->Call0(); }},
      {"Call1", [&] { return answer->Call1(x); }},
      {"Call2", [&] { return answer->Call2(x, x); }},
      {"Call3", [&] { return answer->Call3(x, x, x); }},
      {"Call4", [&] { return answer->Call4(x, x, x, x); }},
      {"Call5", [&] { return answer->Call5(x, x, x, x, x); }},
      {"InvokeGet", [&] { return Tv8Context::InvokeGet(holder.get(), "value"); }},
      {"InvokeCall", [&] { return Tv8Context::InvokeCall(holder.get(), "read", {x}); }},
      {"IInvokable Get", [&] { return static_cast<IInvokable*>(holder.get())->Get(u"value"); }},
      {"IInvokable Call1", [&] { return static_cast<IInvokable*>(holder.get())->Call1(u"read", x); }},
  };
  struct Case {
    const char* name;
    const char* source;
    uint16_t scriptType;  // what the evaluator itself answers
    uint16_t nativeType;  // what a native caller gets
  };
  const Case cases[] = {
      {"text", "'t\u00e9xt'", varUString, varOleStr},
      {"empty text", "''", varUString, varOleStr},
      {"function", "(function f(a) { return 40 + (a ?? 2); })", varJsClassConstructor, varUnknown},
      {"arrow function", "((a) => 40 + (a ?? 2))", varJsFunction, varUnknown},
      {"object", "({ n: 1 })", varJsObject, varUnknown},
      {"integer", "42", varInteger, varInteger},
      {"fraction", "1.5", varDouble, varDouble},
      {"Boolean", "true", varBoolean, varBoolean},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The closing `undefined;` keeps the value of the case from also being the result of this
    // script.
    context_->Run(root_ + "v.js", std::string("globalThis.v = ") + c.source + "; undefined;");
    // The evaluator's own answer is not converted for native callers, so it serves as the
    // reference for type and value.
    const Variant own = Eval<Variant>(context_.get(), root_ + "own.js", "v");
    ASSERT_EQ(own.Type(), c.scriptType);
    for (const auto& [route, call] : routes) {
      SCOPED_TRACE(route);
      const Variant got = call();
      EXPECT_EQ(got.Type(), c.nativeType);
      if (c.nativeType == varOleStr) EXPECT_EQ(got.AsString(), own.AsString());
      // Numbers and Booleans must equal the evaluator's Variant as a whole. Texts were compared as
      // strings above, because their type differs on purpose. Only script objects go on to the
      // checks below.
      if (c.nativeType != varUnknown) {
        if (c.nativeType != varOleStr) EXPECT_EQ(got, own);
        continue;
      }
      EXPECT_NE(TTypeHelper::VariantAsObject<Tv8JsObject>(got), nullptr) << "the script object stays reachable";
      EXPECT_TRUE((isV->CallAsFunction<bool, Variant>(nullptr, got, nullptr, nullptr)))
          << "passed back into a script it is the same value";
      if (c.scriptType == varJsObject) continue;
      RefPtr<ICallable> callable = TTypeHelper::VariantAsInterface<ICallable>(got);
      ASSERT_TRUE(callable);
      // Without an argument `a` is undefined and the result is 40 + 2 = 42; with 1 it is 40 + 1 =
      // 41. The argument therefore really reaches the function.
      EXPECT_EQ(callable->Call0().AsInteger(), 42);
      EXPECT_EQ(callable->Call1(Variant(int32_t{1})).AsInteger(), 41);
    }
  }

  // An array of Variants has its elements converted by the same rule.
  context_->Run(root_ + "v.js", "globalThis.v = ['a', () => 1, 7, [ 'b' ]]; undefined;");
  for (const auto& [route, call] : routes) {
    SCOPED_TRACE(route);
    const Variant got = call();
    // A script array comes back as an array of Variants and not as a script object, so its
    // elements are reached by index.
    ASSERT_EQ(got.Type(), varArray | varVariant);
    ASSERT_EQ(got.ArrayCount(), 4u);
    EXPECT_EQ(got[0].Type(), varOleStr);
    EXPECT_EQ(got[0].AsString(), "a");
    EXPECT_EQ(got[1].Type(), varUnknown);
    EXPECT_TRUE((Script<Tv8Function>("((x) => x === v[1])")->CallAsFunction<bool, Variant>(nullptr, got[1], nullptr,
                                                                                           nullptr)));
    EXPECT_EQ(got[2].Type(), varInteger);
    // The conversion goes into nested arrays: the inner 'b' is an OLE string too.
    ASSERT_EQ(got[3].Type(), varArray | varVariant);
    EXPECT_EQ(got[3][0].Type(), varOleStr);
  }
}

TEST_F(TypedCallTest, OpenArraysByFunctionValueAndByName) {
  const std::vector<Variant> two{Variant(1), Variant("b")};
  // The elements of a vector are spread into separate arguments: the function sees two, not one
  // array. An empty vector equals a call without arguments.
  EXPECT_EQ(show_->CallAsFunction<std::string>(nullptr, two, nullptr, nullptr), "global 2:number 1,string b");
  EXPECT_EQ(show_->CallAsFunction<std::string>(nullptr, std::vector<Variant>{}, nullptr, nullptr), "global 0:");
  EXPECT_EQ(show_->CallAsFunction<std::string>(nullptr, std::vector<std::string>{"p", "q"}, nullptr, nullptr),
            "global 2:string p,string q");

  auto obj = Script<Tv8JsObject>("({ tag: 'o', add(a, b) { return a + b; }, show(...a) { return this.tag + a.length; } })");
  auto eval = NewEval<int32_t>();
  // A call by name makes the object the receiver, which is why show below can read this.tag and
  // answer "o0" for no arguments.
  EXPECT_EQ(eval->FunctionCall(obj.get(), "add", std::vector<int32_t>{2, 3}, nullptr, nullptr), 5);
  EXPECT_EQ(NewEval<std::string>()->FunctionCall(obj.get(), "show", nullptr, nullptr), "o0");
}

TEST_F(TypedCallTest, FailuresByNameAndByValue) {
  auto obj = Script<Tv8JsObject>("({ n: 1 })");
  struct Case {
    const char* name;
    const char* member;
    const char* message;
  };
  const Case cases[] = {
      {"missing member", "foo", "Member Object.foo is not a function."},
      {"member that is no function", "n", "Member Object.n is not a function."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorded errors add up over calls, so they are cleared to make the comparison below see
    // this case alone.
    seen_.clear();
    auto eval = NewEval<Variant>();
    try {
      eval->FunctionCall(obj.get(), c.member, std::vector<Variant>{}, nullptr, Noting());
      // Reached only if the call returns normally; without it a missing exception would go
      // unnoticed, as the message is checked only in the handler.
      ADD_FAILURE() << "no exception";
    } catch (const Tv8Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(seen_, std::vector<std::string>{c.message}) << "the callback saw the error before the raise";
  }
  auto thrower = Script<Tv8Function>("(() => { throw new Error('thrown'); })");
  seen_.clear();
  EXPECT_THROW((thrower->CallAsFunction<int32_t>(nullptr, nullptr, Noting())), Tv8Exception);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_THAT(seen_[0], HasSubstr("thrown"));
  EXPECT_EQ(seen_kinds_.back(), 2);

  // A native object without a script instance cannot be the receiver of a call by name.
  RefPtr<Tv8Object> bare(New<Tv8Object>());
  EXPECT_THROW(NewEval<int32_t>()->FunctionCall(bare.get(), "x", nullptr, nullptr), EAssertionFailed);
}

TEST_F(TypedCallTest, PromisesByValueAreAwaitedAndByNameAreNot) {
  auto later = Script<Tv8Function>("(async (v) => v * 2)");
  // The result type decides: asked for a Variant, the call waits for the promise and answers 4 * 2
  // = 8.
  EXPECT_EQ((later->CallAsFunction<Variant, int32_t>(nullptr, 4, nullptr, nullptr).AsInteger()), 8);
  RefPtr<Tv8Promise> promise = later->CallAsFunction<RefPtr<Tv8Promise>, int32_t>(nullptr, 4, nullptr, nullptr);
  EXPECT_TRUE(promise) << "with a promise as the result type the promise itself comes back";

  auto obj = Script<Tv8JsObject>("({ async twice(v) { return v * 2; } })");
  // The same kind of async function called by name is not awaited, so even with Variant as the
  // result type the promise itself comes back.
  const Variant by_name = NewEval<Variant>()->FunctionCall(obj.get(), "twice", std::vector<int32_t>{4}, nullptr, nullptr);
  EXPECT_EQ(by_name.Type(), varJsPromise);
}

TEST_F(TypedCallTest, VoidResults) {
  auto quiet = Script<Tv8Function>("((v) => { globalThis.noted = v; return 5; })");
  // The 5 the script returns is dropped and the pointer is null. The global it sets proves that
  // the function did run with its argument.
  EXPECT_FALSE((quiet->CallAsFunction<RefPtr<Void>, std::string>(nullptr, "n", nullptr, nullptr)));
  EXPECT_EQ(Eval<std::string>(context_.get(), "n.js", "noted"), "n");
  struct Case {
    const char* name;
    const char* source;
  };
  // Dropping the result must not drop the error: a direct throw and a rejected promise both have
  // to raise, so the promise is awaited here as well.
  const Case cases[] = {{"throws", "(() => { throw new Error('void failed'); })"},
                        {"rejects", "(async () => { throw new Error('void failed'); })"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = Script<Tv8Function>(c.source);
    EXPECT_THROW((f->CallAsFunction<RefPtr<Void>>(nullptr, nullptr, nullptr)), Tv8Exception);
  }
}

TEST_F(TypedCallTest, AsynchronousCallKeepsItsEvaluatorUntilItReports) {
  MakeGate();
  auto waiting = Script<Tv8Function>("((v) => gate.then((g) => g + v))");
  std::vector<int32_t> values;
  // The function waits on the gate, so the call returns 0 at once and the callback has not run
  // yet. The evaluator must outlive the call to deliver the value later.
  EXPECT_EQ((waiting->CallAsFunction<int32_t, int32_t>(nullptr, 1, [&](const int32_t& v) { values.push_back(v); },
                                                       nullptr)),
            0);
  EXPECT_EQ(Tv8EvalBase::LiveCount(), 1);
  EXPECT_TRUE(values.empty());
  // Opening the gate with 10 settles the promise to 10 + 1 = 11; once that is reported, the
  // evaluator is gone.
  Open("10");
  EXPECT_EQ(values, std::vector<int32_t>{11});
  EXPECT_EQ(Tv8EvalBase::LiveCount(), 0);

  // A plain result reaches the callback before the call returns.
  EXPECT_EQ((show_->CallAsFunction<std::string>(nullptr, [&](const std::string& v) { values.push_back(int32_t(v.size())); },
                                                nullptr)),
            "");
  EXPECT_EQ(values.size(), 2u);
}

TEST_F(TypedCallTest, ArgumentThatCannotCrossLeavesNoEvaluatorBehind) {
  // This object has no script instance, so it cannot be passed as an argument. It stands second,
  // after a valid 1, so the failure comes while the arguments are being handed over.
  RefPtr<Tv8Object> bare(New<Tv8Object>());
  int32_t calls = 0;
  EXPECT_THROW((show_->CallAsFunction<int32_t, int32_t, RefPtr<Tv8Object>>(
                   nullptr, 1, bare, [&](const int32_t&) { ++calls; }, nullptr)),
               EAssertionFailed);
  // The error is raised straight to the caller, and the success callback must not run for a call
  // that never started.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Tv8EvalBase::LiveCount(), 0) << "the self-reference of the asynchronous call was released";
}
