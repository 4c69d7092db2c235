// One store of the test server: it says which requests it answers and answers them. The
// server asks the stores of its list (testserver/store_list.h) in turn for every request
// that has no reply of its own; the first one that serves the request answers it.
// Not synchronised: the server calls the stores under its own lock.
#pragma once

#include <string>
#include <vector>

namespace velmoran::testserver {

struct RequestRecord;
class StoreList;

// What a store answers: the results (a ResponseJson results text) and the data frames,
// or an error.
struct StoreAnswer {
  bool error = false;
  std::string message;  // the error's description
  std::string results;
  std::vector<std::string> frames;
};

// An answer that reports the error.
StoreAnswer StoreError(std::string message);

// What a store sees besides the request: the other stores of the list (records, the
// transactions they change within) and the logged user of the request's connection.
struct StoreContext {
  StoreList& stores;
  const std::string& user;
};

class Store {
public:
  virtual ~Store() = default;
  // Whether the store answers the request.
  virtual bool Serves(const RequestRecord& request) const = 0;
  // The answer to a request that Serves took.
  virtual StoreAnswer Answer(const RequestRecord& request, const StoreContext& context) = 0;
};

}  // namespace velmoran::testserver
