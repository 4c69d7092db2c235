#include "common/model/file_transfer.h"

#include "common/serialization/serialization_helpers.h"

namespace velmoran {

const TPropertyTable& TFileTransferItem::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TFileTransferItem::FileID>("fileID"),
      Property<&TFileTransferItem::FileName>("fileName"),
      Property<&TFileTransferItem::LinkClass>("linkClass"),
      Property<&TFileTransferItem::LinkID>("linkID"),
      Property<&TFileTransferItem::Size>("size"),
      Property<&TFileTransferItem::ArchiveID>("archiveID"),
      Property<&TFileTransferItem::Build>("build"),
      Property<&TFileTransferItem::Hash>("hash"),
      Property<&TFileTransferItem::SignedHash>("signedHash"),
      Property<&TFileTransferItem::SignTime>("signTime").DateTime(),
      Property<&TFileTransferItem::LastWriteTime>("lastWriteTime").DateTime(),
      Property<&TFileTransferItem::Action>("action"),
      Property<&TFileTransferItem::Flags>("flags"),
      Property<&TFileTransferItem::LargeDataIndex>("largeDataIndex").Default(-1),
      Property<&TFileTransferItem::Data>("data"),
  });
  return table;
}

TObject* TFileTransfer::_Add() {
  auto* item = new TFileTransferItem();
  fList.Add(item);
  return item;
}

TFileTransferItem* TFileTransfer::GetByFileID(const std::string& fileID) {
  for (int32_t k = 0; k < fList.Count(); ++k)
    if (fList.Get(k)->FileID == fileID) return fList.Get(k);
  return nullptr;
}

TFileTransferItem* TFileTransfer::AddFile(const std::string& fileID, const std::string& fileName,
                                          const std::string& hash, const std::string& signedHash,
                                          TDateTime lastWriteTime, TDateTime signTime, const std::string& archiveID,
                                          uint64_t size, int32_t build, const std::string& action,
                                          const std::string& filePath, TDocumentFileFlags flags,
                                          const std::string& linkClass, const std::string& linkID) {
  auto* item = static_cast<TFileTransferItem*>(_Add());
  item->FileID = fileID;
  item->FileName = fileName;
  item->Hash = hash;
  item->SignedHash = signedHash;
  item->LastWriteTime = lastWriteTime;
  item->SignTime = signTime;
  item->ArchiveID = archiveID;
  item->Size = size;
  item->Build = build;
  item->Action = action;
  item->FilePath = filePath;
  item->Flags = flags;
  item->LinkClass = linkClass;
  item->LinkID = linkID;
  item->LargeDataIndex = -1;
  item->Data.clear();
  return item;
}

void TFileTransfer::FromString(const std::string& text) {
  Clear();
  StringToObject(text, this, soPreferText | soJSON);
}

std::string TFileTransfer::ToString() {
  return ObjectToString(this, soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON);
}

}  // namespace velmoran
