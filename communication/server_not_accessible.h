// The failure to reach the server while connecting or shaking hands. Its message names the
// host only ("Server '<host>' is not accessable!", the text scripts and hosting programs
// know); its cause names the host, the port and the system's reason
// ("Cannot connect to 127.0.0.1:8090: Connection refused"; a reason that does not name the
// address comes after it: "127.0.0.1:8090: TLS error while reading: ..."), for the log and
// the error file.
//
// Threads: no shared state.
#pragma once

#include <cstdint>
#include <string>

#include "platform/exception.h"

namespace velmoran {

// Raised in place of the plain exception, which a catch of Exception still takes: it carries
// the cause (host, port and the system's reason) that the log and the error file show.
class EServerNotAccessible : public Exception {
public:
  // `noServerAnswers`: no address of the server took the connection (as opposed to a
  // connection that failed afterwards, or a name that did not resolve); `hostNotResolved`:
  // the host's name gave no address.
  EServerNotAccessible(const std::string& host, int32_t port, const std::string& reason, bool noServerAnswers = false,
                       bool hostNotResolved = false);
  const char* ClassName() const noexcept override { return "EServerNotAccessible"; }
  const std::string& Host() const noexcept { return fHost; }
  const std::string& Cause() const noexcept { return fCause; }
  bool NoServerAnswers() const noexcept { return fNoServerAnswers; }
  bool HostNotResolved() const noexcept { return fHostNotResolved; }

private:
  std::string fHost;
  std::string fCause;
  bool fNoServerAnswers;
  bool fHostNotResolved;
};

}  // namespace velmoran
