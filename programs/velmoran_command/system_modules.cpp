#include "programs/velmoran_command/system_modules.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "common/services/log.h"
#include "platform/known_folders.h"

namespace velmoran {

namespace fs = std::filesystem;

namespace {

// The folder of the copies, private like every cache folder; the copies keep the modes of
// the program's own modules.
constexpr mode_t kModulesFolderMode = 0700;

struct TModuleCopy {
  fs::path from, to;
};

void CopyModule(const TModuleCopy& copy) {
  const fs::path temporary = copy.to.parent_path() / ("." + copy.to.filename().string() + ".copying");
  ForceFolder(copy.to.parent_path().string(), kModulesFolderMode);
  // A copy that an earlier run did not finish.
  fs::remove_all(temporary);
  fs::copy(copy.from, temporary, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  fs::rename(temporary, copy.to);
}

}  // namespace

std::thread CopyMissingModules(const std::string& source, const std::string& target,
                               TModuleProgressCallback progress, TModulesDoneCallback done) {
  std::vector<TModuleCopy> copies;
  if (fs::is_directory(source)) {
    for (const auto& entry : fs::directory_iterator(source)) {
      if (!entry.is_directory()) continue;
      fs::path destination = fs::path(target) / entry.path().filename();
      if (fs::exists(fs::symlink_status(destination))) continue;
      copies.push_back({entry.path(), std::move(destination)});
    }
  }
  return std::thread([copies = std::move(copies), progress = std::move(progress), done = std::move(done)] {
    for (const auto& copy : copies) {
      try {
        if (progress) progress(copy.to.filename().string());
        CopyModule(copy);
      } catch (const std::exception& e) {
        try {
          Log().LogError("Copying the node module " + copy.from.string() + " failed", e.what());
        } catch (...) {
        }
      }
    }
    try {
      if (done) done();
    } catch (...) {
      // The copier's caller hears of nothing.
    }
  });
}

}  // namespace velmoran
