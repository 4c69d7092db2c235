// The switches by which a user asks the engine to confine a run's file access:
// "-allow-fs-read <path>" and "-allow-fs-write <path>", in any ASCII letter case, also with
// the path attached ("-allow-fs-read=/data"), given last without one, or spelled with two
// dashes as the engine spells them ("--allow-fs-write=/data"). The engine (Debian's
// libnode, Node.js 18) has no permission model to honour them, and a user who asked for a
// restriction must never get an unrestricted run: the program refuses such a command line
// before its login, and the v8 library's v8_init refuses to start for any other host that
// passes them. Both read them by this one rule and log the same text.
//
// The v8 library compiles this unit in, as it does the text codec.
// Threads: no shared state.
#pragma once

#include <string_view>

namespace velmoran {

enum class TFileAccessSwitch { fasNone, fasRead, fasWrite };

inline constexpr std::string_view kFileAccessReadSwitch = "-allow-fs-read";
inline constexpr std::string_view kFileAccessWriteSwitch = "-allow-fs-write";

// Why a run given either switch is refused, as the log and the error file say it.
inline constexpr const char* kFileAccessSwitchesRefused =
    "-allow-fs-read and -allow-fs-write are not supported with this engine (Node.js 18 has no permission "
    "model): the run is refused, since it would have full file access";

// Which of the two switches the argument is: one that begins with either (any letter case)
// after at most one extra leading "-".
TFileAccessSwitch FileAccessSwitchOf(std::string_view argument) noexcept;

}  // namespace velmoran
