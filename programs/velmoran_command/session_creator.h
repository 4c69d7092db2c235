// The services of the program's run (TClientServices, made here once) and its session
// creator: each call of the creator makes a new communication session whose connection
// trusts the CA file of the setting "CAFile" (the system store when empty) and falls back to
// plain TCP only when the setting "AllowPlainTcp" is on (off by default). Both settings are
// read at every call, from their environment variable first, then from the program's
// settings section (common/services/setting_defaults.h).
#pragma once

#include <string>
#include <vector>

#include "common/contracts/session_contract.h"
#include "common/services/setting_defaults.h"
#include "platform/tcp_transport.h"
#include "programs/velmoran_command/client_services.h"

namespace velmoran {

inline constexpr TSettingDefault kCAFileSetting{"CAFile", "VELMORAN_CA_FILE", ""};
inline constexpr TSettingDefault kAllowPlainTcpSetting{"AllowPlainTcp", "VELMORAN_ALLOW_PLAIN_TCP", "false"};

// The transport options of the settings above. "AllowPlainTcp" is on for "true", "1" and
// "#B:True" (ASCII case ignored), off for anything else.
TTransportOptions ConnectionOptionsFromSettings();

// The connections of its sessions read and write the time-out's holder.
TSessionCreator CommunicationSessionCreator(TRequestTimeout& requestTimeout = TRequestTimeout::Process());

// The services of a run over the command line's parameters (without the program name) and
// what the program read of them: the script interface, the document files, the process's
// request time-out and environment.
TClientServices ProgramServices(std::vector<std::string> params, TCommandLine line);

}  // namespace velmoran
