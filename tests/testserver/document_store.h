// The test server's document files: what the client uploads with "/document/add" and
// "/document/edit", what "/document/file" retrieves and what "/document/files" lists.
//  - An upload adds ("/document/add") or edits the document's record with "fields" as the
//    record requests do (RecordStore::Change), then takes the plan in "files" (an array of
//    entries): every entry whose "largeDataIndex" names one of the request's data frames is
//    stored under a new archive id ("ARCH1", "ARCH2", ...) with the frame's bytes as sent
//    and the entry's flags; every "insert" and "update" entry becomes (or replaces) the
//    file row of its "fileID" (VER the document's), every "delete" entry removes its row.
//    The answer's "files" is the plan as JSON text, each stored entry with its "archiveID"
//    and without its "largeDataIndex". An index that names no frame is an error, and then
//    nothing is kept.
//  - "/document/file" answers the file of "ARCHID" as one data frame, with "EXT" (the
//    extension of the entry's "fileName", dot included) and "FLAG" (the stored flag byte);
//    an unknown archive id is an error.
//  - "/document/files" answers the file rows of a document version: every record of the
//    file class "SYS$DATA$F" in the record store whose "VER" is the request's "VER" (in
//    the order of their IDs), as one data frame made by the record store's row encoder.
//    A row's "ARCHID" names the content that "/document/file" answers (PutDocumentFile).
// Not synchronised: the server calls it under its own lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "testserver/record_store.h"
#include "testserver/store.h"

namespace velmoran::testserver {

inline constexpr const char kFileClass[] = "SYS$DATA$F";

struct StoredFile {
  std::string cls, documentID, fileName;
  std::string bytes;
  uint8_t flags = 0;
};

class DocumentStore : public Store {
public:
  bool Serves(const RequestRecord& request) const override;
  // The file rows of the list's record store.
  StoreAnswer Answer(const RequestRecord& request, const StoreContext& context) override;

  std::optional<StoredFile> File(const std::string& archiveID) const;
  // Stores a file as an upload would; its archive id.
  std::string Put(StoredFile file);

private:
  StoreAnswer Upload(const RequestRecord& request, RecordStore& records);
  StoreAnswer Retrieve(const RequestRecord& request);
  static StoreAnswer Files(const RequestRecord& request, const RecordStore& records);

  std::map<std::string, StoredFile> fFiles;  // by archive id
  int fLastArchive = 0;
};

}  // namespace velmoran::testserver
