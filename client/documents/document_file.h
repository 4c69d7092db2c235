// TDocumentFile: one row of the file class "SYS$DATA$F" on the client - a file, a folder or
// a link to a file of another document - owned by a document record. The server keeps the
// row's metadata and its content (named by ARCHID); the client keeps a local copy below the
// owner's files cache folder and fetches it on demand (Retrieve):
//   - a folder row only creates its folder;
//   - a file row whose local copy is not older than LWT is current and stays;
//   - otherwise the content is fetched into a work file beside the local copy, checked
//     against FHASH (a current file of a document whose class keeps file integrity, a link
//     included; never a past version's row), deciphered when stored enciphered, encoded when
//     asked to, given LWT as its last-write time (the nearer end of the range that files
//     keep for a time outside it; without LWT, the time of the fetch) and made read-only
//     unless the owner is
//     checked out by the logged user; only then does it take the local copy's place. A
//     fetch that fails leaves no local copy behind and marks the row non-retrievable.
// Content stored compressed (a zip archive) is unpacked into the local copy: an archive of
// one entry becomes the file, an archive of more entries a folder (entry names confined
// below it). A link fetches the content of the linked document's file, through the data
// class named by LINKC and its primary storage.
//
// Editing (document_file_edit.cpp): renaming (the local copy follows, a change of case
// included), replacing the content, deleting, the flags, and the modification tests that
// compare the local copy with the row. Rows can be changed only while the owning document
// is new or checked out by the logged user. On disk, "read-only" is a file without write
// permission; last-write times are set in UTC; creation times are not kept.
//
// The rows of past versions keep their copies apart (CacheDir, Path): a top-level row at
// <temporary folder>/<row ID>/VER<major>.<minor>/<short name>, a row below a version folder
// inside the folder's copy.
//
// NAME comes from the server: the local copy's path is confined below the owner's files
// cache folder ("..", absolute names and links leading out are refused with
// EPathConfinement).
//
// Ownership: the owner (the document record) and the parent (the folder row whose child
// list holds this row) are not counted; the row holds its child list.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/records/core/data_record.h"
#include "client/records/contracts/document_file_modules.h"
#include "client/records/contracts/document_files_interface.h"
#include "client/records/contracts/record_part.h"
#include "common/base/date_time.h"
#include "common/base/types.h"
#include "common/model/record.h"
#include "common/model/data_class_interface.h"
#include "common/model/icon_interface.h"

namespace velmoran {

class TConverter;
class TDataClass;
class TDocumentFiles;
class TSessionLoginState;
class TSigner;

// FHASH of content whose hash was not computed.
inline const std::string kNoFileHash(64, '0');

class TDocumentFile : public TRecord, public virtual IDocumentFile, public virtual IRecordPart {
public:
  // A row over the shared file fields (client/documents/document_file_fields.h).
  TDocumentFile(TSessionLoginState* session, TDocumentFiles* records, TDataRecord* owner, TDocumentFile* parent);
  // A row over the given fields (the version fields for the rows of a file's versions).
  TDocumentFile(TSessionLoginState* session, TClassFields* fields, TDocumentFiles* records, TDataRecord* owner,
                TDocumentFile* parent);
  ~TDocumentFile() override;

  // --- TRecord ------------------------------------------------------------------------------
  // A new row with the same session, fields, list, owner and parent.
  RefPtr<TRecord> CreateRecord() override;
  // Only from another TDocumentFile ("<class> cannot be assigned to TDocumentFile"
  // otherwise); the values as every record assigns them.
  void Assign(TRecord* source) override;
  // Only from another TDocumentFile ("Cannot copy <class> to TDocumentFile" otherwise):
  // the values, then, when the two local copies lie apart, the source's content (fetched
  // first) replaces this row's (ReplaceFile).
  void Copy(TRecord* source) override;
  std::string ObjectType() const override { return "FILE"; }
  std::string KeyField() const override { return "ID"; }
  // FilesCacheDirOf(owner, parent); for a past version's row at the top of its list (of a
  // document version or of a file's versions) <temporary folder>/<row ID>/VER<major>.<minor>/.
  std::string CacheDir() override;

  // --- Fields -------------------------------------------------------------------------------
  std::string GetID() const;
  std::string GetVersionID() const;
  std::string GetName() const;
  // The last part of NAME (after the last "/").
  std::string GetShortName() const;
  // NAME and its last part without the extension of the last part.
  std::string GetNameWithoutExtension() const;
  std::string GetShortNameWithoutExtension() const;
  // The extension of the last part of NAME with its dot, in lower case ("" without one).
  std::string GetExt() const;
  std::string LastSignedHash() const;
  TDateTime SignTime() const;
  int32_t VersionBuild() const;
  // The version number: of the owning document (or document version), MAJOR and MINOR for
  // a row of a file's versions, 0 for a row without owner.
  int32_t VersionMajor() const;
  int32_t VersionMinor() const;
  std::string ArchiveID() const;
  std::string Hash() const;
  std::string LinkClassName() const;
  std::string LinkID() const;
  int64_t GetSize() const;
  TDateTime LastWriteTime() const;
  TDocumentFileFlags GetFlags() const;
  // Writes FLAG with the change events, not as an edit.
  void SetFlags(TDocumentFileFlags flags);
  bool GetIsFolder() const { return GetFlags().Contains(ffFolder); }
  bool GetIsCompressed() const { return GetFlags().Contains(ffCompressed); }
  bool GetIsEncrypted() const { return GetFlags().Contains(ffEncrypted); }
  bool IsLink() const { return !LinkID().empty(); }
  bool IsSigned() const { return GetFlags().Contains(ffSigned); }
  // The owning document's state; false without an owner and for the rows of past versions
  // (whose owner is no document record).
  bool IsDocumentNew() const;
  bool IsDocumentCheckedOut() const;
  bool IsDocumentCheckedOutByMe() const;
  bool IsDocumentCheckedOutNOTByMe() const;
  bool WasCheckedOutByMe() const;
  // The data class of the owning document (of a document version: of its document); null
  // without an owner.
  TDataClass* DocumentDataClass() const;
  // The session's data class named by LINKC; null when there is none.
  TDataClass* LinkClass() const;
  // The session's icon "folder" for a folder, else "file" followed by GetExt ("file.pdf"),
  // else "file"; kept once found (a change of extension or of the folder flag drops it).
  // Null when the session has no such icon.
  RefPtr<IIcon> GetIcon();

  // --- Editing (document_file_edit.cpp) -------------------------------------------------------
  // Renames the row and moves its local copy; the rows below a folder follow. Raises
  // EClientError for a read-only row (the rows of past versions) and for a link.
  void SetName(const std::string& name);
  void SetShortName(const std::string& shortName);
  void SetExt(const std::string& ext);
  void SetIsFolder(bool value);
  // Raise EClientError when set on a folder.
  void SetIsCompressed(bool value);
  void SetIsEncrypted(bool value);
  // Makes a copy of the source file the row's content (renaming the row to the source's
  // extension); the next upload plan carries it. A link, a row of a past version and a row
  // of a document not checked out by the logged user are refused before anything changes.
  void ReplaceFile(const std::string& sourcePath);
  // Deletes the rows below, the local copy (failures ignored) and the row itself.
  void Delete() override;
  // Marks the local copy changed (its last-write time now) or unchanged (LWT); only while
  // the document is new or checked out by the logged user.
  void SetChanged(bool changed);
  bool IsModified() const override;
  bool IsModifiedLocally() const;
  bool IsChanged() const override;
  bool IsChangedLocally() const;
  // Renames every row below a folder after the folder's name.
  void BuildChildrenNames();

  TDataRecord* Owner() const noexcept { return fOwner; }
  // The owner went while the row lived on (a script kept it): the row, its folder's rows and
  // its versions forgot it and their parents (client/records/contracts/record_part.h).
  void RecordGone() noexcept override;
  bool RecordIsGone() const noexcept { return fRecordGone; }
  TDocumentFile* Parent() const noexcept { return fParent; }
  void SetParent(TDocumentFile* parent) noexcept { fParent = parent; }
  // The child list of a folder row, made on first use.
  TDocumentFiles* Files();
  bool HasFiles() const noexcept { return fFiles != nullptr; }

  // --- Versions (client/documents/file_versions.cpp) ---------------------------------------
  // The file's past versions, made and opened on first use when the owner grants "fa" (a
  // silent check); null for a row of a version and without the right.
  TDocumentFiles* Versions();
  bool HasVersions() const noexcept { return fVersions != nullptr; }
  // Drops the versions, so that the next use reads them again.
  void DropVersions();
  // On a version row (of a document version or of a file's versions): makes this content
  // the current one of the document's file with its ID, checking the document out and in
  // around it when it is not checked out; a failure undoes that check-out
  // (RevertInOwnCheckOut, client/records/versions/record_versions.h).
  void RevertToThisVersion();
  // The work of RevertToThisVersion without its checks; nothing on other rows.
  void InternalRevertToThisVersion();

  // --- Signing and converting (document_file_modules.cpp) -------------------------------------
  // Through the modules of the session's record options (TDocumentFileModules): a session
  // without them has no signer and no converter.
  // The session's signer for GetExt; null when there is none.
  TSigner* GetSigner();
  // Whether the row is not read-only, no link, and has a signer.
  bool CanSign();
  // Has the signer sign the fetched local copy in place. A link, a row of a document neither
  // new nor checked out by the logged user, and an extension without signer are refused
  // (EClientError, "Sign") before anything is fetched. When the module's promise is
  // fulfilled the row gains ffSigned, SDAT becomes the local copy's last-write time and the
  // row is marked modified; then onSuccess runs. A rejected promise reaches onError only.
  void Sign(TDataRecord* certificate, TSuccessCallbackNoValue onSuccess, TErrorCallback onError);
  // The session's converters for GetExt, in list order.
  std::vector<TConverter*> GetConvereters();
  // Whether one of them lists the format among its output formats (read waiting for the
  // modules); the file's own format does not count.
  bool CanConvert(const std::string& format);
  // To the file's own format the local copy is copied to the output (nothing when the
  // output is the local copy itself) and onSuccess runs. Otherwise the converters' formats
  // are read one converter after the other without waiting, and the first converter that
  // lists the format converts the fetched local copy to the output; when none does, onRefused
  // gets "No matching converter found to convert <ext> to <format>.".
  void Convert(const std::string& format, const std::string& outputPath, TSuccessCallbackNoValue onSuccess,
               TErrorCallback onError, TRefusalCallback onRefused);

  // --- Local copy -----------------------------------------------------------------------------
  // The owner's files cache folder joined with NAME (confined below it); for a row without
  // name the folder itself. A past version's row: its short name in its CacheDir.
  std::string Path();
  bool PathExists();
  // Whether the local copy is a folder (a link at the path is not followed).
  bool PathIsFolder();
  bool PathIsReadOnly();
  void SetPathIsReadOnly(bool readOnly);
  // The last-write time (UTC) of the local file or folder; 0 when there is none.
  TDateTime PathLastWriteTime();
  // Sets the last-write time (UTC) of the local copy; nothing when there is none.
  void SetPathLastWriteTime(TDateTime utc);
  // Nothing: the file systems keep a file's creation (birth) time and cannot set it.
  void SetPathCreationTime(TDateTime utc);
  // Removes the local copy (PathDelete with Path()).
  void PathDelete();
  // Removes the file, or the folder with its contents, at the path (read-only cleared first);
  // nothing when there is none. A part that cannot be removed raises EInOutError.
  static void PathDelete(const std::string& path);
  // Moves the local copy from the old path to the new one (copying when it cannot be moved,
  // the old one then left to the cache cleaner), keeping its permissions.
  void PathChange(const std::string& oldPath, const std::string& newPath);
  // Replaces whatever is at the destination with a copy of the source file or folder.
  static void PathCopy(const std::string& source, const std::string& destination);
  // Makes the local copy current (see the top of this file). leaveEncoded keeps the text
  // of the copy enciphered behind encoderHeader.
  void Retrieve(bool leaveEncoded, const std::string& encoderHeader) override;
  // Fetches the stored content to the path as it is stored (checked against FHASH as
  // Retrieve does); on a failure nothing is left at the path.
  void RetrieveRaw(const std::string& destination);

  // --- Paths inside a document (NAME), no row needed (document_file_paths.cpp) ------------------
  // The separator of the parts of NAME.
  static constexpr const char* PathSeparator = "/";
  // Joins two parts of a NAME: b when a is empty, a + b when a ends with "/", else a + "/" + b.
  static std::string PathCombine(const std::string& a, const std::string& b);
  // The last part: the text after the last "/" (the whole path without one).
  static std::string PathFileName(const std::string& path);
  // The folder part: the text before the last "/" ("" without one).
  static std::string PathFolder(const std::string& path);
  // The parts between the separators, empty ones included; none for an empty path.
  static std::vector<std::string> PathSplit(const std::string& path);

  // --- IDocumentFile --------------------------------------------------------------------------
  std::string FileName() override { return GetName(); }
  std::string LocalPath() override { return Path(); }
  bool IsFolder() override { return GetIsFolder(); }
  RefPtr<IDocumentFiles> Children() override;

protected:
  void BeforeEdit() override;
  void BeforeSave(bool& allowSave) override;
  void BeforeDelete(bool& allowDelete, bool& keepDeleted) override;

private:
  // The place of the local copy of a row named so; raises EPathConfinement for a name that
  // would leave the owner's files cache folder.
  std::string PathOf(const std::string& name) const;
  // The owner's files cache folder (with its trailing "/"); raises naming the row's name
  // when the owner has none.
  std::string FilesRoot(const std::string& name) const;
  // Whether the local copy is writable and newer than LWT (never for a folder).
  bool IsLocalCopyChanged() const;
  // Puts the row into edit state when it is not.
  void EnsureEditing();
  // The record whose transaction, data class and storage the content is fetched through:
  // the owner, or a document version's document.
  TDataRecord& ContentOwner() const;
  // The data class and storage that the content is fetched through.
  IDataClass* ContentClass() const;
  RefPtr<IStorage> ContentStorage() const;
  // The owner's session, through which the content is fetched.
  TSessionLoginState& FileSession() const;
  // The signing and converting modules of the session's record options.
  const TDocumentFileModules& Modules() const;
  // The owner; raises for a row that has none.
  TDataRecord& OwnerRecord() const;
  // Whether the owner is a document record checked out by the logged user (never for the
  // rows of past versions).
  bool IsOwnerCheckedOutByMe() const;
  // The owner when it is a document record (not for the rows of past versions).
  TDataRecord* DocumentOwner() const;
  // Whether fetched bytes are checked against FHASH.
  bool ChecksHash() const;
  // Fetches the content into the file and checks it; shownPath names the local copy in
  // the hash error. The file is removed when the check fails.
  void FetchInto(const std::string& file, const std::string& shownPath);
  // The fetch of step 3 of Retrieve, through work files beside the path.
  void FetchLocalCopy(const std::string& path, bool leaveEncoded, const std::string& encoderHeader);
  std::string TextField(const char* name) const;

  TDataRecord* fOwner;     // not counted; null once RecordGone
  TDocumentFile* fParent;  // not counted; null once RecordGone
  bool fRecordGone = false;
  RefPtr<TDocumentFiles> fFiles;
  RefPtr<TDocumentFiles> fVersions;
  RefPtr<IIcon> fIcon;
};

// The cache folder of the files below `parent` (its Path with "/"), or at the top of the
// owner's files cache folder (empty without an owner): the CacheDir of a file row and of a
// file list alike.
std::string FilesCacheDirOf(TDataRecord* owner, TDocumentFile* parent);

}  // namespace velmoran
