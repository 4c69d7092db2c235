/*
 * Checks what JSGenerate_BaseTypes produces, both as text and as running code. The plain tests
 * compare the script and the TypeScript declarations with expected text and, where a compiler is
 * installed, compile the declarations; the fixture's tests evaluate the script in a script context
 * and query the classes it defines. The kClasses table ties the two halves together: text order,
 * declared members and run-time values are all compared with it, so a change to a generated class
 * has to be made in the table as well.
 */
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
#include "support/binding_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// Passes false for the declarations, so the second string stays empty and only the script is of
// use.
std::string BaseScript() {
  std::string script, declarations;
  JSGenerate_BaseTypes(script, declarations, false);
  return script;
}

// The generator fills the script on this path too; it is simply dropped here.
std::string BaseDeclarations() {
  std::string script, declarations;
  JSGenerate_BaseTypes(script, declarations, true);
  return declarations;
}

// A newline at the end of the text adds no empty last line: "a\n" gives one line, and an empty
// text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The classes of the base script in their order, each with its base class and its members
// as "name:value" in their order.
struct ExpectedClass {
  const char* name;
  // Used in two ways: as text after "extends" and as a script expression that must evaluate to the
  // base class itself.
  const char* base;
  // Written exactly as the evaluated Object.keys expression joins it, so a space or another order
  // makes the test fail. It is empty for a class without static members of its own; no value may
  // contain a comma, because members are counted by their commas.
  const char* members;
};
// The order of the entries matters: the text tests walk forward through the generated output and
// expect each class after the one before it.
const ExpectedClass kClasses[] = {
    {"AttributeKind", "Number", "Field:0,Panel:1,Sheet:2,Space:3,Button:4,Image:5,HorizontalSplit:6"},
    {"AttributeValueType", "Number",
     "Unknown:0,Boolean:1,Integer:2,Largeint:3,Numeric:4,Currency:5,Float:6,Double:7,Bcd:8,Date:9,Time:10,"
     "DateTime:11,FixString:12,String:13,Password:14,HyperLink:15,Memo:16,RichText:17,Blob:18,Image:19,Object:20"},
    {"AttributeRawType", "Number",
     "Empty:0,Integer:3,Integer64:20,AnsiString:256,String:258,Double:5,Currency:6,Date:7,Boolean:11,Object:73,"
     "ByteArray:8209"},
    {"ApplicationType", "String",
     "Application:A,Container:C,Module:M,Web:W,UserControl:U,UserDialog:D,UserTemplate:T,ApplicationTemplate:P,"
     "FileTemplate:F"},
    {"DataClassFlags", "Number",
     "HasFiles:512,HasSecurity:1024,HasRecordIntegrity:2048,MonitorUserAccess:4096,CustomClass:8192,"
     "MemoryClass:16384,HasDetails:32768,CompressFiles:65536,EncryptFiles:131072,HasFileIntegrity:262144,"
     "LogChanges:524288,ForDeletition:1048576,DontCheckSQL:2097152,UseRecycleBin:4194304,InValid:8388608,"
     "Questionable:16777216,ToDo:33554432"},
    {"ClassFieldVisibility", "String", "Search:search,Result:result,Attribute:attribute"},
    {"AttributeText", "AttributeSpace", ""},
    {"DesignProperty", "Attribute", ""},
    {"DesignPropertyValueType", "AttributeValueType", ""},
    {"Align", "Number", "None:0,Top:1,Bottom:2,Left:3,Right:4,Client:5"},
    {"Alignment", "Number", "Auto:-1,Left:0,Right:1,Center:2"},
    {"VerticalAlignment", "Number", "Top:0,Center:1,Bottom:2"},
    {"SortingOrder", "String", "Asc:asc,Desc:desc"},
    {"SummaryKind", "String", "Sum:sum,Min:min,Max:max,Count:count,Avg:avg"},
    {"SummaryPosition", "String", "Group:group,GroupFooter:groupfooter,Footer:footer"},
    {"WhereOperator", "Number",
     "Equal:0,NotEqual:1,GreaterThan:2,LessThan:3,GreaterThanOrEqual:4,LessThanOrEqual:5,IsNull:6,IsNotNull:7,"
     "In:8,Between:9,Containing:10,Like:11,StartsWith:12,EndsWith:13,Yesterday:14,Today:15,Tomorrow:16,"
     "LastWeek:17,LastMonth:18,LastYear:19,ThisWeek:20,ThisMonth:21,ThisYear:22,NextWeek:23,NextMonth:24,"
     "NextYear:25,LastNDays:28,NextNDays:29,UntilToday:30,FromToday:31,LoggedUser:32,UntilNow:33,FromNow:34"},
    {"SortOrder", "String", "None:none,Asc:asc,Desc:desc"},
    {"FileAttribute", "Number",
     "ReadOnly:0,Hidden:1,System:2,Directory:3,Archive:4,Device:5,Normal:6,Temporary:7,Compressed:10,Offline:11,"
     "Encrypted:13,SymLink:14"},
    {"LogAction", "String", "Created:C,Modified:M,Deleted:D,Version:V,Granted:G,Revoked:R,Scheduler:S,Other:O"},
};

// The script classes of the script interface that the base script builds on.
const char* const kStandIns = R"JS(
class AttributeSpace {}
class Attribute { constructor(options) { this.options = options; } }
class __class {}
class __record {}
'ok'
)JS";

}  // namespace

TEST(JsBaseTypesTest, ScriptTextFrameAndClassOrder) {
  const std::string script = BaseScript();
  // rfind with position 0 tests only the start of the text. The directive has to come first, since
  // 'use strict' has an effect only ahead of other statements.
  EXPECT_EQ(script.rfind("'use strict';\n", 0), 0u);
  const std::string last = "//" + std::string(82, '*') + "\n";
  ASSERT_GE(script.size(), last.size());
  // The closing newline matters to callers that append code: without it, their text would become
  // part of the comment line.
  EXPECT_EQ(script.substr(script.size() - last.size()), last);
  size_t previous = 0;
  for (const ExpectedClass& c : kClasses) {
    // The " extends " after the name keeps a search for Align from stopping at Alignment.
    const size_t at = script.find(std::string("\nclass ") + c.name + " extends " + c.base + " {");
    ASSERT_NE(at, std::string::npos) << c.name;
    EXPECT_GT(at, previous) << c.name;
    previous = at;
  }
  EXPECT_GT(script.find("function __queryGetClassSafe(dataClass)"), previous);
  EXPECT_GT(script.find("function __safeBoolToString(val)"), script.find("function __queryGetClassSafe"));
  // Flags are written as shifts in the script, and 1 << 9 is the 512 that the table expects at run
  // time.
  EXPECT_NE(script.find("static HasFiles = 1 << 9;"), std::string::npos);
}

TEST(JsBaseTypesTest, DeclarationsAreFilledOnlyWhenAsked) {
  // Both strings start with content, to show that the script is replaced and not appended to, and
  // that the declarations stay untouched until they are asked for.
  std::string script = "old script", declarations = "kept";
  JSGenerate_BaseTypes(script, declarations, false);
  EXPECT_EQ(declarations, "kept");
  EXPECT_EQ(script, BaseScript());
  JSGenerate_BaseTypes(script, declarations, true);
  EXPECT_EQ(script, BaseScript());
  EXPECT_EQ(declarations, BaseDeclarations());
  // The declarations open with the first class at once, without the directive that heads the
  // script.
  EXPECT_EQ(declarations.rfind("declare class AttributeKind extends Number {\n", 0), 0u);
}

TEST(JsBaseTypesTest, DeclarationTwin) {
  const std::string declarations = BaseDeclarations();
  const std::vector<std::string> lines = Lines(declarations);
  // One class after the other, in the script's order, each closed before the next opens.
  size_t index = 0;
  for (const ExpectedClass& c : kClasses) {
    // The head stops before the brace because the spacing differs: classes with members have " {",
    // while empty ones have "{}" right after the base.
    const std::string head = std::string("declare class ") + c.name + " extends " + c.base;
    while (index < lines.size() && lines[index].rfind(head, 0) != 0) ++index;
    // The index never moves back, so a class that is missing or declared too early sends the
    // search to the end of the lines and fails here.
    ASSERT_LT(index, lines.size()) << c.name;
    ++index;
  }
  // Whole lines are compared, so small differences count: HasFiles ends in "number;", ReadOnly in
  // "Number;", and Search in "string" with no semicolon.
  const std::vector<std::string> expected_lines = {
      "declare class AttributeText extends AttributeSpace{}",
      "declare class DesignPropertyValueType extends AttributeValueType{}",
      "  static readonly HasFiles: number;",
      "  static readonly ReadOnly: Number;",
      "  static readonly SymLink: Number;",
      "  static readonly Search: string",
      "  static readonly Attribute: string",
      "  static readonly Asc: string;",
      "  static readonly Auto: number;",
  };
  for (const std::string& line : expected_lines)
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  EXPECT_NE(declarations.find("declare class DesignProperty extends Attribute{\n"
                              "  constructor( name: string, type: AttributeValueType,\n"
                              "               value?: any, defaultValue?: any,\n"
                              "               possibleValues?: AttributeValueArray );\n"
                              "}\n"),
            std::string::npos);
  // The declarations put UserTemplate before UserDialog, while the script, as the table shows, has
  // them the other way round.
  EXPECT_NE(declarations.find("  static readonly UserControl: string\n"
                              "  static readonly UserTemplate: string\n"
                              "  static readonly UserDialog: string\n"),
            std::string::npos);
  // The two helper functions exist in the script but are kept out of the declarations.
  EXPECT_EQ(declarations.find("__safeBoolToString"), std::string::npos);
  EXPECT_EQ(declarations.find("__queryGetClassSafe"), std::string::npos);
  // As many member lines as the script has members.
  size_t members = 0, expected = 0;
  // The comparison adds 1 for a line that starts with the member prefix and 0 for any other.
  for (const std::string& line : lines) members += line.rfind("  static readonly ", 0) == 0;
  // A list has one member more than it has commas: "Top:0,Center:1,Bottom:2" has 2 commas and 3
  // members. An empty list must be skipped, or it would count as one.
  for (const ExpectedClass& c : kClasses)
    if (*c.members) expected += 1 + static_cast<size_t>(std::count(c.members, c.members + strlen(c.members), ','));
  EXPECT_EQ(members, expected);
}

// The declarations are valid TypeScript over stand-ins of the script interface's classes.
// The files are ".ts" files, so that --skipLibCheck skips only the compiler's own library.
TEST(JsBaseTypesTest, DeclarationsPassTheTypeScriptCompiler) {
  const char* const tsc = "/usr/bin/tsc";
  // The compiler is optional on a machine, so its absence skips the test instead of failing it.
  if (!std::filesystem::exists(tsc)) GTEST_SKIP() << "no TypeScript compiler at " << tsc;
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("velmoran_base_types_tsc_" + std::to_string(::getpid()));
  // Process ids are reused, so a folder left behind by an earlier run may still be there with old
  // files in it.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The stream is a temporary that closes at the end of the statement, so the file is complete on
  // disk before the compiler starts. Neither file imports or exports anything, which is why these
  // names are visible to base.ts as globals.
  std::ofstream(dir / "standins.ts", std::ios::binary) << "declare class AttributeSpace {}\n"
                                                         "declare class Attribute { constructor(options?: any); }\n"
                                                         "declare type AttributeValueArray = any[];\n";
  std::ofstream(dir / "base.ts", std::ios::binary) << BaseDeclarations();
  // Run inside the folder: the process's own working folder may be gone by now.
  const std::string command = "cd '" + dir.string() + "' && " + tsc +
                              " --noEmit --strict --skipLibCheck standins.ts base.ts > out.txt 2>&1";
  // The "&&" makes the status nonzero if either the folder change or the compiler fails.
  const int status = std::system(command.c_str());
  std::stringstream output;
  // The compiler's messages have to be read before the folder is removed, as they are the only
  // explanation a failure prints.
  output << std::ifstream(dir / "out.txt").rdbuf();
  std::filesystem::remove_all(dir);
  EXPECT_EQ(status, 0) << output.str();
}

// Gives each test a context in which the base script has already run; its top-level classes stay
// visible to later evaluations there.
class JsBaseTypesEvalTest : public BindingTest {
protected:
  void SetUp() override {
    BindingTest::SetUp();
    // Attribute and AttributeSpace must exist before the base script runs, since it extends them
    // while it is being evaluated.
    ASSERT_EQ(EvalText(kStandIns), "ok");
    ASSERT_EQ(EvalText(BaseScript() + "'ok'"), "ok");
  }
};

TEST_F(JsBaseTypesEvalTest, ClassesMembersAndValues) {
  for (const ExpectedClass& c : kClasses) {
    const std::string name = c.name;
    // "extends" makes the base class the prototype of the derived constructor, so this checks the
    // real inheritance and not just the text.
    EXPECT_EQ(EvalText("String(Object.getPrototypeOf(" + name + ") === " + c.base + ")"), "true") << name;
    EXPECT_EQ(EvalText("Object.keys(" + name + ").map((k) => k + ':' + " + name + "[k]).join(',')"), c.members)
        << name;
  }
  EXPECT_EQ(EvalText("[typeof DataClassFlags.HasFiles, typeof ApplicationType.Web].join(',')"), "number,string");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(JsBaseTypesEvalTest, FixedValues) {
  // The operators jump from NextYear, 25, to LastNDays, 28; the two numbers between them must stay
  // unused.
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
  // The value is pasted in as source text, so "'1'" tests a string and "1" a number.
  for (auto [value, text] : cases) EXPECT_EQ(EvalText(std::string("__safeBoolToString(") + value + ")"), text) << value;
}

TEST_F(JsBaseTypesEvalTest, QueryGetClassSafe) {
  // The objects are put on globalThis so that the evaluations that follow can reach them. Invoice
  // stands for a record class, which is accepted through its dataClass member.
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
  for (auto [value, message] : refused)
    EXPECT_EQ(EvalText(std::string("(() => { try { __queryGetClassSafe(") + value +
                       "); return 'no throw'; } catch (e) { return typeof e + ': ' + e; } })()"),
              std::string("string: ") + message)
        << value;
}

TEST_F(JsBaseTypesEvalTest, DesignPropertyAndEmptyClasses) {
  // The name also serves as the label, and the type is the plain number 2 of
  // AttributeValueType.Integer. JSON.stringify keeps the order of the keys, so that order is
  // checked too.
  EXPECT_EQ(EvalText("JSON.stringify(new DesignProperty('width', AttributeValueType.Integer, 5, 1, [1, 5]).options)"),
            "{\"name\":\"width\",\"label\":\"width\",\"type\":2,\"value\":5,\"defaultValue\":1,\"values\":[1,5]}");
  EXPECT_EQ(EvalText("String(new DesignProperty('n') instanceof Attribute)"), "true");
  EXPECT_EQ(EvalText("String(new AttributeText() instanceof AttributeSpace)"), "true");
  EXPECT_EQ(EvalText("String(DesignPropertyValueType.Memo)"), "16");
}
