// Reading JSON objects that arrive without a length prefix (the handshake reply and the
// messages the server pushes between responses): the bytes are taken exactly up to the
// closing brace of one object, strings and escapes respected, however many segments the
// object arrives in. Nothing after the object is consumed, so a frame that follows stays
// in the transport for its own reader.
//
// Threads: one thread at a time (the connection's reader, under its request lock).
#pragma once

#include <cstddef>
#include <string>

#include "platform/exception.h"

namespace velmoran {

class TTransport;

// The text is not one JSON object (a byte outside an object, or too long).
VELMORAN_EXCEPTION_CLASS(EJsonObjectError, EInOutError);

// Follows the structure of one JSON object byte by byte.
class TJsonObjectScanner {
public:
  explicit TJsonObjectScanner(size_t maxSize = kDefaultMaxSize) : fMaxSize(maxSize) {}
  // Takes the next byte; answers true when it closed the object. Blanks before the object
  // are skipped; any other byte before the "{" raises EJsonObjectError.
  bool Put(char c);
  // The object's text so far (complete once Put answered true).
  const std::string& Text() const { return fText; }
  void Reset();

  static constexpr size_t kDefaultMaxSize = 16 * 1024 * 1024;

private:
  std::string fText;
  size_t fMaxSize;
  int fDepth = 0;
  bool fInString = false;
  bool fEscaped = false;
};

// Reads one JSON object from the transport with its read time-out for every wait;
// raises the transport's errors (EReadTimeout, EConnClosedGracefully, ...) or
// EJsonObjectError.
std::string ReadJsonObject(TTransport& transport, size_t maxSize = TJsonObjectScanner::kDefaultMaxSize);

}  // namespace velmoran
