// "package.json": written from its template byte for byte (plain values as they are, other
// values JSON-escaped so the file stays JSON), and read back with its required members.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "client/application/packages/package.h"
#include "common/base/base_error.h"
#include "platform/exception.h"
#include "support/temp_env.h"

namespace velmoran {
namespace {

using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

std::string Blanks(size_t n) { return std::string(n, ' '); }

// None of these values needs JSON escaping, so the expected text can hold them exactly as they
// are.
TPackageInfo DemoInfo() {
  TPackageInfo info;
  info.Name = "demo-pack";
  info.Version = "1.2.3";
  info.Description = "Demo classes";
  info.Url = "https://example.org/demo";
  info.SystemId = "SYS-1";
  info.SystemName = "Sample";
  return info;
}

TEST(PackageJson, PlainValuesComeOutAsTheTemplateSays) {
  // The comparison is exact, so the blanks at the line ends count too. Their number differs from
  // line to line, and the closing brace has neither blanks nor a newline after it. Author and
  // engine do not come from DemoInfo; they are fixed text of the template.
  const std::string expected =
      "{" + Blanks(60) + "\n"
      "  \"name\": \"demo-pack\"," + Blanks(41) + "\n"
      "  \"description\": \"Demo classes\"," + Blanks(34) + "\n"
      "  \"version\": \"1.2.3\"," + Blanks(35) + "\n"
      "  \"author\": \"Velmoran\"," + Blanks(38) + "\n"
      "  \"links\": {" + Blanks(49) + "\n"
      "      \"npm\": \"https://example.org/demo\"" + Blanks(40) + "\n"
      "  }," + Blanks(57) + "\n"
      "  \"origin\": {" + Blanks(48) + "\n"
      "      \"name\": \"Sample\"," + Blanks(30) + "\n"
      "      \"id\": \"SYS-1\"" + Blanks(35) + "\n"
      "  }," + Blanks(57) + "\n"
      "  \"engine\": [" + Blanks(48) + "\n"
      "      \"node >=0.1.90\"" + Blanks(40) + "\n"
      "  ]" + Blanks(58) + "\n"
      "}";
  EXPECT_EQ(TPackage::PackageJsonText(DemoInfo()), expected);
}

TEST(PackageJson, ValuesWithQuotesAndBackslashesStayValidJsonAndReadBack) {
  TPackageInfo info = DemoInfo();
  // Holds a quote, a backslash, a real newline and something that looks like a placeholder. A
  // value must not be expanded in its turn: ${NAME} has to stay as it is and not become
  // "demo-pack".
  info.Description = "The \"demo\" classes\\tools\nline two ${NAME}";
  info.Url = "C:\\packages\\demo";
  info.SystemName = "Grüße \"Sample\"";
  const std::string text = TPackage::PackageJsonText(info);
  EXPECT_NE(text.find(R"("description": "The \"demo\" classes\\tools\nline two ${NAME}",)"), std::string::npos) << text;
  TempDir dir;
  // The three bytes in front are the UTF-8 byte-order mark, which ReadPackageInfo has to skip.
  WriteFileText(dir / "package.json", "\xEF\xBB\xBF" + text);
  // json.tool reads the text without the byte-order mark.
  WriteFileText(dir / "plain.json", text);
  // An independent parser confirms the syntax, since reader and writer could share a mistake. The
  // exit status is 0 only for valid JSON, so the test also fails where python3 cannot be run.
  EXPECT_EQ(std::system(("python3 -m json.tool '" + (dir / "plain.json") + "' > /dev/null 2>&1").c_str()), 0) << text;
  const TPackageInfo read = TPackage::ReadPackageInfo(dir.path());
  EXPECT_EQ(read.Name, info.Name);
  EXPECT_EQ(read.Version, info.Version);
  EXPECT_EQ(read.Description, info.Description);
  EXPECT_EQ(read.Url, info.Url);
  EXPECT_EQ(read.SystemId, info.SystemId);
  EXPECT_EQ(read.SystemName, info.SystemName);
}

// The cases fix these rules: "description" must be present but may be empty; "name" may be
// missing, and a missing "version" reads as "0.0.1"; "links", if given, must be an object with
// "npm"; "origin" needs both "id" and "name". No file at all is no error and leaves every checked
// field empty, the version included.
TEST(PackageJson, ReadsTheDescriptionWithItsRequiredMembers) {
  struct TCase {
    const char* text;  // nullptr: no package.json
    bool fails;
    const char* name = "";
    const char* version = "";
    const char* description = "";
    const char* url = "";
    const char* systemId = "";
  } cases[] = {
      {nullptr, false, "", "", "", "", ""},
      {R"({"description": "d"})", false, "", "0.0.1", "d", "", ""},
      {R"({"name": "p", "version": "2.0.0", "description": "d", "links": {"npm": "u"}, "origin": {"id": "I", "name": "N"}})",
       false, "p", "2.0.0", "d", "u", "I"},
      {"\xEF\xBB\xBF{\"name\": \"bom\", \"description\": \"\"}", false, "bom", "0.0.1", "", "", ""},
      {R"({"name": "p"})", true},
      {R"({"description": "d", "origin": {"name": "N"}})", true},
      {R"({"description": "d", "origin": {"id": "I"}})", true},
      {R"({"description": "d", "links": {}})", true},
      {R"({"description": "d", "links": "u"})", true},
      {R"([{"description": "d"}])", true},
      {R"("just text")", true},
      {"{\"description\": ", true},
  };
  for (const TCase& c : cases) {
    // A new folder for each case, so the case without a file cannot find the one of an earlier
    // case.
    TempDir dir;
    if (c.text) WriteFileText(dir / "package.json", c.text);
    if (c.fails) {
      EXPECT_THROW(TPackage::ReadPackageInfo(dir.path()), Exception) << c.text;
      continue;
    }
    const TPackageInfo info = TPackage::ReadPackageInfo(dir.path());
    // A std::string must not be built from a null pointer, so the case without a file gets a text
    // of its own for the messages.
    const std::string shown = c.text ? c.text : "(none)";
    EXPECT_EQ(info.Name, c.name) << shown;
    EXPECT_EQ(info.Version, c.version) << shown;
    EXPECT_EQ(info.Description, c.description) << shown;
    EXPECT_EQ(info.Url, c.url) << shown;
    EXPECT_EQ(info.SystemId, c.systemId) << shown;
  }
}

}  // namespace
}  // namespace velmoran
