/*
 * Checks how TOrvEnvironment turns a program path and environment variables into folders, names
 * and a language, which folders it makes and with what rights, and how it reports a set-up that
 * fails. The constructor does the set-up, so variables and umask have to be in place before an
 * object is built; most tests get them from a TempHome. Further tests cover the computer
 * identifier kept in the registry store and the private cache tree. The umask, the log's echo and
 * the process-wide Environment() outlive a test, so tests that change them put them back.
 */
#include "common/services/environment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <regex>

#include "common/services/log.h"
#include "common/services/setting_defaults.h"
#include "platform/exception.h"
#include "platform/known_folders.h"
#include "platform/registry.h"
#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::ScopedEnv;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;
namespace fs = std::filesystem;

namespace {

// A temporary home with every XDG folder below it.
struct TempHome {
  // Members are built in this order and destroyed in reverse: home needs the path of dir, and the
  // variables that point into the folder go before the folder does.
  TempDir dir;
  ScopedEnv env;
  std::string home;
  TempHome() : home(dir.path()) {
    env.Set("HOME", home);
    env.Set("XDG_DATA_HOME", home + "/data");
    env.Set("XDG_STATE_HOME", home + "/state");
    env.Set("XDG_CONFIG_HOME", home + "/config");
    env.Set("XDG_CACHE_HOME", home + "/cache");
    env.Set("XDG_DOCUMENTS_DIR", home + "/docs");
    env.Set("TMPDIR", home + "/tmp");
    // With PROGRAMFILES set, a program outside that folder logs beside itself, so a value
    // inherited from the machine would change the expected log folder.
    env.Set("PROGRAMFILES", std::nullopt);
    // These three take precedence over LANG by convention; with them gone, LANG alone decides, and
    // de_AT.UTF-8 becomes "de-AT".
    env.Set("LANGUAGE", std::nullopt);
    env.Set("LC_ALL", std::nullopt);
    env.Set("LC_MESSAGES", std::nullopt);
    env.Set("LANG", "de_AT.UTF-8");
    // Just bin is made here. The data, state and tmp folders stay missing so that a test can see
    // the environment make them.
    fs::create_directories(home + "/bin");
  }
};

}  // namespace

TEST(Environment, EveryDirectory) {
  TempHome t;
  const std::string h = t.home;
  // No file exists at this path: the names come from the text of the path alone, and CommandPath
  // stays empty because no command file is found.
  TOrvEnvironment env(h + "/bin/velmoran.command");
  // Mind the endings: ClassRootDir has no closing slash while AppsRootDir has one, so code that
  // appends a name has to treat them differently.
  struct Case {
    const char* name;
    std::string got, expected;
    // True asks for a check that the folder exists; false means that existence is not checked, not
    // that the folder must be missing.
    bool created;
  } cases[] = {
      {"ApplicationFileName", env.ApplicationFileName(), h + "/bin/velmoran.command", false},
      {"ApplicationName", env.ApplicationName(), "velmoran.command", false},
      {"ApplicationDir", env.ApplicationDir(), h + "/bin/", false},
      {"TemporaryDir", env.TemporaryDir(), h + "/tmp/velmoran.command/", true},
      {"ApplicationDataDir", env.ApplicationDataDir(), h + "/data/Velmoran/velmoran.command/", true},
      {"CommonApplicationDataDir", env.CommonApplicationDataDir(), h + "/state/Velmoran/velmoran.command/", true},
      {"LogDir", env.LogDir(), h + "/state/Velmoran/velmoran.command/", true},
      {"DebuggerDataDir", env.DebuggerDataDir(), h + "/data/Velmoran/velmoran.command/debugger/", false},
      {"MyDocuments", env.MyDocuments(), h + "/docs/", false},
      {"CacheRootDirDefault", env.CacheRootDirDefault(), h + "/docs/", false},
      {"CacheRootDir", env.CacheRootDir(), h + "/docs/Velmoran/", false},
      {"ClassRootDir", env.ClassRootDir(), h + "/docs/Velmoran/Classes", false},
      {"AppsRootDir", env.AppsRootDir(), h + "/docs/Velmoran/Apps/", false},
      {"AppsRootDirNoTrailingDelimiter", env.AppsRootDirNoTrailingDelimiter(), h + "/docs/Velmoran/Apps", false},
      {"StorageDriverDir", env.StorageDriverDir(), h + "/bin/drivers/", false},
      {"ApplicationHelpPath", env.ApplicationHelpPath(), h + "/bin/help/", false},
      {"CommandPath", env.CommandPath(), "", false},
      {"ApplicationLanguage", env.ApplicationLanguage(), "de-AT", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got, c.expected) << c.name;
    if (c.created) {
      EXPECT_TRUE(fs::is_directory(c.got)) << c.name;
    }
  }
  // User and computer names depend on the machine, so just their form can be checked.
  EXPECT_FALSE(env.SystemUser().empty());
  EXPECT_LE(env.Computer().size(), 15u);
}

// The temporary folder and the log's folders are the user's alone.
TEST(Environment, PrivateFoldersAreCreatedPrivate) {
  TempHome t;
  // Under umask 022 a folder made with the usual mode 0777 would end up as 0755, so finding 0700
  // shows that the mode was asked for. The umask belongs to the whole process and is put back
  // before an assertion can leave the test.
  const mode_t oldMask = umask(022);
  TOrvEnvironment env(t.home + "/bin/velmoran.command");
  umask(oldMask);
  for (const std::string& dir : {env.TemporaryDir(), env.LogDir(), env.CommonApplicationDataDir()}) {
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0) << dir;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
  }
}

// Under umask 000 every folder the environment makes, the standard parents of the XDG
// base folders included (~/.local, ~/.local/share, ~/.local/state), is the user's alone.
TEST(Environment, FoldersMadeUnderUmask000AreTheUsersAlone) {
  TempHome t;
  // Without these two variables the data and state folders fall back to ~/.local/share and
  // ~/.local/state below the temporary HOME.
  t.env.Set("XDG_DATA_HOME", std::nullopt);
  t.env.Set("XDG_STATE_HOME", std::nullopt);
  // A umask of 0 takes no bits away, so a parent folder made without an explicit mode would show
  // up here as open to others.
  const mode_t oldMask = umask(0);
  TOrvEnvironment env(t.home + "/bin/app");
  umask(oldMask);
  const std::string h = t.home;
  for (const std::string& dir : {h + "/.local", h + "/.local/share", h + "/.local/share/Velmoran",
                                 h + "/.local/share/Velmoran/app", h + "/.local/state", h + "/.local/state/Velmoran",
                                 h + "/.local/state/Velmoran/app", h + "/tmp", h + "/tmp/app"}) {
    struct stat st {};
    // lstat reports on the entry itself, so a link to a private folder would not pass, and the
    // mask 07777 also catches set-id and sticky bits.
    ASSERT_EQ(lstat(dir.c_str(), &st), 0) << dir;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << dir;
  }
  EXPECT_EQ(env.ApplicationDataDir(), h + "/.local/share/Velmoran/app/");
}

// A temporary folder that someone else made first, or that others may enter, is refused:
// no temporary file is named in it, and the other folders are still set up.
TEST(Environment, RefusesATemporaryFolderThatIsNotPrivate) {
  struct Case {
    const char* name;
    std::function<bool(const std::string& dir)> prepare;  // false: cannot be staged here
    const char* reason;
  } cases[] = {
      {"writable by others",
       [](const std::string& dir) {
         fs::create_directories(dir);
         // The mode is set by chmod because the umask would cut it down at creation.
         return chmod(dir.c_str(), 0777) == 0;
       },
       "mode 0777"},
      {"another user's",
       [](const std::string& dir) {
         // Giving a folder away needs root. The mode stays 0700, so the owner is the one thing
         // left to object to.
         if (geteuid() != 0) return false;
         fs::create_directories(dir);
         return chmod(dir.c_str(), 0700) == 0 && chown(dir.c_str(), 65534, 65534) == 0;
       },
       "belongs to another user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome t;
    fs::create_directories(t.home + "/tmp");
    // The environment will arrive at this same path: TMPDIR followed by the program's name, "app".
    const std::string taken = t.home + "/tmp/app";
    if (!c.prepare(taken)) {
      // As root a case that cannot be staged is a failure; for other users it is just skipped.
      ASSERT_NE(geteuid(), 0u) << "cannot stage: " << c.name;
      std::cout << "skipped (needs root): " << c.name << "\n";
      continue;
    }
    TOrvEnvironment env(t.home + "/bin/app");
    // The constructor does not raise for a refused folder. It leaves the name empty, and the error
    // with its reason comes when a temporary file is asked for.
    EXPECT_EQ(env.TemporaryDir(), "");
    try {
      env.TemporaryFile("json");
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_NE(e.Message().find(taken), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find(c.reason), std::string::npos) << e.Message();
    }
    EXPECT_EQ(env.LogDir(), t.home + "/state/Velmoran/app/");
    EXPECT_TRUE(fs::is_directory(env.LogDir()));
  }
}

// A folder that cannot be made (a full disk, here a file in its way) stops the set-up: the
// cache root stays empty and the reason, with the system's message, is kept for the caller.
TEST(Environment, AFolderThatCannotBeMadeKeepsItsReason) {
  TempHome t;
  // XDG_DATA_HOME names this path, so making a folder below it fails with the system's "Not a
  // directory".
  WriteFileText(t.home + "/data", "a file where the folder belongs");
  TOrvEnvironment env(t.home + "/bin/app");
  EXPECT_EQ(env.CacheRootDirDefault(), "");
  EXPECT_EQ(env.CacheRootDir(), "");
  EXPECT_NE(env.SetUpFailure().find(t.home + "/data"), std::string::npos) << env.SetUpFailure();
  EXPECT_NE(env.SetUpFailure().find("Not a directory"), std::string::npos) << env.SetUpFailure();
  fs::remove(t.home + "/data");
  // The failure belongs to one object: a new one, built after the obstacle is gone, has none.
  EXPECT_EQ(TOrvEnvironment(t.home + "/bin/app").SetUpFailure(), "");
}

TEST(Environment, ProgramNameAndCommandPath) {
  TempHome t;
  WriteFileText(t.home + "/bin/velmoran.command", "");
  // The command file is looked for beside the program first. The ending .exe is dropped from the
  // name, while an ending such as .command is kept.
  EXPECT_EQ(TOrvEnvironment(t.home + "/bin/tool.exe").CommandPath(), t.home + "/bin/velmoran.command");
  EXPECT_EQ(TOrvEnvironment(t.home + "/bin/tool.exe").ApplicationName(), "tool");
  fs::create_directories(t.home + "/Command");
  fs::create_directories(t.home + "/Other");
  WriteFileText(t.home + "/Command/velmoran.command", "");
  // Nothing lies beside Other/x, so the file is found in the sibling folder Command.
  EXPECT_EQ(TOrvEnvironment(t.home + "/Other/x").CommandPath(), t.home + "/Command/velmoran.command");
}

TEST(Environment, LogDirFollowsProgramFiles) {
  TempHome t;
  const std::string h = t.home;
  struct Case {
    // An unset and an empty PROGRAMFILES mean the same: the log goes to the state folder wherever
    // the program is.
    std::optional<std::string> programFiles;
    std::string program;
    std::string expectedLogDir;
  } cases[] = {
      {h + "/pf", h + "/pf/Velmoran/app", h + "/state/Velmoran/app/"},
      {h + "/pf", h + "/elsewhere/app", h + "/elsewhere/"},
      {std::nullopt, h + "/elsewhere/app", h + "/state/Velmoran/app/"},
      {"", h + "/elsewhere/app", h + "/state/Velmoran/app/"},
  };
  for (const auto& c : cases) {
    t.env.Set("PROGRAMFILES", c.programFiles);
    // Built after PROGRAMFILES is set, and anew for each case. The folder "elsewhere" is not made
    // by the test, so finding it shows that the environment makes its log folder there too.
    TOrvEnvironment env(c.program);
    EXPECT_EQ(env.LogDir(), c.expectedLogDir) << c.program;
    EXPECT_TRUE(fs::is_directory(env.LogDir()));
  }
}

TEST(Environment, TemporaryFileAndCacheRoot) {
  TempHome t;
  TOrvEnvironment env(t.home + "/bin/app");
  const std::string tmp = env.TemporaryDir();
  // The dot of the extension may be given or left out, an empty extension becomes "~tmp", and a
  // prefix goes before the 32 hexadecimal digits.
  struct Case {
    std::string got, pattern;
  } cases[] = {
      {env.TemporaryFile("json"), tmp + "[0-9A-F]{32}\\.json"},
      {env.TemporaryFile(".json"), tmp + "[0-9A-F]{32}\\.json"},
      {env.TemporaryFile(""), tmp + "[0-9A-F]{32}\\.~tmp"},
      {env.TemporaryFile("pre_", "txt"), tmp + "pre_[0-9A-F]{32}\\.txt"},
  };
  for (const auto& c : cases) EXPECT_TRUE(std::regex_match(c.got, std::regex(c.pattern))) << c.got;
  // A call just makes up a name; creating the file is left to the caller.
  EXPECT_FALSE(fs::exists(cases[0].got));
  env.SetCacheRootDir("/x/cache");
  // The names are appended to the cache root as it stands, so a root set without a closing slash
  // gives "/x/cacheClasses" instead of a folder below it.
  EXPECT_EQ(env.ClassRootDir(), "/x/cacheClasses");
  EXPECT_EQ(env.AppsRootDir(), "/x/cacheApps/");
  // The default root and the cache root are separate values: setting the default afterwards does
  // not move the cache root.
  env.SetCacheRootDirDefault("/y/");
  EXPECT_EQ(env.CacheRootDirDefault(), "/y/");
  EXPECT_EQ(env.CacheRootDir(), "/x/cache");
  env.SetApplicationLanguage("fr-FR");
  EXPECT_EQ(env.ApplicationLanguage(), "fr-FR");
}

TEST(Environment, ComputerUID) {
  TempHome t;
  {
    TOrvEnvironment env(t.home + "/bin/app");
    EXPECT_EQ(env.GetComputerUID(), "");  // no key: no identifier, nothing created
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists(kComputerUIDKey));
  }
  TRegistry reg;
  // The key's existence is what switches the identifier on; the first request then makes one and
  // stores it, and another program reads the same one.
  ASSERT_TRUE(reg.CreateKey(kComputerUIDKey));
  std::string first = TOrvEnvironment(t.home + "/bin/app").GetComputerUID();
  EXPECT_TRUE(std::regex_match(first, std::regex("[0-9A-F]{32}"))) << first;
  EXPECT_EQ(TOrvEnvironment(t.home + "/bin/other").GetComputerUID(), first);
  ASSERT_TRUE(reg.OpenKey(kComputerUIDKey, false));
  // The 128 bits are stored as twelve decimal numbers named like window positions, not as
  // hexadecimal text.
  std::string value = reg.ReadString(kComputerUIDValue);
  EXPECT_TRUE(std::regex_match(value, std::regex("limit0=\\d+,limit1=\\d+,limit2=\\d+,limit3=\\d+,left=\\d+,top=\\d+,"
                                                 "navleft=\\d+,navtop=\\d+,msgleft=\\d+,msgtop=\\d+,toolleft=\\d+,"
                                                 "tooltop=\\d+")))
      << value;

  reg.WriteString(kComputerUIDValue,
                  "limit0=4660,limit1=22136,limit2=43981,limit3=61183,left=1,top=2,navleft=3,navtop=4,msgleft=5,"
                  "msgtop=6,toolleft=7,tooltop=255");
  // The four limits give four digits each and the other eight items two: 4660 is 1234, 22136 is
  // 5678, 43981 is ABCD, 61183 is EEFF, then 1 to 7 give 01 to 07 and 255 gives FF, 32 digits in
  // all.
  EXPECT_EQ(TOrvEnvironment(t.home + "/bin/app").GetComputerUID(), "12345678ABCDEEFF01020304050607FF");

  reg.WriteString(kComputerUIDValue, "limit0=x,limit1=1");
  // Kept in a variable because the second call has to reach the same object, which remembers that
  // its first attempt failed.
  TOrvEnvironment damaged(t.home + "/bin/app");
  EXPECT_THROW(damaged.GetComputerUID(), EConvertError);
  EXPECT_EQ(damaged.GetComputerUID(), "");  // not retried
}

// A settings store that cannot be read counts as one without the key: no identifier, no
// error, nothing written into the file, and one warning that names the file, what is wrong
// and what to do. A well-formed value whose items are no integers still raises (above).
TEST(Environment, ADamagedSettingsStoreGivesNoIdentifierAndOneWarning) {
  // The JSON is left open on purpose: alone it is the truncated case, and other cases append the
  // value and the closing brackets. A doubled backslash is JSON's way to write one.
  const std::string key = R"({"keys": [{"path": "\\Software\\Velmoran\\velmoran.tessark\\UI", "values": [)";
  struct Case {
    const char* what;
    std::string text, why;
  } cases[] = {
      {"truncated", key, "not a JSON object"},
      {"whitespace only", " \n\t\n", "not a JSON object"},
      {"a value of the wrong type", key + R"({"name": "ComponentPositions", "type": "integer", "data": "x"}]}]})",
       R"(value "ComponentPositions" of "Software\Velmoran\velmoran.tessark\UI" has a bad type or data)"},
      {"keys as an object", R"({"keys": {}})", R"("keys" is not a list)"},
      {"the identifier as an integer", key + R"({"name": "ComponentPositions", "type": "integer", "data": 5}]}]})",
       R"(the value "ComponentPositions" of "\Software\Velmoran\velmoran.tessark\UI" is not a string)"},
  };
  // Switching the echo needs the concrete TLog, and with the echo on the warnings reach the
  // standard output that is captured below.
  auto* log = dynamic_cast<TLog*>(&Log());
  ASSERT_NE(log, nullptr);
  const bool echo = log->ConsoleEcho();
  log->SetConsoleEcho(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome t;  // a store of its own: each file is warned about once
    // XDG_CONFIG_HOME points to this config folder, so the store is read from here; the file has
    // to be written before the first request.
    const std::string file = t.home + "/config/velmoran/registry.json";
    fs::create_directories(t.home + "/config/velmoran");
    WriteFileText(file, c.text);
    ::testing::internal::CaptureStdout();
    // A start value that is not empty shows that the call returned "" and did not just fail to
    // assign.
    std::string uid = "unset";
    EXPECT_NO_THROW(uid = TOrvEnvironment(t.home + "/bin/app").GetComputerUID());
    // A second object over the same file must not repeat the warning.
    EXPECT_NO_THROW(TOrvEnvironment(t.home + "/bin/other").GetComputerUID());
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(uid, "");
    EXPECT_EQ(velmoran::testing::ReadFileText(file), c.text) << "nothing is written into it";
    const std::string warning = "WARNING: The settings store \"" + file + "\" is damaged: " + c.why +
                                kDamagedStoreConsequence + std::string("\n");
    EXPECT_NE(output.find(warning), std::string::npos) << output;
    // The first and last find agree only if the warning occurs once; the check above rules out
    // that both found nothing.
    EXPECT_EQ(output.find(warning), output.rfind(warning)) << "once:\n" << output;
  }
  log->SetConsoleEcho(echo);
}

TEST(Environment, CacheTreeTop) {
  // The top is the first folder below the default root: "/docs/Sample/demo/" gives "/docs/Sample".
  // A cache root elsewhere is its own top, and "/docsX/cache/" counts as elsewhere because whole
  // folder names are compared, not just leading characters.
  struct Case {
    std::string defaultRoot, cacheRoot, top;
  } cases[] = {
      {"/docs/", "/docs/Sample/demo/", "/docs/Sample"},
      {"/docs", "/docs/Sample/demo", "/docs/Sample"},
      {"/docs/", "/docs/Velmoran/", "/docs/Velmoran"},
      {"/docs/", "/elsewhere/cache/", "/elsewhere/cache"},
      {"/docs/", "/docsX/cache/", "/docsX/cache"},
      {"/docs/", "/docs/", "/docs"},
      {"", "/x/cache/", "/x/cache"},
      {"/docs/", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CacheTreeTop(c.defaultRoot, c.cacheRoot), c.top) << c.cacheRoot;
}

// The process's cache is a private tree from the first folder below the documents folder:
// with that folder shared (sticky, open to all), a system folder that another user made
// there first is refused, never used; an environment of its own does not move the tree.
TEST(Environment, TheCacheOfTheProcessIsTheUsersOwn) {
  TempDir dir;
  const std::string shared = dir / "shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  // A separate chmod is needed because the umask would take bits from the mode given to mkdir.
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  TOrvEnvironment& env = Environment();
  // This object serves the whole process, so both roots are saved here and put back at the end.
  const std::string savedDefault = env.CacheRootDirDefault(), savedRoot = env.CacheRootDir();
  env.SetCacheRootDirDefault(shared + "/");
  env.SetCacheRootDir(shared + "/Sample/demo/");
  EXPECT_EQ(PrivateFolderTrees(), (std::vector<std::string>{shared + "/Sample"}));
  {
    TempHome t;
    TOrvEnvironment own(t.home + "/bin/app");
    own.SetCacheRootDir("/x/cache/");
  }
  EXPECT_EQ(PrivateFolderTrees(), (std::vector<std::string>{shared + "/Sample"}));

  // The class folder lies several levels down, at Sample/demo/Classes, so this also makes Sample,
  // whose mode is checked next.
  ForceFolder(env.ClassRootDir(), 0700);
  struct stat st {};
  ASSERT_EQ(lstat((shared + "/Sample").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  if (geteuid() == 0) {
    // Root could write into the folder whoever owns it, so an error can come only from a check of
    // the owner. The check has to look at Sample, two levels above the folder asked for.
    ASSERT_EQ(chown((shared + "/Sample").c_str(), 65534, 65534), 0);
    try {
      ForceFolder(env.AppsRootDir(), 0700);
      ADD_FAILURE() << "a cache folder of another user was used";
    } catch (const EInOutError& e) {
      EXPECT_NE(e.Message().find("\"" + shared + "/Sample\" belongs to another user (uid 65534)"), std::string::npos)
          << e.Message();
    }
    EXPECT_FALSE(fs::exists(env.AppsRootDir()));
  } else {
    std::cout << "skipped (needs root): a cache folder of another user\n";
  }
  env.SetCacheRootDirDefault(savedDefault);
  env.SetCacheRootDir(savedRoot);
  // The private trees follow the setters, so after the roots are put back the list has to match
  // them again; an empty top means no tree.
  const std::string top = CacheTreeTop(savedDefault, savedRoot);
  EXPECT_EQ(PrivateFolderTrees(), top.empty() ? std::vector<std::string>{} : std::vector<std::string>{top});
}
