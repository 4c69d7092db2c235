#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "client/script_text/js_base_types.h"
#include "client/script_text/js_base_types_cases.h"
#include "support/binding_fixture.h"

using namespace velmoran;
using namespace velmoran::test;
using namespace velmoran::test::base_types;

namespace {

// The script classes of the script interface that the base script builds on.
const char* const kStandIns = R"JS(
class AttributeSpace {}
class Attribute { constructor(options) { this.options = options; } }
class __class {}
class __record {}
'ok'
)JS";

}  // namespace

class JsBaseTypesEvalTest : public BindingTest {
protected:
  void SetUp() override {
    BindingTest::SetUp();
    ASSERT_EQ(EvalText(kStandIns), "ok");
    // The added 'ok' is the script's last value, so any other text shows that the evaluation
    // failed; the test body is then not run.
    ASSERT_EQ(EvalText(BaseScript() + "'ok'"), "ok");
  }
};

TEST_F(JsBaseTypesEvalTest, ClassesMembersAndValues) {
  for (const ExpectedClass& c : kClasses) {
    const std::string name = c.name;
    EXPECT_EQ(EvalText("String(Object.getPrototypeOf(" + name + ") === " + c.base + ")"), "true") << name;
    // Object.keys lists a class's own static fields in the order they were defined, so the
    // comparison covers names, values and order. Inherited members do not appear.
    EXPECT_EQ(EvalText("Object.keys(" + name + ").map((k) => k + ':' + " + name + "[k]).join(',')"), c.members)
        << name;
  }
  // The joined texts above cannot tell the number 512 from the string '512'; typeof can.
  EXPECT_EQ(EvalText("[typeof DataClassFlags.HasFiles, typeof ApplicationType.Web].join(',')"), "number,string");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(JsBaseTypesEvalTest, FixedValues) {
  EXPECT_EQ(EvalText("String(Object.values(WhereOperator).some((v) => v === 26 || v === 27))"), "false");
  EXPECT_EQ(EvalText("String(Alignment.Auto)"), "-1");
  EXPECT_EQ(EvalText("String(DataClassFlags.HasFiles)"), "512");
  EXPECT_EQ(EvalText("String(DataClassFlags.ToDo === 2 ** 25)"), "true");
}

TEST_F(JsBaseTypesEvalTest, SafeBoolToString) {
  const std::pair<const char*, const char*> cases[] = {
      {"'1'", "T"},   {"'T'", "T"},     {"true", "T"},    {"1", "T"},          {"new String('T')", "T"},
      {"new String('1')", "T"}, {"2", "T"}, {"{}", "T"},  {"'0'", "F"},        {"'false'", "F"},
      {"''", "F"},    {"'t'", "F"},     {"'x'", "F"},     {"new String('')", "F"}, {"false", "F"},
      {"0", "F"},     {"NaN", "F"},     {"null", "F"},    {"undefined", "F"},
  };
  // Strings count as true only when they are '1' or 'T', so 't' and 'x' give F. String objects
  // follow the same rule: new String('') gives F although an object is truthy. Other values go by
  // truthiness, so 2 and {} give T.
  for (auto [value, text] : cases) EXPECT_EQ(EvalText(std::string("__safeBoolToString(") + value + ")"), text) << value;
}

TEST_F(JsBaseTypesEvalTest, QueryGetClassSafe) {
  ASSERT_EQ(EvalText("globalThis.dc = new __class();\n"
                     "globalThis.Invoice = class extends __record {};\n"
                     "Invoice.dataClass = dc;\n'ok'"),
            "ok");
  EXPECT_EQ(EvalText("String(__queryGetClassSafe(dc) === dc)"), "true");
  EXPECT_EQ(EvalText("String(__queryGetClassSafe(Invoice) === dc)"), "true");
  const std::pair<const char*, const char*> refused[] = {
      {"5", "Incorect parameter! 5 can cannot be treated as DataClass object!"},
      {"'SYS$APP'", "Incorect parameter! SYS$APP can cannot be treated as DataClass object!"},
      {"undefined", "Incorect parameter! undefined can cannot be treated as DataClass object!"},
      {"new __record()", "Incorect parameter! [object Object] can cannot be treated as DataClass object!"},
      {"__class", "Incorect parameter! class __class {} can cannot be treated as DataClass object!"},
  };
  // The helper throws a plain string, not an Error, which the "string: " prefix checks. The
  // wrapper turns the throw into a result that EvalText can return.
  for (auto [value, message] : refused)
    EXPECT_EQ(EvalText(std::string("(() => { try { __queryGetClassSafe(") + value +
                       "); return 'no throw'; } catch (e) { return typeof e + ': ' + e; } })()"),
              std::string("string: ") + message)
        << value;
}

TEST_F(JsBaseTypesEvalTest, DesignPropertyAndEmptyClasses) {
  EXPECT_EQ(EvalText("JSON.stringify(new DesignProperty('width', AttributeValueType.Integer, 5, 1, [1, 5]).options)"),
            "{\"name\":\"width\",\"label\":\"width\",\"type\":2,\"value\":5,\"defaultValue\":1,\"values\":[1,5]}");
  EXPECT_EQ(EvalText("String(new DesignProperty('n') instanceof Attribute)"), "true");
  EXPECT_EQ(EvalText("String(new AttributeText() instanceof AttributeSpace)"), "true");
  // The class has no members of its own; 16 is reached through its base, AttributeValueType.
  EXPECT_EQ(EvalText("String(DesignPropertyValueType.Memo)"), "16");
}
