// TClientServices: the services of one run of the program, made once by it
// (ProgramServices, programs/velmoran_command/session_creator.h) and handed down: the
// command line, read once, as given and as parsed; what the sessions are made with (the
// languages of -langs, the class exporter and the context preparation of the script layer,
// the document layer's operations for records, the debugger's port and exit handler); the
// holder of the requests' time-out the connections read; and the program's environment (its
// folders and the computer's identifier). Each layer below takes the part it needs through
// its constructor: the session its TSessionServices, the connections the time-out's holder.
// A test builds the object it needs, the parts it leaves alone keeping their defaults.
#pragma once

#include <string>
#include <vector>

#include "client/session/session_services.h"
#include "communication/request_timeout.h"
#include "programs/velmoran_command/command_line.h"

namespace velmoran {

struct TClientServices {
  // The parameters without the program name, as given (the application arguments are built
  // from them), and what the program read of them.
  std::vector<std::string> parameters;
  TCommandLine line;
  TSessionServices session;
  // Not owned: process-wide, it outlives the run.
  TRequestTimeout* requestTimeout = &TRequestTimeout::Process();

  // The program's environment: the sessions' (TSessionServices::environment).
  TOrvEnvironment& Env() const { return session.Env(); }
};

}  // namespace velmoran
