// The work of a fetch beside its local copy: the fetched bytes, their decipherment, what is
// unpacked from them and their encoded form are made in a work folder of the fetch's own,
// ".~fetch-<GUID>" in the folder of the copy, and the last of them is moved into the copy's
// place. The folder is locked (flock) from its creation until it is removed, so that a sweep
// of another run, or of another fetch of this one, never takes the work of a fetch at work;
// what a killed run left there is removed by a later sweep of the same folder.
//
// Runs of the program that share a HOME run at the same time: the sweep removes only the
// user's own ".~fetch-*" files and folders (and the ".tmp-" temporaries of their writes),
// never a link, and only what it can lock itself; a folder is removed with its contents
// without following a link in it.
//
// Threads: any; each work folder is its fetch's own.
#pragma once

#include <string>

namespace velmoran {

class TFetchWorkFolder {
public:
  // Makes the locked work folder beside `path` (in the folder that holds it); raises
  // EInOutError when it cannot be made.
  explicit TFetchWorkFolder(const std::string& path);
  // Removes the folder with whatever the fetch left in it, then lets its lock go.
  ~TFetchWorkFolder();
  TFetchWorkFolder(const TFetchWorkFolder&) = delete;
  TFetchWorkFolder& operator=(const TFetchWorkFolder&) = delete;

  // A new name in the work folder for a step's file or folder; nothing is made there.
  std::string NewFile();
  const std::string& Path() const { return fPath; }

private:
  std::string fPath;
  int fLock = -1;  // the folder's descriptor, which holds its lock
  int fFiles = 0;  // the names given so far
};

// Removes what fetches that no longer run left in the folder that holds `path` (see above);
// what cannot be looked at, locked or removed stays. Never raises.
void RemoveStaleFetchWork(const std::string& path);

}  // namespace velmoran
