// TConnectionInfo: the record that client and server exchange in the connection handshake,
// as JSON right after the 8-character magic. The client fills it with its ids and machine
// facts; the server answers with its own, which assigns the connection ids (or refuses).
// Zero ids, empty texts, a zero date, "refused" false and the reason crConnect are left
// out of the text; reading resets every value the text does not carry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/base/date_time.h"
#include "common/serialization/orv_persistent.h"

namespace velmoran {

enum TConnectionReason : uint8_t { crConnect, crReconnect };
VELMORAN_ENUM_NAMES(TConnectionReason, "crConnect", "crReconnect");

class TConnectionInfo : public TOrvPersistent {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  TConnectionInfo() = default;

  // Copies all eleven values from another TConnectionInfo; anything else is ignored.
  void Assign(TPersistent* source) override;

  using TOrvPersistent::FromString;
  using TOrvPersistent::ToString;
  // The JSON text with the options 39 (prefer text, no defaults, no empty values, JSON).
  std::string ToString();
  // Reads the JSON text with the options 33 (prefer text, JSON).
  void FromString(std::string_view text);

  int64_t ClientConnectionID = 0;
  int64_t ServerConnectionID = 0;
  std::string App;
  std::string MACAddress;
  std::string Computer;
  std::string IPAddress;
  std::string OS;
  TConnectionReason Reason = crConnect;
  TDateTime LastConnected = 0;
  bool Refused = false;
  std::string RefusedReason;
};

}  // namespace velmoran
