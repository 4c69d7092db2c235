// Shortcuts as desktop entries: the file name takes ".desktop" in place of the extension,
// every value is escaped so that no text adds keys or changes the command, the arguments of
// a command-line text stay one word each, and names that are no file name are refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/desktop_shortcut.h"
#include "support/temp_env.h"

using namespace velmoran;

namespace {

bool Raises(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception&) {
    return true;
  }
  return false;
}

TEST(DesktopShortcut, SplitsACommandLineIntoWords) {
  struct TCase {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"  a  b ", {"a", "b"}},
      {"\"two words\" x", {"two words", "x"}},
      {"\"a \\\"q\\\" b\" c", {"a \"q\" b", "c"}},
      {"\"\"", {""}},
  };
  for (const TCase& c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.words) << c.text;
}

TEST(DesktopShortcut, EscapesTheValuesAndQuotesTheArguments) {
  const std::string text =
      DesktopEntryText("My\nTool", "/opt/my tools/run", {"plain", "two words", "50%", "a\"b", "back\\slash", "$x"});
  EXPECT_EQ(text,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=My\\nTool\n"
            "Exec=\"/opt/my tools/run\" plain \"two words\" 50%% \"a\\\\\"b\" \"back\\\\\\\\slash\" \"\\\\$x\"\n"
            "Path=/opt/my tools\n"
            "Terminal=false\n");
}

TEST(DesktopShortcut, WritesNameDotDesktopAndRefusesNamesThatAreNoFileName) {
  velmoran::testing::TempDir dir;
  const std::string written = WriteDesktopShortcut(dir.path(), "Tool.exe", "/usr/bin/env", "A=1 \"b c\"");
  EXPECT_EQ(written, dir / "Tool.desktop");
  const std::string text = velmoran::testing::ReadFileText(written);
  EXPECT_NE(text.find("Name=Tool\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Exec=/usr/bin/env A=1 \"b c\"\n"), std::string::npos) << text;
  EXPECT_EQ(WriteDesktopShortcut(dir.path(), "Plain", "/bin/true", ""), dir / "Plain.desktop");
  for (const char* bad : {"", "..", "a/b", "../x"})
    EXPECT_TRUE(Raises([&] { WriteDesktopShortcut(dir.path(), bad, "/bin/true", ""); })) << bad;
  EXPECT_TRUE(Raises([&] { WriteDesktopShortcut(dir.path(), "x", "", ""); }));
}

}  // namespace
