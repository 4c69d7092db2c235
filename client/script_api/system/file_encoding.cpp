#include "client/script_api/system/file_encoding.h"

#include <initializer_list>

#include "platform/ascii_text.h"
#include "platform/text_encoding.h"

namespace velmoran {

std::string FileTextEncoding(const std::string& name) {
  if (name.empty() || !TextEncodingKnown(name)) return std::string();
  if (AsciiSameText(name, "utf-8") || AsciiSameText(name, "utf8")) return std::string();
  // The names under which the converter marks the byte order itself.
  for (const char* utf16 : {"utf-16", "utf16", "unicode", "csunicode"})
    if (AsciiSameText(name, utf16)) return "UTF-16LE";
  for (const char* utf32 : {"utf-32", "utf32"})
    if (AsciiSameText(name, utf32)) return "UTF-32LE";
  return name;
}

}  // namespace velmoran
