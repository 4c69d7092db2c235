#include "platform/file_access_switches.h"

#include "platform/ascii_text.h"

namespace velmoran {

TFileAccessSwitch FileAccessSwitchOf(std::string_view argument) noexcept {
  // The engine's own spelling has two dashes ("--allow-fs-read=/data"): it asks for the same.
  if (argument.starts_with("--")) argument.remove_prefix(1);
  if (AsciiStartsWithText(argument, kFileAccessReadSwitch)) return TFileAccessSwitch::fasRead;
  if (AsciiStartsWithText(argument, kFileAccessWriteSwitch)) return TFileAccessSwitch::fasWrite;
  return TFileAccessSwitch::fasNone;
}

}  // namespace velmoran
