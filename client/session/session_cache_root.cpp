/*
 * Builds a login's cache folder in two steps: each name becomes one folder name, then the joined
 * path is confined to the default root.
 */
#include "client/session/session_cache_root.h"

#include "common/base/string_helpers.h"
#include "platform/confined_path.h"

namespace velmoran {

std::string SafePathComponent(const std::string& name) {
  const std::string safe = AdjustForFileSystem(name, MakeCharSet("/\\"));
  // Without this, a user named ".." would turn "sys/.." into the root itself.
  return safe.empty() || safe == "." || safe == ".." ? std::string("_") : safe;
}

std::string SessionCacheRoot(const std::string& defaultRoot, const std::string& systemName, const std::string& userName,
                             const std::string& applicationType, bool developerMode) {
  // The suffix follows the cleaning, so an empty system name gives "_-dev".
  const std::string relative = applicationType == kCommandApplicationType
                                   ? SafePathComponent(systemName) + "/" + SafePathComponent(userName)
                                   : SafePathComponent(systemName) + (developerMode ? kDeveloperCacheSuffix : "");
  return ConfinedPath(defaultRoot, relative) + "/";
}

}  // namespace velmoran
