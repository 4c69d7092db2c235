// Shortcuts as freedesktop desktop entries: a ".desktop" file of type Application whose
// Exec line starts the target with its arguments. Every value is escaped as the desktop
// entry format asks (the Exec arguments quoted where needed, "%" doubled), so that
// no text of the caller can add keys or change what the entry starts.
//
// Threads: any.
#pragma once

#include <string>
#include <vector>

namespace velmoran {

// The words of a command-line text: split at blanks, a double-quoted part kept together
// (the quotes removed; \" inside stands for a quote).
std::vector<std::string> SplitCommandLine(const std::string& text);

// The text of the desktop entry that starts target with the arguments in the folder of the
// target, shown under `name`.
std::string DesktopEntryText(const std::string& name, const std::string& target, const std::vector<std::string>& args);

// Writes the entry for target with the arguments (a command-line text, SplitCommandLine)
// into the folder `location` (the user's desktop folder when empty) as name with its
// extension replaced by ".desktop" (added when it has none); `name` must be one file name.
// Answers the path of the file written; raises on a bad name or a failed write.
std::string WriteDesktopShortcut(const std::string& location, const std::string& name, const std::string& target,
                                 const std::string& args);

}  // namespace velmoran
