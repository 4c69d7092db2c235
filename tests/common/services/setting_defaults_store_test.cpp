#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "common/services/environment.h"
#include "common/services/setting_defaults.h"
#include "platform/registry.h"
#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::ScopedEnv;
using velmoran::testing::TempDir;

namespace {

const std::string kSection = "\\Software\\Velmoran\\";

void WriteHost(const std::string& value) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kSection + Environment().ApplicationName(), true));
  reg.WriteString(kOpenAIHostSetting.Name, value);
}

// Rewrites the store file in place (same file, same size), as another program may.
void RewriteInPlace(const std::string& from, const std::string& to) {
  const std::string file = TRegistry().StoreFile();
  std::string text;
  {
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << text;
  ASSERT_EQ(from.size(), to.size());
  text.replace(at, from.size(), to);
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

// A setting is read from the store as it is at the time of the read: a value written,
// changed, deleted or rewritten in place since the last read (by this process or another),
// and a store that moved or went away, are all seen at the next read.
TEST(SettingDefaultsStore, EveryReadSeesTheStoreAsItIsNow) {
  TempDir dir;
  ScopedEnv env{{"VELMORAN_OPENAI_HOST", std::nullopt}, {"XDG_CONFIG_HOME", dir / "one"}};
  const std::string builtIn = kOpenAIHostSetting.Default;
  struct Step {
    const char* name;
    std::function<void()> change;
    std::string expected;
  } steps[] = {
      {"no store", [] {}, builtIn},
      {"written", [] { WriteHost("first.example"); }, "first.example"},
      {"read again", [] {}, "first.example"},
      {"changed", [] { WriteHost("second.example"); }, "second.example"},
      {"rewritten in place", [] { RewriteInPlace("second.example", "third0.example"); }, "third0.example"},
      {"another store", [&] { env.Set("XDG_CONFIG_HOME", dir / "two"); }, builtIn},
      {"written there", [] { WriteHost("two.example"); }, "two.example"},
      {"the first store again", [&] { env.Set("XDG_CONFIG_HOME", dir / "one"); }, "third0.example"},
      {"deleted",
       [] {
         TRegistry reg;
         ASSERT_TRUE(reg.OpenKey(kSection + Environment().ApplicationName(), false));
         ASSERT_TRUE(reg.DeleteValue(kOpenAIHostSetting.Name));
       },
       builtIn},
      {"written once more", [] { WriteHost("fourth.example"); }, "fourth.example"},
      {"store removed", [&] { std::filesystem::remove_all(dir / "one"); }, builtIn},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    EXPECT_EQ(ReadBuiltInSetting(kOpenAIHostSetting), step.expected);
  }
}
