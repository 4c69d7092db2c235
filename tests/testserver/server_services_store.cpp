/*
 * Answers four request paths by logging them instead of carrying them out: an accepted request
 * becomes one line of text in fLog, while a refused one returns a StoreError before anything is
 * logged. Answer picks the handler by path and treats whatever is neither a message nor an
 * application run as a restart or check, so Serves must have accepted the request first. An
 * application run also consults the record store, reached through the context, and can return
 * results.
 */
#include "testserver/server_services_store.h"

#include "testserver/json_values.h"
#include "testserver/record_store.h"
#include "testserver/request_params.h"
#include "testserver/store_list.h"
#include "testserver/test_server.h"

namespace velmoran::testserver {

namespace {

// The compact JSON of a parameter; "" when absent.
std::string RawParam(const RequestRecord& request, const std::string& name) {
  const std::string* value = Param(request, name);
  return value ? *value : std::string();
}

std::string OrAll(const std::string& name) { return name.empty() ? std::string("*") : name; }

}  // namespace

bool ServerServicesStore::Serves(const RequestRecord& request) const {
  return request.path == "/message" || request.path == "/restart" || request.path == "/scheduler/check" ||
         request.path == "/app";
}

StoreAnswer ServerServicesStore::Answer(const RequestRecord& request, const StoreContext& context) {
  if (request.path == "/message") return Message(request);
  if (request.path == "/app") return AppRun(request, context);
  fLog.push_back(request.path == "/restart" ? "restart" : "scheduler check");
  return {};
}

StoreAnswer ServerServicesStore::Message(const RequestRecord& request) {
  rapidjson::Document message;
  const std::string text = TextParam(request, "message");
  message.Parse(text.c_str(), text.size());
  // The order matters: rapidjson allows HasMember and the index operator on objects only. IsUint
  // turns away a negative, fractional or text "_type", so GetUint below is valid.
  if (message.HasParseError() || !message.IsObject() || !message.HasMember("_type") || !message["_type"].IsUint())
    return StoreError("The message is no server message: " + text);
  const std::string messageText =
      message.HasMember("_message") && message["_message"].IsString() ? message["_message"].GetString() : "";
  // RawParam yields JSON text, so a propagated value of true matches here while the quoted text
  // "true" does not.
  fLog.push_back("message " + std::to_string(message["_type"].GetUint()) + " " + messageText + " to " +
                 OrAll(TextParam(request, "user")) + "@" + OrAll(TextParam(request, "host")) + " session " +
                 RawParam(request, "session") + (RawParam(request, "propagated") == "true" ? " propagated" : ""));
  return {};
}

StoreAnswer ServerServicesStore::AppRun(const RequestRecord& request, const StoreContext& context) {
  const std::string id = TextParam(request, "ID"), name = TextParam(request, "NAME");
  const auto app = context.stores.Get<RecordStore>().Record("SYS$APP", id);
  if (!app || JsonText(RowField(*app, "NAME")) != name)
    return StoreError("Application " + name + " (" + id + ") does not exist");
  const std::string args = TextParam(request, "args");
  fLog.push_back("app " + name + " " + args + (RawParam(request, "wait") == "true" ? " wait" : " nowait"));
  StoreAnswer answer;
  std::string results;
  // The inner Quote calls make name and args JSON strings inside the object; the outer one turns
  // the whole object into a single JSON string value.
  if (RawParam(request, "result") == "true")
    results = TestServer::Result("result", TestServer::Quote("{\"ran\":" + TestServer::Quote(name) +
                                                             ",\"args\":" + TestServer::Quote(args) + "}"));
  if (RawParam(request, "meta") == "true")
    results += (results.empty() ? "" : ",") + TestServer::Result("meta", TestServer::Quote(""));
  answer.results = results;
  return answer;
}

}  // namespace velmoran::testserver
