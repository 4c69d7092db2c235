// TFileTransfer: the plan of a file upload: one entry per file that a document save
// sends or removes, with its action ("insert", "update" or "delete"), hashes, size and
// times. The communication session attaches the content of every entry with a local path
// and the action "insert" or "update" as a raw data block of the request, writes the
// block's position into the entry's largeDataIndex (-1: no block), sends the list as the
// request value "files" and reads the server's answer back into the same list.
//
// The size is held in 64 bits, but the plan's size is 32-bit: the document layer refuses a
// file of 4 GiB or more rather than plan it with a cut size.
// The entries are plain objects owned by the list; an entry it hands out is valid only
// while the list holds it.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/date_time.h"
#include "common/base/interfaced_object.h"
#include "common/containers/object_list.h"
#include "common/serialization/published_properties.h"
#include "common/serialization/serialization_context.h"
#include "common/base/types.h"

namespace velmoran {

class TFileTransferItem : public TObject, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  // NOLINTBEGIN(readability-identifier-naming): the fields of a plain record, read and
  // written by the document and communication code directly, keep the names the file plan is
  // known by.
  std::string fFileName;
  std::string fFileID;
  int32_t fBuild = 0;
  std::string fHash;
  std::string fArchiveID;
  std::string fAction;
  uint64_t fSize = 0;
  TDateTime fLastWriteTime = 0;
  std::string fSignedHash;
  TDocumentFileFlags fFlags;
  TDateTime fSignTime = 0;
  int32_t fLargeDataIndex = -1;
  std::string fFilePath;  // local path of the content; not serialized
  std::string fLinkClass;
  std::string fLinkID;
  std::string fData;
  // NOLINTEND(readability-identifier-naming)
};

class IFileTransfer : public virtual IBaseInterface {
public:
  virtual int32_t Count() = 0;
  virtual TFileTransferItem* Get(int32_t index) = 0;
  // The first entry whose file identifier equals fileID exactly, or null.
  virtual TFileTransferItem* GetByFileID(const std::string& fileID) = 0;
  virtual void FromString(const std::string& text) = 0;
  virtual std::string ToString() = 0;
  // Appends a new entry (largeDataIndex -1, no inline data); entries are never merged.
  virtual TFileTransferItem* AddFile(const std::string& fileID, const std::string& fileName, const std::string& hash,
                                     const std::string& signedHash, TDateTime lastWriteTime, TDateTime signTime,
                                     const std::string& archiveID, uint64_t size, int32_t build,
                                     const std::string& action, const std::string& filePath,
                                     TDocumentFileFlags flags, const std::string& linkClass,
                                     const std::string& linkID) = 0;
};

class TFileTransfer : public TInterfacedObject, public virtual IFileTransfer, public virtual IListSerialization {
public:
  int32_t Count() override { return fList.Count(); }
  TFileTransferItem* Get(int32_t index) override { return fList.Get(index); }
  TFileTransferItem* GetByFileID(const std::string& fileID) override;
  void FromString(const std::string& text) override;
  std::string ToString() override;
  TFileTransferItem* AddFile(const std::string& fileID, const std::string& fileName, const std::string& hash,
                             const std::string& signedHash, TDateTime lastWriteTime, TDateTime signTime,
                             const std::string& archiveID, uint64_t size, int32_t build, const std::string& action,
                             const std::string& filePath, TDocumentFileFlags flags, const std::string& linkClass,
                             const std::string& linkID) override;

  // IListSerialization
  TObject* _Add() override;
  TObject* _Items(int32_t index) override { return fList.Get(index); }
  void Clear() override { fList.Clear(); }
  bool _IsSimpleList() override { return true; }

private:
  TObjectList<TFileTransferItem> fList{true};
};

}  // namespace velmoran
