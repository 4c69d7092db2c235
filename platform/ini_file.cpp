/*
 * Loads the file once into fLines, one entry per line in file order, and answers reads from that
 * list by a linear search. A write goes through CheckEntry, then Put, which changes the list, then
 * Save, which rebuilds the whole file from the raw text of each line. Put must therefore keep an
 * entry's text in step with its key and value. Integer and boolean calls are thin layers over the
 * string ones.
 */
#include "platform/ini_file.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/ascii_text.h"
#include "platform/utf_codec.h"

namespace velmoran {

namespace {

bool SameText(std::string_view a, std::string_view b) { return AsciiSameText(a, b); }

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Accepts an optional sign, then an optional "0x" or "$" prefix, then digits up to the end of the
// trimmed text: "-0x10" gives -16, while "12abc" is refused. `out` is set only on success.
bool ParseInt(const std::string& text, int32_t& out) {
  std::string t = Trim(text);
  int base = 10;
  size_t start = 0;
  bool neg = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    neg = t[0] == '-';
    start = 1;
  }
  if (t.compare(start, 2, "0x") == 0 || t.compare(start, 2, "0X") == 0) {
    base = 16;
    start += 2;
  } else if (t.compare(start, 1, "$") == 0) {
    base = 16;
    start += 1;
  }
  // Refuses a bare sign or prefix, which has no digits after it.
  if (start >= t.size()) return false;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(t.data() + start, t.data() + t.size(), v, base);
  if (ec != std::errc() || p != t.data() + t.size()) return false;
  if (neg) v = -v;
  // Parsing in 64 bits lets -2147483648 through, though its digits alone exceed INT32_MAX;
  // "0xFFFFFFFF" is 4294967295 and is refused, not wrapped to -1.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fFileName(std::move(fileName)) { Load(); }

void TIniFile::Load() {
  std::ifstream in(fFileName, std::ios::binary);
  if (!in) return;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string all = ss.str();
  // The mark is taken off before parsing, since it would otherwise hide a header or key on the
  // first line.
  fByteOrderMark = all.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0;
  if (fByteOrderMark) all.erase(0, kUtf8Bom.size());
  std::string section;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    std::string text = all.substr(pos, end - pos);
    // The carriage return is dropped here because Save adds CR LF to each line.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    pos = end + 1;
    Line line;
    line.text = text;
    std::string t = Trim(text);
    // The header test comes first, so "[a=b]" is a section and not a value. Names and values are
    // trimmed, but line.text keeps the original spacing.
    if (!t.empty() && t.front() == '[' && t.back() == ']') {
      section = Trim(t.substr(1, t.size() - 2));
      line.isHeader = true;
    } else if (size_t eq = t.find('='); eq != std::string::npos && !t.empty()) {
      line.key = Trim(t.substr(0, eq));
      line.value = Trim(t.substr(eq + 1));
      line.isValue = true;
    }
    line.section = section;
    fLines.push_back(std::move(line));
  }
}

void TIniFile::Save() const {
  std::string out(fByteOrderMark ? kUtf8Bom : std::string_view());
  for (const auto& l : fLines) {
    out += l.text;
    out += "\r\n";
  }
  WriteFileAtomically(fFileName, out, 0644);
}

bool TIniFile::SectionExists(const std::string& section) const {
  for (const auto& l : fLines)
    if (l.isHeader && SameText(l.section, section)) return true;
  return false;
}

// Returns the index of the first match, so of duplicate keys the earliest wins, or -1. Comment
// keys are found too, which lets Put replace a commented entry instead of adding it again.
int TIniFile::FindValue(const std::string& section, const std::string& key) const {
  for (size_t i = 0; i < fLines.size(); ++i) {
    const Line& l = fLines[i];
    if (l.isValue && SameText(l.section, section) && SameText(l.key, key)) return static_cast<int>(i);
  }
  return -1;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return !key.empty() && key[0] != ';' && FindValue(section, key) >= 0;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  if (key.empty() || key[0] == ';') return defaultValue;
  int i = FindValue(section, key);
  return i < 0 ? defaultValue : fLines[static_cast<size_t>(i)].value;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                              int32_t defaultValue) const {
  int32_t v = 0;
  return ParseInt(ReadString(section, key, ""), v) ? v : defaultValue;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  CheckEntry(section, key, value);
  Put(section, key, value);
  Save();
}

void TIniFile::WriteStrings(const std::string& section,
                            const std::vector<std::pair<std::string, std::string>>& values) {
  // Every pair is checked before the first is put, so a refused one leaves the file as it was.
  for (const auto& [key, value] : values) CheckEntry(section, key, value);
  for (const auto& [key, value] : values) Put(section, key, value);
  Save();
}

// Refuses what would read back differently: "=" in a key would move the split, and a line break
// would cut the entry in two. "=" in a value is allowed.
void TIniFile::CheckEntry(const std::string& section, const std::string& key, const std::string& value) {
  if (key.empty() || key.find_first_of("=\r\n") != std::string::npos ||
      value.find_first_of("\r\n") != std::string::npos ||
      section.find_first_of("[]\r\n") != std::string::npos)
    throw EArgumentException("Invalid INI key or value for \"" + section + "\", \"" + key + "\"");
}

void TIniFile::Put(const std::string& section, const std::string& key, const std::string& value) {
  int i = FindValue(section, key);
  if (i >= 0) {
    Line& l = fLines[static_cast<size_t>(i)];
    l.value = value;
    // Keeps the key's spelling from the file, whatever letter case the caller used; spaces around
    // "=" are not kept.
    l.text = l.key + "=" + value;
  } else {
    // Append after the last line of the section, or add the section at the end.
    int last = -1;
    // Blank lines don't count, so a new key lands before the gap that separates sections: for
    // "[A]", "x=1", "", "[B]", `last` is 1 and the key goes in at index 2. When a section appears
    // twice, its later block gets the key.
    for (size_t j = 0; j < fLines.size(); ++j)
      if (SameText(fLines[j].section, section) && (fLines[j].isHeader || !Trim(fLines[j].text).empty()))
        last = static_cast<int>(j);
    Line l;
    l.section = section;
    l.key = key;
    l.value = value;
    l.isValue = true;
    l.text = key + "=" + value;
    if (last < 0 || !SectionExists(section)) {
      Line h;
      h.section = section;
      h.isHeader = true;
      h.text = "[" + section + "]";
      fLines.push_back(h);
      fLines.push_back(l);
    } else {
      fLines.insert(fLines.begin() + last + 1, l);
    }
  }
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  for (const auto& l : fLines)
    if (l.isValue && SameText(l.section, section) && !l.key.empty() && l.key[0] != ';')
      keys.push_back(l.key);
  return keys;
}

}  // namespace velmoran
