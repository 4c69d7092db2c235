// libFuzzer target: any bytes a host leaves in the command channel's block must read as a
// command without a crash, a hang or a read past a field; the command and the arguments
// text written back read the same (cut at their field where they do not fit), and the
// arguments are taken or refused with a reason as the command loop does, however they nest.
//
// The input: the flags byte, the command's length in bytes (two bytes, little-endian), the
// command's UTF-16 units and then the arguments' units, each cut at its field.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/services/channel_command.h"
#include "platform/exception.h"
#include "programs/velmoran_command/command_arguments.h"
#include "programs/velmoran_command/json_check.h"

using namespace velmoran;

namespace {

void Place(std::vector<uint8_t>& block, TChannelField field, const uint8_t* data, size_t size) {
  std::memcpy(block.data() + field.offset, data, std::min(size, 2 * field.units));
}

// Written back into a fresh block, the text reads as it did.
void ExpectRoundTrip(TChannelField field, const std::string& text) {
  std::vector<uint8_t> block(kChannelCommandBytes, 0xFF);
  const bool fits = WriteChannelText(block.data(), field, text);
  const std::string back = ReadChannelText(block.data(), field);
  if (fits ? back != text : !text.starts_with(back)) std::abort();
  // Nothing is written past the field.
  if (field.offset + 2 * field.units < block.size() && block[field.offset + 2 * field.units] != 0xFF) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  std::vector<uint8_t> block(kChannelCommandBytes, 0);
  block[kChannelFlagsOffset] = data[0];
  const size_t commandBytes = std::min<size_t>(data[1] | (data[2] << 8), size - 3);
  Place(block, kChannelCommand, data + 3, commandBytes);
  Place(block, kChannelArgs, data + 3 + commandBytes, size - 3 - commandBytes);

  const TChannelCommand command = ParseChannelCommand(block.data());
  if (command.flags != data[0]) std::abort();
  ExpectRoundTrip(kChannelCommand, command.command);
  ExpectRoundTrip(kChannelArgs, command.argsText);

  bool refused = false;
  try {
    CheckCommandArguments(command.argsText);
  } catch (const Exception& e) {
    refused = true;
    if (e.Message().empty()) std::abort();
  }
  if (!command.argsText.empty() && refused == IsJsonText(command.argsText)) std::abort();
  return 0;
}
