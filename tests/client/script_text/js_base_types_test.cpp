/*
 * Checks the text that JSGenerate_BaseTypes writes, both as a script and as TypeScript
 * declarations, against the shared table of expected classes. The text tests go through the table
 * row by row and look for each class in turn, then compare selected lines and the number of
 * members. Another test pins down what the call does to strings that already hold text. The last
 * one writes the declarations to a temporary folder and runs the TypeScript compiler on them, and
 * is skipped where the compiler is missing.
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
#include "client/script_text/js_base_types_cases.h"

using namespace velmoran;
using namespace velmoran::test::base_types;

TEST(JsBaseTypesTest, ScriptTextFrameAndClassOrder) {
  const std::string script = BaseScript();
  EXPECT_EQ(script.rfind("'use strict';\n", 0), 0u);
  const std::string last = "//" + std::string(82, '*') + "\n";
  // Must stop the test here: with a shorter script the unsigned subtraction below would wrap
  // around and substr would throw.
  ASSERT_GE(script.size(), last.size());
  EXPECT_EQ(script.substr(script.size() - last.size()), last);
  size_t previous = 0;
  for (const ExpectedClass& c : kClasses) {
    // The leading line break ties the match to the start of a line, and the closing " {" makes the
    // base class match in full.
    const size_t at = script.find(std::string("\nclass ") + c.name + " extends " + c.base + " {");
    ASSERT_NE(at, std::string::npos) << c.name;
    // Each search starts at the beginning of the script, so the order is checked only by this
    // comparison with the position of the class before.
    EXPECT_GT(at, previous) << c.name;
    previous = at;
  }
  EXPECT_GT(script.find("function __queryGetClassSafe(dataClass)"), previous);
  EXPECT_GT(script.find("function __safeBoolToString(val)"), script.find("function __queryGetClassSafe"));
  EXPECT_NE(script.find("static HasFiles = 1 << 9;"), std::string::npos);
}

TEST(JsBaseTypesTest, DeclarationsAreFilledOnlyWhenAsked) {
  // The strings start filled to show the difference: the script is replaced rather than appended
  // to, and the declarations keep "kept" until the call asks for them, when they are replaced too.
  std::string script = "old script", declarations = "kept";
  JSGenerate_BaseTypes(script, declarations, false);
  EXPECT_EQ(declarations, "kept");
  EXPECT_EQ(script, BaseScript());
  JSGenerate_BaseTypes(script, declarations, true);
  EXPECT_EQ(script, BaseScript());
  EXPECT_EQ(declarations, BaseDeclarations());
  EXPECT_EQ(declarations.rfind("declare class AttributeKind extends Number {\n", 0), 0u);
}

TEST(JsBaseTypesTest, DeclarationTwin) {
  const std::string declarations = BaseDeclarations();
  const std::vector<std::string> lines = Lines(declarations);
  // One class after the other, in the script's order, each closed before the next opens.
  size_t index = 0;
  for (const ExpectedClass& c : kClasses) {
    // Compared as a prefix because the line ends differ: " {" after AttributeKind, "{" after
    // DesignProperty and "{}" after AttributeText.
    const std::string head = std::string("declare class ") + c.name + " extends " + c.base;
    while (index < lines.size() && lines[index].rfind(head, 0) != 0) ++index;
    ASSERT_LT(index, lines.size()) << c.name;
    // Steps past the line just found. The index never goes back, so a class declared before its
    // predecessor in the table is not found and the assertion above fails.
    ++index;
  }
  // These lines must match whole, including spellings that vary between classes: HasFiles is a
  // "number", ReadOnly a "Number", and Search ends without a semicolon.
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
  // Here UserTemplate comes before UserDialog, the reverse of the table, so the members of a
  // declaration cannot be checked against the table's order.
  EXPECT_NE(declarations.find("  static readonly UserControl: string\n"
                              "  static readonly UserTemplate: string\n"
                              "  static readonly UserDialog: string\n"),
            std::string::npos);
  EXPECT_EQ(declarations.find("__safeBoolToString"), std::string::npos);
  EXPECT_EQ(declarations.find("__queryGetClassSafe"), std::string::npos);
  // As many member lines as the script has members.
  size_t members = 0, expected = 0;
  for (const std::string& line : lines) members += line.rfind("  static readonly ", 0) == 0;
  // ImageKind has four commas and counts as five members. Classes with an empty list, such as
  // AttributeText, must be skipped, or the added one would count a member they don't have.
  for (const ExpectedClass& c : kClasses)
    if (*c.members) expected += 1 + static_cast<size_t>(std::count(c.members, c.members + strlen(c.members), ','));
  EXPECT_EQ(members, expected);
}

// The declarations are valid TypeScript over stand-ins of the script interface's classes.
// The files are ".ts" files, so that --skipLibCheck skips only the compiler's own library.
TEST(JsBaseTypesTest, DeclarationsPassTheTypeScriptCompiler) {
  const char* const tsc = "/usr/bin/tsc";
  if (!std::filesystem::exists(tsc)) GTEST_SKIP() << "no TypeScript compiler at " << tsc;
  // The process id keeps test processes running at the same time apart. Clearing the folder first
  // removes what an earlier process with the same id may have left.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("velmoran_base_types_tsc_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The stream is a temporary that is closed at the end of the statement, so the file is complete
  // on disk before the compiler starts.
  std::ofstream(dir / "standins.ts", std::ios::binary) << "declare class AttributeSpace {}\n"
                                                         "declare class Attribute { constructor(options?: any); }\n"
                                                         "declare type AttributeValueArray = any[];\n";
  std::ofstream(dir / "base.ts", std::ios::binary) << BaseDeclarations();
  // Run inside the folder: the process's own working folder may be gone by now.
  const std::string command = "cd '" + dir.string() + "' && " + tsc +
                              " --noEmit --strict --skipLibCheck standins.ts base.ts > out.txt 2>&1";
  const int status = std::system(command.c_str());
  std::stringstream output;
  output << std::ifstream(dir / "out.txt").rdbuf();
  // The output has been read into memory by now, so the folder can go before the check and is
  // removed on failure as well.
  std::filesystem::remove_all(dir);
  EXPECT_EQ(status, 0) << output.str();
}
