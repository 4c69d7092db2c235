// TClientSession: running applications on the server.
#include "communication/session_socket.h"

#include "communication/request_catalogue.h"

namespace velmoran {

// The languages are accepted and not sent. "result" and "meta" tell the server which
// texts the caller wants; only those are read back.
void TClientSession::AppRun(const std::string& applicationID, const std::string& applicationName,
                            const std::string& arguments, const std::string&, bool wait, std::string* result,
                            std::string* meta) {
  TCatalogueCall call(*fSocketConnection, TCatalogueOp::AppRun);
  call.Run({Variant(applicationID), Variant(applicationName), Variant(arguments), Variant(wait),
            Variant(result != nullptr), Variant(meta != nullptr)});
  const Variant none{std::string()};
  if (result) *result = call.Result("result", none).AsString();
  if (meta) *meta = call.Result("meta", none).AsString();
}

void TClientSession::ResetAppRunners() { TCatalogueCall(*fSocketConnection, TCatalogueOp::ResetAppRunners).Run({}); }

}  // namespace velmoran
