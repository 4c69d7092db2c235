/*
 * Joins paths and converts between file names and URIs, working on bytes throughout. The
 * conversion to a path removes the scheme, splits off the host, cuts the query and decodes escapes
 * last; any failure hands back the original text whole. The opposite direction makes the name
 * absolute first, then encodes it. Only the absolute-path step can consult the system, for the
 * current directory.
 */
#include "common/services/path_helper.h"
#include "platform/ascii_text.h"

#include <filesystem>

#include "platform/exception.h"

namespace velmoran {

namespace {

bool StartsWithText(const std::string& s, const char* prefix) { return AsciiStartsWithText(s, prefix); }

bool PercentDecode(const std::string& in, std::string& out) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    // Both hex digits must exist: "%4" at the end of the text fails, while "a%20" passes with i =
    // 1, since 3 < 4.
    if (i + 2 >= in.size()) return false;
    int a = hex(in[i + 1]), b = hex(in[i + 2]);
    if (a < 0 || b < 0) return false;
    out += static_cast<char>(a * 16 + b);
    i += 2;
  }
  return true;
}

}  // namespace

std::string TPathHelper::SmartCombine(const std::string& base, const std::string& path) {
  if (base.find('\0') != std::string::npos || path.find('\0') != std::string::npos)
    throw EArgumentException("Invalid characters in path");
  if (base.empty()) return path;
  if (path.empty()) return base;
  if (path[0] == '/' || path[0] == '\\') return path;
  size_t last = base.find_last_of("\\/");
  // The last delimiter wins in a mixed base: "a\b" with "c/d" gives "a\b\c\d".
  char delim = last == std::string::npos ? '/' : base[last];
  std::string converted = path;
  for (char& c : converted)
    if (c == '\\' || c == '/') c = delim;
  char end = base.back();
  if (end == '\\' || end == '/' || end == ':') return base + converted;
  return base + delim + converted;
}

std::string TPathHelper::ToLongPath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) return path;
  // Purely textual: "/a/link/../b" becomes "/a/b" even when "link" is a symbolic link, and the
  // path need not exist.
  return p.lexically_normal().string();
}

std::string SmartUrlToFilePath(const std::string& text) {
  static const char* const schemes[] = {"file:", "http:", "https:", "ftp:", "ftps:"};
  const char* scheme = nullptr;
  for (const char* s : schemes)
    if (StartsWithText(text, s)) {
      scheme = s;
      break;
    }
  if (!scheme) return text;
  std::string rest = text.substr(std::char_traits<char>::length(scheme));
  std::string host;
  if (rest.compare(0, 2, "//") == 0) {
    size_t slash = rest.find('/', 2);
    host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    rest = slash == std::string::npos ? "/" : rest.substr(slash);
  }
  // Cutting comes before decoding, so an escaped "%3F" survives as a "?" in the file name.
  size_t cut = rest.find_first_of("?#");
  if (cut != std::string::npos) rest.resize(cut);
  std::string decoded;
  if (!PercentDecode(rest, decoded) || decoded.find('\0') != std::string::npos) return text;
  // The length test makes the prefix match exact; "localhost2" stays a host.
  if (host.empty() || (host.size() == 9 && StartsWithText(host, "localhost"))) return decoded;
  return "//" + host + decoded;
}

std::string FileNameToUriWideStr(const std::string& fileName) {
  static const char digits[] = "0123456789ABCDEF";
  std::string abs = TPathHelper::ToLongPath(fileName);
  std::string out = "file://";
  for (const char ch : abs) {
    // Unsigned, so that bytes from 0x80 up give valid indexes below: 0xC3 becomes "%C3" from
    // digits[12] and digits[3].
    const auto c = static_cast<unsigned char>(ch);
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

bool TPathHelper::IsScriptFile(std::string_view path) {
  auto endsWith = [path](std::string_view suffix) {
    if (path.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
      const char c = path[path.size() - suffix.size() + i];
      // Only the path's letter is lowered, so suffixes must be passed in lower case.
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != suffix[i]) return false;
    }
    return true;
  };
  return endsWith(".js") || endsWith(".mjs");
}

}  // namespace velmoran
