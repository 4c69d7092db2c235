/*
 * Builds an ordered list of file entries and turns it into JSON text and back. AddFile and list
 * serialization share _Add as the way to create an entry, so an entry is in the owning list from
 * the moment it exists. The property table decides which fields travel in the text.
 */
#include "common/model/file_transfer.h"

#include "common/serialization/serialization_helpers.h"

namespace velmoran {

const TPropertyTable& TFileTransferItem::PropertyTable() {
  // The default of -1 for largeDataIndex equals the field's initial value, so an entry without a
  // block can lose the key when defaults are left out and still read back as -1.
  static const TPropertyTable table(nullptr, {
      Property<&TFileTransferItem::fFileID>("fileID"),
      Property<&TFileTransferItem::fFileName>("fileName"),
      Property<&TFileTransferItem::fLinkClass>("linkClass"),
      Property<&TFileTransferItem::fLinkID>("linkID"),
      Property<&TFileTransferItem::fSize>("size"),
      Property<&TFileTransferItem::fArchiveID>("archiveID"),
      Property<&TFileTransferItem::fBuild>("build"),
      Property<&TFileTransferItem::fHash>("hash"),
      Property<&TFileTransferItem::fSignedHash>("signedHash"),
      Property<&TFileTransferItem::fSignTime>("signTime").DateTime(),
      Property<&TFileTransferItem::fLastWriteTime>("lastWriteTime").DateTime(),
      Property<&TFileTransferItem::fAction>("action"),
      Property<&TFileTransferItem::fFlags>("flags"),
      Property<&TFileTransferItem::fLargeDataIndex>("largeDataIndex").Default(-1),
      Property<&TFileTransferItem::fData>("data"),
  });
  return table;
}

TObject* TFileTransfer::_Add() {
  auto* item = new TFileTransferItem();  // the owning list frees it
  fList.Add(item);
  return item;
}

TFileTransferItem* TFileTransfer::GetByFileID(const std::string& fileID) {
  // AddFile accepts an identifier that is already listed, so with two entries of the same fileID
  // the later one is reached only by index.
  for (int32_t k = 0; k < fList.Count(); ++k)
    if (fList.Get(k)->fFileID == fileID) return fList.Get(k);
  return nullptr;
}

TFileTransferItem* TFileTransfer::AddFile(const std::string& fileID, const std::string& fileName,
                                          const std::string& hash, const std::string& signedHash,
                                          TDateTime lastWriteTime, TDateTime signTime, const std::string& archiveID,
                                          uint64_t size, int32_t build, const std::string& action,
                                          const std::string& filePath, TDocumentFileFlags flags,
                                          const std::string& linkClass, const std::string& linkID) {
  // The cast holds because _Add creates nothing but TFileTransferItem. The list already owns the
  // item here, so a failing string copy below leaks nothing.
  auto* item = static_cast<TFileTransferItem*>(_Add());
  item->fFileID = fileID;
  item->fFileName = fileName;
  item->fHash = hash;
  item->fSignedHash = signedHash;
  item->fLastWriteTime = lastWriteTime;
  item->fSignTime = signTime;
  item->fArchiveID = archiveID;
  item->fSize = size;
  item->fBuild = build;
  item->fAction = action;
  item->fFilePath = filePath;
  item->fFlags = flags;
  item->fLinkClass = linkClass;
  item->fLinkID = linkID;
  item->fLargeDataIndex = -1;
  item->fData.clear();
  return item;
}

void TFileTransfer::FromString(const std::string& text) {
  // Reading appends entries, so the old ones must go first. This ends the life of every pointer
  // that Get, GetByFileID or AddFile returned earlier.
  Clear();
  StringToObject(text, this, soPreferText | soJSON);
}

std::string TFileTransfer::ToString() {
  return ObjectToString(this, soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON);
}

}  // namespace velmoran
