#include "client/documents/document_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "client/documents/document_file_fields.h"
#include "client/documents/document_files.h"
#include "client/documents/fetch_work.h"
#include "client/documents/file_versions.h"
#include "client/documents/local_copy.h"
#include "client/documents/encrypted_zip_file.h"
#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/records/core/record_cache_path.h"
#include "client/records/contracts/record_session.h"
#include "client/records/versions/record_versions.h"
#include "common/query/storage_interface.h"
#include "client/session/roles/login_state.h"
#include "common/base/base_error.h"
#include "common/services/cache_folders.h"
#include "common/services/environment.h"
#include "common/base/string_helpers.h"
#include "common/base/var_utils.h"
#include "platform/confined_path.h"

namespace velmoran {

namespace {

constexpr const char* kHashMismatch = "Retrieved file hash does not match!\r\n";
constexpr const char* kNoLinkClass = "The file %s links to a document of the class \"%s\", which is not known.";
constexpr const char* kNoSession = "The file %s has no session to fetch it through.";
constexpr const char* kNoOwner = "The file %s belongs to no document.";
constexpr const char* kNoCacheFolder = "The file %s has no cache folder: its owner is not stored.";

// The folders that a fetch makes for its local copy: the missing ones of the chain are
// made at once, and removed again (deepest first, each only when empty) unless the fetch
// kept them, so that a failed fetch leaves no empty folder behind.
class TNewFolders {
public:
  explicit TNewFolders(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat info;
    while (path.size() > 1 && ::lstat(path.c_str(), &info) != 0 && errno == ENOENT) {
      fMade.push_back(path);
      const size_t slash = path.rfind('/');
      if (slash == std::string::npos || slash == 0) break;
      path.resize(slash);
    }
    ForceLocalFolder(folder);
  }
  TNewFolders(const TNewFolders&) = delete;
  TNewFolders& operator=(const TNewFolders&) = delete;
  ~TNewFolders() {
    if (!fKept)
      for (const std::string& folder : fMade) ::rmdir(folder.c_str());
  }
  void Keep() { fKept = true; }

private:
  std::vector<std::string> fMade;  // deepest first
  bool fKept = false;
};

}  // namespace

TDocumentFile::TDocumentFile(TSessionLoginState* session, TDocumentFiles* records, TDataRecord* owner,
                             TDocumentFile* parent)
    : TDocumentFile(session, TDocumentFiles::InitFileFields(), records, owner, parent) {}

TDocumentFile::TDocumentFile(TSessionLoginState* session, TClassFields* fields, TDocumentFiles* records,
                             TDataRecord* owner, TDocumentFile* parent)
    : TRecord(session, fields, records), fOwner(owner), fParent(parent) {}

TDocumentFile::~TDocumentFile() = default;

void TDocumentFile::RecordGone() noexcept {
  if (std::exchange(fRecordGone, true)) return;
  fOwner = nullptr;
  fParent = nullptr;
  if (fFiles) fFiles->RecordGone();
  if (fVersions) fVersions->RecordGone();
}

RefPtr<TRecord> TDocumentFile::CreateRecord() {
  return RefPtr<TRecord>(
      New<TDocumentFile>(&FileSession(), __Fields(), dynamic_cast<TDocumentFiles*>(Records()), fOwner, fParent));
}

// ---- Fields -----------------------------------------------------------------------------------

std::string TDocumentFile::TextField(const char* name) const { return V2Str(GetValueByName(name)); }

std::string TDocumentFile::GetID() const { return V2Guid(GetValueByName("ID")); }
std::string TDocumentFile::GetVersionID() const { return V2Guid(GetValueByName("VER")); }
std::string TDocumentFile::GetName() const { return TextField("NAME"); }

std::string TDocumentFile::GetShortName() const { return PathFileName(GetName()); }

std::string TDocumentFile::ArchiveID() const { return TextField("ARCHID"); }
std::string TDocumentFile::Hash() const { return TextField("FHASH"); }
std::string TDocumentFile::LinkClassName() const { return TextField("LINKC"); }
std::string TDocumentFile::LinkID() const { return TextField("LINKD"); }
int64_t TDocumentFile::GetSize() const { return V2Int64(GetValueByName("FSIZE")); }
TDateTime TDocumentFile::LastWriteTime() const { return V2DateTime(GetValueByName("LWT")); }

TDocumentFileFlags TDocumentFile::GetFlags() const {
  return TDocumentFileFlags::FromBits(static_cast<uint8_t>(V2Int(GetValueByName("FLAG")) & 0xFF));
}

void TDocumentFile::SetFlags(TDocumentFileFlags flags) {
  InternalSetValueByIndex(IndexOfField("FLAG"), Variant(static_cast<int32_t>(flags.Bits())), true);
}

int32_t TDocumentFile::VersionMajor() const {
  const int32_t field = IsFileVersionRow(*this) ? IndexOfField("MAJOR") : -1;
  if (field >= 0) return V2Int(GetValueByIndex(field));
  return fOwner ? fOwner->VersionMajor() : 0;
}

int32_t TDocumentFile::VersionMinor() const {
  const int32_t field = IsFileVersionRow(*this) ? IndexOfField("MINOR") : -1;
  if (field >= 0) return V2Int(GetValueByIndex(field));
  return fOwner ? fOwner->VersionMinor() : 0;
}

TDataClass* TDocumentFile::DocumentDataClass() const {
  if (auto* version = dynamic_cast<TDataRecordVersion*>(fOwner))
    return version->Document() ? version->Document()->DataClass() : nullptr;
  return fOwner ? fOwner->DataClass() : nullptr;
}

TDataClass* TDocumentFile::LinkClass() const {
  auto* session = dynamic_cast<TRecordSession*>(Session());
  TDataClasses* classes = session ? session->GetDataClasses() : nullptr;
  const std::string name = LinkClassName();
  return classes && !name.empty() ? classes->GetByName(name) : nullptr;
}

RefPtr<IIcon> TDocumentFile::GetIcon() {
  if (fIcon) return fIcon;
  auto* session = dynamic_cast<TRecordSession*>(Session());
  RefPtr<IIconList> icons = session ? session->GetIcons() : nullptr;
  if (!icons) return nullptr;
  fIcon = icons->GetByName(GetIsFolder() ? std::string("folder") : "file" + GetExt());
  if (!fIcon) fIcon = icons->GetByName("file");
  return fIcon;
}

TDocumentFiles* TDocumentFile::Files() {
  if (!fFiles) {
    // The rows below a folder share its fields; below a past version they are read-only.
    fFiles = New<TDocumentFiles>(&FileSession(), __Fields(), fOwner, this);
    if (IsVersionRow(*this)) fFiles->SetReadOnly(true);
  }
  return fFiles.get();
}

// ---- Local copy -------------------------------------------------------------------------------

TSessionLoginState& TDocumentFile::FileSession() const {
  auto* session = dynamic_cast<TSessionLoginState*>(Session());
  if (!session) throw EClientError(ClassName(), "Retrieve", -1, esError, kNoSession, {Variant(GetName())});
  return *session;
}

std::string FilesCacheDirOf(TDataRecord* owner, TDocumentFile* parent) {
  if (parent) return parent->Path() + "/";
  return owner ? owner->FilesCacheDir() : std::string();
}

std::string TDocumentFile::CacheDir() {
  // A past version at the top of its list keeps its copy apart from the document's files:
  // in the temporary folder, below the row's ID and its version number.
  if (!fParent && IsVersionRow(*this))
    return CacheSubFolder(CacheSubFolder(Environment().TemporaryDir(), GetID()),
                          "VER" + std::to_string(VersionMajor()) + "." + std::to_string(VersionMinor()));
  return FilesCacheDirOf(fOwner, fParent);
}

TDataRecord& TDocumentFile::OwnerRecord() const {
  if (!fOwner) throw EClientError(ClassName(), "Retrieve", -1, esError, kNoOwner, {Variant(GetName())});
  return *fOwner;
}

std::string TDocumentFile::Path() {
  // A past version's copy is its short name in its cache folder (inside its folder's copy
  // below a version folder).
  if (IsVersionRow(*this)) return ConfinedPath(CacheDir(), AdjustForFileSystem(GetShortName()));
  const std::string name = GetName();
  if (!name.empty()) return PathOf(name);
  // A row without name stands for the whole files folder of its record (a module travels
  // as one compressed folder file so): its local copy is that folder itself.
  std::string root = FilesRoot(name);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

std::string TDocumentFile::FilesRoot(const std::string& name) const {
  std::string root = OwnerRecord().FilesCacheDir();
  if (root.empty()) throw EClientError(ClassName(), "Path", -1, esError, kNoCacheFolder, {Variant(name)});
  return root;
}

std::string TDocumentFile::PathOf(const std::string& name) const {
  return ConfinedPath(FilesRoot(name), AdjustForFileSystem(name));
}

bool TDocumentFile::PathExists() { return LocalCopyExists(Path()); }

TDataRecord* TDocumentFile::DocumentOwner() const { return fOwner && !IsVersionRow(*this) ? fOwner : nullptr; }

bool TDocumentFile::IsOwnerCheckedOutByMe() const {
  TDataRecord* owner = DocumentOwner();
  return owner && owner->IsCheckedOut() && !owner->IsCheckedOutByAnother();
}

bool TDocumentFile::ChecksHash() const {
  // The current files of a document whose class keeps file integrity (a link included);
  // the rows of past versions are never checked.
  TDataRecord* document = DocumentOwner();
  return document && document->DataClass() && document->DataClass()->HasFileIntegrity();
}

TDataRecord& TDocumentFile::ContentOwner() const {
  // The files of a past version are stored with its document.
  if (TDataRecord* document = VersionRowDocument(*this)) return *document;
  return OwnerRecord();
}

IDataClass* TDocumentFile::ContentClass() const {
  TDataRecord& owner = ContentOwner();
  if (!IsLink()) return owner.DataClass();
  const std::string linkClass = LinkClassName();
  // A link to a file of another document of the same class needs no look-up.
  if (owner.DataClass() && owner.DataClass()->GetName() == linkClass) return owner.DataClass();
  TDataClasses* classes = FileSession().RecordGateway().GetDataClasses();
  TDataClass* linked = classes ? classes->GetByName(linkClass) : nullptr;
  if (!linked)
    throw EClientError(ClassName(), "Retrieve", -1, esError, kNoLinkClass,
                       {Variant(GetName()), Variant(LinkClassName())});
  return linked;
}

RefPtr<IStorage> TDocumentFile::ContentStorage() const {
  TDataRecord& owner = ContentOwner();
  if (!IsLink()) return RefPtr<IStorage>(owner.Storage());
  auto* linked = dynamic_cast<TDataClass*>(ContentClass());
  return linked ? linked->GetPrimaryStorage() : nullptr;
}

void TDocumentFile::FetchInto(const std::string& file, const std::string& shownPath) {
  std::string target = file;
  std::string extension;
  TDocumentFileFlags flags;
  TDataRecord& owner = ContentOwner();
  IDataClass* dataClass = ContentClass();
  const RefPtr<IStorage> storage = ContentStorage();
  FileSession().op()->FileRetrieve(owner.GetTransaction().get(), dataClass, storage.get(), ArchiveID(), target, false,
                                   extension, false, flags);
  if (ChecksHash() && LocalFileHash(file) != Hash()) {
    std::remove(file.c_str());
    throw EClientError(ClassName(), "Retrieve", -1, esWarning, kHashMismatch + shownPath);
  }
}

void TDocumentFile::RetrieveRaw(const std::string& destination) {
  RemoveStaleFetchWork(destination);
  TFetchWorkFolder work(destination);
  const std::string fetched = work.NewFile();
  FetchInto(fetched, destination);
  MoveIntoPlace(fetched, destination);
}

void TDocumentFile::FetchLocalCopy(const std::string& path, bool leaveEncoded, const std::string& encoderHeader) {
  TNewFolders folders(TDocumentFile::PathFolder(path));
  // What killed fetches left beside the copy goes first.
  RemoveStaleFetchWork(path);
  // Removed with what it still holds when the fetch ends, before the folders above it.
  TFetchWorkFolder work(path);
  std::string content = work.NewFile();
  FetchInto(content, path);
  if (GetIsEncrypted()) {
    const std::string deciphered = work.NewFile();
    DecipherFile(content, deciphered);
    content = deciphered;
  }
  bool unpackedFolder = false;
  if (GetIsCompressed()) {
    TEncryptedZipFile archive("");
    archive.Open(content, TEncryptedZipFile::TMode::kRead);
    const std::vector<std::string> entries = archive.Names();
    const std::string unpacked = work.NewFile();
    if (entries.size() == 1 && !GetName().empty() && entries[0].back() != '/') {
      archive.ExtractToFile(entries[0], unpacked);
    } else {
      // Entry names are confined below the work folder.
      ForceLocalFolder(unpacked);
      archive.ExtractAll(unpacked);
      unpackedFolder = true;
    }
    archive.Close();
    content = unpacked;
  }
  if (leaveEncoded && !unpackedFolder) {
    const std::string encoded = work.NewFile();
    EncodeFile(content, encoded, encoderHeader);
    content = encoded;
  }
  SetLastWriteTimeUTC(content, LastWriteTime());
  SetLocalCopyReadOnly(content, !(IsOwnerCheckedOutByMe() && !IsLink()));
  if (unpackedFolder) DeleteLocalCopy(path);
  MoveIntoPlace(content, path);
  folders.Keep();
}

RefPtr<IDocumentFiles> TDocumentFile::Children() {
  return HasFiles() ? RefPtr<IDocumentFiles>(Files()) : nullptr;
}

void TDocumentFile::Retrieve(bool leaveEncoded, const std::string& encoderHeader) {
  if (IsNew() || (fOwner && fOwner->IsNew())) return;
  const bool folder = GetIsFolder();
  // Marks the row when a fetch fails; the failure itself goes on unchanged.
  const auto guarded = [this](auto&& step) {
    try {
      step();
    } catch (...) {
      TDocumentFileFlags flags = GetFlags();
      flags.Include(ffNonRetrievable);
      SetFlags(flags);
      throw;
    }
  };
  const std::string path = Path();
  if (!folder) {
    int64_t localTime = 0;
    if (LocalCopyTime(path, localTime)) {
      if (IsOwnerCheckedOutByMe() && IsLocalCopyReadOnly(path)) SetLocalCopyReadOnly(path, false);
      if (!IsLaterThan(LastWriteTime(), localTime)) {
        // The local copy is current; what killed fetches left beside it goes all the same.
        RemoveStaleFetchWork(path);
        return;
      }
      SetLocalCopyReadOnly(path, false);
      DeleteLocalCopy(path);
    }
  }
  guarded([&] {
    if (folder)
      ForceLocalFolder(path);
    else if (!ArchiveID().empty())
      FetchLocalCopy(path, leaveEncoded, encoderHeader);
  });
}

}  // namespace velmoran
