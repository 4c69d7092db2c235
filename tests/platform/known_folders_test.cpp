#include "platform/known_folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::ScopedEnv;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

TEST(KnownFolders, XdgVariablesAndFallbacks) {
  TempDir dir;
  const std::string home = dir.path();
  {
    ScopedEnv env{{"HOME", home},
                  {"XDG_DATA_HOME", std::nullopt},
                  {"XDG_STATE_HOME", std::nullopt},
                  {"XDG_CONFIG_HOME", std::nullopt},
                  {"XDG_CACHE_HOME", "relative/ignored"},
                  {"XDG_DOCUMENTS_DIR", std::nullopt}};
    EXPECT_EQ(KnownFolderPath(TKnownFolder::kfRoamingAppData), home + "/.local/share");
    EXPECT_EQ(KnownFolderPath(TKnownFolder::kfCommonAppData), home + "/.local/state");
    EXPECT_EQ(KnownFolderPath(TKnownFolder::kfConfig), home + "/.config");
    EXPECT_EQ(KnownFolderPath(TKnownFolder::kfCache), home + "/.cache");
    EXPECT_EQ(KnownFolderPath(TKnownFolder::kfDocuments), home + "/Documents");
    std::filesystem::create_directories(home + "/.config");
    WriteFileText(home + "/.config/user-dirs.dirs", "# x\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(KnownFolderPath(TKnownFolder::kfDocuments), home + "/Dokumente");
  }
  {
    ScopedEnv env{{"XDG_DATA_HOME", home + "/d/"}, {"XDG_STATE_HOME", home + "/s"},
                  {"XDG_CONFIG_HOME", home + "/c"}, {"XDG_CACHE_HOME", home + "/k"},
                  {"XDG_DOCUMENTS_DIR", home + "/docs"}, {"TMPDIR", home + "/t"},
                  {"XDG_RUNTIME_DIR", home + "/r"}};
    EXPECT_EQ(KnownFolderPath(TKnownFolder::kfRoamingAppData), home + "/d");
    EXPECT_EQ(KnownFolderPath(TKnownFolder::kfCommonAppData), home + "/s");
    EXPECT_EQ(KnownFolderPath(TKnownFolder::kfConfig), home + "/c");
    EXPECT_EQ(KnownFolderPath(TKnownFolder::kfCache), home + "/k");
    EXPECT_EQ(KnownFolderPath(TKnownFolder::kfDocuments), home + "/docs");
    EXPECT_EQ(KnownFolderPath(TKnownFolder::kfTemp), home + "/t");
    EXPECT_EQ(KnownFolderPath(TKnownFolder::kfRuntime), home + "/r");
  }
  {
    ScopedEnv env{{"TMPDIR", std::nullopt}};
    EXPECT_EQ(KnownFolderPath(TKnownFolder::kfTemp), "/tmp/velmoran-" + std::to_string(geteuid()));
  }
}

TEST(KnownFolders, ProgramAndNames) {
  std::string exe = ProgramFilePath();
  EXPECT_NE(exe.find("_tests"), std::string::npos) << exe;  // the running test program
  EXPECT_FALSE(SystemUserName().empty());
  EXPECT_LE(ComputerName().size(), 15u);
}

TEST(KnownFolders, Languages) {
  struct Case {
    const char* posix;
    const char* name;
  } cases[] = {{"en_US.UTF-8", "en-US"}, {"de_DE@euro", "de-DE"}, {"C", ""}, {"POSIX", ""}, {"", ""}, {"fr", "fr"}};
  for (const auto& c : cases) EXPECT_EQ(LocaleNameFromPosix(c.posix), c.name) << c.posix;
  {
    ScopedEnv env{{"LANGUAGE", "de_AT:C:en_GB"}};
    EXPECT_EQ(PreferredUILanguages(), (std::vector<std::string>{"de-AT", "en-GB"}));
  }
  {
    ScopedEnv env{{"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", "C.UTF-8"}};
    EXPECT_TRUE(PreferredUILanguages().empty());
  }
}
