// The stores of the test server (testserver/store.h) in the order the server asks them:
// the first store whose Serves takes a request answers it. The list itself is written out
// in store_list.cpp; a new store is a unit of its own and one line there.
// Not synchronised: the server calls it under its own lock.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "testserver/store.h"

namespace velmoran::testserver {

class StoreList {
public:
  StoreList();
  StoreList(const StoreList&) = delete;
  StoreList& operator=(const StoreList&) = delete;

  // The answer of the first store that serves the request, for the connection's logged
  // user; nothing when no store serves it.
  std::optional<StoreAnswer> Answer(const RequestRecord& request, const std::string& user);

  // The store of type T in the list (for the server's own calls and the stores' calls
  // to each other).
  template <class T>
  T& Get() const {
    for (const auto& store : fStores)
      if (auto* found = dynamic_cast<T*>(store.get())) return *found;
    throw std::logic_error(std::string("test server: no store of type ") + typeid(T).name());
  }

private:
  template <class T, class... Args>
  T& Add(Args&&... args) {
    auto store = std::make_unique<T>(std::forward<Args>(args)...);
    T& added = *store;
    fStores.push_back(std::move(store));
    return added;
  }

  std::vector<std::unique_ptr<Store>> fStores;
};

}  // namespace velmoran::testserver
