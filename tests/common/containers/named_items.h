// Test helper of the list tests: items with a name that note their destruction in a log,
// and the names of a list's items in order.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/base/interfaced_object.h"

namespace velmoran::testing_support {

class IName : public virtual IBaseInterface {
public:
  virtual std::string Name() = 0;
};

class TNamed : public TInterfacedObject, public virtual IName {
public:
  TNamed(std::string name, std::vector<std::string>* log) : fName(std::move(name)), fLog(log) {}
  ~TNamed() override {
    if (fLog) fLog->push_back(fName);
  }
  std::string Name() override { return fName; }

private:
  std::string fName;
  std::vector<std::string>* fLog;
};

template <class List>
std::vector<std::string> Names(const List& items) {
  std::vector<std::string> names;
  for (const RefPtr<IName>& item : items) names.push_back(item ? item->Name() : "<null>");
  return names;
}

}  // namespace velmoran::testing_support
