// What the host writes for one command (common/services/command_channel.h), taken from the
// shared block in one copy: the flags, the command and the arguments text. Once copied,
// nothing the host does to the block changes or breaks what is served.
//
// Threads: no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/services/command_channel.h"

namespace velmoran {

// The bytes of the host's part of the block: from its start to the end of "args".
inline constexpr size_t kChannelCommandBytes = kChannelArgs.offset + 2 * kChannelArgs.units;
static_assert(kChannelCommandBytes == kChannelResult.offset);

struct TChannelCommand {
  uint8_t flags = 0;     // TSharedData::TFlag bits
  std::string command;   // UTF-8
  std::string argsText;  // the arguments, or the path of their file (by the flags)
};

// The command in a copy of the block's first kChannelCommandBytes bytes.
TChannelCommand ParseChannelCommand(const uint8_t* copy);

}  // namespace velmoran
