/*
 * Checks the text of the script that declares a list of generators as classes, together with the
 * text helpers tested beside it. The list tests build a generators list from pairs of name and
 * code, let JSGenerate_Generators turn it into a script and compare the result character by
 * character, so even a changed line break fails them. A generator that is left out has to show in
 * two places: as a gap in the text and as a report caught by the Recording callback. The helper
 * tests take the identifier check, the placeholder expansion and the reserved words on their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/script_text/js_generators_script.h"
#include "client/script_text/js_reserved_words.h"
#include "client/script_text/js_text.h"
#include "support/fake_generators.h"

using namespace velmoran;
using velmoran::test::GeneratorsOf;
using velmoran::test::TFakeGenerators;
using velmoran::test::TGeneratorStub;

namespace {

struct SeenReport {
  int32_t kind;
  std::string message;
  bool data_unassigned;
  int32_t depth;
};

// A callback that records what the generator reports.
JSGenerate_ClassTypeDefines_ErrorCallback Recording(std::vector<SeenReport>& seen) {
  // The lambda keeps a reference to `seen`, so the vector must outlive every call made through the
  // callback. Of the data only its emptiness is kept.
  return [&seen](int32_t kind, const std::string& message, const Variant& data, int32_t depth) {
    seen.push_back({kind, message, data.IsEmpty(), depth});
  };
}

// The script of the two generators "A" and "B".
constexpr const char kScriptOfAAndB[] =
    "(()=>{\n"
    "class A extends Generator {}\nglobalThis.generators.A = A;\n\n"
    "class B extends Generator {}\nglobalThis.generators.B = B;\n\n"
    "}) ()";

}  // namespace

TEST(JsTextTest, ScriptIdentifiers) {
  // Digits count as identifier characters except in first place: "a9" passes and "1a" fails.
  // "\xC3\xA4" is one letter in UTF-8, and it is refused like the punctuation.
  const std::pair<const char*, bool> cases[] = {
      {"G", true},      {"_", true},      {"$", true},     {"Gen_1$", true}, {"a9", true},   {"", false},
      {"1a", false},    {"a-b", false},   {"a.b", false},  {"a b", false},   {"a;b", false}, {"a\")x(\"", false},
      {"\xC3\xA4", false}, {"a\nb", false}, {"a`", false}, {"Invoice", true}, {"_x", true}, {"a1$_", true},
  };
  for (auto [name, valid] : cases) EXPECT_EQ(IsScriptIdentifier(name), valid) << name;
}

TEST(JsTextTest, PlaceholdersAreReplacedEverywhereButNotInWhatWasInserted) {
  EXPECT_EQ(ExpandPlaceholders("{A}.{A}-{a}", {{"A", "x"}}), "x.x-{a}");
  // Inserted text is not searched again. Each of the two placeholders turns into "{A}{A}", which
  // gives four, and the expansion ends there; searching the result again would never come to an
  // end.
  EXPECT_EQ(ExpandPlaceholders("{A}{A}", {{"A", "{A}{A}"}}), "{A}{A}{A}{A}");
  EXPECT_EQ(ExpandPlaceholders("{A}", {{"A", ""}}), "");
  // The "{B}" that comes out of A stays as it is, while the "{B}" of the template becomes "b". The
  // result must not depend on the order of the pairs.
  EXPECT_EQ(ExpandPlaceholders("{A}{B}", {{"A", "{B}"}, {"B", "b"}}), "{B}b");
  // A brace that opens no known placeholder is copied unchanged.
  EXPECT_EQ(ExpandPlaceholders("{ {A} {", {{"A", "x"}}), "{ x {");
}

TEST(JsGeneratorsScriptTest, TextsOfTheList) {
  // Each pair is a generator's name and its code. Empty code stands for the default class line,
  // and code that is given goes into the script as it is.
  struct Case {
    std::vector<std::pair<std::string, std::string>> generators;
    const char* text;
  };
  const Case cases[] = {
      {{}, "(()=>{\n}) ()"},
      {{{"G", ""}}, "(()=>{\nclass G extends Generator {}\nglobalThis.generators.G = G;\n\n}) ()"},
      {{{"Invoice", "class Invoice extends Generator { nextValue() { return 1; } }"}, {"G", ""}},
       "(()=>{\n"
       "class Invoice extends Generator { nextValue() { return 1; } }\n"
       "globalThis.generators.Invoice = Invoice;\n\n"
       "class G extends Generator {}\n"
       "globalThis.generators.G = G;\n\n"
       "}) ()"},
  };
  for (const Case& c : cases) {
    std::vector<SeenReport> seen;
    EXPECT_EQ(JSGenerate_Generators(GeneratorsOf(c.generators).get(), Recording(seen)), c.text);
    EXPECT_TRUE(seen.empty());
  }
  // A null list gives the same empty frame as a list without generators, and the callback may be
  // left out.
  EXPECT_EQ(JSGenerate_Generators(nullptr), "(()=>{\n}) ()") << "no list";
}

// The text reads each generator's name and code through the list's interface, in its order,
// as often as the text is made.
TEST(JsGeneratorsScriptTest, TheListIsReadThroughItsInterface) {
  RefPtr<TFakeGenerators> list(New<TFakeGenerators>());
  RefPtr<TGeneratorStub> b(New<TGeneratorStub>("B", "class B extends Generator { nextValue() { return 2; } }"));
  // The list takes a second reference to the stub that `b` holds, so a change made through `b`
  // reaches the generator the list hands out.
  list->Items = {RefPtr<IGenerator>(New<TGeneratorStub>("A")), RefPtr<IGenerator>(b.get())};
  IGenerators* generators = list.get();
  EXPECT_EQ(JSGenerate_Generators(generators),
            "(()=>{\n"
            "class A extends Generator {}\nglobalThis.generators.A = A;\n\n"
            "class B extends Generator { nextValue() { return 2; } }\nglobalThis.generators.B = B;\n\n"
            "}) ()");
  // With its code emptied, B falls back to the default class line. A text remembered from the
  // first call would fail here.
  b->SetCode("");
  EXPECT_EQ(JSGenerate_Generators(generators), kScriptOfAAndB);
}

TEST(JsGeneratorsScriptTest, NamesThatAreNoIdentifiersAreLeftOutWithOneWarningEach) {
  const RefPtr<TFakeGenerators> generators = GeneratorsOf({
      {"A", ""},
      {"a\");alert(\"", ""},
      {"", "class X {}"},
      {"1st", ""},
      {"B", ""},
      {"x.y", ""},
  });
  std::vector<SeenReport> seen;
  EXPECT_EQ(JSGenerate_Generators(generators.get(), Recording(seen)), kScriptOfAAndB);
  // This check has to be fatal, because seen[0] and seen[1] are read below.
  ASSERT_EQ(seen.size(), 4u);
  for (const SeenReport& report : seen) {
    EXPECT_EQ(report.kind, 1);
    EXPECT_EQ(report.depth, 5);
    EXPECT_TRUE(report.data_unassigned);
  }
  EXPECT_EQ(seen[0].message,
            "Generator 'a\");alert(\"' is left out of the generators script: its name is no script identifier");
  EXPECT_EQ(seen[1].message, "Generator '' is left out of the generators script: its name is no script identifier");
  // Without a callback the names are left out all the same.
  EXPECT_EQ(JSGenerate_Generators(GeneratorsOf({{"x y", ""}}).get()), "(()=>{\n}) ()");
}

TEST(JsTextTest, ReservedWords) {
  // Whole words are compared, with their case: "Class" and "classes" are free. "Generator" is not
  // reserved either; the script refuses it for a reason of its own, tested below.
  const std::pair<const char*, bool> cases[] = {
      {"class", true},  {"let", true},    {"static", true}, {"yield", true}, {"await", true},  {"eval", true},
      {"arguments", true}, {"enum", true}, {"null", true},  {"Class", false}, {"classes", false}, {"of", false},
      {"async", false}, {"undefined", false}, {"Generator", false}, {"", false},
  };
  for (auto [name, reserved] : cases) EXPECT_EQ(IsReservedScriptWord(name), reserved) << name;
}

// Names the script cannot bind, or that would hide what its lines use, and repeated names are
// left out with a warning naming them; the generators around them stay.
TEST(JsGeneratorsScriptTest, NamesTheScriptCannotDeclareAreLeftOutWithAWarningEach) {
  // The second "A" is dropped and the first keeps its place, so what remains is exactly the script
  // of A and B.
  const RefPtr<TFakeGenerators> generators = GeneratorsOf({
      {"A", ""},
      {"class", ""},
      {"let", ""},
      {"eval", ""},
      {"Generator", ""},
      {"globalThis", ""},
      {"A", ""},
      {"B", ""},
  });
  std::vector<SeenReport> seen;
  EXPECT_EQ(JSGenerate_Generators(generators.get(), Recording(seen)), kScriptOfAAndB);
  std::vector<std::string> messages;
  for (const SeenReport& report : seen) {
    EXPECT_EQ(report.kind, 1);
    messages.push_back(report.message);
  }
  const std::string prefix = " is left out of the generators script: ";
  // The reports come in the order of the list. "let" and "eval" are well-formed identifiers, so
  // their warnings give the reserved word as the reason.
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Generator 'class'" + prefix + "its name is a reserved word",
                          "Generator 'let'" + prefix + "its name is a reserved word",
                          "Generator 'eval'" + prefix + "its name is a reserved word",
                          "Generator 'Generator'" + prefix + "its name would hide what the script uses",
                          "Generator 'globalThis'" + prefix + "its name would hide what the script uses",
                          "Generator 'A'" + prefix + "an earlier generator has the same name",
                      }));
}
