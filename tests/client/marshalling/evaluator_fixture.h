// Helpers of the evaluator and typed-call tests: evaluators made per case and counted (every
// case ends with none alive), a promise that the test settles from outside, and counters
// of what the callbacks saw.
#pragma once

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "client/marshalling/evaluator.h"
#include "client/marshalling/script_calls.h"
#include "marshalling_fixture.h"

namespace velmoran::test {

class EvaluatorTest : public MarshallingTest {
protected:
  void TearDown() override {
    EXPECT_EQ(Tv8EvalBase::LiveCount(), 0) << "an evaluator outlived its case";
    MarshallingTest::TearDown();
  }

  template <class T>
  RefPtr<Tv8Eval<T>> NewEval() {
    return RefPtr<Tv8Eval<T>>(New<Tv8Eval<T>>(context_.get()));
  }
  template <class H>
  RefPtr<H> Script(const std::string& source) {
    RefPtr<H> handle = Eval<RefPtr<H>>(context_.get(), root_ + "h.js", source);
    EXPECT_TRUE(handle) << source;
    return handle;
  }
  // globalThis.gate: a pending promise that Open(value) fulfils and Fail(text) rejects, each
  // followed by a pump in which its handlers run.
  void MakeGate() {
    context_->Run(root_ + "gate.js",
                  "globalThis.gate = new Promise((ok, no) => { globalThis.openGate = ok; globalThis.failGate = no; }); undefined;");
  }
  void Open(const std::string& value) {
    context_->Run(root_ + "open.js", "openGate(" + value + ")");
    Pump();
  }
  void Fail(const std::string& text) {
    context_->Run(root_ + "fail.js", "failGate(new Error('" + text + "'))");
    Pump();
  }

  // An error callback that notes the messages, marking them handled when asked.
  TErrorCallback Noting(bool handled = false) {
    return [this, handled](TErrorData* data) {
      seen_.push_back(ScriptText(VELMORAN_V8_RECORD_GET(data, _error)));
      seen_kinds_.push_back(VELMORAN_V8_RECORD_GET(data, _kind));
      if (handled) VELMORAN_V8_RECORD_SET(data, _handled, uint8_t{1});
    };
  }

  std::vector<std::string> seen_;
  std::vector<int32_t> seen_kinds_;
};

}  // namespace velmoran::test
