// The command line of velmoran.command: the switches it reads, the usage text, the host and
// port of the server, and the checks of the arguments file and the result path.
//
// A switch is a parameter that begins with "-" followed by the switch name, compared
// without regard to ASCII case; a leading "/" begins an absolute path, never a switch.
// Switches come in three forms:
//   flag              the parameter is exactly "-" and the name;
//   next value        the parameter is exactly "-" and the name, the value is the next
//                     parameter whatever it is (empty when the switch is last);
//   attached or next  the parameter begins with "-" and the name; the rest (one ":" right
//                     after the name skipped) is the value, or when nothing follows the name
//                     the next parameter unless that begins with "-" (then empty).
// The first parameter that matches decides. The value of a next-value switch is never a
// switch of its own, also when it begins with "-" ("-password -debug" is a password, not
// the flag), neither for the program nor among the application's arguments.
//
// Threads: no shared state.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "common/services/cmd_line_switches.h"

namespace velmoran {

// The switch of the JSON arguments file.
inline constexpr const char* kArgumentsFileSwitch = "in";
// The default port of the server.
inline constexpr int32_t kDefaultServerPort = 8090;

// The switches of the next-value form: user, password, logintoken, app, host.
const std::vector<std::string>& NextValueSwitches();

bool FindFlagSwitch(const std::vector<std::string>& params, const std::string& name);
// Answers whether the switch is present; its value in `value`.
bool FindNextValueSwitch(const std::vector<std::string>& params, const std::string& name, std::string& value);
bool FindAttachedValueSwitch(const std::vector<std::string>& params, const std::string& name, std::string& value);
// The parameters with the arguments-file switch, in whatever form it was written ("-IN x",
// "-in:x", "-inx"), rewritten as "-in" followed by its value, so that the application
// arguments see it under its name; unchanged without one.
std::vector<std::string> WithArgumentsFileSwitch(const std::vector<std::string>& params);
// Whether a switch name (without "-") carries a secret of the login: "password" or
// "logintoken", in any ASCII case.
bool IsSecretSwitchName(std::string_view name);
// The switches that the application receives as its arguments: every switch (the arguments
// file under "in"), less the secrets of the login ("password", "logintoken"), which no
// application needs to see. The value of a next-value switch is never a switch of its own.
std::vector<TSwitch> ApplicationSwitches(const std::vector<std::string>& params);

// What the program reads of its switches. -app is not among them: the program does nothing
// with the application's name, which reaches the generic application as one of its
// arguments (ApplicationSwitches).
struct TCommandLine {
  bool help = false;        // -help, -h, -?
  bool debug = false;       // -debug
  bool pauseDebug = false;  // -pausedebug
  std::string user;         // -user
  bool hasPassword = false;
  std::string password;     // -password; never logged
  bool passwordStdin = false;  // -passwordstdin: the password is stdin's first line
  bool hasLoginToken = false;
  std::string loginToken;   // -logintoken
  bool hasIn = false;
  std::string in;           // -in: the JSON arguments file
  bool hasOut = false;
  std::string out;          // -out: the result file
  bool hasAppRunner = false;
  std::string appRunner;    // -apprunner: the command channel
  bool hasHost = false;
  std::string host;         // -host, as given
  std::string langs;        // -langs: the session's languages, comma-separated
  size_t parameterCount = 0;
};

TCommandLine ReadCommandLine(const std::vector<std::string>& params);

// Whether a parameter is a file-access switch ("-allow-fs-read", "-allow-fs-write":
// platform/file_access_switches.h), which the engine cannot honour.
bool HasFileAccessSwitch(const std::vector<std::string>& params);

// Whether the usage text is shown instead of a run: a help switch, or exactly one parameter.
bool WantsUsage(const TCommandLine& line);
// The eight lines of the usage text, without line breaks.
const std::vector<std::string>& UsageLines();
void WriteUsage(std::ostream& out);

// The host and port of a -host value: split at every ":"; one part is the host, two are the
// host and the port (kDefaultServerPort when the second is no integer); any other count
// leaves host and port as they were.
void ParseHost(const std::string& value, std::string& host, int32_t& port);

// Whether a path is absolute: it begins with "/", the one root of Linux paths (a drive letter
// or a leading backslash names no root here).
bool IsAbsolutePath(const std::string& path);
// The complaint about the -in file, empty when it is fit: a relative path, a file that does
// not exist (or a folder), something other than a regular file (a FIFO, a device), a file
// larger than kMaxArgumentsFileSize, or one whose text is no JSON. Nothing but a regular
// file is ever opened for reading, so none of these waits. For a file whose text is no JSON
// (or cannot be read as text), `reason` receives why, with the offset where the reader
// stopped ("Missing a name for object member. (at offset 9)").
std::string CheckArgumentsFile(const std::string& path, std::string* reason = nullptr);
// The complaint about the -out path, empty when it is fit: a relative path; a result file or
// error file (ErrorFilePath) that is a folder, device, FIFO or socket, or a link to one, or a
// link that neither this user nor the owner of its folder owns (platform/atomic_file.h); a
// folder that does not exist (or is no folder), or one this user may not write to; a file
// that one of the program's standard descriptors is open on (/dev/stdout, /dev/fd/1,
// /proc/self/fd/1 or the file's own name, when standard output was redirected to it): the
// log would be lost with it; the program's own log file, for the same reason. The folder looked at is the one the file is written in: a
// link's target's. Checked before the login, so that a run never does its work for a result
// it cannot write.
std::string CheckResultPath(const std::string& path);

}  // namespace velmoran
