// Test doubles of a data class's localisation: a table of translations, and a data class
// that answers the table a test sets.
#pragma once

#include <map>
#include <string>

#include "client/records/classes/data_class.h"
#include "client/records/contracts/object_localization.h"
#include "common/base/interfaced_object.h"

namespace velmoran::test {

// Translates by a table; a text without translation stays.
class TTestLocalization : public TInterfacedObject, public virtual IObjectLocalization {
public:
  std::map<std::string, std::string> Texts;
  std::string Get(const std::string& text) override {
    auto found = Texts.find(text);
    return found == Texts.end() ? text : found->second;
  }
};

// A data class that answers the localisation table the test sets.
class TLocalizedClass : public TDataClass {
public:
  using TDataClass::TDataClass;
  RefPtr<IObjectLocalization> Localization() override { return Table; }
  RefPtr<IObjectLocalization> Table;
};

}  // namespace velmoran::test
