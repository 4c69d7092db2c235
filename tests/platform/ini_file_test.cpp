/*
 * Drives TIniFile against real files in temporary folders and checks both the values it returns
 * and the exact bytes left on disk. Values are written through one object, then read back either
 * raw or through a second TIniFile, so a mistake in saving is not hidden by a matching one in
 * parsing. Section and key lookups ignore case, saved lines end in CR LF, and a refused write has
 * to leave both the file and the values in memory unchanged.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::ReadFileText;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

TEST(IniFile, WritesSectionsAndComments) {
  TempDir dir;
  const std::string name = dir / "a.cfg";
  {
    TIniFile ini(name);
    EXPECT_FALSE(ini.SectionExists("Log"));
    ini.WriteString("Log", "LogLevel", "[Error]");
    // The leading semicolon goes into the file as part of the key, so the line reads back as a
    // comment and is absent from ReadSection below.
    ini.WriteString("Log", ";LogLevel", "[Error, Operation, Info]");
    ini.WriteInteger("Log", "LogHistoryLevel", 10);
    ini.WriteBool("Log", "Buffered", false);
    ini.WriteString("Other", "X", "1");
    ini.WriteString("log", "Extra", "e");  // joins the existing section
  }
  EXPECT_EQ(ReadFileText(name),
            "[Log]\r\nLogLevel=[Error]\r\n;LogLevel=[Error, Operation, Info]\r\nLogHistoryLevel=10\r\n"
            "Buffered=0\r\nExtra=e\r\n[Other]\r\nX=1\r\n");
  TIniFile ini(name);
  EXPECT_TRUE(ini.SectionExists("LOG"));
  EXPECT_EQ(ini.ReadString("log", "loglevel", "d"), "[Error]");
  EXPECT_EQ(ini.ReadString("Log", ";LogLevel", "d"), "d");  // comments are not keys
  EXPECT_EQ(ini.ReadSection("Log"), (std::vector<std::string>{"LogLevel", "LogHistoryLevel", "Buffered", "Extra"}));
}

TEST(IniFile, ReadsTolerantly) {
  TempDir dir;
  const std::string name = dir / "b.cfg";
  // LF line ends, a byte-order mark before a comment, and spaces around a key and its value. The
  // key a stands in both sections, so reading 9 from T shows that they are kept apart.
  WriteFileText(name, "\xEF\xBB\xBF; head\n[S]\n a = 1 \nb=x\nc=0x10\nd=-3\ne=2\n[T]\na=9\n");
  TIniFile ini(name);
  struct Case {
    const char* key;
    int32_t def;
    int32_t expected;
  } ints[] = {{"a", 7, 1}, {"b", 7, 7}, {"c", 7, 16}, {"d", 7, -3}, {"missing", 7, 7}};
  for (const auto& c : ints) EXPECT_EQ(ini.ReadInteger("S", c.key, c.def), c.expected) << c.key;
  EXPECT_TRUE(ini.ReadBool("S", "e", false));
  EXPECT_TRUE(ini.ReadBool("S", "d", false));  // any non-zero number
  EXPECT_TRUE(ini.ReadBool("S", "b", true));  // not a number: the default
  EXPECT_EQ(ini.ReadString("T", "a", ""), "9");
  TIniFile missing(dir / "none.cfg");
  EXPECT_EQ(missing.ReadString("S", "a", "def"), "def");
}

TEST(IniFile, RefusesLineBreaksInValues) {
  TempDir dir;
  TIniFile ini(dir / "c.cfg");
  EXPECT_THROW(ini.WriteString("S", "k", "a\r\nb=c"), EArgumentException);
  // This would be saved as k=x=a, where nothing tells any more where the key ends.
  EXPECT_THROW(ini.WriteString("S", "k=x", "a"), EArgumentException);
}

// Values written together land in one save; one that the file cannot hold refuses them all.
TEST(IniFile, WritesSeveralValuesInOneSave) {
  TempDir dir;
  const std::string name = dir / "d.cfg";
  TIniFile ini(name);
  ini.WriteStrings("Log", {{"LogLevel", "[Error]"}, {";LogLevel", "[Error, Info]"}, {"Buffered", "0"}});
  const std::string saved = "[Log]\r\nLogLevel=[Error]\r\n;LogLevel=[Error, Info]\r\nBuffered=0\r\n";
  EXPECT_EQ(ReadFileText(name), saved);
  // The first pair is valid and the second is not, so storing pair by pair would already have
  // changed LogLevel to [Info].
  EXPECT_THROW(ini.WriteStrings("Log", {{"LogLevel", "[Info]"}, {"k=x", "a"}}), EArgumentException);
  EXPECT_EQ(ReadFileText(name), saved);
  EXPECT_EQ(ini.ReadString("Log", "LogLevel", "d"), "[Error]") << "the refused write leaves the values as they were";
  ini.WriteString("Log", "Extra", "e");
  // This later save would also bring out any part of the refused write still held in memory.
  EXPECT_EQ(ReadFileText(name), saved + "Extra=e\r\n");
}

// A save writes back what was read: the byte-order mark that reading skipped, and a
// second one that reading took as part of the first line, so the file keeps its meaning.
TEST(IniFile, KeepsTheByteOrderMarkItRead) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string before;
    bool firstSectionReadable;
    std::string after;
  } cases[] = {
      {"none", "[S]\r\na=1\r\n", true, "[S]\r\na=1\r\n[T]\r\nb=2\r\n"},
      {"one", bom + "[S]\r\na=1\r\n", true, bom + "[S]\r\na=1\r\n[T]\r\nb=2\r\n"},
      {"two", bom + bom + "[S]\r\na=1\r\n", false, bom + bom + "[S]\r\na=1\r\n[T]\r\nb=2\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string name = dir / "bom.cfg";
    WriteFileText(name, c.before);
    {
      TIniFile ini(name);
      ASSERT_EQ(ini.SectionExists("S"), c.firstSectionReadable);
      ini.WriteString("T", "b", "2");
    }
    EXPECT_EQ(ReadFileText(name), c.after);
    TIniFile again(name);
    EXPECT_EQ(again.SectionExists("S"), c.firstSectionReadable);
    EXPECT_EQ(again.ReadString("S", "a", "none"), c.firstSectionReadable ? "1" : "none");
  }
}
