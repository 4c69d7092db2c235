#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/marshalling/script_members.h"
#include "evaluator_fixture.h"
#include "support/raised_class.h"

using namespace velmoran;
using namespace velmoran::test;
using ::testing::HasSubstr;

namespace {

// How a script value settles: at once, through a promise that is already settled, or through
// the gate that the test opens or fails after the call returned.
struct RunCase {
  const char* name;
  const char* source;
  bool later;         // settled through the gate after the call
  bool fails;
  int32_t value;      // the value when it does not fail
};

const RunCase kRunCases[] = {
    {"plain value", "6 * 7", false, false, 42},
    {"settled promise", "Promise.resolve(5)", false, false, 5},
    {"pending promise", "gate", true, false, 7},
    {"rejection", "Promise.reject(new Error('refused'))", false, true, 0},
    {"later rejection", "gate", true, true, 0},
};

}  // namespace

TEST_F(EvaluatorTest, SynchronousRunAnswersTheValueOrRaises) {
  for (const RunCase& c : kRunCases) {
    SCOPED_TRACE(c.name);
    MakeGate();
    if (c.later) {
      // A synchronous run waits for the gate, which a timer settles meanwhile.
      context_->Run(root_ + "t.js", c.fails ? "setTimeout(() => failGate(new Error('refused')), 1)"
                                            : "setTimeout(() => openGate(7), 1)");
    }
    auto eval = NewEval<int32_t>();
    if (c.fails) {
      EXPECT_THROW(
          {
            try {
              eval->Run(root_ + "r.js", c.source, nullptr, Noting());
            } catch (const Tv8Exception& e) {
              EXPECT_THAT(e.what(), HasSubstr("refused"));
              throw;
            }
          },
          Tv8Exception);
      ASSERT_EQ(seen_.size(), 1u);
      EXPECT_THAT(seen_[0], HasSubstr("refused"));
      EXPECT_THAT(eval->Error(), HasSubstr("refused"));
    } else {
      EXPECT_EQ(eval->Run(root_ + "r.js", c.source), c.value);
      EXPECT_EQ(eval->Result(), 0) << "a synchronous run leaves the result of an asynchronous one alone";
      EXPECT_EQ(eval->ErrorData(), nullptr);
    }
    seen_.clear();
  }
}

TEST_F(EvaluatorTest, AsynchronousRunDeliversThroughTheCallbacks) {
  for (const RunCase& c : kRunCases) {
    SCOPED_TRACE(c.name);
    MakeGate();
    std::vector<int32_t> values;
    auto eval = NewEval<int32_t>();
    auto run = [&] { return eval->Run(root_ + "r.js", c.source, [&](const int32_t& v) { values.push_back(v); }, Noting()); };
    if (c.fails && !c.later) {
      // An error reported during the call itself is raised as well, after the callback saw it.
      EXPECT_THROW(run(), Tv8Exception);
    } else {
      EXPECT_EQ(run(), 0);
    }
    // The caller lets go at once: a pending call keeps its evaluator alive by itself.
    eval = nullptr;
    EXPECT_EQ(Tv8EvalBase::LiveCount(), c.later ? 1 : 0);
    if (c.later) {
      EXPECT_TRUE(values.empty());
      EXPECT_TRUE(seen_.empty());
      if (c.fails) Fail("refused"); else Open("7");
      EXPECT_EQ(Tv8EvalBase::LiveCount(), 0);
    }
    if (c.fails) {
      EXPECT_TRUE(values.empty());
      ASSERT_EQ(seen_.size(), 1u);
      EXPECT_THAT(seen_[0], HasSubstr("refused"));
    } else {
      EXPECT_EQ(values, std::vector<int32_t>{c.value});
      EXPECT_TRUE(seen_.empty());
    }
    seen_.clear();
  }
}

TEST_F(EvaluatorTest, ResultAndErrorAfterAnAsynchronousRun) {
  MakeGate();
  auto eval = NewEval<std::string>();
  std::string delivered;
  eval->Run(root_ + "r.js", "gate.then((v) => 'got ' + v)", [&](const std::string& v) { delivered = v; });
  Open("3");
  EXPECT_EQ(delivered, "got 3");
  EXPECT_EQ(eval->Result(), "got 3");

  // Without an error callback the record stays the empty one: the context's callback is
  // where the rejection went.
  auto failing = NewEval<std::string>();
  MakeGate();
  failing->Run(root_ + "r.js", "gate", [&](const std::string& v) { delivered = v; });
  Fail("gone");
  EXPECT_EQ(failing->Error(), "");
  ASSERT_NE(failing->ErrorData(), nullptr);
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(failing->ErrorData(), _kind), 0);
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(failing->ErrorData(), _error), nullptr);
  ASSERT_EQ(errors_.size(), 1u) << "the context's callback saw the rejection";
  EXPECT_THAT(errors_[0].message, HasSubstr("gone"));

  // With one, the record keeps what failed.
  auto noted = NewEval<std::string>();
  MakeGate();
  noted->Run(root_ + "r.js", "gate", [&](const std::string& v) { delivered = v; }, Noting());
  Fail("lost");
  EXPECT_THAT(noted->Error(), HasSubstr("lost"));
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(noted->ErrorData(), _kind), 2);
}

TEST_F(EvaluatorTest, ErrorCallbackCountsWithAndWithoutHandled) {
  struct Case {
    const char* name;
    bool handled;
    size_t context_reports;
    bool record_filled;
  };
  const Case cases[] = {{"unhandled", false, 1, true}, {"handled", true, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors_.clear();
    seen_.clear();
    auto eval = NewEval<int32_t>();
    EXPECT_THROW(eval->Run(root_ + "x.js", "throw new Error('bad')", nullptr, Noting(c.handled)), Tv8Exception);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_kinds_.back(), 2);
    EXPECT_EQ(errors_.size(), c.context_reports);
    EXPECT_EQ(eval->Error().empty(), !c.record_filled) << eval->Error();
  }
  // No error callback at all: the run raises the error, and the record is the empty one.
  auto plain = NewEval<int32_t>();
  EXPECT_THROW(
      {
        try {
          plain->Run(root_ + "x.js", "throw new Error('bare')");
        } catch (const Tv8Exception& e) {
          EXPECT_THAT(e.what(), HasSubstr("bare"));
          throw;
        }
      },
      Tv8Exception);
  EXPECT_EQ(plain->Error(), "");
  ASSERT_NE(plain->ErrorData(), nullptr);
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(plain->ErrorData(), _kind), 0);
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(plain->ErrorData(), _error), nullptr);
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(plain->ErrorData(), _line), -1);
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(plain->ErrorData(), _column), -1);
}

TEST_F(EvaluatorTest, FailingSuccessCallbackIsRecordedAndReleasesTheEvaluator) {
  auto eval = NewEval<int32_t>();
  eval->Run(root_ + "r.js", "1", [](const int32_t&) { throw Exception("boom"); }, Noting());
  EXPECT_EQ(eval->Error(), "Error getting javascript evaluation result value: boom");
  EXPECT_EQ(seen_, std::vector<std::string>{"Error getting javascript evaluation result value: boom"});
  EXPECT_EQ(eval->RefCount(), 1) << "the self-reference was dropped";
}

TEST_F(EvaluatorTest, NextCallDoesNotSeeTheEarlierError) {
  auto eval = NewEval<int32_t>();
  EXPECT_THROW(eval->Run(root_ + "x.js", "throw new Error('first')"), Tv8Exception);
  EXPECT_EQ(eval->Run(root_ + "x.js", "2"), 2);
  EXPECT_TRUE(eval->Compile(root_ + "c.js", "let a = 1;"));
  EXPECT_THROW(eval->Compile(root_ + "c.js", "let = = ;"), Tv8Exception);
}

TEST_F(EvaluatorTest, GetSetAndConstructorCallStaySynchronousAfterAnAsynchronousRun) {
  auto eval = NewEval<int32_t>();
  int32_t delivered = 0;
  eval->Run(root_ + "r.js", "4", [&](const int32_t& v) { delivered = v; });
  ASSERT_EQ(delivered, 4);
  // The success callback is still stored; Get and Set answer at once all the same.
  auto obj = Script<Tv8JsObject>("({ a: 1, get broken() { throw new Error('getter'); }, text: 'x' })");
  EXPECT_EQ(eval->Get(obj->js_instance(), "a"), 1);
  eval->Set(obj->js_instance(), "a", 9);
  EXPECT_EQ(eval->Get(obj->js_instance(), "a"), 9);
  EXPECT_EQ(delivered, 4);
  errors_.clear();
  EXPECT_EQ(eval->Get(obj->js_instance(), "broken"), 0) << "a throwing getter gives the empty value";
  // No error callback is stored: the record stays empty; the context's callback saw it.
  EXPECT_EQ(eval->Error(), "");
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_THAT(errors_[0].message, HasSubstr("getter"));
  // An error callback stored by an earlier operation sees Get's error, and the record keeps it.
  auto noted = NewEval<int32_t>();
  EXPECT_EQ(noted->Run(root_ + "r.js", "5", nullptr, Noting()), 5);
  EXPECT_EQ(noted->Get(obj->js_instance(), "broken"), 0);
  EXPECT_THAT(noted->Error(), HasSubstr("getter"));
  ASSERT_FALSE(seen_.empty());
  EXPECT_THAT(seen_.back(), HasSubstr("getter"));
  // A member of the wrong kind: the conversion text, as the general exception.
  EXPECT_EQ(RaisedClass([&] { NewEval<RefPtr<Tv8Function>>()->Get(obj->js_instance(), "text"); }), "Exception");

  auto ctor = Script<Tv8ClassConstructor>("(class Point { constructor() { this.x = 3; } })");
  RefPtr<Tv8JsObject> made = NewEval<RefPtr<Tv8JsObject>>()->ConstructorCall(ctor.get());
  ASSERT_TRUE(made);
  EXPECT_EQ(eval->Get(made->js_instance(), "x"), 3);
  EXPECT_EQ(eval->RefCount(), 1);
}

TEST_F(EvaluatorTest, APendingCallLetsGoOfItsEvaluatorWhenItsContextGoes) {
  // A promise that nothing settles: the call can never answer, and its context ends first.
  std::unique_ptr<Tv8Context> other = BindingProcess::engine->NewContext(false, nullptr, ScriptMemberAccess());
  std::vector<int32_t> values;
  {
    RefPtr<Tv8Eval<int32_t>> eval(New<Tv8Eval<int32_t>>(other.get()));
    EXPECT_EQ(eval->Run(root_ + "never.js", "new Promise(() => {})", [&](const int32_t& v) { values.push_back(v); },
                        Noting()),
              0);
  }
  EXPECT_EQ(Tv8EvalBase::LiveCount(), 1);
  other.reset();
  EXPECT_EQ(Tv8EvalBase::LiveCount(), 0);
  EXPECT_TRUE(values.empty());
  EXPECT_TRUE(seen_.empty());
}

// A settled value that T cannot take: the success callback gets the empty T, and the context's
// callback gets the conversion text reported; the call itself does not fail.
TEST_F(EvaluatorTest, AValueOfAnotherKindReachesTheSuccessCallbackEmpty) {
  const std::string wrongKind = "Expected js type is Int32. Actual type is String";
  for (bool later : {false, true}) {
    SCOPED_TRACE(later ? "through the gate" : "at once");
    MakeGate();
    errors_.clear();
    std::vector<int32_t> values;
    auto eval = NewEval<int32_t>();
    EXPECT_EQ(eval->Run(root_ + "r.js", later ? "gate" : "'text'", [&](const int32_t& v) { values.push_back(v); },
                        Noting()),
              0);
    if (later) Open("'text'");
    EXPECT_EQ(values, std::vector<int32_t>{0});
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_THAT(errors_[0].message, HasSubstr(wrongKind));
  }
}
