/*
 * Generates the script that declares generator classes, runs it in the fixture's script engine and
 * checks what later evaluations can see. Each test first evaluates a base class `Generator` and an
 * empty global `generators`, which the generated script extends and fills. State carries over
 * between the evaluations within a test, so their order matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/script_text/js_generators_script.h"
#include "client/script_text/js_text.h"
#include "support/binding_fixture.h"
#include "support/fake_generators.h"

using namespace velmoran;
using namespace velmoran::test;

class JsGeneratorsScriptEvalTest : public BindingTest {};

TEST_F(JsGeneratorsScriptEvalTest, DeclaresTheClassesUnderGenerators) {
  ASSERT_EQ(EvalText("class Generator { nextValue() { return 0; } }\n"
                     "globalThis.generators = {};\n'ok'"),
            "ok");
  const std::string script = JSGenerate_Generators(
      GeneratorsOf(
          {{"Plain", ""},
           {"Counter",
            "class Counter extends Generator {\n  nextValue() { return ++Counter.last; }\n}\nCounter.last = 41;"},
           {"bad name", "globalThis.leaked = true;"}})
          .get());
  EXPECT_EQ(EvalText(script + ";\n'done'"), "done");
  EXPECT_EQ(EvalText("Object.keys(generators).join(',')"), "Plain,Counter");
  // The source's trailing statement sets `last` to 41 and the method increments it before
  // returning, so 42 shows that the whole source ran, not just the class body.
  EXPECT_EQ(EvalText("String(new generators.Counter().nextValue())"), "42");
  EXPECT_EQ(EvalText("String(new generators.Plain() instanceof Generator)"), "true");
  // `typeof` gives "undefined" for an undeclared name instead of throwing. The source under `bad
  // name` therefore never ran, and `Counter` is reachable only through `generators`.
  EXPECT_EQ(EvalText("typeof leaked + ',' + typeof Counter"), "undefined,undefined");
  // Evaluated again (after a generator was saved) it replaces the classes.
  EXPECT_EQ(
      EvalText(JSGenerate_Generators(
                   GeneratorsOf({{"Plain", "class Plain extends Generator { nextValue() { return 7; } }"}}).get()) +
               ";\nString(new generators.Plain().nextValue())"),
      "7");
  EXPECT_TRUE(errors_.empty());
}

// One generator the script cannot declare takes none of the others with it.
TEST_F(JsGeneratorsScriptEvalTest, AnUndeclarableNameLeavesTheOthersInPlace) {
  ASSERT_EQ(EvalText("class Generator {}\nglobalThis.generators = {};\n'ok'"), "ok");
  std::vector<std::string> warnings;
  const std::string script = JSGenerate_Generators(
      GeneratorsOf({{"First", ""},
                    {"class", ""},
                    {"let", ""},
                    {"Generator", ""},
                    {"globalThis", ""},
                    {"First", ""},
                    {"Last", ""}})
          .get(),
      [&warnings](int32_t, const std::string& message, const Variant&, int32_t) { warnings.push_back(message); });
  EXPECT_EQ(EvalText(script + ";\n'done'"), "done");
  EXPECT_EQ(EvalText("Object.keys(generators).join(',')"), "First,Last");
  EXPECT_EQ(EvalText("String(new generators.Last() instanceof Generator)"), "true");
  // One warning each for `class`, `let`, `Generator`, `globalThis` and the second `First`; the
  // first `First` is kept.
  EXPECT_EQ(warnings.size(), 5u);
  EXPECT_TRUE(errors_.empty());
}
