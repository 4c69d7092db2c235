// The test server's saved searches: records of "SYS$SEARCH" in the record store, each with
// its definition (the bytes the client sent) kept here by search ID. The search store
// answers:
//  - "/search/add" and "/search/edit" with "ID", "fields" and "DEFINITION": the record is
//    added (right "c") or its fields merged (right "w") as the record requests do, and the
//    definition replaces the kept one;
//  - "/search/delete" with "ID": the record (right "d") and its definition go;
//  - "/search/definition/get" with "ID": the result "DEFINITION", the kept definition
//    compressed with zlib as a byte array; no result when none is kept;
//  - "/search/definition/set" with "ID" and "DEFINITION" (none: the kept one goes), also
//    for an ID that names no search yet.
// A "DEFINITION" that is neither a text nor a byte array is refused; a refused request
// changes nothing. Not synchronised: the server calls it under its own lock.
#pragma once

#include <map>
#include <string>

#include "testserver/store.h"

namespace velmoran::testserver {

inline constexpr const char kSearchClass[] = "SYS$SEARCH";

class SearchStore : public Store {
public:
  bool Serves(const RequestRecord& request) const override;
  StoreAnswer Answer(const RequestRecord& request, const StoreContext& context) override;
  // The kept definition of a search (as sent); empty when none.
  std::string Definition(const std::string& searchID) const;

private:
  std::map<std::string, std::string> fDefinitions;  // by search ID
};

}  // namespace velmoran::testserver
