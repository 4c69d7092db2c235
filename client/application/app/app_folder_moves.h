// The cache folder moves of renamed applications that wait for the record's save. A move
// passes through a temporary name in a scratch folder (the applications root), so that a
// new place inside the old folder ("A" to "A/B") or around it ("A/B" to "A") works as
// well as a change of case only; a folder standing at the new place already is put aside
// in the scratch folder, not deleted. Commit then deletes the folders put aside (the
// rename is saved); Undo puts everything back, last move first (the rename is cancelled
// or its save failed). Freeing the object undoes what is still pending.
//
// Deleting never follows symbolic links.
//
// Threads: the record's thread.
#pragma once

#include <string>
#include <vector>

namespace velmoran {

class TAppFolderMoves {
public:
  // scratch: a folder on the same file system, neither inside nor around the moved ones.
  explicit TAppFolderMoves(std::string scratch) : fScratch(std::move(scratch)) {}
  ~TAppFolderMoves();
  TAppFolderMoves(const TAppFolderMoves&) = delete;
  TAppFolderMoves& operator=(const TAppFolderMoves&) = delete;

  // Moves the folder `from` to `to` (paths without a final "/"), making the missing
  // parents of `to`. Raises EInOutError when a step fails; what was done is taken back.
  void Move(const std::string& from, const std::string& to);
  // Deletes the folders put aside and forgets the moves.
  void Commit() noexcept;
  // Puts every moved folder and every folder put aside back, last move first.
  void Undo() noexcept;
  // Puts back only the last move.
  void UndoLast() noexcept;
  bool Pending() const noexcept { return !fMoves.empty(); }

private:
  struct TMove {
    std::string from, to;
    std::string aside;  // where the folder found at `to` went; empty when there was none
  };
  std::string TemporaryName(const char* purpose) const;

  std::string fScratch;
  std::vector<TMove> fMoves;
};

}  // namespace velmoran
