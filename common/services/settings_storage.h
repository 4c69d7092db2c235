// ISettingsStorage: named values of one store, as the session offers its local, session and
// server settings to the rest of the client and to scripts.
#pragma once

#include <string>
#include <vector>

#include "common/base/base_interface.h"
#include "common/base/variant.h"

namespace velmoran {

inline constexpr const char* IID_ISettingsStorage = "{7A9E2993-9F41-4362-AE36-E9FA60EE2048}";

class ISettingsStorage : public virtual IBaseInterface {
public:
  // Removes every value of the store.
  virtual void Clear() = 0;
  // The value, Unassigned when there is none.
  virtual Variant GetValue(const std::string& ident) = 0;
  virtual void SetValue(const std::string& ident, const Variant& value) = 0;
  virtual void DeleteValue(const std::string& ident) = 0;
  virtual std::vector<std::string> Identifiers() = 0;
  virtual bool ValueExists(const std::string& ident) = 0;
  virtual Variant ValueDefault(const std::string& ident, const Variant& defaultValue) = 0;
};

}  // namespace velmoran
