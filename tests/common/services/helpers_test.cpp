/*
 * Exercises helpers for identifiers, command line switches, strings, paths and URLs, files and
 * zlib streams, mostly by running tables of inputs against expected results. The file tests work
 * in a TempDir of their own and set up the awkward state first, such as a held lock, a read-only
 * folder or a link that leads out of the tree. They then check both the result and what is left on
 * disk. The stream tests feed the output of CompressStream to DecompressStream, so they depend on
 * where each leaves the stream position.
 */
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>

#include "common/services/cmd_line_switches.h"
#include "common/services/file_helper.h"
#include "common/services/guid.h"
#include "common/services/path_helper.h"
#include "common/services/stream_helper.h"
#include "common/base/string_helpers.h"
#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::ReadFileText;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;
namespace fs = std::filesystem;

TEST(Guid, NewGuidForm) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    // The two makers take turns and share one set, so a value repeated between them would be
    // noticed as well.
    std::string g = i % 2 ? NewGuid() : NewUnicodeGuid();
    EXPECT_TRUE(std::regex_match(g, std::regex("[0-9A-F]{32}"))) << g;
    seen.insert(g);
  }
  EXPECT_EQ(seen.size(), 50u);
  TGuid g;
  // The fields start with zero digits to show that each is padded to its full width: 0C0D and 00EF
  // keep four digits.
  g.D1 = 0x0102A0B0;
  g.D2 = 0x0C0D;
  g.D3 = 0x00EF;
  g.D4 = {1, 2, 3, 4, 5, 6, 7, 0xFF};
  EXPECT_EQ(GuidToHex(g), "0102A0B00C0D00EF01020304050607FF");
}

TEST(Guid, IncrementHex) {
  // Digits are read in either case and written in upper case, so a final d becomes E. Carries run
  // to the left, and 32 times F wraps round to zeros without an error.
  struct Case {
    std::string in, out;
  } cases[] = {
      {std::string(31, '0') + "F", std::string(30, '0') + "10"},
      {std::string(32, 'F'), std::string(32, '0')},
      {std::string(32, 'f'), std::string(32, '0')},
      {"0000000000000000000000000000000d", "0000000000000000000000000000000E"},
      {"00000000000000000000000000FFFFFF", "00000000000000000000000001000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(IncrementHex(c.in), c.out) << c.in;
  try {
    IncrementHex(std::string(31, '0'));
    FAIL();
  } catch (const EConvertError&) {
    // A wrong length must not raise EConvertError, which stands for a bad digit as in the last
    // check. This handler comes first because the general one below would otherwise hide the
    // difference.
    FAIL() << "wrong class";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Input must be a 32-character hexadecimal string.");
  }
  EXPECT_THROW(IncrementHex(std::string(30, '0') + "G0"), EConvertError);
}

TEST(CmdLine, Switches) {
  // A value that begins with "-" is also read as a switch: "-user -x" gives user the value "-x"
  // and then x with no value. Parameters that belong to no switch, like "u1" or "plain", are
  // dropped, and "-" alone is a switch with an empty name. A repeat in another case keeps its
  // spelling but takes the first value, so "-a 1 -A 2" gives A the value 1.
  struct Case {
    std::vector<std::string> params;
    std::vector<TSwitch> expected;
  } cases[] = {
      // "/" starts an absolute path, not a switch.
      {{"-host", "myhost", "-debug", "/user", "u1"}, {{"host", "myhost"}, {"debug", "/user"}}},
      {{"-in", "/data/a.json", "-out", "/data/r.json"}, {{"in", "/data/a.json"}, {"out", "/data/r.json"}}},
      {{"-user", "-x"}, {{"user", "-x"}, {"x", ""}}},
      {{"-a", "x", "-b"}, {{"a", "x"}, {"b", ""}}},
      {{"-a", "1", "-A", "2"}, {{"a", "1"}, {"A", "1"}}},
      {{"plain", "", "-"}, {{"", ""}}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(CmdLineSwitches(c.params), c.expected);
}

// A long command line is read in one pass: 200,000 distinct switches, each with its value,
// and a repeat of the first in another case. Read by comparing each switch with those
// before it, this would not end within the test's time limit.
TEST(CmdLine, ManySwitchesAreReadInOnePass) {
  constexpr int kCount = 200000;
  std::vector<std::string> params;
  for (int i = 0; i < kCount; ++i) {
    params.push_back("-s" + std::to_string(i));
    params.push_back("v" + std::to_string(i));
  }
  // Nothing follows this repeat, so its value "v0" can come only from the first "-s0". It still
  // has an entry of its own, hence the one extra in the count.
  params.push_back("-S0");
  const std::vector<TSwitch> switches = CmdLineSwitches(params);
  ASSERT_EQ(switches.size(), static_cast<size_t>(kCount) + 1);
  EXPECT_EQ(switches[12345], TSwitch("s12345", "v12345"));
  EXPECT_EQ(switches.back(), TSwitch("S0", "v0")) << "a repeated key has the value of its first occurrence";
}

// A switch that takes a value takes the next parameter whatever it is: that parameter is
// never a switch of its own.
TEST(CmdLine, ValueSwitchesTakeTheNextParameter) {
  // The names are given without a dash and match in either case, so "-PASSWORD" counts too.
  const std::vector<std::string> valueSwitches{"password", "user"};
  struct Case {
    std::vector<std::string> params;
    std::vector<TSwitch> expected;
    // One flag per parameter: true where the parameter is the value of a listed switch. The "A"
    // after "-app" stays false because app is not listed.
    std::vector<bool> values;
  } cases[] = {
      {{"-password", "-SECRET", "-app", "A"}, {{"password", "-SECRET"}, {"app", "A"}}, {false, true, false, false}},
      {{"-PASSWORD", "-user", "-user", "bob"}, {{"PASSWORD", "-user"}, {"user", "bob"}}, {false, true, false, true}},
      {{"-x", "-password", "-password"}, {{"x", "-password"}, {"password", "-password"}}, {false, false, true}},
      {{"-user", "-x"}, {{"user", "-x"}}, {false, true}},
      {{"-in", "-x"}, {{"in", "-x"}, {"x", ""}}, {false, false}},
      {{}, {}, {}},
  };
  // In "-x -password -password" x is not listed, so the second parameter is both its value and a
  // switch, which then takes the third as its value: the flags are false, false, true.
  for (const auto& c : cases) {
    EXPECT_EQ(CmdLineSwitches(c.params, valueSwitches), c.expected) << ::testing::PrintToString(c.params);
    EXPECT_EQ(SwitchValueParameters(c.params, valueSwitches), c.values) << ::testing::PrintToString(c.params);
  }
  const std::vector<std::string> params{"-password", "-SECRET"};
  EXPECT_EQ(CmdLineSwitches(params, {}), CmdLineSwitches(params));
}

TEST(StringHelpers, Splitting) {
  // Three separators make four parts, empty ones included, but an empty text has no parts at all.
  EXPECT_EQ(SplitString(",a,,", ','), (std::vector<std::string>{"", "a", "", ""}));
  EXPECT_TRUE(SplitString("", ',').empty());
  EXPECT_EQ(SplitString("abc", ','), (std::vector<std::string>{"abc"}));
  // The split is at the first separator: "a=b=c" gives "a" and "b=c". Without a separator both
  // sides return the whole text, so a caller cannot tell from one side that it was missing.
  struct Case {
    const char *text, *sep, *left, *right;
  } cases[] = {{"a=b=c", "=", "a", "b=c"}, {"abc", "=", "abc", "abc"}, {"k::v", "::", "k", "v"}, {"", "=", "", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(SeparateLeft(c.text, c.sep), c.left);
    EXPECT_EQ(SeparateRight(c.text, c.sep), c.right);
  }
}

TEST(StringHelpers, Texts) {
  // The flag of the two first-character functions says whether the rest is lowered too: "hELLO"
  // becomes "HELLO" with false and "Hello" with true. AdjustForFileSystem keeps "/" so that whole
  // paths can be passed.
  struct Case {
    std::string got, expected;
  } cases[] = {
      {TrimEx("--ab-c--", "-"), "ab-c"},
      {TrimEx("xyx", "xy"), ""},
      {TrimEx("«a»", "«»"), "a"},
      {UpperCaseFirstChar("hELLO", false), "HELLO"},
      {UpperCaseFirstChar("hELLO", true), "Hello"},
      {UpperCaseFirstChar("ärger", false), "Ärger"},
      {LowerCaseFirstChar("ABC", false), "aBC"},
      {LowerCaseFirstChar("ÉCOLE", true), "école"},
      {UpperCaseFirstChar("", true), ""},
      {StringReplaceChars("a.b,c", '_', MakeCharSet(".,")), "a_b_c"},
      // A replacement is not searched again; an empty pattern changes nothing.
      {StringReplaceAll("a'b''c", "'", "''"), "a''b''''c"},
      {StringReplaceAll("aabb", "ab", ""), "ab"},
      {StringReplaceAll("x", "", "y"), "x"},
      {AdjustForFileSystem("a/b:c", {}), "a/b_c"},
      {AdjustForFileSystem("  x*y?\"|<>\t ", {}), "x_y______"},  // the tab becomes "_" before trimming
      {AdjustForFileSystem("a#b", MakeCharSet("#")), "a_b"},
      {AdjustForJavaScript("1st-name"), "_st_name"},
      {AdjustForJavaScript("ok_1"), "ok_1"},
      {AdjustForJavaScript("gr\xC3\xBC\xC3\x9F"), "gr__"},
      // Malformed UTF-8: one U+FFFD per ill-formed sequence where characters are rebuilt,
      // the bytes as they were where they are only passed along.
      {UpperCaseFirstChar("\xC3" "a", false), "\xEF\xBF\xBD" "a"},
      {TrimEx("-\xE2\x82-", "-"), "\xEF\xBF\xBD"},
      {StringReplaceChars("a\xC3.b", '_', MakeCharSet(".")), "a\xC3_b"},
      {AdjustForJavaScript("x\xE2\x82y"), "x_y"},
      {AnsiLowerCase("MiXeD 1"), "mixed 1"},
      {AnsiLowerCase("ÄÖÜ ÉCOLE"), "äöü école"},
      {AnsiLowerCase("ΣΊΣΥΦΟΣ"), "σίσυφοσ"},
      {AnsiLowerCase("A\xC3" "B"), "a\xEF\xBF\xBD" "b"},
  };
  // AdjustForJavaScript puts one "_" for a character, not for a byte: two letters of two bytes
  // each give "gr__". Lower case is mapped letter by letter, so a capital sigma at the end of a
  // word becomes the ordinary small one and not the final form.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
  EXPECT_TRUE(AnsiSameText("Straße", "STRAßE"));
  EXPECT_TRUE(AnsiSameText("ÄBC", "äbc"));
  EXPECT_FALSE(AnsiSameText("abc", "abd"));
  EXPECT_EQ(TUtils::iff<std::string>(true, "a", "b"), "a");
  EXPECT_EQ(iff(false, 1, 2), 2);
}

TEST(PathHelper, IsScriptFile) {
  // The ending alone decides, in either case, so ".js" with nothing before it counts, while a
  // closing slash makes the path no script.
  const struct {
    const char* path;
    bool script;
  } cases[] = {
      {"/a/index.js", true}, {"/a/index.mjs", true}, {"X.JS", true}, {"x.MJs", true}, {".js", true},
      {"/a/index.json", false}, {"/a/index.cjs", false}, {"/a/js", false}, {"/a/x.js/", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TPathHelper::IsScriptFile(c.path), c.script) << c.path;
}

TEST(PathHelper, SmartCombine) {
  // The base decides the separator: "/data/" turns backslashes into slashes, "c:\dir" does the
  // reverse, and "c:" gets none at all. A path that is already absolute, with either kind of
  // slash, replaces the base and stays as written.
  struct Case {
    std::string base, path, expected;
  } cases[] = {
      {"/data/", "a\\b", "/data/a/b"},
      {"base", "x", "base/x"},
      {"", "x", "x"},
      {"/b", "", "/b"},
      {"/b", "/abs/x", "/abs/x"},
      {"/b", "\\abs", "\\abs"},
      {"c:\\dir", "a/b", "c:\\dir\\a\\b"},
      {"c:", "a", "c:a"},
  };
  for (const auto& c : cases) EXPECT_EQ(TPathHelper::SmartCombine(c.base, c.path), c.expected) << c.base << "+" << c.path;
  try {
    // The length is given because a string built from the literal alone would end at the zero
    // byte.
    TPathHelper::SmartCombine("a", std::string("b\0c", 3));
    FAIL();
  } catch (const EArgumentException& e) {
    EXPECT_EQ(e.Message(), "Invalid characters in path");
  }
  // The dots are resolved although no such folders need exist; a relative path is joined to the
  // current folder.
  EXPECT_EQ(TPathHelper::ToLongPath("/a/./b/../c"), "/a/c");
  EXPECT_EQ(TPathHelper::ToLongPath("rel"), (fs::current_path() / "rel").string());
}

TEST(PathHelper, Urls) {
  // An https address becomes a network path without its query. A bad escape or an encoded zero
  // byte leaves the whole address unconverted, as a zero byte would end the path early in system
  // calls.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"file:///home/u/a%20b.txt", "/home/u/a b.txt"},
      {"FILE://localhost/x", "/x"},
      {"https://server/share/f.txt?x=1", "//server/share/f.txt"},
      {"file:///bad%zz", "file:///bad%zz"},
      {"file:///nul%00", "file:///nul%00"},
      {"/plain/path", "/plain/path"},
      {"mailto:x", "mailto:x"},
  };
  for (const auto& c : cases) EXPECT_EQ(SmartUrlToFilePath(c.in), c.out) << c.in;
  // "#" has to be escaped, or it would start a fragment and cut the name short.
  EXPECT_EQ(FileNameToUriWideStr("/tmp/a b#.txt"), "file:///tmp/a%20b%23.txt");
  EXPECT_EQ(SmartUrlToFilePath(FileNameToUriWideStr("/tmp/ä ö")), "/tmp/ä ö");
}

TEST(FileHelper, WriteAndAppend) {
  TempDir dir;
  const std::string f = dir / "t.txt";
  // The first write creates the file, appending extends it, and a later write replaces the old
  // content whichever flags are given.
  TFileHelper::WriteAllTextEx(f, "äöü", false, false);
  TFileHelper::AppendAllTextEx(f, "+1", false, true);
  TFileHelper::AppendAllTextEx(f, "+2", true, false);
  EXPECT_EQ(ReadFileText(f), "äöü+1+2");
  TFileHelper::WriteAllTextEx(f, "x", false, true);
  EXPECT_EQ(ReadFileText(f), "x");
  EXPECT_EQ(GetFileSize(f), 1);
  // -1 keeps a missing file apart from an empty one, whose size is 0.
  EXPECT_EQ(GetFileSize(dir / "missing"), -1);
  // Missing parent folders are not made; the write raises instead.
  EXPECT_THROW(TFileHelper::WriteAllTextEx(dir / "no/such/dir", "x", false, false), EInOutError);
}

TEST(FileHelper, LockedFileRaisesOrWaitsBounded) {
  TempDir dir;
  const std::string f = dir / "locked.txt";
  WriteFileText(f, "keep");
  int fd = open(f.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // This kind of lock belongs to the open file, not to the process, so the helper's own open of
  // the same path meets it even from within this test.
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_THROW(TFileHelper::WriteAllTextEx(f, "x", false, false), EInOutError);
  EXPECT_THROW(TFileHelper::AppendAllTextEx(f, "x", false, true), EInOutError);
  EXPECT_THROW(TFileHelper::WriteAllTextEx(f, "x", true, false, 30), EInOutError);  // gives up
  // The refused writes must not have emptied the file, so it may be truncated only once the lock
  // is held.
  EXPECT_EQ(ReadFileText(f), "keep");
  // Closing the last descriptor gives up the lock, after which the same waiting write succeeds.
  close(fd);
  TFileHelper::WriteAllTextEx(f, "new", true, false, 30);
  EXPECT_EQ(ReadFileText(f), "new");
}

TEST(FileHelper, LargeFileSize) {
  TempDir dir;
  const std::string f = dir / "big";
  int fd = open(f.c_str(), O_CREAT | O_RDWR, 0600);
  ASSERT_GE(fd, 0);
  // 5 GiB does not fit into 32 bits: a size cut to 32 bits would read as 1 GiB. The cast comes
  // before the shift because a plain int would overflow.
  const int64_t five = int64_t(5) << 30;
  ASSERT_EQ(ftruncate(fd, five), 0);  // sparse: takes no space
  close(fd);
  EXPECT_EQ(GetFileSize(f), five);
}

namespace {

void MakeTree(const std::string& root) {
  fs::create_directories(root + "/a/b");
  fs::create_directories(root + "/c");
  WriteFileText(root + "/f1", "1");
  WriteFileText(root + "/a/f2", "2");
  WriteFileText(root + "/a/b/keep", "3");
  WriteFileText(root + "/c/f3", "4");
  // Removing an entry needs write permission on its folder, so a removal has to give c that
  // permission back before it can delete f3. The folder's rights go last, since a user other than
  // root could create nothing in it afterwards.
  fs::permissions(root + "/c/f3", fs::perms::owner_read);
  fs::permissions(root + "/c", fs::perms::owner_read | fs::perms::owner_exec);
}

}  // namespace

TEST(FileHelper, RemoveDirectories) {
  TempDir dir;
  const std::string root = dir / "tree";
  MakeTree(root);
  EXPECT_TRUE(ForceClearDirectories(root));
  // Clearing empties the folder but keeps it, so the tree can be built again in the same place for
  // the removal.
  EXPECT_TRUE(fs::exists(root));
  EXPECT_TRUE(fs::is_empty(root));
  MakeTree(root);
  EXPECT_TRUE(ForceRemDirectories(root));
  EXPECT_FALSE(fs::exists(root));
  // A missing folder gives just false, while an empty name is a caller's mistake and raises.
  EXPECT_FALSE(ForceRemDirectories(root));  // nothing there
  EXPECT_THROW(ForceRemDirectories(""), EAssertionFailed);
  EXPECT_THROW(ForceClearDirectories(""), EAssertionFailed);
}

TEST(FileHelper, RefusedFileKeepsItsFolders) {
  TempDir dir;
  const std::string root = dir / "tree";
  MakeTree(root);
  int asked = 0;
  // Returning false refuses an entry. The refused file holds its folders b, a and the root in
  // place, and the result turns false although other entries may be gone.
  bool result = ForceClearDirectories(root, [&](const std::string& d, const TDirEntry& e) {
    ++asked;
    return e.Name != "keep";
  });
  EXPECT_FALSE(result);
  EXPECT_TRUE(fs::exists(root + "/a/b/keep"));
  EXPECT_TRUE(fs::exists(root + "/a/b"));
  EXPECT_GE(asked, 1);
}

TEST(FileHelper, RemovalNeverFollowsLinks) {
  TempDir dir;
  fs::create_directories(dir / "outside");
  WriteFileText(dir / "outside/precious", "p");
  fs::create_directories(dir / "tree");
  // One link leads to a folder and one to a file: removal has to unlink them as entries, because
  // descending would delete "precious" outside the tree.
  fs::create_directory_symlink(dir / "outside", dir / "tree/link");
  fs::create_symlink(dir / "outside/precious", dir / "tree/filelink");
  EXPECT_TRUE(ForceRemDirectories(dir / "tree"));
  EXPECT_EQ(ReadFileText(dir / "outside/precious"), "p");
  // A link given as the folder itself is removed as a link.
  fs::create_directory_symlink(dir / "outside", dir / "dirlink");
  // Clearing through a link is refused, since it would empty the folder behind it; removal takes
  // away just the link.
  EXPECT_FALSE(ForceClearDirectories(dir / "dirlink"));
  EXPECT_TRUE(ForceRemDirectories(dir / "dirlink"));
  EXPECT_TRUE(fs::exists(dir / "outside/precious"));
}

TEST(StreamHelper, CompressionRoundTrips) {
  std::string big;
  // The unsigned factor matters: the largest product, about 2.38 billion, exceeds a 32-bit int but
  // fits into an unsigned one. The letters move on by 15 each time and repeat after 26.
  for (uint32_t i = 0; i < 300000; ++i) big += static_cast<char>('a' + i * 7919u % 26);
  for (const std::string& data : {std::string("x"), std::string("hello hello hello"), big}) {
    TMemoryStream in(data);
    // The remainder keeps the position within the data: 1, its end, for "x" and 3 for the longer
    // texts.
    in.SetPosition(static_cast<int64_t>(3 % (data.size() + 1)));  // compression starts at 0 whatever the position
    auto packed = CompressStream(&in);
    EXPECT_EQ(packed->Position(), packed->Size());
    EXPECT_EQ(static_cast<uint8_t>(packed->View()[0]), 0x78);  // zlib header
    // Compression leaves the position at the end of its output, so it has to be moved back before
    // reading.
    packed->SetPosition(0);
    auto unpacked = DecompressStream(packed.get(), static_cast<int64_t>(data.size()));  // exactly at the limit
    EXPECT_EQ(unpacked->Position(), 0);
    EXPECT_EQ(unpacked->ToString(), data);
  }
  TMemoryStream empty;
  // Empty or null input gives an empty stream without even a zlib header, and such a stream
  // decompresses to an empty one again.
  EXPECT_EQ(CompressStream(&empty)->Size(), 0);
  EXPECT_EQ(DecompressStream(&empty, 0)->Size(), 0);
  EXPECT_EQ(CompressStream(nullptr)->Size(), 0);
}

// Some kilobytes of zlib data inflate to megabytes: the caller's limit stops it with a
// clear error before any byte past the limit is written.
TEST(StreamHelper, DecompressionStopsAtTheLimit) {
  TMemoryStream zeros(std::string(size_t{8} << 20, '\0'));
  auto bomb = CompressStream(&zeros);
  ASSERT_LT(bomb->Size(), 65536);
  struct Case {
    // The limit is inclusive: 8 MiB of output passes at exactly 8 MiB and fails at one byte less.
    int64_t limit;
    bool ok;
  } cases[] = {{int64_t{8} << 20, true}, {(int64_t{8} << 20) - 1, false}, {1 << 20, false}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    // Earlier rounds have read from this stream, so each starts again at the beginning.
    bomb->SetPosition(0);
    // Declared outside the try block so that the handler can check how much was written before the
    // error.
    TMemoryStream out;
    try {
      DecompressStream(bomb.get(), &out, c.limit);
      EXPECT_TRUE(c.ok);
      EXPECT_EQ(out.Size(), int64_t{8} << 20);
    } catch (const EZDecompressionError& e) {
      EXPECT_FALSE(c.ok);
      EXPECT_EQ(e.Message(), "The decompressed data exceeds the limit of " + std::to_string(c.limit) + " bytes");
      EXPECT_LE(out.Size(), c.limit);
    }
  }
}

TEST(StreamHelper, BadZlibDataRaises) {
  TMemoryStream garbage(std::string("not zlib at all"));
  TMemoryStream out;
  EXPECT_THROW(DecompressStream(&garbage, &out, 1 << 20), EZDecompressionError);
  TMemoryStream in(std::string(1000, 'q'));
  auto packed = CompressStream(&in);
  // Half the data still has a valid header, so the error has to come from the missing end, unlike
  // the text above, which fails as a header.
  std::string cut = packed->ToString().substr(0, static_cast<size_t>(packed->Size() / 2));
  TMemoryStream truncated(cut);
  EXPECT_THROW(DecompressStream(&truncated, &out, 1 << 20), EZDecompressionError);
  TMemoryStream s(std::string("\x01\x02\x03", 3));
  s.SetPosition(2);
  // The bytes come from the start of the stream although its position is 2.
  EXPECT_EQ(StreamToBytes(s), (std::vector<uint8_t>{1, 2, 3}));
}
