// Evaluation and typed calls that complete through their callbacks, and the typed member read
// of a script object handle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "evaluator_fixture.h"
#include "support/raised_class.h"

using namespace velmoran;
using namespace velmoran::test;
using ::testing::HasSubstr;

class CallbacksAndMembersTest : public EvaluatorTest {};

// Eval with a success callback answers the empty value at once; the value, or the error,
// arrives through the callbacks, during the call or when the promise settles.
TEST_F(CallbacksAndMembersTest, EvalCompletesThroughItsCallbacks) {
  struct TCase {
    const char* name;
    const char* source;
    bool later;  // settled through the gate after the call
    bool fails;
  } cases[] = {
      {"plain value", "6 * 7", false, false},
      {"pending promise", "gate", true, false},
      {"rejection", "Promise.reject(new Error('refused'))", false, true},
      {"later rejection", "gate", true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakeGate();
    seen_.clear();
    int32_t delivered = -1;
    auto eval = [&] {
      return Eval<int32_t>(context_.get(), root_ + "e.js", c.source, [&](const int32_t& v) { delivered = v; },
                           Noting());
    };
    if (c.fails && !c.later)
      EXPECT_THROW(eval(), Tv8Exception) << "an error reported during the call is raised as well";
    else
      EXPECT_EQ(eval(), 0) << "the empty value at once";
    if (c.later) {
      EXPECT_EQ(delivered, -1);
      if (c.fails)
        Fail("refused");
      else
        Open("42");
    }
    if (c.fails) {
      EXPECT_EQ(delivered, -1);
      ASSERT_EQ(seen_.size(), 1u);
      EXPECT_THAT(seen_[0], HasSubstr("refused"));
    } else {
      EXPECT_EQ(delivered, 42);
      EXPECT_TRUE(seen_.empty());
    }
    errors_.clear();
  }
  // Without a success callback it is synchronous: the error callback sees the error, which
  // is raised as well.
  seen_.clear();
  EXPECT_EQ(Eval<int32_t>(context_.get(), root_ + "e.js", "5", nullptr, Noting()), 5);
  EXPECT_THROW(Eval<int32_t>(context_.get(), root_ + "e.js", "throw new Error('bad')", nullptr, Noting()),
               Tv8Exception);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_THAT(seen_[0], HasSubstr("bad"));
  errors_.clear();
}

TEST_F(CallbacksAndMembersTest, FunctionCallWithAReceiverAndCallbacks) {
  auto fn = Script<Tv8Function>(R"((function (a, b) {
    if (a === 'fail') return Promise.reject(new Error('no ' + b));
    return (this === globalThis ? 'global' : this.tag) + ' ' + a + b;
  }))");
  auto receiver = Script<Tv8JsObject>("({ tag: 'mine' })");
  // Synchronous, with the receiver as `this`, or the global object without one.
  EXPECT_EQ((fn->Call<std::string, std::string, int32_t>(receiver.get(), "x", 1, nullptr, nullptr)), "mine x1");
  EXPECT_EQ((fn->Call<std::string, std::string, int32_t>(nullptr, "x", 2, nullptr, nullptr)), "global x2");
  // Asynchronous: the result reaches the success callback; a rejection the error callback.
  std::string delivered;
  EXPECT_EQ((fn->Call<std::string, std::string, int32_t>(
                receiver.get(), "y", 3, [&](const std::string& v) { delivered = v; }, Noting())),
            "");
  EXPECT_EQ(delivered, "mine y3");
  delivered.clear();
  // A rejection reported during the call is raised as well, after the callback saw it.
  EXPECT_THROW((fn->Call<std::string, std::string, int32_t>(
                   receiver.get(), "fail", 4, [&](const std::string& v) { delivered = v; }, Noting())),
               Tv8Exception);
  EXPECT_EQ(delivered, "");
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_THAT(seen_[0], HasSubstr("no 4"));
  errors_.clear();
  PumpUntil([] { return Tv8EvalBase::LiveCount() == 0; });
}

TEST_F(CallbacksAndMembersTest, TypedMemberReadOfAScriptObject) {
  auto obj = Script<Tv8JsObject>("({ n: 7, text: 'seven', flag: true, inner: { tag: 'in' } })");
  EXPECT_EQ(obj->Get<int32_t>("n"), 7);
  EXPECT_EQ(obj->Get<std::string>("text"), "seven");
  EXPECT_TRUE(obj->Get<bool>("flag"));
  EXPECT_TRUE(obj->Get<Variant>("missing").IsEmpty());
  RefPtr<Tv8JsObject> inner = obj->Get<RefPtr<Tv8JsObject>>("inner");
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->Get<std::string>("tag"), "in");
  obj->Set<int32_t>("n", 8);
  EXPECT_EQ(obj->Get<int32_t>("n"), 8);
  // A member of the wrong kind raises.
  EXPECT_EQ(RaisedClass([&] { obj->Get<RefPtr<Tv8Function>>("text"); }), "Exception");
}
