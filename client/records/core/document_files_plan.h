// The upload plan of a record's document files for one add or edit request: begun on the
// record's files before the request (BeginFilesUpdate of the document layer), passed with
// it, and ended after it succeeded. A request that fails leaves the plan unended: the
// files keep their pending changes for the next save, and the temporary files made for
// the plan are removed with it.
//
// Threads: one thread at a time, the saving record's.
#pragma once

#include "common/base/base_interface.h"
#include "common/model/file_transfer.h"

namespace velmoran {

class TDataRecord;
class IDocumentFilesUpdate;

class TDocumentFilesPlan {
public:
  // createFiles: the record's file list is made (and read) when it has none yet, as a data
  // class does; otherwise a record without a file list sends no plan.
  TDocumentFilesPlan(TDataRecord& record, bool createFiles);
  TDocumentFilesPlan(const TDocumentFilesPlan&) = delete;
  TDocumentFilesPlan& operator=(const TDocumentFilesPlan&) = delete;
  ~TDocumentFilesPlan();

  // The plan to send; null without one.
  IFileTransfer* Get() const noexcept { return fPlan.get(); }
  // After the request succeeded: the files take the server's answer.
  void End();

private:
  RefPtr<IDocumentFilesUpdate> fFiles;
  RefPtr<IFileTransfer> fPlan;
};

}  // namespace velmoran
