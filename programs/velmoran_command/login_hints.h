// What the user can do about a login that failed: a hint told after the failure's own text
// (which stays as hosts and scripts know it), in the log and in the error file.
//
// Threads: any; reads the process-wide record of a damaged settings store.
#pragma once

#include <exception>
#include <string>

namespace velmoran {

// Where the password of the login came from.
enum class TPasswordSource {
  psNone,             // nowhere: the login went with an empty password
  psCommandLine,      // -password
  psStandardInput,    // -passwordstdin
  psNoStandardInput,  // -passwordstdin, whose input ended before its first byte: the empty password
  psEnvironment,      // VELMORAN_PASSWORD
  psLoginToken,       // -logintoken, with the user it holds
  psStaleLoginToken,  // -logintoken, made too long ago (or too far ahead of this clock)
  psUnreadableLoginToken,  // -logintoken that could not be read: the user and password given otherwise
};

struct TLoginFacts {
  bool hostGiven = true;  // -host named a server
  std::string server;     // "<host>:<port>" as the login used them
  TPasswordSource passwordSource = TPasswordSource::psEnvironment;
};

// The hint of a login that raised `failure`, or that the server refused (failure nullptr);
// "" when there is nothing more to say than the failure's text. A certificate that cannot be
// verified while the settings store could not be read says so too: a "CAFile" written there
// did not serve.
std::string LoginFailureHint(const TLoginFacts& facts, const std::exception* failure);

}  // namespace velmoran
