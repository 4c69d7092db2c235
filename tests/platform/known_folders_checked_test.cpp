/*
 * Tests that ForceFolder notices changes to a private folder tree between two calls in the same
 * process. Each case registers a fresh top folder as a private tree, makes demo/Apps below it,
 * applies one change and then asks for a folder again. The second call must either leave a private
 * folder there or throw EInOutError naming the offending folder and the reason. The list of
 * private trees and the umask belong to the whole process, so the loop sets both for each case and
 * resets them afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/exception.h"
#include "platform/known_folders.h"
#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::TempDir;

namespace {

// Moves the folder to `elsewhere` and leaves a link to it in its place.
void MoveBehindLink(const std::string& folder, const std::string& elsewhere) {
  // Renaming keeps the owner and mode of the folder, so the link left under the old name is the
  // one thing that can be refused.
  ASSERT_EQ(std::rename(folder.c_str(), elsewhere.c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
}

}  // namespace

// A folder of a private tree that this process made or checked is not walked again from the
// top while it stays as it was; whatever changed since (the folder removed, replaced by a
// link, opened to others, a folder above it changed) is found, and a new folder below a
// checked one is checked like any other.
TEST(KnownFoldersChecked, AFolderCheckedBeforeIsCheckedAgainWhenItChanged) {
  struct Case {
    const char* name;
    std::function<void(const std::string& top)> change;  // after the first ForceFolder
    const char* asked;                                   // below the top
    const char* refusal;                                 // nullptr: accepted
    // An empty string stands for the top itself. Accepted cases hold nullptr, which is not
    // dereferenced because the check of refusal comes first.
    const char* refusedFolder;                           // below the top
  } cases[] = {
      {"unchanged", [](const std::string&) {}, "demo/Apps", nullptr, nullptr},
      {"removed", [](const std::string& top) { std::filesystem::remove_all(top + "/demo"); }, "demo/Apps", nullptr,
       nullptr},
      {"a new folder below a checked one", [](const std::string&) {}, "demo/Classes/Order", nullptr, nullptr},
      {"replaced by a link",
       [](const std::string& top) {
         MoveBehindLink(top + "/demo/Apps", top + ".elsewhere");
       },
       "demo/Apps", "is a link", "demo/Apps"},
      {"opened to the group",
       [](const std::string& top) { ASSERT_EQ(chmod((top + "/demo/Apps").c_str(), 0770), 0); }, "demo/Apps",
       "is open to other users (mode 0770)", "demo/Apps"},
      {"a link planted below a checked folder",
       [](const std::string& top) {
         // The target lies beside the top, outside the private tree, and is itself private, so
         // following the link would lead to a folder with nothing else to object to.
         ASSERT_EQ(mkdir((top + ".elsewhere").c_str(), 0700), 0);
         ASSERT_EQ(symlink((top + ".elsewhere").c_str(), (top + "/demo/Classes").c_str()), 0);
       },
       "demo/Classes/Order", "is a link", "demo/Classes"},
      {"a link planted right inside a checked folder",
       [](const std::string& top) {
         // Here the link is the very folder asked for, while in the case before it was a parent of
         // that folder.
         ASSERT_EQ(mkdir((top + ".elsewhere").c_str(), 0700), 0);
         ASSERT_EQ(symlink((top + ".elsewhere").c_str(), (top + "/demo/Classes").c_str()), 0);
       },
       "demo/Classes", "is a link", "demo/Classes"},
      {"a folder right inside a checked one that others may look into (closed now)",
       [](const std::string& top) {
         ASSERT_EQ(mkdir((top + "/demo/Look").c_str(), 0700), 0);
         ASSERT_EQ(chmod((top + "/demo/Look").c_str(), 0755), 0);
       },
       "demo/Look", nullptr, nullptr},
      {"a file right inside a checked folder",
       [](const std::string& top) { velmoran::testing::WriteFileText(top + "/demo/Classes", "x"); }, "demo/Classes",
       "is not a folder", "demo/Classes"},
      {"the top opened to others", [](const std::string& top) { ASSERT_EQ(chmod(top.c_str(), 0777), 0); },
       "demo/Apps", "is open to other users (mode 0777)", ""},
      {"the top opened to others, a new folder asked for",
       [](const std::string& top) { ASSERT_EQ(chmod(top.c_str(), 0777), 0); }, "demo/Classes",
       "is open to other users (mode 0777)", ""},
      {"the top replaced by a link",
       [](const std::string& top) {
         MoveBehindLink(top, top + ".elsewhere");
       },
       "demo/Apps", "is a link", ""},
      {"a checked folder above replaced by a link",
       [](const std::string& top) {
         // The folder asked for does not exist yet and its direct parent is the one swapped, so
         // the refusal must name demo and not demo/Classes.
         MoveBehindLink(top + "/demo", top + ".elsewhere");
       },
       "demo/Classes", "is a link", "demo"},
      {"a checked folder above opened to others",
       [](const std::string& top) { ASSERT_EQ(chmod((top + "/demo").c_str(), 0777), 0); }, "demo/Classes",
       "is open to other users (mode 0777)", "demo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string top = dir / "Sample";
    SetPrivateFolderTrees({top});
    // With an empty umask the modes come from the code under test and the staging, not from the
    // settings of whoever runs the tests.
    const mode_t oldMask = umask(0);
    // This first call makes the top, demo and Apps, which gives the second call folders already
    // known to the process.
    ForceFolder(top + "/demo/Apps", 0700);
    c.change(top);
    try {
      ForceFolder(top + "/" + c.asked, 0700);
      EXPECT_EQ(c.refusal, nullptr) << "accepted";
    } catch (const EInOutError& e) {
      ASSERT_NE(c.refusal, nullptr) << e.Message();
      const std::string refused = *c.refusedFolder ? top + "/" + c.refusedFolder : top;
      // The quotes are part of the search, so a message about demo/Apps does not pass for one
      // about demo.
      EXPECT_NE(e.Message().find("\"" + refused + "\""), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find(c.refusal), std::string::npos) << e.Message();
    }
    umask(oldMask);
    SetPrivateFolderTrees({});
    struct stat st {};
    if (!c.refusal) {
      // lstat does not follow a link, so a link to a folder would fail the S_ISDIR check.
      ASSERT_EQ(lstat((top + "/" + c.asked).c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, 0700u);
    } else {
      // These are the names a new folder would get had the link been followed: Order when Classes
      // is the link, Classes when demo is.
      for (const char* made : {"/Order", "/Classes"})
        EXPECT_NE(lstat((top + ".elsewhere" + made).c_str(), &st), 0) << "a folder was made through a link";
    }
  }
}
