// The process log: a UTF-8 text file "<LogDir><ApplicationName>.log" (a session log adds
// "@<session>" to the name) written record by record, or in batches when buffering is on,
// rotated when it grows past 5 MiB (the five newest rotated files are kept). The INI file
// "<LogDir><ApplicationName>.log.cfg", section "Log", chooses the levels and buffering; it
// is created with its defaults when missing and read once, on the first use of the log.
//
// A record is "[dd/mm/yyyy hh:nn:ss.zzz] [<thread id>] <text>" in local time; every line
// break in the text (CR LF, CR or LF) becomes CR LF and a tab, so that continuation lines
// are indented and no text can pass itself off as a record of its own.
//
// The log never raises into its caller for a failed write or rotation: the failure is
// reported on standard error and the records of that save are lost. Secrets (passwords,
// tokens, keys) must never be passed to it.
//
// Threads: any thread may log. fSync guards the pending records and their counter;
// fSaveSync serialises writing and rotating the file. A process-wide lock guards the
// registry of session logs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/base/interfaced_object.h"
#include "common/base/variant.h"
#include "platform/mutex.h"

namespace velmoran {

enum TLogLevel : uint8_t { llError = 0, llOperation = 1, llInfo = 2 };

// A set of log levels.
class TLogLevels {
public:
  constexpr TLogLevels() = default;
  constexpr TLogLevels(std::initializer_list<TLogLevel> levels) {
    for (auto l : levels) fBits = static_cast<uint8_t>(fBits | (1u << l));
  }
  constexpr bool Has(TLogLevel level) const { return (fBits >> level) & 1u; }
  constexpr void Include(TLogLevel level) { fBits = static_cast<uint8_t>(fBits | (1u << level)); }
  constexpr bool operator==(const TLogLevels&) const = default;

private:
  uint8_t fBits = 0;
};

struct TLogSettings {
  TLogLevels Levels{llError};
  int32_t HistoryLevel = 10;  // kept in the file; nothing depends on it
  bool Buffered = false;
};

// The "LogLevel" text read as levels: the first "Error", "Operation" and "Info" (any case)
// become "llError", "llOperation" and "llInfo"; the result is a comma-separated list of
// level names, brackets optional. Names that are none of the levels are ignored.
TLogLevels ParseLogLevels(const std::string& text);

// Reads the configuration file, or creates it with the defaults when it does not exist.
// A file that cannot be created leaves the defaults (reported on standard error).
TLogSettings LoadLogSettings(const std::string& configFile);

// The process-wide settings, read from "<LogDir><ApplicationName>.log.cfg" on first use.
const TLogSettings& LogSettings();

class ILog : public virtual IBaseInterface {
public:
  // Writes the text as a record whatever the levels.
  virtual void Log(const std::string& text) = 0;
  // With llError: "ERROR: <error>" CR LF, and "DESCRIPTION: <desc>" CR LF when desc is not
  // empty; saved at once.
  virtual void LogError(const std::string& error, const std::string& desc) = 0;
  virtual void LogOperation(const std::string& text) = 0;
  // Formats only when args is not empty.
  virtual void LogOperation(const std::string& format, const std::vector<Variant>& args) = 0;
  virtual void LogInfo(const std::string& text) = 0;
  // Always formats (EConvertError when the format does not fit the arguments).
  virtual void LogInfo(const std::string& format, const std::vector<Variant>& args) = 0;
  // Writes the pending records now.
  virtual void Save() = 0;
};

class TLog : public TInterfacedObject, public ILog {
public:
  static constexpr int32_t kDefaultFileSize = 5242880;
  static constexpr int kKeptRotatedFiles = 5;

  // A log of the running program (process log for an empty session name) with the
  // process-wide settings.
  explicit TLog(const std::string& sessionName = "");
  // The millisecond tick count that times the 5 s rule of buffered logs.
  using TTickSource = std::function<uint32_t()>;
  // A log in `logDir` (ending with "/") named after `appName`; `tickSource` empty: the
  // system's monotonic clock.
  TLog(const std::string& logDir, const std::string& appName, const std::string& sessionName,
       const TLogSettings& settings, TTickSource tickSource = {});
  ~TLog() override;

  void Log(const std::string& text) override;
  void LogError(const std::string& error, const std::string& desc) override;
  void LogOperation(const std::string& text) override;
  void LogOperation(const std::string& format, const std::vector<Variant>& args) override;
  void LogInfo(const std::string& text) override;
  void LogInfo(const std::string& format, const std::vector<Variant>& args) override;
  void Save() override;

  int32_t FileSize() const { return fFileSize; }
  void SetFileSize(int32_t value) { fFileSize = value; }
  const std::string& FileName() const { return fFileName; }
  // Whether records are echoed to standard output; by default when the process has a
  // controlling terminal (the counterpart of a console window).
  bool ConsoleEcho() const { return fConsoleEcho; }
  void SetConsoleEcho(bool value) { fConsoleEcho = value; }
  // The record as written for a text at this moment on this thread.
  std::string FormatRecord(const std::string& text) const;

private:
  void Init(const std::string& logDir, const std::string& appName, const std::string& sessionName,
            const TLogSettings& settings, TTickSource tickSource);
  void AddRecord(const std::string& text, bool count);
  void AutoSave();
  void Rotate() REQUIRES(fSaveSync);
  void DeleteOldFiles() REQUIRES(fSaveSync);

  TMutex fSync;
  TMutex fSaveSync;
  std::vector<std::string> fList GUARDED_BY(fSync);
  std::atomic<int32_t> fFileSize{kDefaultFileSize};
  int32_t fLogCounter GUARDED_BY(fSync) = 0;
  std::string fSessionName;
  std::string fFileName;
  std::string fTimeFormat = "dd/mm/yyyy hh:nn:ss.zzz";
  std::atomic<uint32_t> fLastLogAt{0};
  std::string fLogDir;
  std::string fBaseName;  // application name, and "@" with the session name
  TLogSettings fSettings;
  bool fConsoleEcho = false;
  TTickSource fTickSource;
};

// The process log, created on first use and kept until exit (its destruction saves the
// pending records).
ILog& Log();

// The log of a session, when one with that name exists (the registry does not own it).
TLog* FindSessionLog(const std::string& sessionName);

}  // namespace velmoran
