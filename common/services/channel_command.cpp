/*
 * Splits a copy of the host's part of the block into flags, command and arguments text by the
 * fixed field offsets.
 */
#include "common/services/channel_command.h"

namespace velmoran {

TChannelCommand ParseChannelCommand(const uint8_t* copy) {
  TChannelCommand command;
  command.flags = copy[kChannelFlagsOffset];
  command.command = ReadChannelText(copy, kChannelCommand);
  command.argsText = ReadChannelText(copy, kChannelArgs);
  return command;
}

}  // namespace velmoran
