// The script classes __record_data and __record_row: rows by index, values by column index
// and by column name without regard to case, undefined outside the block, and no script-made
// objects.
#include <gtest/gtest.h>

#include <string>

#include "app_engine_fixture.h"
#include "client/marshalling/global_function_template.h"
#include "client/script_api/records/record_data_js.h"
#include "script_class_rows.h"

namespace velmoran::testing {
namespace {

// A block of two rows: ID, Name, name (a second column of the same name).
RefPtr<TData> SampleData() {
  RefPtr<TData> data(New<TData>());
  for (const char* field : {"ID", "Name", "name"}) data->GetFields()->Add(field);
  data->SetRecordsCount(2);
  data->SetValue(0, 0, Variant(int32_t(7)));
  data->SetValue(0, 1, Variant(std::string("Flour")));
  data->SetValue(1, 0, Variant(int32_t(8)));
  data->SetValue(1, 1, Variant(std::string("Eggs")));
  return data;
}

[[maybe_unused]] const bool kRegistered = AddAppEngineRegistration([](Tv8Engine* engine) {
  RegisterScriptClassRows(*engine, {"__record_data", "__record_row"});
  engine->Function<RefPtr<TData>>("sampleData", [](Tv8Context*) { return SampleData(); }, "declare function sampleData(): __record_data");
});

class RecordDataClasses : public AppEngineTest {
protected:
  std::string Outcome(const std::string& body) {
    return Eval<std::string>("(() => { try { const d = sampleData(); return JSON.stringify((() => { " + body +
                             " })()); } catch (e) { return 'Error: ' + (e.message ?? e); } })()");
  }
};

TEST_F(RecordDataClasses, RowsAndValues) {
  const struct {
    const char* body;
    const char* expected;
  } cases[] = {
      {"return [d.length, d[0].length, d[1][0], d[1][1]];", R"([2,3,8,"Eggs"])"},
      {"return [d[0].NAME, d[0].name, d[0].Id, d[0].nothing === undefined];", R"(["Flour","Flour",7,true])"},
      {"return [d[2] === undefined, d[-1] === undefined, d[0][3] === undefined];", "[true,true,true]"},
      // A name set writes every column of that name; an unknown name writes nothing.
      {"const r = d[1]; r.name = 'Milk'; r.other = 1; return [r[1], r[2], r.other === undefined];",
       R"(["Milk","Milk",true])"},
      {"const r = d[0]; r[0] = 9; return [d[0][0], d[0].id];", "[9,9]"},
      {"return Object.keys(d[0]);", R"(["0","1","2","ID","Name","name"])"},
      {"return new __record_data();", "Error: Cannot create Data object in javascript."},
      {"return new __record_row();", "Error: Cannot create DataRow in javascript.."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(Outcome(c.body), c.expected);
  }
}

// A row keeps its block: it still reads after the script has dropped the block.
TEST_F(RecordDataClasses, ARowOutlivesItsBlock) {
  EXPECT_EQ(Eval<std::string>("globalThis.keptRow = sampleData()[1]; 'kept'"), "kept");
  Eval<std::string>("typeof gc === 'function' && gc(); ''");
  EXPECT_EQ(Eval<std::string>("keptRow.Name"), "Eggs");
}

}  // namespace
}  // namespace velmoran::testing
