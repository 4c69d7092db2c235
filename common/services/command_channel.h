// The shared block through which a hosting program hands commands to the client
// (common/services/process_communicator_listener.h): a packed, little-endian record of
// kSharedDataSize bytes in named shared memory, whose texts are UTF-16 code units ending
// with a zero unit when shorter than their field.
//
//   offset   bytes   field
//   0        4       pid      unsigned 32-bit; the client writes 0 when it closes the channel
//   4        1       flags    TChannelFlag bits, written by the host
//   5        1       status   TChannelStatus, written by the client
//   6        32770   command  16385 units: the command (at most 16384 characters)
//   32776    262146  args     131073 units: the arguments, or the path of a file holding them
//   294922   262146  result   131073 units: the result, the path of a result file, or an error
//   557068   16388   meta     8194 units: the metadata
//
// Names: the block is the channel name itself, the events (named semaphores) are the name
// followed by "Command" and by "Result".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmoran {

inline constexpr size_t kSharedDataSize = 573456;

struct TChannelField {
  size_t offset;  // in bytes
  size_t units;   // UTF-16 code units, the terminator included
};

inline constexpr size_t kChannelPidOffset = 0;
inline constexpr size_t kChannelFlagsOffset = 4;
inline constexpr size_t kChannelStatusOffset = 5;
inline constexpr TChannelField kChannelCommand{6, 16385};
inline constexpr TChannelField kChannelArgs{32776, 131073};
inline constexpr TChannelField kChannelResult{294922, 131073};
inline constexpr TChannelField kChannelMeta{557068, 8194};
static_assert(kChannelMeta.offset + 2 * kChannelMeta.units == kSharedDataSize);

// A result longer than this many characters (UTF-16 code units) goes through a file.
inline constexpr size_t kChannelResultInMemoryLimit = 131072;

enum TChannelFlag : uint8_t {
  cfArgsInMemory = 1,  // the arguments are the args text
  cfArgsInFile = 2,    // args holds the path of a UTF-8 file with the arguments
  cfNeedMeta = 4,
  cfNeedResult = 8,
  cfNeedError = 16,
};

enum class TChannelStatus : uint8_t {
  csNone = 0,
  csResultInMemory = 1,
  csResultInFile = 2,
  csErrorInMemory = 3,
  csRestart = 4,  // never written by the client
  csTerminate = 5,
};

inline constexpr const char* kChannelCommandSuffix = "Command";
inline constexpr const char* kChannelResultSuffix = "Result";

// The field's text as UTF-8: its units up to the first zero unit, or all of them when there
// is none (the field's end is never passed).
std::string ReadChannelText(const uint8_t* block, TChannelField field);
// Writes the text with a terminating zero unit. A text that does not fit is cut (never
// inside a surrogate pair) and the answer is false.
bool WriteChannelText(uint8_t* block, TChannelField field, std::string_view text);
// The bytes WriteChannelText writes at the field's offset (the terminator included), and in
// `fits` whether the text fitted whole.
std::string ChannelTextBytes(TChannelField field, std::string_view text, bool& fits);

}  // namespace velmoran
