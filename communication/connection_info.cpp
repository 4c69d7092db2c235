/*
 * Ties the handshake record's fields to their JSON keys in one property table and converts the
 * record to and from text through the base class, with fixed options. Assign copies the same
 * fields by hand, so a new field needs both a table entry and a line in Assign.
 */
#include "communication/connection_info.h"

#include "common/serialization/serialization_context.h"

namespace velmoran {

const TPropertyTable& TConnectionInfo::PropertyTable() {
  // Built on the first call and shared by later ones, with the base class's table as parent. The
  // keys are part of the exchanged text, including their mixed case, so both ends must agree on
  // them.
  static const TPropertyTable table(&TOrvPersistent::PropertyTable(), {
      Property<&TConnectionInfo::ClientConnectionID>("clientConnectionID"),
      Property<&TConnectionInfo::ServerConnectionID>("serverConnectionID"),
      Property<&TConnectionInfo::App>("app"),
      Property<&TConnectionInfo::MACAddress>("MACAddress"),
      Property<&TConnectionInfo::Computer>("computer"),
      Property<&TConnectionInfo::IPAddress>("IPAddress"),
      Property<&TConnectionInfo::OS>("os"),
      Property<&TConnectionInfo::Reason>("reason"),
      Property<&TConnectionInfo::LastConnected>("lastConnected").DateTime(),
      Property<&TConnectionInfo::Refused>("refused"),
      Property<&TConnectionInfo::RefusedReason>("refusedReason"),
  });
  return table;
}

void TConnectionInfo::Assign(TPersistent* source) {
  // The cast also gives null for a null source, and this record then keeps its values.
  auto* other = dynamic_cast<TConnectionInfo*>(source);
  if (!other) return;
  ClientConnectionID = other->ClientConnectionID;
  ServerConnectionID = other->ServerConnectionID;
  App = other->App;
  MACAddress = other->MACAddress;
  Computer = other->Computer;
  IPAddress = other->IPAddress;
  OS = other->OS;
  Reason = other->Reason;
  LastConnected = other->LastConnected;
  Refused = other->Refused;
  RefusedReason = other->RefusedReason;
}

std::string TConnectionInfo::ToString() {
  return TOrvPersistent::ToString(soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON);
}

void TConnectionInfo::FromString(std::string_view text) { TOrvPersistent::FromString(text, soPreferText | soJSON); }

}  // namespace velmoran
