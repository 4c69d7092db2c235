// A small INI file reader and writer: "[Section]" headers and "Key=Value" lines, section and
// key names matched without regard to ASCII letter case, order and unknown lines kept.
// Lines that begin with ";" are comments; they are kept as they are and never read as keys
// (writing a key that begins with ";" adds such a comment line, which is how a file shows
// the possible values of a key).
//
// The file is read when the object is created; every write saves the whole file at once
// (written to a temporary file beside it, then renamed over it), with CR LF line breaks, in
// UTF-8. Reading accepts LF and CR LF and skips a byte-order mark; a file that began with
// one keeps it (so a second mark after it stays part of the first line, as it was read), a
// new file has none.
//
// Threads: one thread uses an instance at a time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/exception.h"

namespace velmoran {

class TIniFile {
public:
  // Reads the file when it exists; a missing file is an empty one.
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fFileName; }

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  // A value that is not a decimal integer (or hexadecimal with "0x"/"$") gives the default.
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) const;
  // Stored as "0"/"1"; any non-zero integer is true; a value that is no integer gives the default.
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

  // Adds or replaces the value and saves the file; raises EInOutError when it cannot be saved.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);
  void WriteBool(const std::string& section, const std::string& key, bool value);
  // Adds or replaces the values in order and saves the file once; a key or value that would be
  // refused alone refuses them all, and the file stays as it was.
  void WriteStrings(const std::string& section, const std::vector<std::pair<std::string, std::string>>& values);

  // The keys of a section in file order (comment lines left out).
  std::vector<std::string> ReadSection(const std::string& section) const;

private:
  struct Line {
    std::string text;     // the line as it stands in the file
    std::string section;  // the section it belongs to ("" before the first header)
    bool isHeader = false;
    std::string key;      // for "key=value" lines
    std::string value;
    bool isValue = false;
  };

  void Load();
  // Raises EArgumentException for a section, key or value that the file cannot hold.
  static void CheckEntry(const std::string& section, const std::string& key, const std::string& value);
  // Adds or replaces a checked value without saving.
  void Put(const std::string& section, const std::string& key, const std::string& value);
  void Save() const;
  int FindValue(const std::string& section, const std::string& key) const;

  std::string fFileName;
  std::vector<Line> fLines;
  bool fByteOrderMark = false;  // the file began with one: written back
};

}  // namespace velmoran
