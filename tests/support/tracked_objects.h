// Objects that write their destruction into a shared log, for the tests of the counted
// base, the smart pointer and the containers.
#pragma once

#include <string>
#include <vector>

#include "common/base/interfaced_object.h"

namespace velmoran::testing {

using DestroyLog = std::vector<std::string>;

// A counted object with a name.
class TTracked : public TInterfacedObject {
public:
  TTracked(std::string name, DestroyLog* log) : fName(std::move(name)), fLog(log) {}
  ~TTracked() override {
    if (fLog) fLog->push_back(fName);
  }
  const std::string& Name() const { return fName; }

private:
  std::string fName;
  DestroyLog* fLog;
};

// A plain (uncounted) object with a name.
class TPlainTracked {
public:
  TPlainTracked(std::string name, DestroyLog* log) : fName(std::move(name)), fLog(log) {}
  virtual ~TPlainTracked() {
    if (fLog) fLog->push_back(fName);
  }
  const std::string& Name() const { return fName; }

private:
  std::string fName;
  DestroyLog* fLog;
};

}  // namespace velmoran::testing
