/*
 * Turns the raw parameter list into a TCommandLine, prepares the switches handed to the
 * application, and checks the files the user names. The switch lookups keep no parsed state: each
 * scans the list for one name and first marks the values of the next-value switches, so {"-user",
 * "-debug"} names a user and sets no debug flag. Reading does not validate paths; the two path
 * checks are separate calls that answer a complaint as text, empty when the path passes.
 */
#include "programs/velmoran_command/command_line.h"

#include <charconv>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

#include "client/application/app/application_arguments.h"
#include "common/base/string_helpers.h"
#include "common/services/log.h"
#include "common/services/text_file_reader.h"
#include "platform/ascii_text.h"
#include "platform/atomic_file.h"
#include "platform/file_access_switches.h"
#include "programs/velmoran_command/json_check.h"
#include "programs/velmoran_command/result_files.h"

namespace velmoran {

namespace {

constexpr char kSwitchChar = '-';

bool IsSwitchParameter(const std::string& p) { return !p.empty() && p[0] == kSwitchChar; }

// Whether the parameter is the switch character followed by exactly the name.
bool IsExactly(const std::string& p, const std::string& name) {
  return IsSwitchParameter(p) && AsciiSameText(std::string_view(p).substr(1), name);
}

// Whether the parameter begins with the switch character and the name.
bool BeginsWith(const std::string& p, const std::string& name) {
  // The size test makes the compared piece as long as the name. An exact match passes as well
  // ("-in": 3 > 2), which is why FindAttached tries IsExactly first.
  return IsSwitchParameter(p) && p.size() > name.size() &&
         AsciiSameText(std::string_view(p).substr(1, name.size()), name);
}

// The parameters that are the values of the next-value switches: never switches of their own.
std::vector<bool> ValueParameters(const std::vector<std::string>& params) {
  return SwitchValueParameters(params, NextValueSwitches());
}

bool ParseInteger(const std::string& text, int32_t& value) {
  int32_t v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // from_chars stops at the first character it cannot use, so the whole text must be consumed:
  // "3050x" fails instead of giving 3050. A number outside int32_t sets ec. `value` is written
  // only on success.
  if (ec != std::errc() || ptr != end || text.empty()) return false;
  value = v;
  return true;
}

}  // namespace

const std::vector<std::string>& NextValueSwitches() {
  static const std::vector<std::string> names{"user", "password", "logintoken", "app", "host"};
  return names;
}

bool FindFlagSwitch(const std::vector<std::string>& params, const std::string& name) {
  const std::vector<bool> isValue = ValueParameters(params);
  for (size_t i = 0; i < params.size(); ++i)
    if (!isValue[i] && IsExactly(params[i], name)) return true;
  return false;
}

// The first match wins and takes the following parameter whatever it begins with, so a password
// may start with "-". A switch that ends the line is found with an empty value; when the switch is
// absent, `value` is left alone.
bool FindNextValueSwitch(const std::vector<std::string>& params, const std::string& name, std::string& value) {
  const std::vector<bool> isValue = ValueParameters(params);
  for (size_t i = 0; i < params.size(); ++i) {
    if (isValue[i] || !IsExactly(params[i], name)) continue;
    value = i + 1 < params.size() ? params[i + 1] : std::string();
    return true;
  }
  return false;
}

namespace {

// The attached-or-next form: the index of the matching parameter and how many parameters
// the switch takes (2 when its value is the next one); npos when absent.
size_t FindAttached(const std::vector<std::string>& params, const std::string& name, std::string& value,
                    size_t& taken) {
  const std::vector<bool> isValue = ValueParameters(params);
  for (size_t i = 0; i < params.size(); ++i) {
    if (isValue[i]) continue;
    const std::string& p = params[i];
    if (IsExactly(p, name)) {
      // Unlike the next-value form, this one does not swallow a following switch: for {"-out",
      // "-debug"} the value is empty, one parameter is taken and "-debug" remains a switch.
      const bool next = i + 1 < params.size() && !IsSwitchParameter(params[i + 1]);
      value = next ? params[i + 1] : std::string();
      taken = next ? 2 : 1;
      return i;
    }
    if (BeginsWith(p, name)) {
      std::string rest = p.substr(1 + name.size());
      // The exact name was handled above, so at least one character is left and rest[0] exists.
      // Only one colon goes: "-out:/tmp/r" and "-out/tmp/r" both give "/tmp/r".
      if (rest[0] == ':') rest.erase(0, 1);
      value = rest;
      taken = 1;
      return i;
    }
  }
  return std::string::npos;
}

}  // namespace

bool FindAttachedValueSwitch(const std::vector<std::string>& params, const std::string& name, std::string& value) {
  size_t taken = 0;
  return FindAttached(params, name, value, taken) != std::string::npos;
}

// Rewrites the first occurrence as two parameters, name and value. `taken` tells how many old ones
// to drop: with N for the name, "-N:/a" grows from one to two, "-N" "/a" stays two, and a bare
// "-N" gains an empty value.
std::vector<std::string> WithArgumentsFileSwitch(const std::vector<std::string>& params) {
  std::string value;
  size_t taken = 0;
  const size_t at = FindAttached(params, kArgumentsFileSwitch, value, taken);
  if (at == std::string::npos) return params;
  std::vector<std::string> result(params.begin(), params.begin() + static_cast<std::ptrdiff_t>(at));
  result.push_back(std::string(1, kSwitchChar) + kArgumentsFileSwitch);
  result.push_back(value);
  result.insert(result.end(), params.begin() + static_cast<std::ptrdiff_t>(at + taken), params.end());
  return result;
}

bool IsSecretSwitchName(std::string_view name) {
  return AsciiSameText(name, "password") || AsciiSameText(name, "logintoken");
}

std::vector<TSwitch> ApplicationSwitches(const std::vector<std::string>& params) {
  std::vector<TSwitch> switches = CmdLineSwitches(WithArgumentsFileSwitch(params), NextValueSwitches());
  // Secrets go after parsing, when each switch is one entry: removed from the raw list by name
  // alone, they would leave their values behind as parameters.
  std::erase_if(switches, [](const TSwitch& s) { return IsSecretSwitchName(s.first); });
  return switches;
}

// The has... fields tell a switch given without a value from an absent one: "-host" at the end
// sets hasHost and leaves the host empty. Absent switches leave their value fields as TCommandLine
// initialises them.
TCommandLine ReadCommandLine(const std::vector<std::string>& params) {
  TCommandLine line;
  line.parameterCount = params.size();
  line.help = FindFlagSwitch(params, "help") || FindFlagSwitch(params, "h") || FindFlagSwitch(params, "?");
  line.debug = FindFlagSwitch(params, "debug");
  line.pauseDebug = FindFlagSwitch(params, "pausedebug");
  FindNextValueSwitch(params, "user", line.user);
  line.hasPassword = FindNextValueSwitch(params, "password", line.password);
  line.passwordStdin = FindFlagSwitch(params, "passwordstdin");
  line.hasLoginToken = FindNextValueSwitch(params, "logintoken", line.loginToken);
  line.hasIn = FindAttachedValueSwitch(params, kArgumentsFileSwitch, line.in);
  line.hasOut = FindAttachedValueSwitch(params, "out", line.out);
  line.hasAppRunner = FindAttachedValueSwitch(params, "apprunner", line.appRunner);
  line.hasHost = FindNextValueSwitch(params, "host", line.host);
  FindNextValueSwitch(params, "langs", line.langs);
  return line;
}

bool HasFileAccessSwitch(const std::vector<std::string>& params) {
  for (const std::string& p : params)
    if (FileAccessSwitchOf(p) != TFileAccessSwitch::fasNone) return true;
  return false;
}

bool WantsUsage(const TCommandLine& line) { return line.help || line.parameterCount == 1; }

const std::vector<std::string>& UsageLines() {
  static const std::vector<std::string> lines{
      "parameters:",
      "   -host <HOST>:<PORT>       - IP address, name or url of the Velmoran server PC.",
      "   -user <USER NAME>         - Internal user name to login to the system.",
      "   -password <USER PASSWORD> - User's password.",
      "   -app <APP FULL NAME>      - Application to run.",
      "   -in <APP ARGS PATH>       - Application's JSON arguments file path.",
      "   -out <RESULT PATH>        - Application's run() method result stored to `out` path",
      "(Press any key to continue)",
  };
  return lines;
}

void WriteUsage(std::ostream& out) {
  for (const auto& l : UsageLines()) out << l << '\n';
  out.flush();
}

// The outputs double as defaults: a value without a colon sets only the host, and one that splits
// into more than two parts changes neither. A port that is no integer gives kDefaultServerPort, so
// "srv:x" does not keep the caller's port.
void ParseHost(const std::string& value, std::string& host, int32_t& port) {
  const std::vector<std::string> parts = SplitString(value, ':');
  if (parts.size() == 1) {
    host = parts[0];
  } else if (parts.size() == 2) {
    host = parts[0];
    if (!ParseInteger(parts[1], port)) port = kDefaultServerPort;
  }
}

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string CheckArgumentsFile(const std::string& path, std::string* reason) {
  if (!IsAbsolutePath(path)) return "'in: " + path + "' parameter must be an absolute file path.";
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return "'in: " + path + "' file does not exist.";
  try {
    const std::string text = ReadRegularTextFile(path, kMaxArgumentsFileSize);
    if (!IsJsonText(text)) {
      if (reason) *reason = JsonTextError(text);
      return "'in: " + path + "' file must contain a valid JSON.";
    }
  } catch (const ENotARegularFile&) {
    // Handlers are tried in order, so the two specific ones stand before the general one, which
    // would otherwise hide their messages.
    return "'in: " + path + "' is not a regular file.";
  } catch (const EFileTooLarge&) {
    return "'in: " + path + "' file is larger than " + std::to_string(kMaxArgumentsFileSize / (1024 * 1024)) +
           " MiB.";
  } catch (const std::exception& e) {
    if (reason) *reason = e.what();
    return "'in: " + path + "' file must contain a valid JSON.";
  }
  return {};
}

namespace {

// Which of the program's standard descriptors (0, 1, 2) is open on the regular file the name
// leads to; -1 when none is (or nothing is there).
int StandardDescriptorOn(const std::string& fileName) {
  // stat follows links, and device and inode identify the file itself, so another name for it
  // matches too. With "-out /tmp/r > /tmp/r" the answer is 1. Terminals and /dev/null are not
  // regular files and give -1.
  struct stat named{};
  if (::stat(fileName.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return -1;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    struct stat open{};
    if (::fstat(fd, &open) == 0 && open.st_dev == named.st_dev && open.st_ino == named.st_ino) return fd;
  }
  return -1;
}

// Whether the name leads to the program's own log file: the file itself, or, before the log
// has written it, its path.
bool IsOwnLogFile(const std::string& fileName) {
  const auto* log = dynamic_cast<const TLog*>(&Log());
  if (!log || log->FileName().empty()) return false;
  struct stat named{}, logFile{};
  if (::stat(fileName.c_str(), &named) == 0 && ::stat(log->FileName().c_str(), &logFile) == 0)
    return named.st_dev == logFile.st_dev && named.st_ino == logFile.st_ino;
  std::error_code error;
  // weakly_canonical resolves the part of a path that exists and normalises the rest, so it works
  // before the log is written: "/var/x/../a.log" and "/var/a.log" compare equal if x is a plain
  // folder. An error counts as no match.
  const std::filesystem::path a = std::filesystem::weakly_canonical(fileName, error);
  if (error) return false;
  const std::filesystem::path b = std::filesystem::weakly_canonical(log->FileName(), error);
  return !error && a == b;
}

// The complaint about one of the two files of a result path (`shown` as the user gave it).
std::string CheckReplacedFile(const std::string& shown, const std::string& fileName) {
  const TReplaceTarget target = ResolveReplaceTarget(fileName);
  switch (target.refusal) {
    case TReplaceRefusal::rrNotRegular:
      return "'out: " + fileName + "' is not a regular file.";
    case TReplaceRefusal::rrForeignLink:
      return "'out: " + fileName + "' is a link that belongs neither to this user nor to the owner of its folder: it "
             "is not followed.";
    case TReplaceRefusal::rrNone:
      break;
  }
  // The file is replaced whole: one the program reads or writes its log to would lose what
  // it holds (the log lines of a captured output), or its log would go to a file gone.
  static const char* const kStandardFiles[] = {"standard input, which the run reads",
                                               "standard output, which the run writes its log to",
                                               "standard error, which the run writes its errors to"};
  // The descriptor is the index into kStandardFiles, so the texts must stay in the order 0, 1, 2.
  if (const int fd = StandardDescriptorOn(fileName); fd >= 0)
    return "'out: " + fileName + "' is the file of the program's " + kStandardFiles[fd] +
           ": the result needs a file of its own.";
  if (IsOwnLogFile(fileName))
    return "'out: " + fileName + "' is the program's log file: the result needs a file of its own.";
  // The file is written into the folder of the name it replaces.
  const std::string folder = target.path.substr(0, target.path.rfind('/') + 1);
  struct stat st{};
  // The folder keeps its slash: "/data/r.txt" gives "/data/". Without any slash, rfind gives npos,
  // and npos + 1 wraps to 0, so the folder is empty and refused here.
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return "'out: " + shown + "' folder does not exist.";
  // Creating or renaming an entry in a folder needs search permission as well as write permission.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "'out: " + shown + "' folder is not writable.";
  return {};
}

}  // namespace

// Both files are checked up front, and the first complaint wins. Complaints about a file itself
// name that file, while those about its folder show the path as the user typed it, also for the
// error file.
std::string CheckResultPath(const std::string& path) {
  if (!IsAbsolutePath(path)) return "'out: " + path + "' parameter must be an absolute file path.";
  if (std::string complaint = CheckReplacedFile(path, path); !complaint.empty()) return complaint;
  return CheckReplacedFile(path, ErrorFilePath(path));
}

}  // namespace velmoran
