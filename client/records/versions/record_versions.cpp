/*
 * Reads the versions of one document into a list that refuses adding, editing and deleting, and
 * can bring the files of an older version back into the document. The list and its versions point
 * to the document without owning it, so RecordGone must clear those pointers when the document
 * goes. Reverting runs the installed handler between a check-out and a check-in, using the
 * document's own methods.
 */
#include "client/records/versions/record_versions.h"
#include "client/records/contracts/client_messages.h"

#include <utility>

#include "client/records/classes/data_classes.h"
#include "client/records/core/record_cache_path.h"
#include "common/base/base_error.h"
#include "common/base/var_utils.h"
#include "common/services/environment.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

constexpr const char* kNoRevertHandler = "Document files cannot be reverted: no document layer is installed.";

// The session's class "SYS$VERSION"; null without one, which the list's constructor refuses
// as it refuses every list without a class.
IDataClass* VersionClass(TRecordSession* session) {
  TDataClasses* classes = session ? session->GetDataClasses() : nullptr;
  return AsDataClassInterface(classes ? classes->GetByName(kVersionClassName) : nullptr);
}

bool IsStoredRecord(const TDataRecord& record) { return !record.IsNew() && !record.IsNewDeleted(); }

}  // namespace

// ---- The list ---------------------------------------------------------------------------------

TDataRecordVersions::TDataRecordVersions(TRecordSession* session, TDataRecord* document)
    : TDataRecords(session, VersionClass(session), false), fDocument(document) {}

void TDataRecordVersions::RecordGone() noexcept {
  // A second call finds the flag set and leaves at once. The versions are told too, because a
  // caller may still hold one after the document is gone.
  if (std::exchange(fRecordGone, true)) return;
  fDocument = nullptr;
  // The TRecords:: prefix calls the base methods directly, past any override in a derived list.
  for (int32_t i = 0; i < TRecords::Count(); ++i)
    if (auto* version = TRecords::Get<TDataRecordVersion>(i)) version->RecordGone();
}

void TDataRecordVersions::Open() {
  if (fRecordGone) RecordGoneError("version list");
  // Does nothing for a list already open or a document not yet stored, which has no versions to
  // read.
  if (IsOpened() || !fDocument || !IsStoredRecord(*fDocument)) return;
  const TDataArray blocks = RecordSession()->op()->DocumentVersionsRead(fDocument->GetTransaction().get(),
                                                                        AsDataClassInterface(fDocument->DataClass()),
                                                                        fDocument->Storage(), fDocument->ID());
  // If no block arrives, the list stays unopened and a later Open asks again.
  bool loaded = false;
  try {
    for (const RefPtr<IData>& block : blocks) {
      if (!block) continue;
      Load(block.get());
      loaded = true;
    }
  } catch (...) {
    // A failure halfway drops the blocks already loaded, so a partial list is not taken for the
    // full one.
    Clear();
    SetOpened(false);
    throw;
  }
  if (loaded) SetOpened(true);
}

// Versions come in only through Load, and an attempt to add one is aborted with an empty message.
void TDataRecordVersions::BeforeAdd() { throw EAbort(""); }

RefPtr<TRecords> TDataRecordVersions::CreateRecords() {
  return RefPtr<TRecords>(New<TDataRecordVersions>(RecordSession(), fDocument));
}

RefPtr<TRecord> TDataRecordVersions::CreateRecord() {
  return RefPtr<TRecord>(New<TDataRecordVersion>(RecordSession(), AsDataClassInterface(DataClass()), this, fDocument));
}

std::string TDataRecordVersions::CacheDir() {
  return CacheSubFolder(Environment().TemporaryDir(), fDocument ? fDocument->ID() : std::string());
}

// ---- One version ------------------------------------------------------------------------------

TDataRecordVersion::TDataRecordVersion(TRecordSession* session, IDataClass* dataClass, IRecordList* records,
                                       TDataRecord* document)
    : TDataRecord(session, dataClass, records), fDocument(document) {}

RefPtr<TRecord> TDataRecordVersion::CreateRecord() {
  return RefPtr<TRecord>(
      New<TDataRecordVersion>(RecordSession(), AsDataClassInterface(DataClass()), Records(), fDocument));
}

void TDataRecordVersion::BeforeEdit() { throw EAbort(""); }

void TDataRecordVersion::BeforeDelete(bool&, bool&) { throw EAbort(""); }

std::string TDataRecordVersion::CacheDir() {
  std::string parent;
  // Both branches build the same parent folder, and the second serves a version that has no
  // versions list.
  if (auto* list = dynamic_cast<TDataRecordVersions*>(Records()))
    parent = list->CacheDir();
  else
    parent = CacheSubFolder(Environment().TemporaryDir(), fDocument ? fDocument->ID() : std::string());
  // Major 2 and minor 3 give the folder VER2.3 under the document's own, which keeps the files of
  // different versions apart.
  return CacheSubFolder(parent, "VER" + std::to_string(VersionMajor()) + "." + std::to_string(VersionMinor()));
}

std::string TDataRecordVersion::GetVersionComment() const { return V2Str(GetValueByName("CMNT")); }

TDateTime TDataRecordVersion::GetVersionCompletitionDate() const { return V2DateTime(GetValueByName("VERD")); }

void TDataRecordVersion::RecordGone() noexcept {
  fRecordGone = true;
  fDocument = nullptr;
}

void TDataRecordVersion::RevertToThisVersion() {
  if (fRecordGone) RecordGoneError("version");
  // The check-out and check-in read the versions list again, which lets go of this version.
  const RefPtr<TDataRecordVersion> self(this);
  // The work below uses this local pointer, which stays set even if RecordGone clears fDocument in
  // the meantime.
  TDataRecord* document = fDocument;
  if (!document) throw EClientError("TDataRecordVersion", "RevertToVersion", -1, esWarning, SCannotRevertLastVersion);
  // While the user holds the check-out, the document answers with WVER, so the last checked-in
  // version can be chosen then. Without a check-out it is the current version and is refused.
  if (document->VersionID() == VersionID())
    throw EClientError("TDataRecordVersion", "RevertToVersion", -1, esWarning, SCannotRevertLastVersion);
  if (document->IsFinalized())
    throw EClientError("TDataRecordVersion", "RevertToVersion", -1, esWarning, SCannotRevertFinalized);
  if (document->IsCheckedOutNOTByMe())
    throw EClientError("TDataRecordVersion", "RevertToVersion", -1, esWarning, SCannotRevertCheckedOut);
  TRecordSession* session = document->RecordSession();
  const TVersionRevertHandler revert = session ? session->RecordOptions().VersionRevert : TVersionRevertHandler();
  // Tested before the check-out, so a missing handler leaves the document untouched.
  if (!revert) throw EClientError("TDataRecordVersion", "RevertToVersion", -1, esError, kNoRevertHandler);
  // Held here because the version's files must outlast the list being read again. The document's
  // files are fetched inside the work, after the check-out.
  RefPtr<IDocumentFiles> versionFiles = Files();
  RevertInOwnCheckOut(*document, [&] { revert(*document, document->Files().get(), versionFiles.get()); });
}

void RevertInOwnCheckOut(TDataRecord& document, const std::function<void()>& work) {
  // A check-out that already exists is used and left in place afterwards. The caller must have
  // ruled out one held by another user, because it is not told apart here.
  const bool checkedOutHere = !document.IsCheckedOut();
  if (checkedOutHere) document.CheckOut();
  try {
    work();
    // With -1, -1 the minor number goes up by one, so 2.3 becomes 2.4.
    if (checkedOutHere) document.CheckIn(-1, -1, "");
  } catch (...) {
    // Undoes only a check-out made here that still stands, so one that existed before keeps its
    // changes.
    if (checkedOutHere && document.IsCheckedOutByMe()) {
      try {
        // A check-in whose save failed leaves the record in edit, and that edit is cancelled
        // before the undo.
        if (document.IsEditing()) document.Cancel();
        document.UndoCheckOut();
      } catch (...) {
      }
    }
    // Errors from the cleanup are swallowed so that the caller gets the first one.
    throw;
  }
}

}  // namespace velmoran
