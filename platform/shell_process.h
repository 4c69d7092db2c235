// Starting programs, opening and printing documents, the way the script class OS asks for
// it on this platform: a program is started with posix_spawnp and each argument as its own
// argv entry (never through a shell, so no argument is ever parsed as shell syntax), a
// document opens with the desktop's "xdg-open" and prints with "lp". None of them waits for
// the started program; its standard streams are /dev/null and it is reaped on a thread of
// its own when it ends.
//
// The answers keep the classic shell codes that callers test: a value above 32 on success,
// kShellFileNotFound (2), kShellAccessDenied (5) or kShellNoAssociation (31) on failure.
// A failure leaves the system error in errno.
//
// Threads: any.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmoran {

inline constexpr int32_t kShellStarted = 42;  // any value above 32 means success
inline constexpr int32_t kShellFileNotFound = 2;
inline constexpr int32_t kShellAccessDenied = 5;
inline constexpr int32_t kShellNoAssociation = 31;

// Starts the program with the arguments (argv[0] is the program as given; a name without
// "/" is looked up in PATH). An existing file that is no executable (a document) or a
// folder opens with "xdg-open" instead (the arguments are then not used); a missing program
// answers kShellFileNotFound, one the user may not run kShellAccessDenied, any other
// failure kShellNoAssociation.
int32_t ShellExecute(const std::string& program, const std::vector<std::string>& args);

// Starts the executable without the document fall-back of ShellExecute. With `child` the
// caller gets the process id and must reap the child itself (waitpid).
int32_t ShellSpawn(const std::string& program, const std::vector<std::string>& args, int* child = nullptr);

// Opens the document (or folder, or address) with "xdg-open"; kShellNoAssociation when the
// desktop has no such tool.
int32_t ShellOpenDocument(const std::string& path);

// Prints the file with "lp": the options first, then "--" and the file; kShellFileNotFound
// for a missing file, kShellNoAssociation when the system has no "lp".
int32_t ShellPrint(const std::string& path, const std::vector<std::string>& options);

// The system's message text for an error code (strerror, thread-safe).
std::string SystemErrorMessage(int code);

}  // namespace velmoran
