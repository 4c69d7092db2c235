/*
 * Finds the end of a JSON object by counting brackets outside strings. ReadJsonObject feeds the
 * scanner single bytes until Put reports that the depth is back at zero.
 */
#include "communication/json_object_reader.h"

#include "platform/transport.h"

namespace velmoran {

bool TJsonObjectScanner::Put(char c) {
  if (fDepth == 0) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return false;
    // Text at depth 0 means an object has already closed, so a second "{" is refused until Reset.
    if (c != '{' || !fText.empty())
      throw EJsonObjectError("A JSON object was expected, found byte " + std::to_string(static_cast<unsigned char>(c)));
  }
  if (fText.size() >= fMaxSize)
    throw EJsonObjectError("A JSON object is longer than " + std::to_string(fMaxSize) + " bytes");
  fText += c;
  if (fInString) {
    // The byte after a backslash is taken as it is, so an escaped quote does not end the string.
    if (fEscaped) fEscaped = false;
    else if (c == '\\') fEscaped = true;
    else if (c == '"') fInString = false;
    return false;
  }
  if (c == '"') fInString = true;
  else if (c == '{' || c == '[') ++fDepth;
  else if (c == '}' || c == ']') --fDepth;
  return fDepth == 0;
}

void TJsonObjectScanner::Reset() {
  fText.clear();
  fDepth = 0;
  fInString = fEscaped = false;
}

std::string ReadJsonObject(TTransport& transport, size_t maxSize) {
  TJsonObjectScanner scanner(maxSize);
  char c;
  do {
    transport.ReadExact(&c, 1);
  } while (!scanner.Put(c));
  return scanner.Text();
}

}  // namespace velmoran
