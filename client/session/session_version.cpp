/*
 * Splits version texts at their dots and judges them in two ways: as texts against the client's
 * own major and minor, and as three numbers compared from left to right.
 */
#include "client/session/session_version.h"

#include <charconv>
#include <vector>

namespace velmoran {

namespace {

// Keeps empty parts: "1..3" gives "1", "" and "3", and an empty text gives one empty part, so the
// result has at least one element.
std::vector<std::string> SplitAtDots(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

}  // namespace

bool ServerVersionFits(const std::string& serverVersion) {
  const std::vector<std::string> parts = SplitAtDots(serverVersion);
  // Texts are compared, not numbers: "1.3.7" fits, "1.03" and "1.30" do not.
  return parts.size() >= 2 && parts[0] == kClientVersionMajor && parts[1] == kClientVersionMinor;
}

std::optional<TVersionNumbers> ParseVersion(const std::string& text, bool buildOptional) {
  std::vector<std::string> parts = SplitAtDots(text);
  if (buildOptional && parts.size() == 2) parts.push_back("0");
  if (parts.size() < 3) return std::nullopt;
  TVersionNumbers numbers{};
  for (size_t i = 0; i < numbers.size(); ++i) {
    const std::string& part = parts[i];
    const char* end = part.data() + part.size();
    const auto [stop, ec] = std::from_chars(part.data(), end, numbers[i]);
    // The whole part must be used up, so "3b" fails at the "b"; a number too large for int32_t
    // fails through ec.
    if (part.empty() || ec != std::errc() || stop != end) return std::nullopt;
  }
  return numbers;
}

bool CompareVersion(const TVersionNumbers& version, const TVersionNumbers& given, TDataRecordVersionCheckType check) {
  switch (check) {
    // std::array compares element by element, so 1.10.0 is greater than 1.9.5.
    case vctExact: return version == given;
    case vctSmaller: return version < given;
    case vctExactAndSmaller: return version <= given;
    case vctGreater: return version > given;
    case vctExactAndGreater: return version >= given;
  }
  return false;
}

}  // namespace velmoran
