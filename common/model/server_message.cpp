/*
 * Carries a typed message with named parameters and converts it to and from JSON text through its
 * table of published properties.
 */
#include "common/model/server_message.h"

#include "common/serialization/serialization_helpers.h"

namespace velmoran {

const TPropertyTable& TServerMessage::PropertyTable() {
  static const TPropertyTable table(nullptr, {
                                                 Property<&TServerMessage::fType>("_type"),
                                                 Property<&TServerMessage::fMessage>("_message"),
                                                 Property<&TServerMessage::fParams>("_params"),
                                             });
  return table;
}

// The parameter list is created here, as in the other constructor, so Params has an object to hand
// out before anything is read.
TServerMessage::TServerMessage() : fParams(New<TParameters>()) {}

TServerMessage::TServerMessage(uint32_t type, std::string message)
    : fType(type), fMessage(std::move(message)), fParams(New<TParameters>()) {}

void TServerMessage::FromString(std::string_view text) { StringToObject(text, this, soPreferText | soJSON); }

std::string TServerMessage::ToString() {
  // Leaves out defaults and empty values, two options the reader does not pass.
  return ObjectToString(this, soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON);
}

}  // namespace velmoran
