/*
 * Exercises the log through the files it leaves on disk: level parsing, the configuration file,
 * the form of records, buffering, rotation and failed writes. Most tests take a log from MakeLog
 * in a fresh TempDir and compare what Texts cuts out of app.log, so timestamps and thread numbers
 * do not matter. Rotation is provoked by a tiny SetFileSize threshold or a prepared large file,
 * and RotatedFiles then lists the results. Buffering depends on a tick source the test supplies,
 * so pauses are simulated and nothing sleeps.
 */
#include "common/services/log.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "common/services/log_fixture.h"
#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::ReadFileText;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;
namespace fs = std::filesystem;
using velmoran::testing_support::MakeLog;
using velmoran::testing_support::Texts;

namespace {

// The "(" directly after the prefix separates one log's files from another's: for "app",
// "app(01.01.20-00.01).old.log" is listed and "app@s(01.01.20-00.08).old.log" is not.
std::vector<std::string> RotatedFiles(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    // The suffix ").old.log" has 9 characters. The size check comes before substr because n.size()
    // - 9 would wrap around for a shorter name and substr would throw.
    if (n.rfind(prefix + "(", 0) == 0 && n.size() > 9 && n.substr(n.size() - 9) == ").old.log") names.push_back(n);
  }
  // directory_iterator gives names in no defined order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Brackets and letter case are optional in the input, and text without a known level gives an
// empty list instead of an error.
TEST(Log, ParseLogLevels) {
  struct Case {
    const char* text;
    TLogLevels expected;
  } cases[] = {
      {"[Error]", {llError}},
      {"[Error, Info]", {llError, llInfo}},
      {"error,operation", {llError, llOperation}},
      {"[Error, Operation, Info]", {llError, llOperation, llInfo}},
      {"[Error, Error]", {llError}},  // the second "Error" is no level name: ignored
      {"[]", {}},
      {"nonsense", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseLogLevels(c.text), c.expected) << c.text;
}

// Loading a missing file also creates it, so the exact bytes are part of the contract, including
// the commented examples and the CRLF line ends.
TEST(Log, ConfigFileCreatedWithDefaultsThenRead) {
  TempDir dir;
  const std::string cfg = dir / "app.log.cfg";
  TLogSettings s = LoadLogSettings(cfg);
  EXPECT_EQ(s.Levels, TLogLevels{llError});
  EXPECT_EQ(s.HistoryLevel, 10);
  EXPECT_FALSE(s.Buffered);
  EXPECT_EQ(ReadFileText(cfg),
            "[Log]\r\nLogLevel=[Error]\r\n;LogLevel=[Error, Operation, Info]\r\nLogHistoryLevel=10\r\n"
            ";Buffered=enable to increase server performance, but operations might not be logged after a crash\r\n"
            "Buffered=0\r\n");
  // Buffered=2 checks that a number other than 1 also switches buffering on.
  WriteFileText(cfg, "[Log]\r\nLogLevel=[Error, Info]\r\nLogHistoryLevel=3\r\nBuffered=2\r\n");
  s = LoadLogSettings(cfg);
  EXPECT_EQ(s.Levels, (TLogLevels{llError, llInfo}));
  EXPECT_EQ(s.HistoryLevel, 3);
  EXPECT_TRUE(s.Buffered);
  // The file exists but has no [Log] section, so the defaults must come from the reader and not
  // from a newly written file.
  WriteFileText(cfg, "[Other]\r\n");
  s = LoadLogSettings(cfg);
  EXPECT_EQ(s.Levels, TLogLevels{llError});
  EXPECT_FALSE(s.Buffered);
}

// The log can hold server texts and user names: its files are the user's alone, also
// under the usual umask that leaves files readable by all.
TEST(Log, FilesArePrivate) {
  TempDir dir;
  // Under mask 022 a file created with mode 0666 would end up as 0644, so 0600 can only come from
  // the log itself. The mask belongs to the whole process and is put back before the first ASSERT,
  // which could leave the test early.
  const mode_t oldMask = umask(022);
  auto log = MakeLog(dir);
  // With a threshold of 10 bytes the first record rotates at once. The default size then lets the
  // second record stay in a new app.log, so both a rotated and a current file are checked.
  log->SetFileSize(10);
  log->Log("first record, long enough to rotate");
  log->SetFileSize(TLog::kDefaultFileSize);
  log->Log("second");
  umask(oldMask);
  std::vector<std::string> files = RotatedFiles(dir.path(), "app");
  ASSERT_EQ(files.size(), 1u);
  files.push_back("app.log");
  for (const auto& name : files) {
    struct stat st {};
    ASSERT_EQ(stat((dir / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
}

// Log writes whatever the levels are, while the other three calls each need their own level. In
// the second case llError is missing, so the error record disappears although "plain" stays.
TEST(Log, LevelsChooseWhatIsWritten) {
  struct Case {
    TLogLevels levels;
    std::vector<std::string> expected;
  } cases[] = {
      {{llError}, {"plain\r\n", "ERROR: e\r\n\tDESCRIPTION: d\r\n\t\r\n"}},
      {{llOperation, llInfo}, {"plain\r\n", "op\r\n", "info\r\n"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto log = MakeLog(dir, {c.levels, 10, false});
    log->Log("plain");
    log->LogError("e", "d");
    log->LogOperation("op");
    log->LogInfo("info");
    EXPECT_EQ(Texts(dir / "app.log"), c.expected);
  }
}

// CRLF, a lone LF and a lone CR each count as one break and become CRLF plus a tab. The tab marks
// a continuation line; an empty description still leaves a line with only the tab.
TEST(Log, RecordFormAndLineBreaks) {
  TempDir dir;
  auto log = MakeLog(dir);
  EXPECT_TRUE(std::regex_match(log->FormatRecord("x"), std::regex(R"(\[\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d{3}\] \[\d+\] x)")));
  log->Log("a\r\nb");
  log->Log("c\nd\re");
  log->LogError("boom", "");
  EXPECT_EQ(Texts(dir / "app.log"),
            (std::vector<std::string>{"a\r\n\tb\r\n", "c\r\n\td\r\n\te\r\n", "ERROR: boom\r\n\t\r\n"}));
  // A forged record inside a text stays a continuation line.
  log->Log("x\n[01/01/2020 00:00:00.000] [1] forged");
  // The raw file is searched because Texts would take the forged header for a real one and split
  // the record there.
  std::string all = ReadFileText(dir / "app.log");
  EXPECT_NE(all.find("x\r\n\t[01/01/2020"), std::string::npos);
}

// With an empty argument list the two calls differ: LogOperation keeps "100% done" as it stands,
// while LogInfo still formats and throws on the lone "%". The final comparison also shows that the
// throwing call leaves no record.
TEST(Log, FormatForms) {
  TempDir dir;
  auto log = MakeLog(dir, {{llOperation, llInfo}, 10, false});
  log->LogOperation("100% done", {});
  log->LogOperation("%d files", {Variant(int32_t(3))});
  log->LogInfo("%s!", {Variant("hi")});
  EXPECT_THROW(log->LogInfo("100%", {}), EConvertError);
  EXPECT_EQ(Texts(dir / "app.log"), (std::vector<std::string>{"100% done\r\n", "3 files\r\n", "hi!\r\n"}));
}

// Pending records are written by the 51st of them, by a pause of more than 5000 ms, or by an
// error. The counts below are totals in the file, so an unchanged count means the record is still
// in memory.
TEST(Log, BufferedWritesEvery51RecordsOrAfterAPause) {
  TempDir dir;
  uint32_t tick = 100000;
  auto log = MakeLog(dir, {{llError}, 10, true}, "", [&] { return tick; });
  log->Log("first");  // more than 5 s after the last call (none yet): written
  EXPECT_EQ(Texts(dir / "app.log").size(), 1u);
  for (int i = 0; i < 50; ++i) log->Log("r" + std::to_string(i));
  EXPECT_EQ(Texts(dir / "app.log").size(), 1u);  // 50 pending
  log->Log("r50");
  EXPECT_EQ(Texts(dir / "app.log").size(), 52u);  // the 51st wrote all 51
  log->Log("later");
  tick += 5000;
  log->Log("exactly 5 s");
  EXPECT_EQ(Texts(dir / "app.log").size(), 52u);
  // 5001 ms is just past the limit, so this call writes "later", "exactly 5 s" and itself: 52 + 3
  // = 55.
  tick += 5001;
  log->Log("after a pause");
  EXPECT_EQ(Texts(dir / "app.log").size(), 55u);
  tick = 0xFFFFFF00u;
  log->Log("before the wrap");
  EXPECT_EQ(Texts(dir / "app.log").size(), 56u);
  // Unsigned subtraction gives 0x10 - 0xFFFFFF00 = 0x110 = 272. A signed or widened difference
  // would not give this short pause.
  tick = 0x10;  // the tick count wrapped around: 272 ms later
  log->Log("wrapped");
  EXPECT_EQ(Texts(dir / "app.log").size(), 56u);
  // The error takes the pending "wrapped" record with it, hence 56 + 2 = 58.
  log->LogError("now", "");  // always saved at once
  EXPECT_EQ(Texts(dir / "app.log").size(), 58u);
}

TEST(Log, DestructionSavesPendingRecords) {
  TempDir dir;
  {
    // A tick that stays at 0 never shows a pause, so even the first record stays pending, unlike
    // in the test above where the tick starts at 100000.
    auto log = MakeLog(dir, {{llError}, 10, true}, "s1", [] { return 0u; });
    log->Log("pending");
    EXPECT_EQ(FindSessionLog("s1"), log.get());
    EXPECT_FALSE(fs::exists(dir / "app@s1.log"));
  }
  EXPECT_EQ(Texts(dir / "app@s1.log"), (std::vector<std::string>{"pending\r\n"}));
  EXPECT_EQ(FindSessionLog("s1"), nullptr);
}

TEST(Log, RotatesPastTheThreshold) {
  TempDir dir;
  auto log = MakeLog(dir);
  WriteFileText(dir / "app.log", std::string(5242880, 'x'));
  // Save checks the size even with no record pending, which lets the test prepare the file by
  // hand. The limit is 5 * 1024 * 1024 = 5242880 bytes, and only a larger file rotates.
  log->Save();
  EXPECT_TRUE(RotatedFiles(dir.path(), "app").empty());  // exactly 5 MiB: kept
  WriteFileText(dir / "app.log", std::string(5242881, 'x'));
  log->Save();
  auto rotated = RotatedFiles(dir.path(), "app");
  ASSERT_EQ(rotated.size(), 1u);
  EXPECT_TRUE(std::regex_match(rotated[0], std::regex(R"(app\(\d\d\.\d\d\.\d\d-\d\d\.\d\d\)\.old\.log)"))) << rotated[0];
  EXPECT_FALSE(fs::exists(dir / "app.log"));
  EXPECT_EQ(fs::file_size(dir / rotated[0]), 5242881u);
}

TEST(Log, SecondRotationNeverOverwrites) {
  TempDir dir;
  auto log = MakeLog(dir);
  log->SetFileSize(10);
  log->Log("first record, long enough");
  auto rotated = RotatedFiles(dir.path(), "app");
  ASSERT_EQ(rotated.size(), 1u);
  const std::string firstContent = ReadFileText(dir / rotated[0]);
  log->Log("second record, long enough");
  // Within the same minute the rename is refused and the log keeps growing; in a new
  // minute a second rotated file appears. Either way nothing is lost.
  EXPECT_EQ(ReadFileText(dir / rotated[0]), firstContent);
  // Which file holds the second record depends on the clock, so all candidates are joined before
  // searching.
  std::string all;
  for (const auto& n : RotatedFiles(dir.path(), "app")) all += ReadFileText(dir / n);
  if (fs::exists(dir / "app.log")) all += ReadFileText(dir / "app.log");
  EXPECT_NE(all.find("first record"), std::string::npos);
  EXPECT_NE(all.find("second record"), std::string::npos);
}

TEST(Log, KeepsTheFiveNewestRotatedFiles) {
  TempDir dir;
  auto log = MakeLog(dir);
  auto setAge = [&](const std::string& name, int hoursAgo) {
    WriteFileText(dir / name, "old");
    // The time is set after the write, since writing would make the file new again.
    fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
  };
  // Names and ages do not follow the same order: age decides.
  setAge("app(01.01.20-00.01).old.log", 1);
  setAge("app(01.01.20-00.02).old.log", 7);
  setAge("app(01.01.20-00.03).old.log", 2);
  setAge("app(01.01.20-00.04).old.log", 6);
  setAge("app(01.01.20-00.05).old.log", 3);
  setAge("app(01.01.20-00.06).old.log", 5);
  setAge("app(01.01.20-00.07).old.log", 4);
  // At nine hours this is the oldest file, so it would be the first to go if it were counted.
  setAge("app@s(01.01.20-00.08).old.log", 9);  // a session's files are not this log's
  WriteFileText(dir / "app.log", std::string(100, 'x'));
  log->SetFileSize(10);
  // Rotating app.log adds an eighth file. The five newest are that one and those aged 1 to 4
  // hours; the files aged 5, 6 and 7 hours are deleted.
  log->Save();
  auto left = RotatedFiles(dir.path(), "app");
  ASSERT_EQ(left.size(), 5u);
  for (const char* gone : {"app(01.01.20-00.02).old.log", "app(01.01.20-00.04).old.log", "app(01.01.20-00.06).old.log"})
    EXPECT_FALSE(fs::exists(dir / gone)) << gone;
  EXPECT_TRUE(fs::exists(dir / "app@s(01.01.20-00.08).old.log"));
}

TEST(Log, FailedWritesAreReportedNotRaised) {
  TempDir dir;
  // The log does not create the "missing" folder, so opening the file fails on each write. The
  // caller sees no exception, and the message goes to stderr.
  RefPtr<TLog> log(New<TLog>(dir.path() + "/missing/", "app", "", TLogSettings{}));
  log->SetConsoleEcho(false);
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(log->Log("lost"));
  EXPECT_NO_THROW(log->LogError("lost", "too"));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Log: cannot open"), std::string::npos) << err;
}
