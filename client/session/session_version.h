// The version rules of the session: which server versions the client works with, and the
// comparison of a version with a given major, minor and build number.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace velmoran {

// How a version is compared with a given one.
enum TDataRecordVersionCheckType : uint8_t {
  vctExact = 0,
  vctSmaller = 1,
  vctExactAndSmaller = 2,
  vctGreater = 3,
  vctExactAndGreater = 4,
};

// The client's version; its first two parts must equal those of the server's version.
inline constexpr const char* kClientVersion = "1.3";
inline constexpr const char* kClientVersionMajor = "1";
inline constexpr const char* kClientVersionMinor = "3";

using TVersionNumbers = std::array<int32_t, 3>;

// True when the server version's first two parts, as texts, are "1" and "3" (further parts
// are ignored); false for fewer than two parts.
bool ServerVersionFits(const std::string& serverVersion);

// Major, minor and build of a version text. With `buildOptional` a text of two parts
// counts with build 0 ("1.3" is 1.3.0); otherwise fewer than three parts give none. Parts
// beyond the third are ignored; a part that is not a whole number gives none.
std::optional<TVersionNumbers> ParseVersion(const std::string& text, bool buildOptional);

// Compares `version` with `given` (major, minor, build in that order of weight).
bool CompareVersion(const TVersionNumbers& version, const TVersionNumbers& given, TDataRecordVersionCheckType check);

}  // namespace velmoran
