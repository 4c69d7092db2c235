// TSessionSettings: settings kept in memory for one session: names (letter case counts) with
// their values as given, no typing.
// Threads: used by one thread at a time.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/base/interfaced_object.h"
#include "common/services/settings_storage.h"

namespace velmoran {

class TSessionSettings : public TInterfacedObject, public ISettingsStorage {
public:
  void Clear() override { fData.clear(); }
  Variant GetValue(const std::string& ident) override { return ValueDefault(ident, Variant()); }
  // Adds the value, or replaces it in its place.
  void SetValue(const std::string& ident, const Variant& value) override;
  void DeleteValue(const std::string& ident) override;
  // In the order the names were first set.
  std::vector<std::string> Identifiers() override;
  bool ValueExists(const std::string& ident) override { return Find(ident) != fData.end(); }
  Variant ValueDefault(const std::string& ident, const Variant& defaultValue) override;

private:
  using TData = std::vector<std::pair<std::string, Variant>>;
  TData::iterator Find(const std::string& ident);

  TData fData;
};

}  // namespace velmoran
