// The bits of a data class's flags word and the fields whose position a data class keeps
// in its normalized fields (the system fields of its records and the fields of a class
// record). Records and classes share them; the class itself, above this folder, is
// client/records/classes/data_class.h.
#pragma once

#include <cstdint>

namespace velmoran {

// The bits of the flags word (FLAGS). Bits 0 to 8 and 24 to 31 have no meaning here.
enum TDataClassFlag : uint8_t {
  dcfDocument = 9,          // records carry files and versions
  dcfSecurity = 10,         // records carry their own ACL
  dcfRecordIntegrity = 11,  // records carry a hash of their values (RHASH)
  dcfMonitoredAccess = 12,  // the logged user's access to records is recorded
  dcfCustom = 13,           // records are written by the class's own SQL statements
  dcfMemory = 14,           // records live on the client only
  dcfDetails = 15,          // other classes depend on it as details
  dcfFilesCompressed = 16,  // document files are stored compressed
  dcfFilesEncrypted = 17,   // document files are stored encrypted
  dcfFileIntegrity = 18,    // document files carry a content hash
  dcfLogChanges = 19,       // changes are written to a change log
  dcfForDeletion = 20,      // the class is marked for deletion
  dcfDontCheckSQL = 21,     // the class's SQL is not checked
  dcfUseRecycleBin = 22,    // deleted records go to the recycle bin
  dcfInvalid = 23,          // the class is not valid
};

constexpr uint32_t DataClassFlag(TDataClassFlag bit) noexcept { return uint32_t{1} << bit; }

// The fields whose index a class keeps: the system fields of its records, then the fields
// of a class record (a record of "SYS$CLASS"), then the caption field of the list.
enum class TSystemField : uint8_t {
  ID, CLS, STATUS, CUSR, OUSR, MUSR, CDAT, MDAT, RHASH, ACSDAT, ACSSTAT,
  VER, VERC, VERD, WVER, WVERC, WVERD, MAJOR, MINOR,
  FLAGS, NAME, JSNAME, BASE, LABEL, DESCRIPTION, CAT, ICON,
  Caption,
  Count_
};

// The field name of a kept field ("ID", "CLS", ...); empty for the caption field, which is
// found by its caption mark.
const char* SystemFieldName(TSystemField field) noexcept;

}  // namespace velmoran
