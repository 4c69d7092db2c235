// The test server's system settings, texts by name in the order they were first set. The
// settings store answers "/settings/read" (one row a setting: NAME, VAL), "/settings/update"
// ("NAME" and the text "VAL": a new name is appended, a known one, compared without regard
// to case, gets the text) and "/settings/delete" ("NAME": an unknown name is an error).
// Not synchronised: the server calls it under its own lock.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "testserver/store.h"

namespace velmoran::testserver {

class SettingsStore : public Store {
public:
  bool Serves(const RequestRecord& request) const override;
  StoreAnswer Answer(const RequestRecord& request, const StoreContext& context) override;
  const std::vector<std::pair<std::string, std::string>>& Settings() const { return fSettings; }

private:
  std::vector<std::pair<std::string, std::string>> fSettings;
};

}  // namespace velmoran::testserver
