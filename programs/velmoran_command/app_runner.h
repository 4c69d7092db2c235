// The commands of a hosting program (-apprunner <channel>): each command names an
// application of "SYS$APP" by its ID (or, when no record has that ID, by its NAME); the
// application runs with the command's arguments (a JSON text) as a new instance of its own,
// and what it gives back becomes the outputs the host asked for:
//   result + meta   meta: the headers of an HTTPResponse as JSON ("" for any other value),
//                   result: the response's data, or the value, as text (a string unchanged,
//                   anything else as JSON)
//   result only     the value as text; meta stays empty
//   error           the run's error, formatted as for the error file; also any failure of
//                   the command itself (an application that cannot be read or started)
// Arguments that are neither empty nor one JSON value are refused before anything runs
// (programs/velmoran_command/command_arguments.h): the listener answers the reason as an
// error. A command for an application that does not exist answers empty outputs. The result is
// also written to standard output as one line.
//
// A run that can never settle (nothing left in the engine, the task pool or the main-thread
// queue that could finish it) ends with the same error as a run of the program would.
//
// Threads: main thread only (the command loop runs there).
#pragma once

#include <string>

#include "client/binding/handles/script_handles.h"
#include "common/base/smart_pointer.h"

namespace velmoran {

class TOrvClient;

// The conversion functions of a hosting program's results, evaluated under these names in
// the applications folder.
inline constexpr const char* kResultMetaScriptName = "_getResultMeta.js";
inline constexpr const char* kResultMetaScript =
    "(arg) => {  if (arg instanceof HTTPResponse && arg.headers)    return JSON.stringify(arg.headers);  else    "
    "return '';}";
inline constexpr const char* kResultContentScriptName = "_getResultContent.js";
inline constexpr const char* kResultContentScript =
    "(arg) => {  if (arg instanceof HTTPResponse)    arg  = arg.data;  if (typeof arg === 'string' || arg "
    "instanceof String)    return arg;  else    return JSON.stringify(arg);}";

struct TResultScripts {
  RefPtr<Tv8Function> GetResult;         // the value as text
  RefPtr<Tv8Function> GetResultMeta;     // kResultMetaScript
  RefPtr<Tv8Function> GetResultContent;  // kResultContentScript
};

class TAppRunner {
public:
  // keepWaiting: a debugger may hold a run, so a quiet run is never given up.
  TAppRunner(TOrvClient& client, const TResultScripts& scripts, bool keepWaiting)
      : fClient(client), fScripts(scripts), fKeepWaiting(keepWaiting) {}

  // The command callback of the listener (common/services/process_communicator_listener.h).
  void OnCommand(const std::string& command, const std::string& args, std::string* result, std::string* meta,
                 std::string* error);

private:
  TOrvClient& fClient;
  const TResultScripts& fScripts;
  bool fKeepWaiting;
};

}  // namespace velmoran
