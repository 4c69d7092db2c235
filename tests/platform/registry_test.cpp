#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::ReadFileText;
using velmoran::testing::ScopedEnv;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

TEST(Registry, DefaultStoreFollowsXdgConfigHome) {
  TempDir dir;
  {
    ScopedEnv env{{"XDG_CONFIG_HOME", dir.path()}};
    EXPECT_EQ(TRegistry::DefaultStoreFolder(), dir.path() + "/velmoran");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Velmoran", true));
    reg.WriteString("A", "1");
    struct stat st {};
    ASSERT_EQ(stat((dir.path() + "/velmoran/registry.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  {
    ScopedEnv env{{"XDG_CONFIG_HOME", std::nullopt}, {"HOME", dir.path()}};
    EXPECT_EQ(TRegistry::DefaultStoreFolder(), dir.path() + "/.config/velmoran");
  }
}

TEST(Registry, KeysAndTypedValues) {
  TempDir dir;
  TRegistry reg(dir / "store");
  EXPECT_FALSE(reg.KeyExists("\\Software\\Velmoran"));
  EXPECT_FALSE(reg.OpenKey("\\Software\\Velmoran", false));
  ASSERT_TRUE(reg.OpenKey("\\Software\\Velmoran\\App", true));
  EXPECT_EQ(reg.CurrentPath(), "\\Software\\Velmoran\\App");
  reg.WriteString("Text", "#N:42");
  reg.WriteInteger("Num", -5);
  reg.WriteBinaryData("Bin", {0, 1, 0xFF});
  reg.WriteDateTime("When", 45000.25);
  reg.WriteString("text", "replaced");  // names ignore case and keep their first spelling

  TRegistry other(dir / "store");
  ASSERT_TRUE(other.OpenKey("\\software\\VELMORAN\\app", false));
  EXPECT_EQ(other.GetValueNames(), (std::vector<std::string>{"Text", "Num", "Bin", "When"}));
  EXPECT_EQ(other.ReadString("TEXT"), "replaced");
  EXPECT_EQ(other.ReadInteger("Num"), -5);
  EXPECT_EQ(other.ReadBinaryData("Bin"), (std::vector<uint8_t>{0, 1, 0xFF}));
  EXPECT_DOUBLE_EQ(other.ReadDateTime("When"), 45000.25);
  EXPECT_EQ(other.GetDataType("Num"), TRegDataType::rdInteger);
  EXPECT_EQ(other.GetDataType("Nope"), TRegDataType::rdUnknown);
  EXPECT_EQ(other.ReadString("Nope"), "");
  EXPECT_THROW(other.ReadString("Num"), ERegistryException);
  EXPECT_THROW(other.ReadInteger("Nope"), ERegistryException);

  EXPECT_TRUE(other.DeleteValue("num"));
  EXPECT_FALSE(other.DeleteValue("num"));
  EXPECT_FALSE(other.ValueExists("Num"));
  EXPECT_TRUE(other.ValueExists("Bin"));
}

TEST(Registry, RelativeKeysSubkeysAndDelete) {
  TempDir dir;
  TRegistry reg(dir.path());
  ASSERT_TRUE(reg.OpenKey("\\Software\\Velmoran", true));
  ASSERT_TRUE(reg.CreateKey("cache\\ForRemoval"));
  ASSERT_TRUE(reg.CreateKey("App"));
  ASSERT_TRUE(reg.CreateKey("App\\Child"));
  EXPECT_TRUE(reg.KeyExists("\\Software\\Velmoran\\cache\\ForRemoval"));
  EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"cache", "App"}));
  EXPECT_TRUE(reg.HasSubKeys());
  EXPECT_TRUE(reg.DeleteKey("App"));
  EXPECT_FALSE(reg.KeyExists("App\\Child"));
  EXPECT_FALSE(reg.DeleteKey("App"));
  EXPECT_TRUE(reg.KeyExists("cache"));
  // A key named like the start of another is not deleted with it.
  ASSERT_TRUE(reg.CreateKey("cacheX"));
  EXPECT_TRUE(reg.DeleteKey("cache"));
  EXPECT_TRUE(reg.KeyExists("cacheX"));
}

TEST(Registry, ReadOnlyKeyRefusesWrites) {
  TempDir dir;
  TRegistry reg(dir.path());
  ASSERT_TRUE(reg.CreateKey("\\K"));
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\K"));
  EXPECT_THROW(reg.WriteString("a", "b"), ERegistryException);
  EXPECT_FALSE(reg.OpenKeyReadOnly("\\Missing"));
}

TEST(Registry, DamagedStoreRaises) {
  TempDir dir;
  // Nesting far deeper than any call stack holds, complete and cut off, at the top and
  // where a value's data belongs.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string damaged[] = {
      "{not json",
      "[]",
      "{\"keys\":[{\"values\":[]}]}",
      "{\"keys\":[{\"path\":\"K\",\"values\":[{\"name\":\"a\",\"type\":\"binary\",\"data\":\"XYZ\"}]}]}",
      deep,
      std::string(100000, '['),
      "{\"keys\":" + std::string(100000, '{'),
      "{\"keys\":[{\"path\":\"K\",\"values\":[{\"name\":\"a\",\"type\":\"string\",\"data\":" + deep + "}]}]}",
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text.substr(0, 80));
    WriteFileText(dir / "registry.json", text);
    TRegistry reg(dir.path());
    EXPECT_THROW(reg.KeyExists("\\K"), ERegistryException);
    EXPECT_THROW(reg.CreateKey("\\K"), ERegistryException);
    EXPECT_EQ(ReadFileText(dir / "registry.json"), text);  // a damaged store is never overwritten
  }
}

// The file as a user writes it by hand: a key's path with or without its leading "\" (and
// the same key under both spellings) reads as one key; what the top level holds beside
// "keys" is named by the survey and kept when the store is written again.
TEST(Registry, HandWrittenStore) {
  TempDir dir;
  WriteFileText(dir / "registry.json",
                R"({"\\Software\\Velmoran\\velmoran.command": {"CAFile": "/guess.pem"},
                    "keys": [
                      {"path": "\\Software\\Velmoran\\velmoran.command",
                       "values": [{"name": "CAFile", "type": "string", "data": "/ca.pem"}]},
                      {"path": "Software\\Velmoran\\velmoran.command\\",
                       "values": [{"name": "CAFile", "type": "string", "data": "/second.pem"},
                                  {"name": "AllowPlainTcp", "type": "string", "data": "true"}]}
                    ],
                    "comment": ["kept", {"as": 1}]})");
  TRegistry reg(dir.path());
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Velmoran\\velmoran.command"));
  EXPECT_EQ(reg.ReadString("CAFile"), "/ca.pem");  // the first spelling's value stays
  EXPECT_EQ(reg.ReadString("AllowPlainTcp"), "true");
  TRegistrySurvey survey = reg.Survey();
  ASSERT_EQ(survey.keys.size(), 1u);
  EXPECT_EQ(survey.keys[0].path, "\\Software\\Velmoran\\velmoran.command");
  EXPECT_EQ(survey.keys[0].valueNames, (std::vector<std::string>{"CAFile", "AllowPlainTcp"}));
  EXPECT_EQ(survey.ignoredMembers,
            (std::vector<std::string>{"\\Software\\Velmoran\\velmoran.command", "comment"}));

  // A change writes the keys in their stored form and keeps the other members.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Velmoran\\velmoran.command", false));
  reg.WriteString("OpenAIHost", "chat.example");
  const std::string written = ReadFileText(dir / "registry.json");
  EXPECT_NE(written.find(R"("path": "Software\\Velmoran\\velmoran.command")"), std::string::npos) << written;
  EXPECT_NE(written.find(R"("comment": ["kept",{"as":1}])"), std::string::npos) << written;
  TRegistry again(dir.path());
  ASSERT_TRUE(again.OpenKeyReadOnly("\\Software\\Velmoran\\velmoran.command"));
  EXPECT_EQ(again.GetValueNames(), (std::vector<std::string>{"CAFile", "AllowPlainTcp", "OpenAIHost"}));
  EXPECT_EQ(again.Survey().ignoredMembers, survey.ignoredMembers);
}

// A member beside "keys" nested deeper than the store writes back makes the store damaged,
// never a deep recursion.
TEST(Registry, DeeplyNestedForeignMemberIsDamage) {
  TempDir dir;
  const std::string text = "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"keys\":[]}";
  WriteFileText(dir / "registry.json", text);
  TRegistry reg(dir.path());
  EXPECT_THROW(reg.Survey(), ERegistryException);
  EXPECT_THROW(reg.CreateKey("\\K"), ERegistryException);
  EXPECT_EQ(ReadFileText(dir / "registry.json"), text);
}
