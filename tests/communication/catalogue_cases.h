// The rows of the catalogue test: one per operation of the request catalogue, grouped as
// the session's source files are (one function per group, each in its own file). Adding
// a request adds one row to its group.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/contracts/session_contract.h"
#include "communication/request_catalogue.h"
#include "communication/session_socket.h"

namespace velmoran::test {

// What a row's call works with: the logged-in session and a transaction of id 42.
struct TCatalogueEnv {
  TClientSession& session;
  ITransaction* transaction;
  // Calls that pass objects to be filled describe them here, before the call: a missing
  // mandatory result must leave the description as it was.
  void Watch(std::function<std::string()> describe) {
    callerObjects = std::move(describe);
    before = callerObjects();
  }
  std::function<std::string()> callerObjects = {};
  std::string before = {};
};

struct TCatalogueCase {
  TCatalogueOp op;
  const char* name;
  // Makes the call; answers a text of what it returned (or of the objects it filled).
  std::function<std::string(TCatalogueEnv&)> call;
  std::string path;
  int64_t tid;                      // the "tid" sent (the transaction has id 42)
  std::vector<std::string> params;  // "name=<compact JSON>" in order (ParamsMatch wildcards)
  std::vector<std::string> sentFrames;  // the bytes of the data frames the request carries
  std::string results;                  // the response's results (a ResponseJson text)
  std::vector<std::string> frames;      // the response's data frames
  std::string returns;
  // A mandatory result of the row: the response of `lacking` results must raise
  // "Mandatory parameter <mandatory> is missing" and leave the caller's objects untouched.
  std::string mandatory = {};
  std::string lacking = {};
};

std::vector<TCatalogueCase> TransactionCases();
std::vector<TCatalogueCase> RecordCases();
std::vector<TCatalogueCase> DataClassCases();
std::vector<TCatalogueCase> StorageCases();
std::vector<TCatalogueCase> DocumentCases();
std::vector<TCatalogueCase> GranteeCases();

// Every row of every group.
std::vector<TCatalogueCase> AllCatalogueCases();

}  // namespace velmoran::test
