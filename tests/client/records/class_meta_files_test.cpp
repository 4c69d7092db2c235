/*
 * Checks how class texts are named, encoded, written and read back in a folder on disk. Most tests
 * work in a temporary folder: a label is turned into a folder path, the folder is made, and a text
 * is written there and then examined through its mode, time and raw bytes. CipherSettings has to
 * exist before a text is enciphered or deciphered, since both take their key and IV from the
 * environment. Raw reads show the stored form, while ReadClassFile shows the text behind it, so
 * the tests compare both.
 */
#include "client/records/classes/class_meta_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/base/base_error.h"
#include "common/services/crypto.h"
#include "platform/confined_path.h"
#include "platform/exception.h"
#include "support/temp_env.h"

namespace velmoran::test {
namespace {

using velmoran::testing::FolderEntries;
using velmoran::testing::ReadFileText;
using velmoran::testing::ScopedEnv;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

constexpr const char* kKey = "0123456789abcdef0123456789ABCDEF";
constexpr const char* kIV = "fedcba9876543210";

// The cipher settings fixed for the test, whatever the user's registry holds.
struct CipherSettings {
  // The environment gets the same key and IV that the tests pass to Encrypt themselves, so a
  // stored text can be compared byte for byte.
  ScopedEnv env{{"VELMORAN_FILE_KEY", std::string(kKey)}, {"VELMORAN_PASSWORD_IV", std::string(kIV)}};
};

// 2024-03-05 10:20:30.456 UTC.
const TDateTime kModified = EncodeDateTime(2024, 3, 5, 10, 20, 30, 456);

// Uses lstat, so a link reports its own time. Nanoseconds are cut, not rounded: 456999999 ns
// counts as 456 ms. A path that cannot be examined gives -1.
int64_t MTimeMs(const std::string& fileName) {
  struct stat st {};
  if (lstat(fileName.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

void SetMTimeMs(const std::string& fileName, int64_t ms) {
  // UTIME_OMIT leaves the access time alone. The rest splits the milliseconds, so 1456 becomes 1 s
  // and 456000000 ns; ms must not be negative, or the nanosecond part would be out of range.
  struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, fileName.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  // Keeps the permission bits together with setuid, setgid and sticky, and drops the file type.
  return st.st_mode & 07777;
}

TEST(ClassMetaFiles, ClassFolderFollowsTheLabel) {
  TempDir root;
  struct Case {
    const char* label;
    const char* folder;  // below the classes folder
  } cases[] = {
      {"Invoices", "Invoices/"},
      {"A/B", "A/B/"},         // a slash nests
      {"A\\B", "A/B/"},        // and so does a backslash
      {"../..", "_/_/"},       // climbing stays inside
      {"..\\..\\etc", "_/_/etc/"},
      {"", "_/"},
      {"x:y?", "x_y_/"},       // characters a file name cannot hold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string folder = ClassFolder(root.path(), c.label);
    // Each climbing part becomes one underscore, so "..\\..\\etc" ends as "_/_/etc/". The empty
    // label also needs a name of its own, or its folder would be the classes folder itself.
    EXPECT_EQ(folder, root.path() + "/Classes/" + c.folder);
    EXPECT_TRUE(IsPathInside(root.path() + "/Classes", folder));
  }
  // A root that already ends in a slash must not give a double one.
  EXPECT_EQ(ClassesFolder(root.path() + "/"), root.path() + "/Classes/");
}

TEST(ClassMetaFiles, ClassFolderRefusesALinkOutOfTheClassesFolder) {
  TempDir root, outside;
  ASSERT_TRUE(std::filesystem::create_directory(root / "Classes"));
  ASSERT_EQ(symlink(outside.path().c_str(), (root / "Classes/escape").c_str()), 0);
  // The label itself holds nothing suspicious; the path leaves the classes folder just because its
  // first part is a link on disk.
  EXPECT_THROW(ClassFolder(root.path(), "escape/x"), EPathConfinement);
}

TEST(ClassMetaFiles, ForcedFoldersArePrivate) {
  TempDir root;
  const std::string folder = ClassFolder(root.path(), "A/B");
  ForceClassFolder(folder);
  for (const std::string& path : {root / "Classes", root / "Classes/A", root / "Classes/A/B"}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // No bit for group or others may be set, on the parents made along the way as well as on the
    // last folder.
    EXPECT_EQ(Mode(path) & 077, 0u);
  }
  ForceClassFolder(folder);  // an existing folder is fine
}

TEST(ClassMetaFiles, TextFromFileBytes) {
  struct Case {
    const char* name;
    // Held as std::string because the UTF-16 rows contain zero bytes, which is also why those rows
    // give their length. A plain literal would end at the first zero.
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain UTF-8", "h\xC3\xA9llo", "h\xC3\xA9llo"},
      {"UTF-8 with byte-order mark", "\xEF\xBB\xBFh\xC3\xA9llo", "h\xC3\xA9llo"},
      {"UTF-16 LE", std::string("\xFF\xFEh\0\xE9\0", 6), "h\xC3\xA9"},
      {"UTF-16 BE", std::string("\xFE\xFF\0h\0\xE9", 6), "h\xC3\xA9"},
      {"UTF-16 LE surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
      {"UTF-16 cut off in a unit", std::string("\xFF\xFEh\0i", 5), "h\xEF\xBF\xBD"},
      {"malformed UTF-8", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"empty", "", ""},
      {"only a byte-order mark", "\xEF\xBB\xBF", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // In the surrogate row the units D83D and DE00 join to U+1F600, four bytes in UTF-8. In the
    // cut-off row the single byte left after "h" becomes the replacement character U+FFFD.
    EXPECT_EQ(TextFromFileBytes(c.bytes), c.text);
  }
}

TEST(ClassMetaFiles, StoredFormOfTexts) {
  CipherSettings settings;
  const std::string marker(kEncryptedClassTextMarker);
  const std::string text = "export default class Note { /* \xC3\xA9 */ }";
  struct Case {
    const char* name;
    std::string text;
    bool developerMode;
    std::string stored;
  } cases[] = {
      {"enciphered outside developer mode", text, false, marker + Encrypt(text, kKey, kIV)},
      {"plain in developer mode", text, true, text},
      {"empty stays empty", "", false, ""},
      {"empty in developer mode", "", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stored = EncodeClassText(c.text, c.developerMode);
    EXPECT_EQ(stored, c.stored);
    // Decoding is not told the mode: the marker at the start of the stored text decides.
    EXPECT_EQ(DecodeClassText(stored, "f"), c.text);  // read back in either mode
  }
  // The marker is followed at once by Base64 text.
  const std::string stored = EncodeClassText(text, false);
  ASSERT_TRUE(stored.starts_with(marker));
  // The search starts right behind the marker, and npos means that no other character follows up
  // to the end.
  EXPECT_EQ(stored.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\r\n",
                                     marker.size()),
            std::string::npos);
}

TEST(ClassMetaFiles, MarkedTextThatDoesNotDecipherRaises) {
  CipherSettings settings;
  const std::string marker(kEncryptedClassTextMarker);
  // Well-formed Base64 and real cipher text, but made with another key, so the failure comes from
  // deciphering and not from decoding.
  const std::string otherKey = marker + Encrypt("text", std::string(32, 'k'), kIV);
  for (const std::string& content : {marker + "not base64!", marker + "AAAA", otherKey}) {
    SCOPED_TRACE(content);
    try {
      DecodeClassText(content, "/cache/Classes/Note/class.xml");
      ADD_FAILURE() << "no error";
    } catch (const EClientError& e) {
      // The exception is caught by hand because its message must name the file, which EXPECT_THROW
      // could not check.
      EXPECT_NE(e.Message().find("/cache/Classes/Note/class.xml"), std::string::npos) << e.Message();
    }
  }
  // Without the marker a text is plain, whatever it looks like.
  EXPECT_EQ(DecodeClassText("#encrypted.vel.moran.clas", "f"), "#encrypted.vel.moran.clas");
}

TEST(ClassMetaFiles, WrittenFileIsReadOnlyAndCarriesTheModificationTime) {
  CipherSettings settings;
  TempDir dir;
  const std::string file = dir / "script.js";
  // The second round writes over the 0400 file of the first, so replacing cannot depend on write
  // permission for the old file.
  for (bool developerMode : {false, true}) {
    SCOPED_TRACE(developerMode);
    WriteClassFile(file, "let a = '\xE2\x82\xAC';", kModified, developerMode);
    EXPECT_EQ(Mode(file), 0400u);
    EXPECT_EQ(MTimeMs(file), DateTimeToJSTime(kModified));
    EXPECT_EQ(ClassFileAge(file, kModified), TClassFileAge::Same);
    EXPECT_EQ(ReadClassFile(file), "let a = '\xE2\x82\xAC';");
    EXPECT_EQ(ReadFileText(file).starts_with(kEncryptedClassTextMarker), !developerMode);
  }
  // Replacing the read-only file leaves no temporary file behind.
  WriteClassFile(file, "", kModified, false);
  // An empty text gets no marker, even outside developer mode.
  EXPECT_EQ(ReadFileText(file), "");
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"script.js"});
}

TEST(ClassMetaFiles, WritingIntoAMissingFolderRaises) {
  TempDir dir;
  EXPECT_THROW(WriteClassFile(dir / "missing/class.xml", "x", kModified, true), EInOutError);
}

TEST(ClassMetaFiles, AgeAgainstTheModificationTime) {
  TempDir dir;
  const std::string file = dir / "class.xml";
  const int64_t modifiedMs = DateTimeToJSTime(kModified);
  struct Case {
    const char* name;
    int64_t offsetMs;
    TClassFileAge age;
  } cases[] = {
      {"same millisecond", 0, TClassFileAge::Same},
      {"one second older", -1000, TClassFileAge::Older},
      {"one millisecond older", -1, TClassFileAge::Older},
      {"one millisecond later", 1, TClassFileAge::Newer},
      {"one second later", 1000, TClassFileAge::Newer},
  };
  WriteFileText(file, "<x/>");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The time ends in .456, so an offset of -1 gives .455 in the same second. A comparison in
    // whole seconds would wrongly report Same there.
    SetMTimeMs(file, modifiedMs + c.offsetMs);
    EXPECT_EQ(ClassFileAge(file, kModified), c.age);
  }
}

TEST(ClassMetaFiles, OnlyARegularFileCounts) {
  TempDir dir;
  WriteFileText(dir / "target.xml", "<x/>");
  // The target is a good file, so the link can be turned down just for being a link.
  ASSERT_EQ(symlink((dir / "target.xml").c_str(), (dir / "link.xml").c_str()), 0);
  ASSERT_TRUE(std::filesystem::create_directory(dir / "folder.xml"));
  for (const char* name : {"missing.xml", "link.xml", "folder.xml"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ClassFileExists(dir / name));
    EXPECT_EQ(ClassFileAge(dir / name, kModified), TClassFileAge::Missing);
  }
  EXPECT_TRUE(ClassFileExists(dir / "target.xml"));
  EXPECT_THROW(ReadClassFile(dir / "link.xml"), EInOutError);  // a link is not followed
  EXPECT_THROW(ReadClassFile(dir / "missing.xml"), EInOutError);
}

}  // namespace
}  // namespace velmoran::test
