// The shared block through which a hosting program hands commands to the client
// (common/services/process_communicator_listener.h): TSharedData, a packed, little-endian
// record in named shared memory, whose texts are UTF-16 code units ending with a zero unit
// when shorter than their field.
//
// TSharedData only fixes the layout: the block is read and written through the descriptor
// of the shared memory at the offsets below, never through a TSharedData* into the mapping
// (the host may shrink the block at any time, and touching a mapping past the end of its
// object ends the process).
//
// Names: the block is the channel name itself, the events (named semaphores) are the name
// followed by "Command" and by "Result".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace velmoran {

#pragma pack(push, 1)
struct TSharedData {
  // Bits of `flags`, written by the host.
  enum TFlag : uint8_t {
    ArgsInMemory = 1,  // the arguments are the args text
    ArgsInFile = 2,    // args holds the path of a UTF-8 file with the arguments
    NeedMeta = 4,      // the host wants the metadata, the result, the error
    NeedResult = 8,
    NeedError = 16,
  };
  // Values of `status`, written by the client.
  enum class TStatus : uint8_t {
    None = 0,
    ResultInMemory = 1,
    ResultInFile = 2,
    ErrorInMemory = 3,
    Restart = 4,  // never written by the client
    Terminate = 5,
  };

  uint32_t pid;             // the client writes 0 when it closes the channel
  uint8_t flags;            // TFlag bits
  uint8_t status;           // a TStatus
  char16_t command[16385];  // the command (at most 16384 characters)
  char16_t args[131073];    // the arguments, or the path of a file holding them
  char16_t result[131073];  // the result, the path of a result file, or an error
  char16_t meta[8194];      // the metadata
};
#pragma pack(pop)

// The layout the hosting programs were built against.
static_assert(sizeof(TSharedData) == 573456);
static_assert(offsetof(TSharedData, pid) == 0);
static_assert(offsetof(TSharedData, flags) == 4);
static_assert(offsetof(TSharedData, status) == 5);
static_assert(offsetof(TSharedData, command) == 6);
static_assert(offsetof(TSharedData, args) == 32776);
static_assert(offsetof(TSharedData, result) == 294922);
static_assert(offsetof(TSharedData, meta) == 557068);

inline constexpr size_t kSharedDataSize = sizeof(TSharedData);

struct TChannelField {
  size_t offset;  // in bytes
  size_t units;   // UTF-16 code units, the terminator included
};

inline constexpr size_t kChannelPidOffset = offsetof(TSharedData, pid);
inline constexpr size_t kChannelFlagsOffset = offsetof(TSharedData, flags);
inline constexpr size_t kChannelStatusOffset = offsetof(TSharedData, status);
inline constexpr TChannelField kChannelCommand{offsetof(TSharedData, command),
                                               std::extent_v<decltype(TSharedData::command)>};
inline constexpr TChannelField kChannelArgs{offsetof(TSharedData, args), std::extent_v<decltype(TSharedData::args)>};
inline constexpr TChannelField kChannelResult{offsetof(TSharedData, result),
                                              std::extent_v<decltype(TSharedData::result)>};
inline constexpr TChannelField kChannelMeta{offsetof(TSharedData, meta), std::extent_v<decltype(TSharedData::meta)>};

// A result longer than this many characters (UTF-16 code units) goes through a file: the
// result field less its terminator.
inline constexpr size_t kChannelResultInMemoryLimit = kChannelResult.units - 1;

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
