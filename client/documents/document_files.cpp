/*
 * Keeps the file rows of a document or folder and turns the server's flat answer into nested
 * lists. Open loads the rows, BuildFolderStructure moves those with a folder part below their
 * folder rows, and the open event goes out last, when the tree stands. The list being opened
 * counts as loading until then. Owner and parent are plain pointers handed to each row made here,
 * so RecordGone must clear them and tell the rows.
 */
#include "client/documents/document_files.h"

#include <utility>
#include <vector>

#include "client/documents/document_file_fields.h"
#include "client/documents/document_file.h"
#include "client/documents/file_versions.h"
#include "client/documents/local_copy.h"
#include "client/records/events/data_record_event_dispatcher.h"
#include "client/records/versions/record_versions.h"
#include "client/session/roles/login_state.h"
#include "common/base/base_error.h"
#include "common/contracts/session_contract.h"
#include "common/services/environment.h"
#include "common/services/guid.h"
#include "platform/ascii_text.h"

namespace velmoran {

namespace {

// Counts the list as loading while it lives.
class TLoading {
public:
  // A counter and not a flag, because the guards nest: Open raises it to 1, BuildFolderStructure
  // to 2 and AddFolderRow on the same list to 3. The destructor takes its step back on an
  // exception too.
  explicit TLoading(int32_t& counter) : fCounter(counter) { ++fCounter; }
  ~TLoading() { --fCounter; }
  TLoading(const TLoading&) = delete;
  TLoading& operator=(const TLoading&) = delete;

private:
  int32_t& fCounter;
};

}  // namespace

// The index stays on the last row when there is no next one. With two rows it goes from -1 to 0 to
// 1, then the answer is false; an empty list answers false at once.
bool TDocumentFilesEnumerator::MoveNext() {
  if (!fList || fIndex >= fList->TRecords::Count() - 1) return false;
  ++fIndex;
  return true;
}

TDocumentFile* TDocumentFilesEnumerator::GetCurrent() const { return fList ? fList->File(fIndex) : nullptr; }

TDocumentFiles::TDocumentFiles(TSessionLoginState* session, TDataRecord* owner, TDocumentFile* parent)
    : TDocumentFiles(session, InitFileFields(), owner, parent) {}

TDocumentFiles::TDocumentFiles(TSessionLoginState* session, TClassFields* fields, TDataRecord* owner,
                               TDocumentFile* parent)
    : TRecords(session, fields), fOwner(owner), fParent(parent) {}

void TDocumentFiles::RecordGone() noexcept {
  // The mark is set before the rows are told, so a repeated call ends here.
  if (std::exchange(fRecordGone, true)) return;
  fOwner = nullptr;
  fParent = nullptr;
  for (int32_t i = 0; i < TRecords::Count(); ++i)
    if (TDocumentFile* row = File(i)) row->RecordGone();
  // Deleted rows were given the same owner pointer and must forget it too.
  for (int32_t i = 0; i < DeletedCount(); ++i)
    if (auto* row = GetDeleted<TDocumentFile>(i)) row->RecordGone();
}

TSessionLoginState& TDocumentFiles::FileSession() const {
  auto* session = dynamic_cast<TSessionLoginState*>(Session());
  if (!session) throw EClientError(ClassName(), "Open", -1, esError, "The file list has no session to read it through.");
  return *session;
}

RefPtr<TRecords> TDocumentFiles::CreateRecords() {
  // Passes on this list's own fields, so a list with version fields makes another one with them.
  return RefPtr<TRecords>(New<TDocumentFiles>(&FileSession(), __Fields(), fOwner, fParent));
}

RefPtr<TRecord> TDocumentFiles::CreateRecord() {
  return RefPtr<TRecord>(New<TDocumentFile>(&FileSession(), __Fields(), this, fOwner, fParent));
}

void TDocumentFiles::Assign(TRecords* source) {
  if (source && !dynamic_cast<TDocumentFiles*>(source))
    throw Exception(source->ClassName() + " cannot be assigned to TDocumentFiles");
  TRecords::Assign(source);
}

std::string TDocumentFiles::CacheDir() {
  // The top of a past version's list: its rows keep their copies in the temporary folder.
  if (!fParent && IsVersionList(*this)) return Environment().TemporaryDir();
  return FilesCacheDirOf(fOwner, fParent);
}

void TDocumentFiles::Open() {
  if (IsOpened()) return;
  // Past versions are read-only, the rows read for them too.
  if (IsVersionList(*this)) SetReadOnly(true);
  {
    TLoading loading(fLoading);
    // The files of a document version are read through the version's document.
    auto* version = dynamic_cast<TDataRecordVersion*>(fOwner);
    // Transaction, class and storage come from the document, but the version ID below is still
    // that of fOwner, which selects the past version's rows.
    TDataRecord* source = version && version->Document() ? version->Document() : fOwner;
    if (fParent) {
      ReadVersionFolder(*fParent, *this);
    } else if (source && !source->IsNew() && !source->IsNewDeleted()) {
      RefPtr<IData> rows =
          FileSession().op()->FilesRead(source->GetTransaction().get(), AsDataClassInterface(source->DataClass()),
                                        source->Storage(), fOwner->VersionID());
      Load(rows.get());
      BuildFolderStructure();
    }
  }
  // Reached only after a successful read, and outside the loading scope. A list with no owner, or
  // with a new one, reads no rows but is opened and announced all the same.
  TRecords::Open();
  FireFilesOpen();
}

void TDocumentFiles::Clear() {
  FireFilesClear();
  TRecords::Clear();
}

RefPtr<TRecord> TDocumentFiles::Append(TRecord* record, bool makeCopy, bool lockEvents, bool attach) {
  RefPtr<TRecord> appended = TRecords::Append(record, makeCopy, lockEvents, attach);
  // Adopt relies on this to hang a moved row below its new folder.
  if (auto* row = dynamic_cast<TDocumentFile*>(appended.get())) row->SetParent(fParent);
  return appended;
}

TDocumentFile* TDocumentFiles::GetByName(const std::string& name, bool recursive) const {
  for (int32_t i = 0; i < TRecords::Count(); ++i) {
    TDocumentFile* row = File(i);
    if (!row) continue;
    if (row->GetName() == name) return row;
    if (recursive && row->HasFiles())
      if (TDocumentFile* found = row->Files()->GetByName(name, true)) return found;
  }
  return nullptr;
}

// ---- Folder tree --------------------------------------------------------------------------------

void TDocumentFiles::BuildFolderStructure() {
  TLoading loading(fLoading);
  // A counted snapshot, because Adopt takes rows out of this list during the loop below.
  const std::vector<RefPtr<TDocumentFile>> flat = ToArray<TDocumentFile>();
  std::map<std::string, TDocumentFile*> byName;
  // All names are entered before a row moves, so a folder row is found even when it comes after
  // its files. Of rows with equal names the last one wins.
  for (const RefPtr<TDocumentFile>& row : flat)
    if (row) byName[row->GetName()] = row.get();
  for (const RefPtr<TDocumentFile>& row : flat) {
    if (!row) continue;
    const std::string name = row->GetName();
    const std::string folder = TDocumentFile::PathFolder(name);
    if (name.empty() || folder.empty()) continue;
    // For "a/b/c.txt" the folder is "a/b": the row goes into the child list of "a/b", and missing
    // folder rows are made first.
    EnsureFolder(folder, byName)->Adopt(row.get());
  }
}

TDocumentFiles* TDocumentFiles::EnsureFolder(const std::string& folderPath,
                                             std::map<std::string, TDocumentFile*>& byName) {
  TDocumentFiles* list = this;
  size_t end = 0;
  while (end != std::string::npos) {
    // For "a/b" the passes give "a" and then, with end at npos, the whole "a/b". The search starts
    // at 1, so a leading slash yields no empty folder name.
    end = folderPath.find('/', end + 1);
    const std::string path = folderPath.substr(0, end);
    // A reference into the map: a folder made here is recorded and reused for later rows of the
    // same path.
    TDocumentFile*& folder = byName[path];
    if (!folder) folder = list->AddFolderRow(path);
    list = folder->Files();
  }
  return list;
}

// A made folder row is named by its whole path, not through Add: Add would name a folder
// "docs.old/b" as "docs/b" (the parent's name without extension) and break the tree's lookups.
TDocumentFile* TDocumentFiles::AddFolderRow(const std::string& name) {
  TLoading loading(fLoading);
  RefPtr<TRecord> record = CreateRecord();
  auto* row = static_cast<TDocumentFile*>(record.get());
  const auto set = [row](const char* field, const Variant& value) {
    row->InternalSetValueByIndex(row->IndexOfField(field), value, false);
  };
  set("ID", Variant(AsciiLowerCase(NewGuid())));
  set("NAME", Variant(name));
  set("VER", Variant(fOwner ? fOwner->VersionID() : std::string()));
  set("FLAG", Variant(static_cast<int32_t>(TDocumentFileFlags{ffFolder}.Bits())));
  set("BUILD", Variant(int32_t{0}));
  AppendCreated(record);
  // Comes after the values and the append, so that the made folder does not count as a change to
  // upload.
  row->SetModified(false);
  return row;
}

void TDocumentFiles::Adopt(TDocumentFile* row) {
  // The old list may hold the last reference, so the row is kept alive between Remove and Append.
  // The row itself moves, not a copy, which keeps the pointers in byName valid.
  const RefPtr<TRecord> keep(row);
  if (IRecordList* from = row->Records()) from->Remove(row);
  Append(row, false, true, true);
}

}  // namespace velmoran
