// Run-time names of enumerations and sets, as the serializer needs them: an enumeration
// travels as the name of its member, a set as the bracketed, comma-separated names of the
// members it holds ("[soJSON,soXML]").
//
// An enumeration type is made known once, next to its declaration:
//
//     enum TColor { clRed, clGreen };
//     VELMORAN_ENUM_NAMES(TColor, "clRed", "clGreen");
//
// GetEnumTypeInfo(static_cast<TColor*>(nullptr)) then answers its names (found by
// argument-dependent lookup, so the macro belongs in the enumeration's namespace).
// A set of such an enumeration is a TSet<TColor>.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>
#include "platform/ascii_text.h"

namespace velmoran {

struct TEnumTypeInfo {
  std::string TypeName;
  std::vector<std::string> Names;  // by ordinal, starting at 0

  // The name of an ordinal; empty outside the enumeration.
  std::string_view NameOf(int64_t ordinal) const noexcept {
    if (ordinal < 0 || ordinal >= static_cast<int64_t>(Names.size())) return {};
    return Names[static_cast<size_t>(ordinal)];
  }
  // The ordinal of a name, compared without regard to ASCII letter case; -1 when unknown.
  int32_t ValueOf(std::string_view name) const noexcept;
};

// A set of members of the enumeration E (at most 64 members): bit n stands for ordinal n.
template <class E>
class TSet {
public:
  constexpr TSet() noexcept = default;
  constexpr TSet(std::initializer_list<E> members) noexcept {
    for (E m : members) Include(m);
  }
  static constexpr TSet FromBits(uint64_t bits) noexcept {
    TSet s;
    s.fBits = bits;
    return s;
  }
  constexpr uint64_t Bits() const noexcept { return fBits; }
  constexpr bool Contains(E m) const noexcept { return (fBits >> static_cast<int>(m)) & 1u; }
  constexpr void Include(E m) noexcept { fBits |= uint64_t{1} << static_cast<int>(m); }
  constexpr void Exclude(E m) noexcept { fBits &= ~(uint64_t{1} << static_cast<int>(m)); }
  constexpr bool Empty() const noexcept { return fBits == 0; }
  friend constexpr bool operator==(TSet a, TSet b) noexcept { return a.fBits == b.fBits; }

private:
  uint64_t fBits = 0;
};

// "[a,b]" for the members in ascending order ("[]" when empty); bits without a name are
// left out.
std::string SetToString(const TEnumTypeInfo& info, uint64_t bits);
// Reads "[a,b]" (brackets and blanks around names optional). Returns false and names the
// offending member in `bad` when a member is unknown.
bool StringToSet(const TEnumTypeInfo& info, std::string_view text, uint64_t& bits,
                 std::string& bad);

}  // namespace velmoran

#define VELMORAN_ENUM_NAMES(Enum, ...)                                                  \
  inline const ::velmoran::TEnumTypeInfo& GetEnumTypeInfo(Enum*) {                      \
    static const ::velmoran::TEnumTypeInfo info{#Enum, {__VA_ARGS__}};                  \
    return info;                                                                         \
  }
