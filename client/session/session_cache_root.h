// Where a logged session keeps its cache: the folder for the system and the user below
// the default cache root. The system name comes from the server and the user name from
// the command line, so each becomes one safe folder name and the joined folder stays
// inside the default root.
#pragma once

#include <string>

namespace velmoran {

// The application type of the command-line program.
inline constexpr const char* kCommandApplicationType = "vel.moran.cmd";
// What a developer's cache folder name carries after the system name.
inline constexpr const char* kDeveloperCacheSuffix = "-dev";

// The name as one folder name: "/", "\" and what AdjustForFileSystem replaces become "_";
// an empty, "." or ".." name becomes "_".
std::string SafePathComponent(const std::string& name);

// The cache root of a login, ending with "/": for the command-line program
// defaultRoot + system + "/" + user + "/", for other applications defaultRoot + system
// (+ "-dev" in developer mode) + "/". Raises EPathConfinement when it would leave
// defaultRoot (a link inside it that leads out).
std::string SessionCacheRoot(const std::string& defaultRoot, const std::string& systemName, const std::string& userName,
                             const std::string& applicationType, bool developerMode);

}  // namespace velmoran
