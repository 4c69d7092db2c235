#include "platform/file_access_switches.h"

#include "platform/ascii_text.h"

namespace velmoran {

TFileAccessSwitch FileAccessSwitchOf(std::string_view argument) noexcept {
  if (AsciiStartsWithText(argument, kFileAccessReadSwitch)) return TFileAccessSwitch::fasRead;
  if (AsciiStartsWithText(argument, kFileAccessWriteSwitch)) return TFileAccessSwitch::fasWrite;
  return TFileAccessSwitch::fasNone;
}

}  // namespace velmoran
