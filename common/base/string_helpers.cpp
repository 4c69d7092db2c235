/*
 * Splits, trims, replaces and case-maps UTF-8 text, and also writes trace lines to the system log
 * and names the calling thread. Work that depends on characters decodes to code points and encodes
 * again, while splitting and substring replacement run on the raw bytes. Case mapping shares one
 * locale, created on first use and kept from then on.
 */
#include "common/base/string_helpers.h"
#include "platform/ascii_text.h"
#include "platform/utf_codec.h"

#include <locale.h>
#include <pthread.h>
#include <syslog.h>
#include <wctype.h>

#include <algorithm>

namespace velmoran {

namespace {

std::u32string ToU32(const std::string& s) {
  std::u32string r;
  for (size_t pos = 0; pos < s.size();) r += DecodeUtf8At(s, pos);
  return r;
}

std::string FromU32(const std::u32string& s) {
  std::string r;
  for (char32_t c : s) AppendUtf8(r, c);
  return r;
}

// The Unicode case rules of the C library, from a fixed UTF-8 locale (so the user's locale
// never changes the result).
locale_t UnicodeLocale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l;
  }();
  return loc;
}

char32_t ToUpper(char32_t c) {
  locale_t l = UnicodeLocale();
  // newlocale gives 0 when the locale cannot be made; then only ASCII letters change case.
  if (!l) return c >= 'a' && c <= 'z' ? c - 32 : c;
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), l));
}

char32_t ToLower(char32_t c) {
  locale_t l = UnicodeLocale();
  if (!l) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), l));
}

// Decoding moves pos past the first character, so the rest is appended from there: "hELLO" with
// lowerRest and upper becomes "hello", then "H" plus "ello".
std::string CaseFirst(const std::string& text, bool lowerRest, bool upper) {
  std::string s = lowerRest ? AsciiLowerCase(text) : text;
  if (s.empty()) return s;
  size_t pos = 0;
  char32_t first = DecodeUtf8At(s, pos);
  std::string out;
  AppendUtf8(out, upper ? ToUpper(first) : ToLower(first));
  return out + s.substr(pos);
}

}  // namespace

TCharSet MakeCharSet(std::string_view asciiChars) {
  TCharSet set;
  // Without the cast, a char above 127 could be negative and turn into a huge index.
  for (char c : asciiChars) set.set(static_cast<unsigned char>(c));
  return set;
}

// Empty text gives no parts, but empty parts inside or at the end are kept: "a,,b," gives "a", "",
// "b" and "".
std::vector<std::string> SplitString(const std::string& text, char separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string SeparateLeft(const std::string& text, const std::string& separator) {
  size_t p = separator.empty() ? std::string::npos : text.find(separator);
  return p == std::string::npos ? text : text.substr(0, p);
}

std::string SeparateRight(const std::string& text, const std::string& separator) {
  size_t p = separator.empty() ? std::string::npos : text.find(separator);
  // Cuts at the first separator, as SeparateLeft does: "k=v=w" gives "k" and "v=w". With an empty
  // or absent separator both return the whole text.
  return p == std::string::npos ? text : text.substr(p + separator.size());
}

std::string TrimEx(const std::string& text, std::string_view chars) {
  // Compared as code points, so a multi-byte character in chars cannot match just some bytes of
  // another one.
  std::u32string set = ToU32(std::string(chars));
  std::u32string s = ToU32(text);
  auto in = [&](char32_t c) { return set.find(c) != std::u32string::npos; };
  size_t b = 0, e = s.size();
  while (b < e && in(s[b])) ++b;
  while (e > b && in(s[e - 1])) --e;
  return FromU32(s.substr(b, e - b));
}

std::string UpperCaseFirstChar(const std::string& text, bool lowerRest) { return CaseFirst(text, lowerRest, true); }
std::string LowerCaseFirstChar(const std::string& text, bool lowerRest) { return CaseFirst(text, lowerRest, false); }

std::string StringReplaceAll(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // still ends: "a" to "aa" turns "aba" into "aabaa".
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string StringReplaceChars(const std::string& text, char replacement, const TCharSet& set) {
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    size_t start = pos;
    char32_t c = DecodeUtf8At(text, pos);
    // The set is indexed by code point, not by byte; characters from 256 up are outside it and
    // keep their original bytes.
    if (c < 256 && set.test(c))
      out += replacement;
    else
      out.append(text, start, pos - start);
  }
  return out;
}

std::string AdjustForFileSystem(const std::string& text, const TCharSet& extra) {
  TCharSet set = extra | MakeCharSet("\"*:<>?|");
  for (int c = 0; c < 32; ++c) set.set(static_cast<size_t>(c));
  // Replacing comes before trimming, so " a:b? " becomes " a_b_ " and then "a_b_".
  std::string s = StringReplaceChars(text, '_', set);
  // "/" is the path delimiter already; trim white space (blanks and control characters).
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

std::string AdjustForJavaScript(const std::string& text, const TCharSet&) {
  std::string out;
  bool first = true;
  for (size_t pos = 0; pos < text.size();) {
    char32_t c = DecodeUtf8At(text, pos);
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    bool digit = c >= '0' && c <= '9';
    // Each code point yields exactly one character, and a digit is refused only in first place:
    // "1a-é" gives "_a__".
    out += (letter || (digit && !first)) ? static_cast<char>(c) : '_';
    first = false;
  }
  return out;
}

bool AnsiSameText(const std::string& a, const std::string& b) {
  std::u32string x = ToU32(a), y = ToU32(b);
  // Lengths count code points. The mapping is one to one, so a different count rules out a match,
  // while the byte lengths of equal texts may differ.
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i] != y[i] && ToLower(x[i]) != ToLower(y[i])) return false;
  return true;
}

std::string AnsiLowerCase(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) AppendUtf8(out, ToLower(DecodeUtf8At(text, pos)));
  return out;
}

void Trace(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    // Inner quotes are doubled, so it's is logged as 'it''s'.
    if (c == '\'') quoted += '\'';
  }
  quoted += '\'';
  // The fixed "%s" keeps percent signs in the text from being read as format directives.
  syslog(LOG_DEBUG, "%s", quoted.c_str());
}

void SetThreadName(const std::string& name) {
  // Linux allows 15 bytes plus the terminator; a longer name would be refused and the old one
  // would stay.
  std::string n = name.substr(0, 15);
  pthread_setname_np(pthread_self(), n.c_str());
}

}  // namespace velmoran
