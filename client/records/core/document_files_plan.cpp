/*
 * Gets an upload plan from a record's file list and later hands that same plan back; without a
 * list that supports IDocumentFilesUpdate, both pointers stay null and End does nothing.
 */
#include "client/records/core/document_files_plan.h"

#include "client/records/contracts/document_files_update.h"
#include "client/records/core/data_record.h"

namespace velmoran {

TDocumentFilesPlan::TDocumentFilesPlan(TDataRecord& record, bool createFiles) {
  if (!createFiles && !record.FilesCreated()) return;
  RefPtr<IDocumentFiles> files = record.Files();
  fFiles = RefPtr<IDocumentFilesUpdate>(dynamic_cast<IDocumentFilesUpdate*>(files.get()));
  if (fFiles) fPlan = fFiles->BeginFilesUpdate();
}

TDocumentFilesPlan::~TDocumentFilesPlan() = default;

void TDocumentFilesPlan::End() {
  if (fFiles && fPlan) fFiles->EndFilesUpdate(fPlan.get());
}

}  // namespace velmoran
