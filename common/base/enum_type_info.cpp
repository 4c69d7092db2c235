/*
 * Translates between enumeration names and ordinals, and between sets held as 64 bits and
 * bracketed name lists. A name's index in Names is both its ordinal and its bit, so reordering
 * names changes what stored bits mean.
 */
#include "common/base/enum_type_info.h"

namespace velmoran {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

int32_t TEnumTypeInfo::ValueOf(std::string_view name) const noexcept {
  // The first match wins, so a repeated name yields its lowest index.
  for (size_t i = 0; i < Names.size(); ++i)
    if (AsciiSameText(Names[i], name)) return static_cast<int32_t>(i);
  return -1;
}

std::string SetToString(const TEnumTypeInfo& info, uint64_t bits) {
  std::string out = "[";
  bool first = true;
  // Shifting by 64 or more is undefined, hence the limit. Bits 0 and 2 give "[first,third]".
  for (size_t i = 0; i < info.Names.size() && i < 64; ++i) {
    if (!((bits >> i) & 1u)) continue;
    if (!first) out += ',';
    out += info.Names[i];
    first = false;
  }
  out += ']';
  return out;
}

bool StringToSet(const TEnumTypeInfo& info, std::string_view text, uint64_t& bits,
                 std::string& bad) {
  text = Trim(text);
  if (!text.empty() && text.front() == '[') text.remove_prefix(1);
  if (!text.empty() && text.back() == ']') text.remove_suffix(1);
  uint64_t result = 0;
  // Each bracket is optional, blank text gives an empty set and a trailing comma is accepted.
  // Repeated names set the same bit; bits is written only on success.
  while (!Trim(text).empty()) {
    const size_t comma = text.find(',');
    const std::string_view name = Trim(text.substr(0, comma));
    const int32_t ordinal = info.ValueOf(name);
    if (ordinal < 0 || ordinal >= 64) {
      bad = std::string(name);
      return false;
    }
    result |= uint64_t{1} << ordinal;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  bits = result;
  return true;
}

}  // namespace velmoran
