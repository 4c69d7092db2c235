/*
 * Turns the connection settings into transport options, wraps them in a factory that makes a
 * session per call, and assembles the services of a run. The factory and the services are built
 * separately; neither function here calls the other.
 */
#include "programs/velmoran_command/session_creator.h"

#include <utility>

#include "client/application/app/application_record_classes.h"
#include "client/application/app/document_file_modules.h"
#include "client/documents/document_record_options.h"
#include "client/script_api/script_interface.h"
#include "communication/session_socket.h"
#include "platform/ascii_text.h"

namespace velmoran {

TTransportOptions ConnectionOptionsFromSettings() {
  TTransportOptions options;
  options.caFile = ReadBuiltInSetting(kCAFileSetting);
  const std::string plain = ReadBuiltInSetting(kAllowPlainTcpSetting);
  options.allowPlain = AsciiSameText(plain, "true") || plain == "1" || AsciiSameText(plain, "#B:True");
  return options;
}

TSessionCreator CommunicationSessionCreator(TRequestTimeout& requestTimeout) {
  // The time-out holder is captured by reference, so it must outlive the returned creator as well
  // as this call.
  return [&requestTimeout] {
    return RefPtr<ISession>(New<TClientSession>(ConnectionOptionsFromSettings(), requestTimeout));
  };
}

TClientServices ProgramServices(std::vector<std::string> params, TCommandLine line) {
  TClientServices services;
  services.parameters = std::move(params);
  services.line = std::move(line);
  // Read from services.line because line itself has just been moved from, so its langs can no
  // longer be relied on.
  services.session.languages = services.line.langs;
  AddScriptInterface(services.session);
  AddDocumentFiles(services.session.records);
  AddApplicationRecordClasses(services.session.records);
  AddDocumentFileModules(services.session.records);
  services.session.environment = &Environment();
  return services;
}

}  // namespace velmoran
