// TGranteeValues: the values of a grantee that an add or an edit sends, in the order the
// server takes them.
#pragma once

#include <cstdint>
#include <string>

namespace velmoran {

struct TGranteeValues {
  std::string id;
  std::string name;
  std::string label;
  std::string distinguishedName;
  bool enabled = false;
  int16_t granteeType = 0;
  std::string description;
  std::string occupation;
  std::string title;
  std::string email;
  int32_t lockingPeriod = 0;
};

}  // namespace velmoran
