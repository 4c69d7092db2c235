// The arguments of an application run: name and value pairs, the pending arguments file, the
// JSON loader and the script class AppArguments.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app_engine_fixture.h"
#include "client/application/app/application_arguments.h"
#include "client/binding/templates/class_template.h"
#include "client/marshalling/script_calls.h"
#include "client/script_api/apps/app_arguments_js.h"
#include "platform/stream.h"
#include "script_class_rows.h"
#include "support/temp_env.h"

using namespace velmoran;

namespace {

using velmoran::testing::AppEngineTest;
using velmoran::testing::AppSession;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

// Runs during static initialisation, ahead of the engine, which ignores registrations added after
// it is made. Without it the tests below find no AppArguments in GetClass and scripts cannot
// construct one.
[[maybe_unused]] const bool kRegistered = velmoran::testing::AddAppEngineRegistration(
    [](Tv8Engine* engine) { velmoran::testing::RegisterScriptClassRows(*engine, {"AppArguments"}); });

using TextPairs = std::vector<std::pair<std::string, std::string>>;

// The parameter type picks the constructor for text pairs; the class also takes Variant pairs and
// a JSON text.
RefPtr<TApplicationArguments> Args(const TextPairs& pairs = {}) {
  return RefPtr<TApplicationArguments>(New<TApplicationArguments>(&AppSession().ScriptHost(), pairs));
}

// A plain string goes to the constructor that loads JSON text. It is not taken as a path; a file
// comes in through a pair named "in".
RefPtr<TApplicationArguments> ArgsOfJson(const std::string& json) {
  return RefPtr<TApplicationArguments>(New<TApplicationArguments>(&AppSession().ScriptHost(), json));
}

// The names, sorted.
std::vector<std::string> SortedNames(TApplicationArguments* args) {
  // Names() first reads a pending arguments file, so in the file tests a call of this helper is
  // also what triggers the load.
  const Variant names = args->Names();
  // A non-fatal check, since ASSERT macros need a function returning void. It holds for an empty
  // list too: the JSON cases without names pass through here.
  EXPECT_EQ(names.ElementType(), varUString);
  std::vector<std::string> out;
  for (size_t i = 0; i < names.ArrayCount(); ++i) out.push_back(names.Element(i).AsString());
  // Sorted so that no test depends on the order of Names(). The order is by bytes: "Mode" comes
  // before "debug", and a name starting with byte C3 comes after the ASCII ones.
  std::sort(out.begin(), out.end());
  return out;
}

class ApplicationArgumentsTest : public AppEngineTest {
protected:
  // Made before SetUp and destroyed after TearDown, so the files outlive the context of the test.
  // Each test gets a new folder.
  TempDir dir;
};

TEST_F(ApplicationArgumentsTest, TextPairsKeepTextsAndSetSwitchesWithoutValue) {
  // Six pairs give five names: "MODE" finds the entry stored as "Mode", replaces its value "a"
  // with "b" and leaves the spelling alone. The empty text of "debug" turns into the boolean true.
  auto args = Args({{"debug", ""}, {"n", "5"}, {"flag", "true"}, {"Mode", "a"}, {"MODE", "b"}, {"\xC3\x84rger", "x"}});
  struct Case {
    const char* name;
    Variant value;
  } cases[] = {
      {"debug", Variant(true)},
      {"n", Variant("5")},        // a text, although it reads like a number
      {"flag", Variant("true")},  // a text, although it reads like a boolean
      {"mode", Variant("b")},     // the later pair of the same name replaces the earlier
      {"MoDe", Variant("b")},
      {"\xC3\xA4RGER", Variant("x")},  // case is ignored beyond ASCII too
      {"missing", Variant()},
  };
  for (const auto& c : cases) EXPECT_EQ(args->Value(c.name), c.value) << c.name;
  // Names as first stored.
  EXPECT_EQ(SortedNames(args.get()), (std::vector<std::string>{"Mode", "debug", "flag", "n", "\xC3\x84rger"}));
}

TEST_F(ApplicationArgumentsTest, VariantPairsSetOnlyEmptyTexts) {
  // The four values separate an empty text, which becomes true, from an empty Variant and from
  // false, which both stay as given.
  RefPtr<TApplicationArguments> args(New<TApplicationArguments>(
      &AppSession().ScriptHost(), std::vector<std::pair<std::string, Variant>>{
                         {"e", Variant("")}, {"i", Variant(7)}, {"u", Variant()}, {"b", Variant(false)}}));
  EXPECT_EQ(args->Value("e"), Variant(true));
  EXPECT_EQ(args->Value("i"), Variant(7));
  EXPECT_EQ(args->Value("b"), Variant(false));
  // By its value "u" looks the same as a missing name; the name list below is what shows that it
  // was stored.
  EXPECT_TRUE(args->Value("u").IsEmpty());
  EXPECT_EQ(SortedNames(args.get()), (std::vector<std::string>{"b", "e", "i", "u"}));
  // Value (name, value) stores and replaces under the name as first stored.
  args->Value("I", Variant("seven"));
  // The write under "I" landed in the entry "i", so the list of names does not grow.
  EXPECT_EQ(args->Value("i"), Variant("seven"));
  EXPECT_EQ(SortedNames(args.get()), (std::vector<std::string>{"b", "e", "i", "u"}));
}

// Only a pair named exactly "in" names the arguments file, through either kind of pair; a
// pair "IN" or "In" is an ordinary argument holding the path.
TEST_F(ApplicationArgumentsTest, ThePairNamedExactlyInNamesTheArgumentsFile) {
  const std::string file = dir / "args.json";
  // The second element has no name and is skipped, so the file contributes the single argument
  // "a".
  WriteFileText(file, R"([{"name":"a","value":1},{"value":2}])");
  using Make = RefPtr<TApplicationArguments> (*)(const std::string& name, const std::string& path);
  // Lambdas without captures convert to the plain function pointer Make, which lets both
  // constructors share one table and one loop.
  const struct {
    const char* kind;
    Make make;
  } constructors[] = {
      {"text pairs", [](const std::string& name, const std::string& path) { return Args({{name, path}}); }},
      {"Variant pairs",
       [](const std::string& name, const std::string& path) {
         return RefPtr<TApplicationArguments>(New<TApplicationArguments>(
             &AppSession().ScriptHost(), std::vector<std::pair<std::string, Variant>>{{name, Variant(path)}}));
       }},
  };
  const struct {
    const char* name;
    bool read;
  } names[] = {{"in", true}, {"IN", false}, {"In", false}, {"iN", false}};
  for (const auto& constructor : constructors)
    for (const auto& n : names) {
      SCOPED_TRACE(std::string(constructor.kind) + " " + n.name);
      auto args = constructor.make(n.name, file);
      if (n.read)
        EXPECT_EQ(args->Value("A").AsInteger(), 1);
      else
        EXPECT_TRUE(args->Value("A").IsEmpty());
      EXPECT_EQ(SortedNames(args.get()), n.read ? (std::vector<std::string>{"a", n.name})
                                                : (std::vector<std::string>{n.name}));
      // The lookup ignores case, so it finds the pair under each of the four spellings, although
      // the choice of the file does not ignore case.
      EXPECT_EQ(args->Value("in"), Variant(file));  // the pair stays an argument
    }

  // A later "IN" replaces the value of the argument but names no file; the "in" file stays.
  WriteFileText(dir / "other.json", R"({"b":2})");
  // The path to read is kept apart from the argument's value: afterwards "in" answers other.json
  // while the contents came from args.json.
  auto both = Args({{"in", file}, {"IN", dir / "other.json"}});
  EXPECT_EQ(both->Value("a").AsInteger(), 1);
  EXPECT_TRUE(both->Value("b").IsEmpty());
  EXPECT_EQ(both->Value("in"), Variant(dir / "other.json"));
}

TEST_F(ApplicationArgumentsTest, TheArgumentsFileIsDecodedAndReplacesSwitchesWhenRead) {
  const std::string file = dir / "latin.json";
  WriteFileText(file, "{\"who\":\"M\xFCller\",\"debug\":false}");  // Windows-1252, no mark
  auto args = Args({{"in", file}, {"debug", ""}});
  // This first lookup loads the file. The single byte FC is no valid UTF-8 here and must arrive as
  // the two bytes C3 BC.
  EXPECT_EQ(args->Value("who"), Variant("M\xC3\xBCller"));
  // The pair had set the switch to true; the file is read later, at the first access, and its
  // false wins even though the pair stands after "in".
  EXPECT_EQ(args->Value("debug"), Variant(false));
}

TEST_F(ApplicationArgumentsTest, TheFileIsReadOnce) {
  const std::string file = dir / "once.json";
  WriteFileText(file, R"({"a":1})");
  auto args = Args({{"in", file}});
  EXPECT_EQ(SortedNames(args.get()), (std::vector<std::string>{"a", "in"}));
  WriteFileText(file, R"({"b":2})");
  // The first call used up the pending path, so the new content with "b" goes unnoticed.
  EXPECT_EQ(SortedNames(args.get()), (std::vector<std::string>{"a", "in"}));
  EXPECT_TRUE(args->Value("b").IsEmpty());

  // Also when its text does not parse: the path is cleared before parsing.
  WriteFileText(file, "{broken");
  auto broken = Args({{"in", file}});
  EXPECT_EQ(SortedNames(broken.get()), (std::vector<std::string>{"in"}));
  WriteFileText(file, R"({"c":3})");
  EXPECT_EQ(SortedNames(broken.get()), (std::vector<std::string>{"in"}));
}

TEST_F(ApplicationArgumentsTest, AMissingFileIsNotReadAndAVanishedOneStaysPending) {
  // Existence is checked in the constructor, so creating the file afterwards has no effect on this
  // object.
  auto none = Args({{"in", dir / "none.json"}});
  EXPECT_EQ(SortedNames(none.get()), (std::vector<std::string>{"in"}));
  EXPECT_EQ(none->Value("in"), Variant(dir / "none.json"));
  WriteFileText(dir / "none.json", R"({"late":1})");
  EXPECT_EQ(SortedNames(none.get()), (std::vector<std::string>{"in"})) << "only an existing file becomes pending";

  // A folder is no arguments file.
  EXPECT_EQ(SortedNames(Args({{"in", dir.path()}}).get()), (std::vector<std::string>{"in"}));

  const std::string file = dir / "vanishing.json";
  WriteFileText(file, R"({"a":1})");
  // The file must exist at this point to become pending. Removing it before the first access
  // raises nothing and keeps the path, unlike a text that fails to parse, so the recreated file is
  // still loaded.
  auto args = Args({{"in", file}});
  std::remove(file.c_str());
  EXPECT_EQ(SortedNames(args.get()), (std::vector<std::string>{"in"}));
  WriteFileText(file, R"({"a":1})");
  EXPECT_EQ(SortedNames(args.get()), (std::vector<std::string>{"a", "in"}));
}

TEST_F(ApplicationArgumentsTest, AnUnreadableFileRaisesAndStaysPending) {
  // A regular file that opens but cannot be read (address 0 of the process is never mapped).
  const std::string unreadable = "/proc/self/mem";
  auto args = Args({{"in", unreadable}});
  // The second round shows that a failed read leaves the path in place: had the first exception
  // cleared it, Names() would now return normally.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_THROW(args->Names(), EReadError) << "still pending at attempt " << attempt;
    EXPECT_THROW(args->Value("x"), EReadError);
  }
  if (geteuid() == 0) return;  // root opens any file
  const std::string file = dir / "closed.json";
  WriteFileText(file, R"({"a":1})");
  auto closed = Args({{"in", file}});
  // The rights go after construction, so the path is already pending and the failure comes from
  // opening, as EFOpenError rather than EReadError. Once they are restored, the same object reads
  // the file.
  chmod(file.c_str(), 0);
  EXPECT_THROW(closed->Names(), EFOpenError);
  chmod(file.c_str(), 0600);
  EXPECT_EQ(closed->Value("a").AsInteger(), 1);
}

TEST_F(ApplicationArgumentsTest, JsonTextsThatAddNothingOrPartOfTheirElements) {
  struct Case {
    const char* json;
    std::vector<std::string> names;
  } cases[] = {
      {"42", {}},
      {"true", {}},
      {"null", {}},
      {"\"ab\"", {}},
      {"", {}},
      {"{\"a\":1,", {}},  // a syntax error adds nothing
      {"not json", {}},
      {"[]", {}},
      {"{}", {}},
      {R"([1, {"name":""}, {"name":0}, {"value":2}, {"name":"k"}, {"name":"v","value":3}])", {"k", "v"}},
      // An element that is null stops the loader; what it assigned before stays.
      {R"([{"name":"a"}, null, {"name":"b"}])", {"a"}},
      {R"([{"name":"x","value":1},{"name":"X","value":2}])", {"x"}},
  };
  // JSON.parse fails before any assignment, whereas a null element fails midway and keeps the
  // earlier ones. The text "ab" does enter the loader's for-in loop with the keys 0 and 1, but V8
  // treats such keys as indexed properties, not named ones, and no argument results.
  for (const auto& c : cases) EXPECT_EQ(SortedNames(ArgsOfJson(c.json).get()), c.names) << c.json;
  auto later = ArgsOfJson(R"([{"name":"x","value":1},{"name":"X","value":2}])");
  EXPECT_EQ(later->Value("x").AsInteger(), 2);
  // The element has a name but no value: the loader assigns undefined, which is read back as an
  // empty value while the name stays listed.
  EXPECT_TRUE(ArgsOfJson(R"([{"name":"k"}])")->Value("k").IsEmpty());
}

TEST_F(ApplicationArgumentsTest, AnObjectAddsItsMembersWithTheirScriptTypes) {
  auto args = ArgsOfJson(R"({"num":1.5,"int":3,"yes":true,"text":"t","list":[1,"two"],"obj":{"x":1},"nil":null})");
  EXPECT_EQ(SortedNames(args.get()), (std::vector<std::string>{"int", "list", "nil", "num", "obj", "text", "yes"}));
  EXPECT_EQ(args->Value("num"), Variant(1.5));
  // Checked as numeric and by value, not against an exact Variant type, because script has one
  // number type for 3 and 1.5.
  EXPECT_TRUE(args->Value("int").IsNumeric());
  EXPECT_EQ(args->Value("int").AsInteger(), 3);
  EXPECT_EQ(args->Value("yes"), Variant(true));
  EXPECT_EQ(args->Value("text"), Variant("t"));
  EXPECT_TRUE(args->Value("nil").IsEmpty());  // null reaches native code as an empty value
  const Variant list = args->Value("list");
  // Mixed elements arrive as an array of Variants. The two ASSERTs stop the test before Element is
  // called on something else.
  ASSERT_EQ(list.Type(), varArray | varVariant);
  ASSERT_EQ(list.ArrayCount(), 2u);
  EXPECT_EQ(list.Element(0).AsInteger(), 1);
  EXPECT_EQ(list.Element(1), Variant("two"));
  ASSERT_EQ(args->Value("obj").Type(), varJsObject);
  auto obj = RefPtr<Tv8JsObject>(dynamic_cast<Tv8JsObject*>(Tv8Object::FromVariant(args->Value("obj"))));
  ASSERT_TRUE(obj);
  EXPECT_EQ(Tv8ObjectHelper::Get<int32_t>(obj.get(), "x"), 1);
}

TEST_F(ApplicationArgumentsTest, ProtoIsAnOrdinaryArgument) {
  // JSON.parse makes "__proto__" an own member, so it passes the loader's hasOwnProperty test. On
  // an ordinary object the assignment would then replace the prototype; here it has to end up as
  // an argument.
  auto args = ArgsOfJson(R"({"__proto__":{"x":1},"after":2})");
  EXPECT_EQ(SortedNames(args.get()), (std::vector<std::string>{"__proto__", "after"}));
  ASSERT_EQ(args->Value("__PROTO__").Type(), varJsObject);
  auto proto = RefPtr<Tv8JsObject>(dynamic_cast<Tv8JsObject*>(Tv8Object::FromVariant(args->Value("__proto__"))));
  EXPECT_EQ(Tv8ObjectHelper::Get<int32_t>(proto.get(), "x"), 1);

  // The list form takes the other branch of the loader, self[e.name], and must treat the name
  // alike.
  auto listed = ArgsOfJson(R"([{"name":"__proto__","value":5}])");
  EXPECT_EQ(listed->Value("__proto__").AsInteger(), 5);
}

TEST_F(ApplicationArgumentsTest, ScriptsReadAndWriteArgumentsByName) {
  // The scripts run in order in one context and build on each other: the first makes
  // globalThis.args, and later results include the names added before. Moving or removing a row
  // changes what the following ones answer.
  struct Case {
    const char* script;
    const char* result;
  } cases[] = {
      {"globalThis.args = new AppArguments(); args.Foo = 'bar'; args.foo", "bar"},
      {"args.FOO", "bar"},
      {"String(args.missing)", "undefined"},
      {"String(args instanceof AppArguments)", "true"},
      {"args.n = 5; args.flag = true; typeof args.N + ' ' + typeof args.FLAG", "number boolean"},
      {"Object.keys(args).sort().join(',')", "Foo,flag,n"},
      {"args.foo = 'again'; Object.keys(args).sort().join(',') + ' ' + args.Foo", "Foo,flag,n again"},
      {"typeof args.__proto__", "undefined"},
      {"args.__proto__ = {y: 2}; String(args.__proto__.y)", "2"},
      {"(Object.getPrototypeOf(args) === AppArguments.prototype) + ' ' + (args instanceof AppArguments)", "true true"},
      {"Object.keys(args).sort().join(',')", "Foo,__proto__,flag,n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval<std::string>(c.script), c.result) << c.script;
}

TEST_F(ApplicationArgumentsTest, TheClassIsDeclaredByItsNamedAccessAlone) {
  TClassTemplate* cls = session().ScriptHost().JSEngine()->GetClass("AppArguments");
  ASSERT_NE(cls, nullptr);
  // The text is compared exactly, CRLF line ends included; a constructor or member added to the
  // class's declaration would show up here.
  EXPECT_EQ(cls->GenerateTypeDeclaration(false, false),
            "class AppArguments {\r\n"
            "  [x: string | number | symbol]: any;\r\n"
            "}\r\n");
}

TEST_F(ApplicationArgumentsTest, AnObjectMadeNativelyReachesScriptsAsAppArguments) {
  auto args = Args({{"who", "me"}});
  RefPtr<Tv8Function> read = Eval<RefPtr<Tv8Function>>(
      "(a => (a instanceof AppArguments) + ' ' + a.WHO + ' ' + (a.added = 1))");
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments. The trailing 1 is the value of the assignment a.added = 1.
  EXPECT_EQ((read->Call<std::string, RefPtr<TApplicationArguments>>(args)), "true me 1");
  // The script's write is visible in the native object, so the script worked on that object and
  // not on a copy.
  EXPECT_EQ(args->Value("added").AsInteger(), 1);
}

TEST_F(ApplicationArgumentsTest, TheLoaderIsTheFifteenLinesOfItsText) {
  const std::vector<std::string> lines = {
      "(self, text)=> {",
      "  try {",
      "    let o = JSON.parse(text);",
      "    if(Array.isArray(o)) {",
      "       for (const e of o)",
      "         if (e.name)",
      "            self[e.name] = e.value;",
      "    }",
      "    else {",
      "      for (const key in o)",
      "        if (o.hasOwnProperty(key))",
      "          self[key] = o[key];",
      "    }",
      "  } catch (e) {}",
      "}",
  };
  std::string joined;
  // A line break goes before each line but the first, giving 14 breaks for 15 lines and none at
  // the end. The comparison covers spaces as well, so reformatting the loader means changing this
  // list too.
  for (const std::string& line : lines) joined += (joined.empty() ? "" : "\n") + line;
  EXPECT_EQ(TApplicationArguments::LoaderSource(), joined);
}

}  // namespace
