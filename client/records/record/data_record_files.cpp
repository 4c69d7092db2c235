// The top-level files of a data record, made through the factory its session hands it
// (TRecordSessionOptions).
#include "client/records/core/data_record.h"

#include "client/records/classes/data_class.h"
#include "client/records/versions/record_versions.h"

namespace velmoran {

namespace {

// The class whose document flag says whether the record has files. A document version (a
// record of "SYS$VERSION") holds the files of its document as they were, so its document's
// class decides, whatever the flags of "SYS$VERSION"; any other record's own class does: a
// class without the flag keeps no files, and its records ask the server for none.
TDataClass* FilesDataClass(TDataRecord& record) {
  if (auto* version = dynamic_cast<TDataRecordVersion*>(&record))
    return version->Document() ? version->Document()->DataClass() : nullptr;
  return record.DataClass();
}

}  // namespace

void ForEachDocumentFile(IDocumentFiles* files, const std::function<void(IDocumentFile&)>& visit) {
  if (!files) return;
  for (int32_t i = 0; i < files->Count(); ++i) {
    RefPtr<IDocumentFile> file = files->FileAt(i);
    if (!file) continue;
    visit(*file);
    ForEachDocumentFile(file->Children().get(), visit);
  }
}

RefPtr<IDocumentFiles> TDataRecord::Files() {
  if (fFiles) return fFiles;
  TDataClass* filesClass = FilesDataClass(*this);
  if (!filesClass || !filesClass->HasFiles() || !CheckRightSilent("fa", false)) return nullptr;
  if (!fRecordSession || !fRecordSession->RecordOptions().DocumentFiles) return nullptr;
  const TDocumentFilesFactory factory = fRecordSession->RecordOptions().DocumentFiles;
  fFiles = factory(this);
  return fFiles;
}

}  // namespace velmoran
