// The script class __record_field: fields of a record by database name in any letter case or
// by index, none (native nil reaches scripts as undefined) outside the record's fields, and a field object that a script keeps after it
// dropped the record still reading and writing that record.
#include <gtest/gtest.h>

#include <string>

#include "app_instance_fixture.h"
#include "client/records/classes/data_class.h"
#include "common/model/class_fields.h"
#include "script_class_rows.h"

namespace velmoran::testing {
namespace {

[[maybe_unused]] const bool kRegistered =
    AddAppEngineRegistration([](Tv8Engine* engine) { RegisterScriptClassRows(*engine, {"__record_field"}); });

class RecordFieldClass : public AppInstanceTest {};

TEST_F(RecordFieldClass, FieldsByNameInAnyCaseOrByIndex) {
  const std::string count = std::to_string(session().AppClass()->GetNormalizedFields()->Count());
  Eval<bool>("globalThis.rec = new __record(new __class('SYS$APP', 'App')); true");
  const struct {
    std::string expression;
    std::string expected;
  } cases[] = {
      {"rec.getField('NAME').index === rec.getField('name').index", "true"},
      {"rec.getField('nAmE').dbName", "NAME"},
      {"rec.getField(rec.getField('NAME').index).dbName", "NAME"},
      {"rec.getField('NAME') === rec.getField('NAME')", "false"},
      {"rec.getField(-1) == null", "true"},
      {"rec.getField(" + count + ") == null", "true"},
      {"rec.getField(" + count + " - 1) !== null", "true"},
      {"rec.getField('no such field') == null", "true"},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.expression), c.expected) << c.expression;
  Eval<bool>("delete globalThis.rec; true");
}

// The field object holds its record: once the script has let the record go, collections
// leave the field reading and writing the record it came from.
TEST_F(RecordFieldClass, AFieldKeepsItsRecordAfterTheScriptDroppedIt) {
  Eval<bool>("globalThis.kept = (() => { const r = new __record(new __class('SYS$APP', 'App'));"
             " const f = r.getField('NAME'); f.value = 'kept name'; return f; })(); true");
  Eval<bool>("gc(); gc(); true");
  Pump();
  Eval<bool>("gc(); true");
  EXPECT_EQ(Outcome("kept.dbName + ': ' + kept.value"), "NAME: kept name");
  EXPECT_EQ(Outcome("(kept.value = 'again', kept.value)"), "again");
  Eval<bool>("delete globalThis.kept; gc(); true");
}

}  // namespace
}  // namespace velmoran::testing
