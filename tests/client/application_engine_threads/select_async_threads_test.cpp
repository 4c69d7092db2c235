// Asynchronous selects of a data class, several at once on the task pool: each reads its rows
// into a list there while the others run, and every promise settles with its list. (The
// temporary classes that aliased selects make on the pool are made from several threads at
// once in temporary_classes_test.cpp.)
#include <gtest/gtest.h>

#include <string>

#include "app_engine_fixture.h"
#include "client/marshalling/class_template_of.h"
#include "client/script_api/query/query_js.h"
#include "client/script_api/query/query_values_js.h"
#include "client/script_api/records/class_field_js.h"
#include "client/script_api/records/data_class_js.h"
#include "client/script_api/records/records_js.h"
#include "script_class_rows.h"

namespace velmoran::testing {
namespace {

[[maybe_unused]] const bool kRegistered = AddAppEngineRegistration([](Tv8Engine* engine) {
  RegisterScriptClassRows(*engine, {"__class", "__field", "__query", "Sorting", "__records"});
  // The list class that the start-up scripts generate for "SYS$APP" (its JSNAME followed by
  // "s"), which the selects' lists show as.
  engine->AddClass<TDataRecords>("Applications")
      .New<>([](Tv8Context*, const std::string& className, void*) -> TDataRecords* {
        throw Exception("Cannot create instance of " + className + " class here.");
      })
      .Inherits(*engine->GetClass("__records"));
});

class SelectAsyncThreads : public AppEngineTest {
protected:
  void SetUp() override {
    AppEngineTest::SetUp();
    AppServer().SetQueries(true);
  }
  void TearDown() override {
    AppServer().SetQueries(false);
    AppEngineTest::TearDown();
  }
};

TEST_F(SelectAsyncThreads, SelectsOnThePoolAtOnceEachAnswerTheirList) {
  constexpr int kSelects = 8;
  // The prelude's query class, which the selects make their queries of.
  Eval<bool>("globalThis.__Query = class __Query extends __query {};"
             "__register_class_derived_from___query('', '__Query', __Query); true");
  Eval<bool>("globalThis.cls = new __class('SYS$APP', 'App');"
             "globalThis.name = new __field(cls, 0, 'SYS$APP', 'ID', 'id');"
             "globalThis.outcome = undefined;"
             // All settle before the outcome is there: nothing is left on the pool.
             "Promise.allSettled(Array.from({length: " + std::to_string(kSelects) + "}, () =>"
             "  cls.orderBy(name).selectAsync(name)))"
             "  .then(results => { globalThis.outcome = results.map(r => r.status === 'fulfilled' ?"
             "    r.value.length + ':' + Object.getPrototypeOf(r.value).constructor.name :"
             "    'Error: ' + r.reason.message).join(','); });"
             "true");
  ASSERT_TRUE(PumpUntil([&] { return Eval<bool>("outcome !== undefined"); }));
  const std::string outcome = Eval<std::string>("outcome");
  EXPECT_EQ(outcome.find("Error"), std::string::npos) << outcome;
  // Every select answered a list, empty as the server's answer.
  EXPECT_EQ(Eval<int32_t>("outcome.split(',').length"), kSelects) << outcome;
  EXPECT_EQ(Eval<int32_t>("outcome.split(',').filter(o => o.startsWith('0:')).length"), kSelects) << outcome;
  Eval<bool>("delete globalThis.cls; delete globalThis.name; delete globalThis.outcome; true");
}

}  // namespace
}  // namespace velmoran::testing
