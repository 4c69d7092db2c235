/*
 * Collects log records in memory and appends them to a file, one by one or in batches, and renames
 * the file away once it grows past a limit. The level methods filter, Log adds a record and lets
 * AutoSave decide, and LogError saves at once. Save takes the list under fSync and writes under
 * fSaveSync, so other threads can add records during disk work. Rotate and DeleteOldFiles run
 * inside Save with fSaveSync held. Named session logs are also entered in a shared map with its
 * own lock. Trouble with the log itself goes to standard error.
 */
#include "common/services/log.h"
#include "platform/ascii_text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

#include "common/base/date_time.h"
#include "common/services/environment.h"
#include "common/base/format.h"
#include "platform/ini_file.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace velmoran {

namespace {

constexpr int kListReserve = 50;
// The counter must exceed this, so with short pauses the 51st counted record triggers the save.
constexpr int kBufferedRecordLimit = 50;
constexpr uint32_t kBufferedPauseMs = 5000;

std::string Lower(std::string_view s) { return AsciiLowerCase(s); }

void ReplaceFirstText(std::string& s, const std::string& what, const std::string& with) {
  size_t p = Lower(s).find(Lower(what));
  if (p != std::string::npos) s.replace(p, what.size(), with);
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Wraps after 2^32 ms, about 49.7 days, so the values serve for uint32_t differences and not for
// comparing which is later.
uint32_t TickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Local time as "dd/mm/yyyy hh:nn:ss.zzz" (separators fixed: formatting never follows
// the user's locale).
std::string RecordTime() {
  const int64_t ms = WallClockMs();
  const time_t secs = static_cast<time_t>(ms / 1000);
  tm t{};
  localtime_r(&secs, &t);
  char buf[80];  // room for any int the fields can hold
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d.%03d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

// "dd.mm.yy-hh.mm" of the local time.
std::string RotationStamp() {
  time_t now = time(nullptr);
  tm t{};
  localtime_r(&now, &t);
  char buf[64];  // room for any int the compiler cannot rule out
  std::snprintf(buf, sizeof buf, "%02d.%02d.%02d-%02d.%02d", t.tm_mday, t.tm_mon + 1, t.tm_year % 100, t.tm_hour,
                t.tm_min);
  return buf;
}

// Every line break (CR LF, CR or LF) becomes CR LF and a tab.
std::string IndentLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      // CR LF counts as one break: "a\r\nb" becomes "a\r\n\tb", not two tabbed lines.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n\t";
    } else {
      out += c;
    }
  }
  return out;
}

bool HasConsole() {
  // Opens only when the process has a controlling terminal, even if standard output is redirected;
  // O_NOCTTY keeps the call from acquiring one.
  int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void ReportFailure(const std::string& what) {
  std::string line = "Log: " + what + "\n";
  ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
}

TMutex& SessionLogsLock() {
  static TMutex m;
  return m;
}

// Holds plain pointers without owning them: Init enters a named log, and the destructor takes it
// out.
std::map<std::string, TLog*>& SessionLogs() REQUIRES(SessionLogsLock()) {
  static std::map<std::string, TLog*> logs;
  return logs;
}

}  // namespace

// Turns "[Error, Info]" into "[llError, llInfo]", strips the brackets and splits at the commas,
// giving two levels. Letter case and blanks around names do not matter; unknown names are skipped,
// so an empty text adds no level.
TLogLevels ParseLogLevels(const std::string& text) {
  std::string s = text;
  ReplaceFirstText(s, "Error", "llError");
  ReplaceFirstText(s, "Operation", "llOperation");
  ReplaceFirstText(s, "Info", "llInfo");
  s = Trim(s);
  if (!s.empty() && s.front() == '[') s.erase(0, 1);
  if (!s.empty() && s.back() == ']') s.pop_back();
  TLogLevels result;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find(',', start);
    if (end == std::string::npos) end = s.size();
    std::string name = Lower(Trim(s.substr(start, end - start)));
    if (name == "llerror") result.Include(llError);
    else if (name == "lloperation") result.Include(llOperation);
    else if (name == "llinfo") result.Include(llInfo);
    start = end + 1;
  }
  return result;
}

// When the file is absent, a template is written and the defaults of TLogSettings are returned. A
// failure is reported rather than thrown, and settings read before it are kept.
TLogSettings LoadLogSettings(const std::string& configFile) {
  TLogSettings settings;
  try {
    TIniFile ini(configFile);
    struct stat st {};
    if (stat(configFile.c_str(), &st) == 0) {
      settings.Levels = ParseLogLevels(ini.ReadString("Log", "LogLevel", "[Error]"));
      settings.HistoryLevel = ini.ReadInteger("Log", "LogHistoryLevel", 10);
      settings.Buffered = ini.ReadBool("Log", "Buffered", false);
    } else {
      ini.WriteStrings("Log", {{"LogLevel", "[Error]"},
                               {";LogLevel", "[Error, Operation, Info]"},
                               {"LogHistoryLevel", "10"},
                               {";Buffered", "enable to increase server performance, but operations might not be "
                                             "logged after a crash"},
                               {"Buffered", "0"}});
    }
  } catch (const std::exception& e) {
    ReportFailure(std::string("cannot read or create \"") + configFile + "\": " + e.what());
  }
  return settings;
}

const TLogSettings& LogSettings() {
  // Read once, at the first call, so later edits of the file take effect in the next process.
  static const TLogSettings settings = [] {
    TOrvEnvironment& env = Environment();
    return LoadLogSettings(env.LogDir() + env.ApplicationName() + ".log.cfg");
  }();
  return settings;
}

TLog::TLog(const std::string& sessionName) {
  TOrvEnvironment& env = Environment();
  Init(env.LogDir(), env.ApplicationName(), sessionName, LogSettings(), {});
}

TLog::TLog(const std::string& logDir, const std::string& appName, const std::string& sessionName,
           const TLogSettings& settings, TTickSource tickSource) {
  Init(logDir, appName, sessionName, settings, std::move(tickSource));
}

void TLog::Init(const std::string& logDir, const std::string& appName, const std::string& sessionName,
                const TLogSettings& settings, TTickSource tickSource) {
  fSessionName = sessionName;
  fLogDir = logDir;
  fBaseName = sessionName.empty() ? appName : appName + "@" + sessionName;
  fFileName = fLogDir + fBaseName + ".log";
  fSettings = settings;
  {
    TMutexLock lock(fSync);
    fList.reserve(kListReserve);
  }
  fConsoleEcho = HasConsole();
  fTickSource = tickSource ? std::move(tickSource) : TTickSource(TickCount);
  if (!fSessionName.empty()) {
    TMutexLock lock(SessionLogsLock());
    SessionLogs()[fSessionName] = this;
  }
}

TLog::~TLog() {
  // Buffered records would be lost without this save, and an exception must not leave a
  // destructor.
  try {
    Save();
  } catch (...) {
  }
  if (!fSessionName.empty()) {
    TMutexLock lock(SessionLogsLock());
    // The name may by now belong to a newer log, whose entry has to stay.
    auto it = SessionLogs().find(fSessionName);
    if (it != SessionLogs().end() && it->second == this) SessionLogs().erase(it);
  }
}

std::string TLog::FormatRecord(const std::string& text) const {
  return "[" + RecordTime() + "] [" + std::to_string(static_cast<unsigned long>(syscall(SYS_gettid))) + "] " +
         IndentLineBreaks(text);
}

// Formatting and the echo happen before fSync is taken, so a slow terminal does not hold up other
// threads at the list. LogError passes count as false because it saves at once and needs no batch
// trigger.
void TLog::AddRecord(const std::string& text, bool count) {
  std::string record = FormatRecord(text);
  if (fConsoleEcho) {
    std::string line = record + "\n";
    ssize_t ignored = write(STDOUT_FILENO, line.data(), line.size());
    (void)ignored;
  }
  TMutexLock lock(fSync);
  fList.push_back(std::move(record));
  if (count) ++fLogCounter;
}

void TLog::AutoSave() {
  uint32_t now = fTickSource();
  if (!fSettings.Buffered) {
    Save();
  } else {
    int32_t counter;
    {
      TMutexLock lock(fSync);
      counter = fLogCounter;
    }
    // Unsigned subtraction survives the tick wrap: from 4294967000 to 5000 it gives 5296 ms, which
    // is over the limit of 5000.
    if (counter > kBufferedRecordLimit || static_cast<uint32_t>(now - fLastLogAt.load()) > kBufferedPauseMs) Save();
  }
  // Set even when nothing was saved, so the pause is measured from the previous record rather than
  // from the last save.
  fLastLogAt = now;
}

void TLog::Log(const std::string& text) {
  AddRecord(text, true);
  AutoSave();
}

void TLog::LogError(const std::string& error, const std::string& desc) {
  if (!fSettings.Levels.Has(llError)) return;
  std::string text = "ERROR: " + error + "\r\n";
  if (!desc.empty()) text += "DESCRIPTION: " + desc + "\r\n";
  AddRecord(text, false);
  Save();
}

void TLog::LogOperation(const std::string& text) {
  if (fSettings.Levels.Has(llOperation)) Log(text);
}

void TLog::LogOperation(const std::string& format, const std::vector<Variant>& args) {
  if (fSettings.Levels.Has(llOperation)) Log(args.empty() ? format : Format(format, args));
}

void TLog::LogInfo(const std::string& text) {
  if (fSettings.Levels.Has(llInfo)) Log(text);
}

void TLog::LogInfo(const std::string& format, const std::vector<Variant>& args) {
  if (fSettings.Levels.Has(llInfo)) Log(Format(format, args));
}

// Lock order is fSaveSync, then fSync for the counter. The first use of fSync ends before
// fSaveSync is taken, and code holding fSync must not call Save, or two threads could block each
// other.
void TLog::Save() {
  std::vector<std::string> taken;
  {
    TMutexLock lock(fSync);
    taken.swap(fList);
    fList.reserve(kListReserve);
  }
  TMutexLock lock(fSaveSync);
  try {
    if (!taken.empty()) {
      std::string data;
      for (const auto& r : taken) {
        data += r;
        data += "\r\n";
      }
      int fd = open(fFileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      // The records have already left fList, so a failed open drops them; the message gives their
      // number.
      if (fd < 0) {
        ReportFailure("cannot open \"" + fFileName + "\": " + std::strerror(errno) + "; " +
                      std::to_string(taken.size()) + " record(s) lost");
      } else {
        size_t done = 0;
        while (done < data.size()) {
          ssize_t n = write(fd, data.data() + done, data.size() - done);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) {
            ReportFailure("cannot write \"" + fFileName + "\": " + std::strerror(errno));
            break;
          }
          done += static_cast<size_t>(n);
        }
        close(fd);
      }
      TMutexLock counterLock(fSync);
      fLogCounter = 0;
    }
    struct stat st {};
    // Checked after writing, so the file can pass fFileSize by the last batch before it is
    // rotated; the next save with records then creates a new file.
    if (stat(fFileName.c_str(), &st) == 0 && st.st_size > fFileSize.load()) Rotate();
  } catch (const std::exception& e) {
    ReportFailure(std::string("saving failed: ") + e.what());
  }
}

void TLog::Rotate() {
  std::string target = fLogDir + fBaseName + "(" + RotationStamp() + ").old.log";
  // Never replace an older rotated file: a second rotation in the same minute fails, and
  // the log keeps growing until the next save in a new minute.
  if (renameat2(AT_FDCWD, fFileName.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
      // A file system without RENAME_NOREPLACE: a hard link refuses an existing name too.
      if (link(fFileName.c_str(), target.c_str()) == 0) {
        unlink(fFileName.c_str());
      } else if (errno != EEXIST) {
        ReportFailure("cannot rotate \"" + fFileName + "\": " + std::strerror(errno));
        return;
      } else {
        return;
      }
    } else {
      if (err != EEXIST) ReportFailure("cannot rotate \"" + fFileName + "\": " + std::strerror(err));
      return;
    }
  }
  DeleteOldFiles();
}

void TLog::DeleteOldFiles() {
  // The bracket in the prefix keeps logs apart: "app(" does not match the files of "app@s1". The
  // length test below keeps prefix and suffix from overlapping in a short name.
  const std::string prefix = fBaseName + "(";
  const std::string suffix = ").old.log";
  struct Old {
    std::string path;
    int64_t mtimeNs;  // last change, nanoseconds since 1970
  };
  std::vector<Old> files;
  DIR* d = opendir(fLogDir.empty() ? "." : fLogDir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.size() < prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    std::string path = fLogDir + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back({path, static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
  }
  closedir(d);
  // Oldest first; renaming leaves the modification time alone, so it still tells when the file was
  // last written. Equal times fall back to the path for a fixed order.
  std::sort(files.begin(), files.end(), [](const Old& a, const Old& b) {
    if (a.mtimeNs != b.mtimeNs) return a.mtimeNs < b.mtimeNs;
    return a.path < b.path;
  });
  // Adding to i instead of subtracting from size() avoids an unsigned wrap when there are few
  // files. With two files more than kKeptRotatedFiles, i = 0 and i = 1 are deleted.
  for (size_t i = 0; i + kKeptRotatedFiles < files.size(); ++i)
    if (unlink(files[i].path.c_str()) != 0) ReportFailure("cannot delete \"" + files[i].path + "\"");
}

ILog& Log() {
  static RefPtr<ILog> processLog = RefPtr<ILog>(New<TLog>());
  return *processLog;
}

// The lock covers the lookup alone and the pointer carries no ownership, so it is valid only while
// that log lives.
TLog* FindSessionLog(const std::string& sessionName) {
  TMutexLock lock(SessionLogsLock());
  auto it = SessionLogs().find(sessionName);
  return it == SessionLogs().end() ? nullptr : it->second;
}

}  // namespace velmoran
