#include "programs/velmoran_command/session_creator.h"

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

TSessionCreator CommunicationSessionCreator() {
  return [] { return RefPtr<ISession>(New<TClientSession>(ConnectionOptionsFromSettings())); };
}

}  // namespace velmoran
