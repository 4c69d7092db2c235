// The top-level files of a data record, made through the factory the document layer
// installs for the process.
#include "client/records/record/data_record.h"

namespace velmoran {

namespace {

// Installed at start-up (or by a test) before records ask for files; not locked.
TDocumentFilesFactory& InstalledFactory() {
  static TDocumentFilesFactory factory;
  return factory;
}

}  // namespace

void SetDocumentFilesFactory(TDocumentFilesFactory factory) { InstalledFactory() = std::move(factory); }

const TDocumentFilesFactory& DocumentFilesFactory() { return InstalledFactory(); }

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
  const TDocumentFilesFactory& factory = DocumentFilesFactory();
  if (!factory) return nullptr;
  fFiles = factory(this);
  return fFiles;
}

}  // namespace velmoran
