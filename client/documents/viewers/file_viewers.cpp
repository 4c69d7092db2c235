/*
 * Finds the viewer record for a file type and turns it into a running viewer from a native
 * library. TFileViewers is the session's list of TFileView records, and GetByFileType picks one.
 * CreateViewer on that record then calls LoadViewer, which opens the library when none is loaded
 * yet and resolves its CreateViewer export. The record owns the library handle, and the resolved
 * function pointer is valid only while that library stays loaded.
 */
#include "client/documents/viewers/file_viewers.h"

#include <vector>

#include "client/documents/file_formats.h"
#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/session/roles/typed_lists.h"
#include "common/base/format.h"
#include "common/base/var_utils.h"
#include "common/services/cache.h"
#include "common/services/environment.h"
#include "common/services/log.h"
#include "common/services/path_helper.h"
#include "platform/confined_path.h"
#include "platform/exception.h"
#include "platform/utf_codec.h"

namespace velmoran {

namespace {

constexpr const char* kLibraryExtension = ".so";
constexpr const char* kAlternateLibraryExtension = ".x64.so";

// The name with its extension replaced (added when it has none).
std::string ChangeExtension(const std::string& name, const std::string& extension) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  // A dot counts only in the last path component: /v1.2/pdf has no extension and gains one, while
  // /v1.2/pdf.dll with an empty extension gives /v1.2/pdf.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == 0) return name + extension;
  return name.substr(0, dot) + extension;
}

}  // namespace

// --- TFileView

TFileView::TFileView(TRecordSession* session, IDataClass* dataClass, IRecordList* records, std::string viewersDir)
    : TDataRecord(session, dataClass, records), fViewersDir(std::move(viewersDir)) {}

TFileView::~TFileView() { UnloadLibrary(); }

RefPtr<TRecord> TFileView::CreateRecord() {
  // The folder is handed on so that the new record looks for its library in the same place.
  return RefPtr<TRecord>(New<TFileView>(RecordSession(), AsDataClassInterface(DataClass()), Records(), fViewersDir));
}

std::string TFileView::GetFileType() const { return V2Str(GetValueByName("TYP")); }
void TFileView::SetFileType(const std::string& value) { SetValueByName("TYP", Variant(value)); }
std::string TFileView::GetLibrary_() const { return V2Str(GetValueByName("LIB")); }
void TFileView::SetLibrary_(const std::string& value) { SetValueByName("LIB", Variant(value)); }
int32_t TFileView::GetSizeLimitForAutoLoad() const {
  const Variant value = GetValueByName("FILELIMIT");
  // A record without a value reports 0.
  return VarHasValue(value) ? value.AsInteger() : 0;
}
void TFileView::SetSizeLimitForAutoLoad(int32_t value) { SetValueByName("FILELIMIT", Variant(value)); }

std::string TFileView::ViewersDir() const {
  return fViewersDir.empty() ? Environment().ApplicationDir() + "viewers" : fViewersDir;
}

void TFileView::UnloadLibrary() noexcept {
  // Cleared before the unload because it points into the library's code.
  fCreateViewer = nullptr;
  if (fLibraryHandle) fLibraryHandle->Unload();
  fLibraryHandle.reset();
}

void TFileView::LoadViewer() {
  if (Loaded()) return;
  if (!fLibraryHandle) {
    RefPtr<IDocumentFiles> files = Files();
    for (int32_t i = 0; files && i < files->Count(); ++i) {
      RefPtr<IDocumentFile> file = files->FileAt(i);
      if (!file || file->IsFolder()) continue;
      // The file is fetched first because the loader needs it on disk at LocalPath.
      file->Retrieve(false, std::string());
      const std::string path = file->LocalPath();
      // This suffix also matches names ending in .x64.so.
      if (!path.ends_with(kLibraryExtension)) continue;
      std::unique_ptr<TNativeLibrary> library = TNativeLibrary::Open(path);
      if (!library) throw Exception(Format("Failed to load viewer library %s!", {path}));
      // The last library file is kept; the earlier ones are unloaded.
      UnloadLibrary();
      fLibraryHandle = std::move(library);
    }
  }
  // LIB is consulted only when the record's files yielded no library, so an attached one takes
  // precedence.
  if (!fLibraryHandle) {
    const std::string name = GetLibrary_();
    // LIB names one file of the viewers folder, never a path.
    // LIB without its extension, as ".so", else as ".x64.so".
    const std::string stem = ChangeExtension(ConfinedPath(ViewersDir(), name), "");
    // A LIB of pdf.dll leads to pdf.so and then pdf.x64.so, whereas pdf.x64.so leaves the stem
    // pdf.x64 and is looked for at the first try.
    fLibraryHandle = TNativeLibrary::Open(stem + kLibraryExtension);
    if (!fLibraryHandle) fLibraryHandle = TNativeLibrary::Open(stem + kAlternateLibraryExtension);
    if (!fLibraryHandle) throw Exception(Format("Viewer library %s.so or %s.x64.so) does not exists!", {stem, stem}));
  }
  fCreateViewer = reinterpret_cast<TCreateViewer>(fLibraryHandle->Symbol("CreateViewer"));
  if (!fCreateViewer) {
    // The loader's own report, taken before the unload can replace it.
    std::string error = TNativeLibrary::LastError();
    UnloadLibrary();
    if (error.empty()) error = "The viewer library of " + GetFileType() + " has no export CreateViewer.";
    throw EOSError(error);
  }
}

IFileViewer* TFileView::CreateViewer(uint64_t parentWindow) {
  LoadViewer();
  if (!fCreateViewer) return nullptr;
  const std::u16string type = Utf8ToUtf16(GetFileType());
  // The library gets a pointer into a local string, which is valid only until the call returns.
  return fCreateViewer(type.c_str(), parentWindow);
}

// --- TFileViewers

TFileViewers::TFileViewers(TRecordSession* session)
    : TFileViewers(session, RequireSessionDataClass(session, kFileViewerClass, "TFileViewers")) {}

TFileViewers::TFileViewers(TRecordSession* session, IDataClass* dataClass) : TDataRecords(session, dataClass, false) {
  SetDisableSecurity(true);
  Options()->ForceAllFieldsUpdate = true;
}

RefPtr<TRecord> TFileViewers::CreateRecord() {
  return RefPtr<TRecord>(New<TFileView>(RecordSession(), AsDataClassInterface(DataClass()), this));
}

RefPtr<TRecords> TFileViewers::CreateRecords() {
  return RefPtr<TRecords>(New<TFileViewers>(RecordSession(), AsDataClassInterface(DataClass())));
}

// A format match anywhere in the list wins over a * record, even one that stands earlier, and
// among several matches the first row wins.
TFileView* TFileViewers::GetByFileType(const std::string& fileType) const {
  const std::string type = WithoutLeadingDots(fileType);
  for (int32_t i = 0; i < Count(); ++i)
    if (TFileView* viewer = Get(i); viewer && SameFormat(viewer->GetFileType(), type)) return viewer;
  // An empty fileType gets no fallback, but one that only became empty by losing its dots goes on
  // to the * record.
  if (type.empty() && fileType.empty()) return nullptr;
  for (int32_t i = 0; i < Count(); ++i)
    if (TFileView* viewer = Get(i); viewer && viewer->GetFileType() == "*") return viewer;
  return nullptr;
}

void TFileViewers::ExcludeFromCache(const std::string& folder) { Cache().Exclude(folder); }

RefPtr<TFileViewers> GetFileViewers(TSessionTypedLists& session) { return session.List<TFileViewers>(); }

}  // namespace velmoran
