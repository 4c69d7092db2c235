// The session creator of the program: each call makes a new communication session whose
// connection trusts the CA file of the setting "CAFile" (the system store when empty) and
// falls back to plain TCP only when the setting "AllowPlainTcp" is on (off by default).
// Both settings are read at every call, from their environment variable first, then from
// the program's settings section (common/services/setting_defaults.h).
#pragma once

#include "common/contracts/session_contract.h"
#include "common/services/setting_defaults.h"
#include "platform/tcp_transport.h"

namespace velmoran {

inline constexpr TSettingDefault kCAFileSetting{"CAFile", "VELMORAN_CA_FILE", ""};
inline constexpr TSettingDefault kAllowPlainTcpSetting{"AllowPlainTcp", "VELMORAN_ALLOW_PLAIN_TCP", "false"};

// The transport options of the settings above. "AllowPlainTcp" is on for "true", "1" and
// "#B:True" (ASCII case ignored), off for anything else.
TTransportOptions ConnectionOptionsFromSettings();

TSessionCreator CommunicationSessionCreator();

}  // namespace velmoran
