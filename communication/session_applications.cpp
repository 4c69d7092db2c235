// TClientSession: running applications on the server.
#include "communication/session_socket.h"

namespace velmoran {

void TClientSession::AppRun(const std::string&, const std::string&, const std::string&, const std::string&, bool, std::string*, std::string*) { NotSupported("AppRun"); }
void TClientSession::ResetAppRunners() { NotSupported("ResetAppRunners"); }

}  // namespace velmoran
