#include "client/session/session_types_file.h"

#include <exception>

namespace velmoran {

std::string TypesFilePath(const std::string& cacheRootDir) { return cacheRootDir + "@types/velmoran/types.d.ts"; }

std::string AppendToTypesFile(const std::string& cacheRootDir, const std::string& text, int waitLimitMs) {
  const std::string path = TypesFilePath(cacheRootDir);
  try {
    TFileHelper::AppendAllTextEx(path, text, true, true, waitLimitMs);
    return "";
  } catch (const std::exception& e) {
    return "Cannot append the type declarations to " + path + ": " + e.what();
  }
}

}  // namespace velmoran
