// The test server's data classes: the class rows are the records of "SYS$CLASS" in the
// record store; this store keeps each class's three texts (definition, layout code and
// script) by class ID and answers the requests that read and change classes:
//  - "/dataclass/metadata" answers "meta", the JSON text of an array of
//    {"id","definition","layout","script"}, for every class row whose MDAT is later than the
//    request's "MDAT" (every class without one) and, with "ID", for that class only (an
//    unknown ID gives an empty array).
//  - "/dataclass/add" and "/dataclass/edit" add or edit the class row "ID" with the pairs
//    of "fields" (as "/record/add" and "/record/edit" of "SYS$CLASS" do, rights and
//    transaction included) and take over "definition", "layout" and "SCRIPT" (byte arrays
//    or texts; an edit keeps a text sent without a value or as null, an add leaves it
//    empty).
//  - "/dataclass/delete" deletes the class row "ID" (as "/record/delete" of "SYS$CLASS" does)
//    and forgets its texts.
//  - "/record/*" of "SYS$CLASS" are the record store's, and each add or edit sets the row's
//    MDAT to the server's time as well.
//  - Reads of "SYS$CLASS" answer the "ACL" column per user: a row whose "ACL" is an object
//    (user name -> ACL text) is sent with the logged user's text ("" when the object names
//    the user not); any other "ACL" value is sent as stored. A read with "security" true
//    leaves out the rows whose object gives the user a text without "r" or "Full".
// The MDAT a change sets is the current time, later by at least a millisecond than every
// MDAT this store set before and than the row's own.
// Not synchronised: the server calls it under its own lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "testserver/record_store.h"
#include "testserver/store.h"

namespace velmoran::testserver {

inline constexpr const char kClassOfClasses[] = "SYS$CLASS";

struct ClassTexts {
  std::string definition, layout, script;
};

// A date of a stored row or a parameter as milliseconds since 1970-01-01 UTC: the wire
// form {"type":"date","value":"<ISO 8601>"} or the ISO 8601 text alone ("2026-01-05",
// "2026-01-05T10:20:30", optionally with a fraction and a final "Z"); nothing for any
// other value.
std::optional<int64_t> DateMillis(const std::string& json);
// The wire form of a date: {"type":"date","value":"2026-01-05T10:20:30.000Z"}.
std::string DateJson(int64_t millis);

// Asked before the record store (testserver/store_list.h), which it leaves the other
// classes' records to.
class ClassStore : public Store {
public:
  // The class paths and the record requests of "SYS$CLASS".
  bool Serves(const RequestRecord& request) const override;
  // The records of the list's record store, the ACL texts of the context's user.
  StoreAnswer Answer(const RequestRecord& request, const StoreContext& context) override;

  void Put(const std::string& classID, ClassTexts texts) { fTexts[classID] = std::move(texts); }
  std::optional<ClassTexts> Texts(const std::string& classID) const;

private:
  StoreAnswer Metadata(const RequestRecord& request, const RecordStore& records) const;
  StoreAnswer ChangeClass(const RequestRecord& request, RecordStore& records);
  StoreAnswer DeleteClass(const RequestRecord& request, RecordStore& records);
  void Touch(const std::string& classID, RecordStore& records);

  std::map<std::string, ClassTexts> fTexts;  // by class ID
  int64_t fLastStamp = 0;                    // the last MDAT set, in milliseconds
};

}  // namespace velmoran::testserver
