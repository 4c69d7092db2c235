#include "programs/velmoran_command/login_hints.h"

#include "platform/transport.h"

namespace velmoran {

std::string LoginFailureHint(const TLoginFacts& facts, const std::exception* failure) {
  if (!facts.hostGiven) return "No server was given: name it with -host <host>[:<port>].";
  if (dynamic_cast<const ETLSVerifyError*>(failure))
    return "The server's certificate cannot be verified with the trusted certificate authorities: name the PEM "
           "file of the authority that issued it in VELMORAN_CA_FILE (or in the setting \"CAFile\").";
  if (!failure && !facts.passwordGiven)
    return "No password was given: set VELMORAN_PASSWORD, or give it with -passwordstdin (the first line of "
           "standard input) or -password <password>.";
  return {};
}

}  // namespace velmoran
