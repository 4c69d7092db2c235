// The generator draws through a real script engine: the generator's script object made from
// the global `generators`, its nextValue called, script errors raised.
#include <gtest/gtest.h>

#include "client/binding/handles/script_handles.h"
#include "client/records/classes/data_class.h"
#include "client/records/core/data_record.h"
#include "client/records/record/generator_info.h"
#include "common/base/var_utils.h"
#include "support/binding_fixture.h"
#include "support/class_model_helpers.h"
#include "support/fake_generators.h"
#include "support/fake_record_session.h"

namespace velmoran::test {
namespace {

// Keeps the script object it is given and hands it back on the next request; it answers null until
// one is set. This is what lets a single script object serve several draws.
class TScriptGenerator : public TGeneratorStub {
public:
  using TGeneratorStub::TGeneratorStub;
  RefPtr<Tv8JsObject> GetJsObject() override { return fObject; }
  void SetJsObject(Tv8JsObject* object) override { fObject = object; }

private:
  RefPtr<Tv8JsObject> fObject;
};

class GeneratorScriptTest : public BindingTest {
protected:
  void SetUp() override {
    BindingTest::SetUp();
    // seqA counts up from 100, so its first value is 101, and `made` counts how often its
    // constructor ran. broken raises on each draw, and a generator called "missing" is
    // deliberately not defined.
    ASSERT_EQ(EvalText("globalThis.made = 0; globalThis.generators = {"
                       " seqA: class { constructor() { made++; this.n = 100; } nextValue() { return ++this.n; } },"
                       " broken: class { nextValue() { throw new Error('no more numbers'); } } }; 'ok'"),
              "ok");
    session_._js_context = context_.get();
    dataClass_ = NewTestClass(session_, "NOTE", 0);
  }
  // An info of a new record of the session for a generator of that name.
  TSystemGeneratorInfo* Info(TDataRecord& r, const std::string& generator) {
    // Makes a new generator per call, so two infos obtained here share no script object. The test
    // of shared numbering adds its generator by hand for that reason.
    return r.GetGeneratorInfos()->Add("NAME", New<TScriptGenerator>(generator));
  }

  TFakeRecordSession session_;
  RefPtr<TDataClass> dataClass_;
};

TEST_F(GeneratorScriptTest, ObjectMadeOnceAndValuesDrawnInTurn) {
  RefPtr<TDataRecord> a = New<TDataRecord>(&session_, dataClass_.get(), nullptr);
  RefPtr<TDataRecord> b = New<TDataRecord>(&session_, dataClass_.get(), nullptr);
  RefPtr<TScriptGenerator> generator = New<TScriptGenerator>("seqA");
  TSystemGeneratorInfo* first = a->GetGeneratorInfos()->Add("NAME", generator.get());
  TSystemGeneratorInfo* second = b->GetGeneratorInfos()->Add("NAME", generator.get());
  // An info draws once and then repeats its value, 101 twice. The other record's info draws the
  // next number, 102, from the same script object, so `made` stays at 1.
  EXPECT_EQ(V2Str(first->GetValue()), "101");
  EXPECT_EQ(V2Str(first->GetValue()), "101");
  EXPECT_EQ(V2Str(second->GetValue()), "102");
  EXPECT_EQ(EvalText("String(made)"), "1");
}

TEST_F(GeneratorScriptTest, ScriptErrorsRaiseAndLeaveNoValue) {
  RefPtr<TDataRecord> r = New<TDataRecord>(&session_, dataClass_.get(), nullptr);
  TSystemGeneratorInfo* broken = Info(*r, "broken");
  EXPECT_NE(ThrownMessage([&] { broken->GetValue(); }).find("no more numbers"), std::string::npos);
  // A failed draw leaves the value null, so the error cannot pass for a drawn number.
  EXPECT_TRUE(broken->GeneratorValue().IsNull());
  TSystemGeneratorInfo* missing = Info(*r, "missing");
  // Only the fact that something was raised is checked, since the wording may come from the script
  // engine.
  EXPECT_NE(ThrownMessage([&] { missing->GetValue(); }), "<nothing raised>");
  EXPECT_TRUE(missing->GeneratorValue().IsNull());
}

}  // namespace
}  // namespace velmoran::test
