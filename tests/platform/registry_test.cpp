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
