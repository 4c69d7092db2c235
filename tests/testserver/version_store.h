// The test server's document versions: check-out, check-in, undoing a check-out,
// finalizing, packing and the version lists.
//  - A document is a record of its class ("CLS", "ID") in the record store with VER, VERC,
//    VERD, MAJOR, MINOR (the current version), WVER, WVERC, WVERD (the working version)
//    and STATUS (bit 1 checked out, bit 8 finalized). Its file rows are the rows of
//    "SYS$DATA$F" whose VER is the document's version (testserver/document_store.h).
//  - Each checked-in version is a record of "SYS$VERSION" (ID and VER the version ID, DOC
//    the document's ID, MAJOR, MINOR, CMNT, VERC, VERD); the file rows of every version
//    are kept in an archive by version ID (Archive puts rows there directly).
//  - "/document/checkout" (VER must be the current version, WVER the new working version):
//    refused for a finalized or checked-out document; the current file rows are archived
//    and move to the working version; STATUS gets bit 1 and WVERC is the logged user's ID
//    (of "SYS$GRANTEE" by NAME). The answer is the document's row as one data frame.
//  - "/document/checkin" (WVER, MAJOR, MINOR, CMNT): refused unless WVER is the document's
//    working version and the number is not below the current one; the working version
//    becomes the current one and a version record is added.
//  - "/document/undocheckout" (WVER): refused unless WVER is the document's working
//    version; the working version's file rows go and the current version's come back.
//  - "/document/finalize" sets STATUS bit 8; "/document/pack" removes the named versions
//    ("VERS", one ID per line), refusing none, an unknown one and the current one.
//  - "/document/versions" answers the version records of "ID" (by MAJOR and MINOR) as one
//    data frame; "/document/file/versions" the archived rows of the file "ID" in the
//    versions that hold it, each with its version's MAJOR and MINOR; "/document/files" of
//    an archived version that no current row names answers the archived rows.
// Not synchronised: the server calls it under its own lock.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testserver/record_store.h"
#include "testserver/store.h"

namespace velmoran::testserver {

inline constexpr const char kVersionClass[] = "SYS$VERSION";

class VersionStore : public Store {
public:
  bool Serves(const RequestRecord& request) const override;
  StoreAnswer Answer(const RequestRecord& request, const StoreContext& context) override;

  // Keeps the file rows of a version (replacing what was kept).
  void Archive(const std::string& versionID, std::vector<StoredRow> rows) { fArchive[versionID] = std::move(rows); }
  const std::vector<StoredRow>* Archived(const std::string& versionID) const;
  // A save with the check-in flag ("/document/edit", CHECKIN "true"), after the document
  // store kept it: the working version (from the row as it was before the save) becomes the
  // current one, numbered as the save set MAJOR and MINOR, else as the next minor version.
  StoreAnswer CheckInBySave(const std::string& cls, const std::string& id, const StoredRow& before,
                            RecordStore& records);

private:
  StoreAnswer CheckOut(const RequestRecord& request, RecordStore& records, const std::string& user);
  StoreAnswer CheckIn(const RequestRecord& request, RecordStore& records);
  StoreAnswer MakeCurrent(const std::string& cls, const std::string& id, const StoredRow& row,
                          const std::string& working, int64_t major, int64_t minor, const std::string& comment,
                          RecordStore& records);
  StoreAnswer UndoCheckOut(const RequestRecord& request, RecordStore& records);
  StoreAnswer Finalize(const RequestRecord& request, RecordStore& records);
  StoreAnswer Pack(const RequestRecord& request, RecordStore& records);
  StoreAnswer Versions(const RequestRecord& request, RecordStore& records) const;
  StoreAnswer FileVersions(const RequestRecord& request, RecordStore& records) const;
  StoreAnswer Files(const RequestRecord& request, RecordStore& records) const;

  std::map<std::string, std::vector<StoredRow>> fArchive;  // by version ID
};

}  // namespace velmoran::testserver
