/*
 * Exercises folder lookup, the making of private folders and language lookup by changing the
 * environment, the umask and the file system, then comparing returned paths, errors and modes on
 * disk. The lookup tests go through a variable and its fallbacks. The tests of private folders run
 * tables in which a prepare function stages a state, and the call must then accept it or throw
 * EInOutError naming the folder and the reason. The umask and the list of private trees are
 * process-wide, so tests that change them put them back. Stages that need a folder of another user
 * run as root only.
 */
#include "platform/known_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <iostream>

#include "platform/exception.h"

#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::ScopedEnv;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

TEST(KnownFolders, XdgVariablesAndFallbacks) {
  TempDir dir;
  const std::string home = dir.path();
  {
    // HOME points into the temporary folder, so the fallbacks can be compared exactly. A relative
    // path in XDG_CACHE_HOME counts as no value, which is why the cache is expected in .cache
    // below home.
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
    // The same folder was looked up just before without this file, so the changed answer shows
    // that the lookup reads the file anew. $HOME inside the quotes has to be expanded.
    WriteFileText(home + "/.config/user-dirs.dirs", "# x\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(KnownFolderPath(TKnownFolder::kfDocuments), home + "/Dokumente");
  }
  {
    // The slash at the end of the first value must be gone from the result, so callers can append
    // a slash and a name themselves.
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
    // The name carries the effective user id, so each user gets a temporary folder of their own
    // below the shared /tmp.
    EXPECT_EQ(KnownFolderPath(TKnownFolder::kfTemp), "/tmp/velmoran-" + std::to_string(geteuid()));
  }
}

// The user folders: the variable, else its line of user-dirs.dirs, else the default below home.
TEST(KnownFolders, UserFoldersFromUserDirs) {
  struct TCase {
    TKnownFolder folder;
    const char* variable;
    const char* fallback;
  };
  const TCase cases[] = {{TKnownFolder::kfPictures, "XDG_PICTURES_DIR", "/Pictures"},
                         {TKnownFolder::kfMusic, "XDG_MUSIC_DIR", "/Music"},
                         {TKnownFolder::kfVideos, "XDG_VIDEOS_DIR", "/Videos"},
                         {TKnownFolder::kfDownloads, "XDG_DOWNLOAD_DIR", "/Downloads"},
                         {TKnownFolder::kfDesktop, "XDG_DESKTOP_DIR", "/Desktop"}};
  TempDir dir;
  const std::string home = dir.path();
  std::filesystem::create_directories(home + "/.config");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.variable);
    ScopedEnv env{{"HOME", home}, {"XDG_CONFIG_HOME", std::nullopt}, {c.variable, std::nullopt}};
    // The case before left its own version of this file behind. It has to go before the default
    // below home can be tested.
    std::filesystem::remove(home + "/.config/user-dirs.dirs");
    EXPECT_EQ(KnownFolderPath(c.folder), home + c.fallback);
    // The first line belongs to another variable, so the reader must match the name and not take
    // the first path it meets. The value also needs $HOME expanded and its last slash dropped.
    WriteFileText(home + "/.config/user-dirs.dirs", std::string("XDG_X_DIR=\"/x\"\n") + c.variable + "=\"$HOME/mine/\"\n");
    EXPECT_EQ(KnownFolderPath(c.folder), home + "/mine");
    // The file from the step before is still there, so this shows that the variable wins over it.
    ScopedEnv own{{c.variable, home + "/own"}};
    EXPECT_EQ(KnownFolderPath(c.folder), home + "/own");
  }
}

TEST(KnownFolders, ProgramAndNames) {
  std::string exe = ProgramFilePath();
  EXPECT_NE(exe.find("_tests"), std::string::npos) << exe;  // the running test program
  EXPECT_FALSE(SystemUserName().empty());
  // Program, user and computer names differ from machine to machine, so these checks test
  // properties of the names and not fixed values.
  EXPECT_LE(ComputerName().size(), 15u);
}

TEST(KnownFolders, Languages) {
  struct Case {
    const char* posix;
    const char* name;
  } cases[] = {{"en_US.UTF-8", "en-US"}, {"de_DE@euro", "de-DE"}, {"C", ""}, {"POSIX", ""}, {"", ""}, {"fr", "fr"}};
  // The part from the dot or the at sign on is dropped and the underscore becomes a hyphen:
  // en_US.UTF-8 gives en-US. C and POSIX name no language and give an empty string.
  for (const auto& c : cases) EXPECT_EQ(LocaleNameFromPosix(c.posix), c.name) << c.posix;
  {
    // LANGUAGE is a list separated by colons. Its order is kept as the order of preference, and C
    // in the middle is left out without ending the list.
    ScopedEnv env{{"LANGUAGE", "de_AT:C:en_GB"}};
    EXPECT_EQ(PreferredUILanguages(), (std::vector<std::string>{"de-AT", "en-GB"}));
  }
  {
    // The three variables that could answer before LANG are removed. C.UTF-8 comes down to C, so
    // the list stays empty instead of holding an empty name.
    ScopedEnv env{{"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", "C.UTF-8"}};
    EXPECT_TRUE(PreferredUILanguages().empty());
  }
}

// The folder for files that no one else may see or replace: made private when missing or
// only readable by others, refused (never replaced by a shared one) otherwise.
TEST(KnownFolders, PrivateFolderIsTheUsersAlone) {
  TempDir dir;
  // Each prepare function gets a path whose parent exists while the path itself does not. The
  // first case removes that parent too, so two folders have to be made.
  struct Case {
    const char* name;
    std::function<bool(const std::string& path)> prepare;  // false: cannot be staged here
    const char* refusal;                                   // nullptr: accepted
  } cases[] = {
      {"missing, with its parent",
       [](const std::string& p) { return rmdir(p.substr(0, p.rfind('/')).c_str()) == 0; }, nullptr},
      {"own and private",
       [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0; }, nullptr},
      {"own, others may look in (closed now)",
       [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0 && chmod(p.c_str(), 0755) == 0; }, nullptr},
      {"own but writable by the group",
       [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0 && chmod(p.c_str(), 0770) == 0; },
       "is open to other users (mode 0770)"},
      {"own but writable by all",
       [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0 && chmod(p.c_str(), 01777) == 0; },
       "is open to other users (mode 1777)"},
      {"a link to a private folder",
       [](const std::string& p) {
         return mkdir((p + ".real").c_str(), 0700) == 0 && symlink((p + ".real").c_str(), p.c_str()) == 0;
       },
       "is a link"},
      {"a file", [](const std::string& p) { WriteFileText(p, "x"); return true; }, "is not a folder"},
      {"another user's",
       [](const std::string& p) {
         // Giving a folder away needs root, so the user id is tested first and nothing is created
         // when the case cannot be staged.
         return geteuid() == 0 && mkdir(p.c_str(), 0700) == 0 && chown(p.c_str(), 65534, 65534) == 0;
       },
       "belongs to another user (uid 65534)"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A numbered parent for each case keeps what one case staged out of the way of the next.
    const std::string parent = dir / std::to_string(index++);
    ASSERT_EQ(mkdir(parent.c_str(), 0755), 0);
    const std::string path = parent + "/tmp";
    if (!c.prepare(path)) {
      // Without root a failed stage is a skip; with root every case can be staged, so the same
      // failure fails the test.
      ASSERT_NE(geteuid(), 0u) << "cannot stage: " << c.name;
      std::cout << "skipped (needs root): " << c.name << "\n";
      continue;
    }
    const mode_t oldMask = umask(0);
    try {
      // The path is passed with a slash at the end, yet the error must quote it without one. This
      // matters for links too, since a path ending in a slash is resolved through the link.
      ForcePrivateFolder(path + "/");
      EXPECT_EQ(c.refusal, nullptr) << "accepted";
    } catch (const EInOutError& e) {
      ASSERT_NE(c.refusal, nullptr) << e.Message();
      EXPECT_NE(e.Message().find("\"" + path + "\""), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find(c.refusal), std::string::npos) << e.Message();
    }
    umask(oldMask);
    struct stat st {};
    // Something must exist at the path in every case: a refused link, file or folder is left in
    // place, not removed.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    if (!c.refusal) {
      EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
  }
}

// Without $TMPDIR the temporary folder is "/tmp/velmoran-<uid>"; when another user made that
// name first, it is refused rather than swapped for the shared "/tmp". Staged with a user
// id of its own in a child process, so the folder of the real user is never touched.
TEST(KnownFolders, TemporaryFolderTakenByAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
  // Gives an id from 3000000 to 3099999 that depends on the process: process 1234567 acts as user
  // 3034567. Test runs side by side therefore rarely meet on the same folder name.
  const uid_t victim = static_cast<uid_t>(3000000 + getpid() % 100000);
  const std::string taken = "/tmp/velmoran-" + std::to_string(victim);
  ASSERT_EQ(mkdir(taken.c_str(), 0777), 0) << taken;  // made by this user (root) first
  ScopedEnv env{{"TMPDIR", std::nullopt}};
  // The child gives up root for good by changing all three of its user ids. The parent stays root
  // and can still remove the folder.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // This value remains when setresuid fails, so a missing second user is not mistaken for a
    // result of the lookup.
    int code = 3;
    if (setresuid(victim, victim, victim) == 0) {
      try {
        (void)KnownFolderPath(TKnownFolder::kfTemp);
        code = 1;  // a folder was handed out
      } catch (const EInOutError& e) {
        code = e.Message().find("belongs to another user") != std::string::npos ? 0 : 2;
      }
    }
    // Leaves without running destructors or exit handlers, so the child does not clean up the
    // temporary folder and test state that the parent still uses.
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Removed before the assertions, because a failing ASSERT returns at once and would leave the
  // folder in /tmp.
  rmdir(taken.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a folder was handed out; 2: another error; 3: no second user";
}

// Every folder that ForceFolder makes, its missing parents included, gets the mode asked
// for, whatever the umask takes away or leaves; folders that were there keep theirs.
TEST(KnownFolders, MadeFoldersGetTheirModeWhateverTheUmask) {
  struct Case {
    mode_t umask, mode;
  } cases[] = {{0, 0700}, {0, 0750}, {077, 0750}, {022, 0770}, {0777, 0700}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "umask " << std::oct << c.umask << ", mode " << c.mode);
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "kept").c_str(), 0711), 0);
    // mkdir is subject to the umask of the test run, which could turn 0711 into 0700; chmod sets
    // the mode exactly.
    ASSERT_EQ(chmod((dir / "kept").c_str(), 0711), 0);
    const mode_t oldMask = umask(c.umask);
    ForceFolder(dir / "kept/a/b/c/", c.mode);
    // Put back before the checks, so that a failed assertion cannot leave the umask changed for
    // later tests.
    umask(oldMask);
    for (const char* made : {"kept/a", "kept/a/b", "kept/a/b/c"}) {
      struct stat st {};
      ASSERT_EQ(lstat((dir / made).c_str(), &st), 0) << made;
      EXPECT_EQ(st.st_mode & 07777, c.mode) << made;
    }
    struct stat kept {};
    ASSERT_EQ(lstat((dir / "kept").c_str(), &kept), 0);
    EXPECT_EQ(kept.st_mode & 07777, 0711u);
  }
}

// A private tree (the cache): every folder of it on the way to the one asked for, made or
// met, must be the user's own, not a link and closed to others; the folders above its top
// are not looked at, and ForceFolder outside every tree is as before.
TEST(KnownFolders, FoldersOfAPrivateTreeAreTheUsersOwnOrRefused) {
  struct Case {
    const char* name;
    std::function<bool(const std::string& top)> prepare;  // false: cannot be staged here
    const char* refusal;                                   // nullptr: accepted
    const char* refusedFolder;                             // below the shared folder
  } cases[] = {
      {"missing", [](const std::string&) { return true; }, nullptr, nullptr},
      {"own, others may look in (closed now)",
       [](const std::string& top) {
         // Both levels start at 0755, so the checks at the end show that the top and the folder
         // inside were each closed to 0700.
         return mkdir(top.c_str(), 0700) == 0 && chmod(top.c_str(), 0755) == 0 &&
                mkdir((top + "/demo").c_str(), 0755) == 0 && chmod((top + "/demo").c_str(), 0755) == 0;
       },
       nullptr, nullptr},
      {"the top made by another user",
       [](const std::string& top) {
         return geteuid() == 0 && mkdir(top.c_str(), 0777) == 0 && chmod(top.c_str(), 0755) == 0 &&
                chown(top.c_str(), 65534, 65534) == 0;
       },
       "belongs to another user (uid 65534)", "Sample"},
      {"a folder inside made by another user",
       [](const std::string& top) {
         return geteuid() == 0 && mkdir(top.c_str(), 0700) == 0 && mkdir((top + "/demo").c_str(), 0700) == 0 &&
                chown((top + "/demo").c_str(), 65534, 65534) == 0;
       },
       "belongs to another user (uid 65534)", "Sample/demo"},
      {"the top writable by the group",
       [](const std::string& top) { return mkdir(top.c_str(), 0700) == 0 && chmod(top.c_str(), 0770) == 0; },
       "is open to other users (mode 0770)", "Sample"},
      {"a link in place of a folder inside",
       [](const std::string& top) {
         // The target is private and has the right owner, so being a link is the one ground for
         // refusing it.
         return mkdir(top.c_str(), 0700) == 0 && mkdir((top + ".elsewhere").c_str(), 0700) == 0 &&
                symlink((top + ".elsewhere").c_str(), (top + "/demo").c_str()) == 0;
       },
       "is a link", "Sample/demo"},
      {"a file in place of a folder inside",
       [](const std::string& top) {
         if (mkdir(top.c_str(), 0700) != 0) return false;
         WriteFileText(top + "/demo", "x");
         return true;
       },
       "is not a folder", "Sample/demo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // A folder that every user may write to, as a shared documents folder would be.
    const std::string shared = dir / "shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    // The mode is set by chmod so that no umask can take away the write bits that make the folder
    // shared.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string top = shared + "/Sample";
    if (!c.prepare(top)) {
      ASSERT_NE(geteuid(), 0u) << "cannot stage: " << c.name;
      std::cout << "skipped (needs root): " << c.name << "\n";
      continue;
    }
    // The tree is registered by name, which works before the top exists, as the missing case
    // needs. The slash at the end must not keep ForceFolder from recognising folders below it.
    SetPrivateFolderTrees({top + "/"});
    const mode_t oldMask = umask(0);
    try {
      ForceFolder(top + "/demo/Apps", 0700);
      EXPECT_EQ(c.refusal, nullptr) << "accepted";
    } catch (const EInOutError& e) {
      ASSERT_NE(c.refusal, nullptr) << e.Message();
      // The error has to name the folder at fault, the top or demo, and not demo/Apps, which was
      // asked for.
      EXPECT_NE(e.Message().find("\"" + shared + "/" + c.refusedFolder + "\""), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find(c.refusal), std::string::npos) << e.Message();
    }
    // Outside the tree nothing is looked at: the shared folder stays open to all.
    ForceFolder(shared + "/Other/x", 0700);
    umask(oldMask);
    // Replaces the list with an empty one, so the tree of this case does not affect later calls of
    // ForceFolder.
    SetPrivateFolderTrees({});
    struct stat st {};
    ASSERT_EQ(lstat(shared.c_str(), &st), 0);
    // The shared folder is the direct parent of the top. Its unchanged mode shows that neither the
    // walk into the tree nor the call outside it tightened it.
    EXPECT_EQ(st.st_mode & 07777, 01777u);
    if (!c.refusal) {
      for (const std::string& made : {top, top + "/demo", top + "/demo/Apps"}) {
        ASSERT_EQ(lstat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
        EXPECT_EQ(st.st_uid, geteuid()) << made;
      }
    } else {
      // lstat still follows links in the leading parts of a path, so in the link case this also
      // shows that no Apps was made in the link's target.
      EXPECT_NE(lstat((top + "/demo/Apps").c_str(), &st), 0) << "a folder was made in a refused one";
    }
  }
}

TEST(KnownFolders, PrivateTreesKeepAbsoluteTopsOnly) {
  // One entry remains: /a/b/ loses its last slash, while the relative and empty entries are
  // dropped. The root is dropped as well, however many slashes it is written with, since as a top
  // it would take in every absolute path.
  SetPrivateFolderTrees({"/a/b/", "relative/c", "", "/", "//"});
  EXPECT_EQ(PrivateFolderTrees(), (std::vector<std::string>{"/a/b"}));
  SetPrivateFolderTrees({});
  EXPECT_TRUE(PrivateFolderTrees().empty());
}
