// The test server's notes of records: "/record/remark/read" ("CLS" and "ID": the notes of
// that record, one data frame of ID, DAT, CUSR and NOTE), "/record/remark/add" ("CLS",
// "ID", "DAT", "NOTE": a new note of the logged user) and "/record/remark/delete" ("CLS",
// "ID", "DAT": the note of that date; an unknown one is an error).
// Not synchronised: the server calls it under its own lock.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "testserver/record_store.h"
#include "testserver/store.h"

namespace velmoran::testserver {

class RemarkStore : public Store {
public:
  bool Serves(const RequestRecord& request) const override;
  StoreAnswer Answer(const RequestRecord& request, const StoreContext& context) override;

private:
  std::map<std::pair<std::string, std::string>, std::vector<StoredRow>> fNotes;  // by class and record ID
  int fCount = 0;
};

}  // namespace velmoran::testserver
