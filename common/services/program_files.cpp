#include "common/services/program_files.h"

#include <filesystem>
#include <system_error>

#include "common/services/environment.h"

// The build passes the installed layout (cmake/install.cmake).
#ifndef VELMORAN_INSTALLED_PROGRAM_FILES
#error "VELMORAN_INSTALLED_PROGRAM_FILES must name the data folder relative to the program's folder"
#endif

namespace velmoran {

namespace fs = std::filesystem;

const char* InstalledProgramFilesFolder() { return VELMORAN_INSTALLED_PROGRAM_FILES; }

std::string ProgramFilesDirOf(const std::string& applicationDir) {
  if (applicationDir.empty()) return applicationDir;
  // The program's folder comes from /proc/self/exe, free of links, so ".." may be taken
  // off lexically.
  const fs::path installed = (fs::path(applicationDir) / InstalledProgramFilesFolder()).lexically_normal();
  std::error_code error;
  if (!fs::is_directory(installed, error)) return applicationDir;
  std::string result = installed.string();
  if (result.back() != '/') result += '/';
  return result;
}

std::string ProgramFilesDir() { return ProgramFilesDirOf(Environment().ApplicationDir()); }

}  // namespace velmoran
