// A failure whose message is the text that hosts, scripts and tests know, with a hint of
// what the user can do about it. The log and the error file show the hint on a line of its
// own after the message; a hosting program's channel gets the message alone.
//
// Threads: no shared state.
#pragma once

#include <string>

#include "platform/exception.h"

namespace velmoran {

// Raised in place of the general exception, which a catch of Exception still takes: it carries
// the hint that the log and the error file show beside the message.
class EHintedError : public Exception {
public:
  EHintedError(std::string message, std::string hint) : Exception(std::move(message)), fHint(std::move(hint)) {}
  const std::string& Hint() const noexcept { return fHint; }

private:
  std::string fHint;
};

}  // namespace velmoran
