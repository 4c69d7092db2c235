// The document files of a record as the layers below the document files see them: the
// top-level files of a record with their names and local copies. The document layer
// implements them and provides the factory that TDataRecord::Files uses, which the record's
// session hands it (TRecordSessionOptions); without one, records have no files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/base/base_interface.h"

namespace velmoran {

class TDataRecord;
class IDocumentFiles;

// {A3E1F0C4-2B7D-4C59-8E16-95D4B7A2C0E8}
inline constexpr const char* IID_IDocumentFile = "{A3E1F0C4-2B7D-4C59-8E16-95D4B7A2C0E8}";

class IDocumentFile : public virtual IBaseInterface {
public:
  // The file's name: a relative path with "/" as separator ("index.mjs", "lib/x.js").
  virtual std::string FileName() = 0;
  // The full path of the local copy (whether it was fetched or not).
  virtual std::string LocalPath() = 0;
  // Whether the row is a folder (its local copy is a folder).
  virtual bool IsFolder() = 0;
  // Makes the local copy current. With leaveEncoded an enciphered stored file keeps its
  // cipher text behind encoderHeader instead of being deciphered.
  virtual void Retrieve(bool leaveEncoded, const std::string& encoderHeader) = 0;
  // The rows below a folder row; null when it has none.
  virtual RefPtr<IDocumentFiles> Children() = 0;
};

// {C71B5E92-0D4A-4F38-B2E6-1A9F8D3C5B70}
inline constexpr const char* IID_IDocumentFiles = "{C71B5E92-0D4A-4F38-B2E6-1A9F8D3C5B70}";

class IDocumentFiles : public virtual IBaseInterface {
public:
  virtual int32_t Count() = 0;
  // The file at the index (0 .. Count-1). Named apart from the lists' own typed Get, which
  // answers the list's row type where this answers the interface.
  virtual RefPtr<IDocumentFile> FileAt(int32_t index) = 0;
  // The list holds deleted rows, or a row (of the list itself) that is added or changed
  // while the document is held by the user; a list that keeps no changes answers false.
  virtual bool IsChanged() const { return false; }
  // A file (or a file below a folder) differs from what the server has, checked out or
  // not; a list that keeps no local copies answers false.
  virtual bool IsChangedLocally() const { return false; }
};

// Calls visit for every row of the list and, below each folder row, of its rows, at any
// depth: in list order, a folder before its rows. Null lists and rows are passed over.
void ForEachDocumentFile(IDocumentFiles* files, const std::function<void(IDocumentFile&)>& visit);

// Makes and opens the top-level file list of a record; null when it has none. The record
// keeps the list: the list must not count the record back. The session hands it to its
// records (TRecordSessionOptions); an empty one leaves every record without files.
using TDocumentFilesFactory = std::function<RefPtr<IDocumentFiles>(TDataRecord* record)>;

}  // namespace velmoran
