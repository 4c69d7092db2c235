// The server services that scripts call through global functions, as the test server
// answers and logs them:
//  - "/message": a server message posted to sessions ("session", "user", "host", the message's
//    JSON text "message" with "_type" and "_message", "propagated"); a message text that is no
//    such JSON object is an error. Logged as
//    "message <type> <text> to <user or *>@<host or *> session <id>[ propagated]".
//  - "/restart" and "/scheduler/check": logged as "restart" and "scheduler check".
//  - "/app": runs an application on the server ("ID", "NAME", "args", "wait", "result",
//    "meta"). The application must be a stored "SYS$APP" record of that ID and NAME, else
//    the request fails. The server cannot run scripts: the run's result, sent when "result"
//    is true, is the JSON text {"ran":<NAME>,"args":<args as a text>}; the meta, when "meta"
//    is true, the empty text. Logged as "app <NAME> <args> wait|nowait".
// Not synchronised: the server calls it under its own lock.
#pragma once

#include <string>
#include <vector>

#include "testserver/store.h"

namespace velmoran::testserver {

class ServerServicesStore : public Store {
public:
  bool Serves(const RequestRecord& request) const override;
  StoreAnswer Answer(const RequestRecord& request, const StoreContext& context) override;
  const std::vector<std::string>& Log() const { return fLog; }

private:
  StoreAnswer Message(const RequestRecord& request);
  StoreAnswer AppRun(const RequestRecord& request, const StoreContext& context);

  std::vector<std::string> fLog;
};

}  // namespace velmoran::testserver
