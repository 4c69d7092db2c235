// The top-level files of a data record, made through the factory its session hands it
// (TRecordSessionOptions).
#include "client/records/record/data_record.h"

namespace velmoran {

void ForEachDocumentFile(IDocumentFiles* files, const std::function<void(IDocumentFile&)>& visit) {
  if (!files) return;
  for (int32_t i = 0; i < files->Count(); ++i) {
    RefPtr<IDocumentFile> file = files->Get(i);
    if (!file) continue;
    visit(*file);
    ForEachDocumentFile(file->Children().get(), visit);
  }
}

RefPtr<IDocumentFiles> TDataRecord::Files() {
  if (fFiles) return fFiles;
  if (!fDataClass || !fDataClass->HasFiles() || !CheckRightSilent("fa", false)) return nullptr;
  if (!fRecordSession || !fRecordSession->RecordOptions().DocumentFiles) return nullptr;
  const TDocumentFilesFactory factory = fRecordSession->RecordOptions().DocumentFiles;
  fFiles = factory(this);
  return fFiles;
}

}  // namespace velmoran
