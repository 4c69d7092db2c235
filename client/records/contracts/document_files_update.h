// What a record's save asks of its document files (the document layer implements it):
// the upload plan of the pending changes before the document's add or edit, and the
// clean-up after the server took it.
#pragma once

#include <string>

#include "common/base/base_interface.h"
#include "common/model/file_transfer.h"

namespace velmoran {

class IDocumentFilesUpdate : public virtual IBaseInterface {
public:
  // A plan of the deleted, new and modified files; the plan removes the temporary files made
  // for it when it is released. Raises when a file cannot be planned (nothing is sent then).
  virtual RefPtr<IFileTransfer> BeginFilesUpdate() = 0;
  // Takes the archive ids and builds of the server's answer, removes the local copies of
  // deleted files and the plan's temporary files; a null plan only cleans up deleted files.
  virtual void EndFilesUpdate(IFileTransfer* plan) = 0;
  // After a save that left the document checked in: every local copy gets its recorded
  // last-write time and becomes read-only.
  virtual void SettleCheckedInFiles() = 0;
  // The top-level file of that name (added when the list has none) counts as changed, so
  // that the next plan uploads its local copy.
  virtual void MarkFileChanged(const std::string& name) = 0;
};

}  // namespace velmoran
