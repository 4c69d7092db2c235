#include "client/application/app/app_folder_moves.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/services/cache_folders.h"
#include "common/services/file_helper.h"
#include "common/services/guid.h"
#include "platform/exception.h"
#include "platform/known_folders.h"

namespace velmoran {

namespace {

// The folders made on the way to a new place: private like every cache folder.
constexpr mode_t kAppFolderMode = 0700;

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

void Rename(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0)
    throw EInOutError("Cannot move the application folder \"" + from + "\" to \"" + to + "\": " +
                      std::strerror(errno));
}

// A rename on the way back; a failure leaves the folder where it is.
void RenameBack(const std::string& from, const std::string& to) noexcept {
  if (Exists(from)) std::rename(from.c_str(), to.c_str());
}

}  // namespace

TAppFolderMoves::~TAppFolderMoves() { Undo(); }

std::string TAppFolderMoves::TemporaryName(const char* purpose) const {
  std::string scratch = fScratch;
  if (scratch.empty() || scratch.back() != '/') scratch += '/';
  return scratch + "." + purpose + "-" + NewGuid();
}

void TAppFolderMoves::Move(const std::string& from, const std::string& to) {
  TMove move{from, to, {}};
  const std::string moving = TemporaryName("moving");
  Rename(from, moving);
  try {
    // Looked at once the folder is out of the way: under another case only, on a file
    // system that ignores case, the new place is then free.
    if (Exists(to)) {
      move.aside = TemporaryName("aside");
      Rename(to, move.aside);
    }
    try {
      ForceFolder(std::filesystem::path(to).parent_path().string(), kAppFolderMode);
    } catch (const EInOutError& e) {
      throw EInOutError("Cannot make the folder of \"" + to + "\": " + e.Message());
    }
    Rename(moving, to);
  } catch (...) {
    if (!move.aside.empty()) RenameBack(move.aside, to);
    RenameBack(moving, from);
    throw;
  }
  fMoves.push_back(std::move(move));
}

void TAppFolderMoves::Commit() noexcept {
  for (const TMove& move : fMoves) {
    try {
      if (!move.aside.empty() && IsFolderNoFollow(move.aside)) ForceRemDirectories(move.aside);
    } catch (...) {
      // A folder that cannot go stays in the scratch folder; the rename stands.
    }
  }
  fMoves.clear();
}

void TAppFolderMoves::Undo() noexcept {
  while (!fMoves.empty()) UndoLast();
}

void TAppFolderMoves::UndoLast() noexcept {
  if (fMoves.empty()) return;
  const TMove move = std::move(fMoves.back());
  fMoves.pop_back();
  std::string moving;
  try {
    moving = TemporaryName("moving");
  } catch (...) {
    return;  // without a temporary name nothing moves: the folders stay as they are
  }
  const bool out = Exists(move.to) && std::rename(move.to.c_str(), moving.c_str()) == 0;
  if (!move.aside.empty()) RenameBack(move.aside, move.to);
  if (!out) return;
  try {
    ForceFolder(std::filesystem::path(move.from).parent_path().string(), kAppFolderMode);
  } catch (const EInOutError&) {
    // The rename back below fails then, and the folder stays where it is.
  }
  std::error_code ignored;
  // An empty folder made on the way out (the parent of a nested new place) gives way.
  if (IsFolderNoFollow(move.from) && std::filesystem::is_empty(move.from, ignored))
    std::filesystem::remove(move.from, ignored);
  RenameBack(moving, move.from);
}

}  // namespace velmoran
