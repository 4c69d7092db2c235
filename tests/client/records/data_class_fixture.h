// What the data class tests share: a class list that stands in for the session's and the
// user's (a plain vector), a recording session whose logged user is an administrator, and
// class records made as the class list makes them.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "client/records/data_class.h"
#include "client/records/data_classes.h"
#include "support/class_model_helpers.h"
#include "support/fake_record_session.h"

namespace velmoran::test {

class TTestDataClasses : public TDataClasses {
public:
  TDataClass* GetByID(const std::string& id) override { return Find([&](TDataClass* c) { return c->GetID() == id; }); }
  TDataClass* GetByName(const std::string& name) override {
    return Find([&](TDataClass* c) { return c->GetName() == name; });
  }
  TDataClass* GetByJSName(const std::string& jsName) override {
    return Find([&](TDataClass* c) { return c->GetJSName() == jsName; });
  }
  void AppendClass(TDataClass* dataClass) override { Items.emplace_back(dataClass); }
  void RemoveClass(TDataClass* dataClass) override {
    auto at = std::find(Items.begin(), Items.end(), RefPtr<TDataClass>(dataClass));
    if (at != Items.end()) Items.erase(at);
  }
  // How often the class stands in the list.
  size_t Occurrences(TDataClass* dataClass) const {
    return static_cast<size_t>(std::count(Items.begin(), Items.end(), RefPtr<TDataClass>(dataClass)));
  }

  std::vector<RefPtr<TDataClass>> Items;

private:
  template <class Match>
  TDataClass* Find(Match match) {
    for (const RefPtr<TDataClass>& c : Items)
      if (match(c.get())) return c.get();
    return nullptr;
  }
};

// An ordinary id (no system class) and the id of a class the system needs.
inline const std::string kClassID = "5" + std::string(31, '0');
inline const std::string kSystemClassID = std::string(26, '0') + "00000A";

struct DataClassFixture {
  DataClassFixture() {
    session.DataClasses = &classes;
    session.UserDataClasses = &userClasses;
    session.User->SetAdministrator(true);
  }
  // A new class record, as a class list makes one (FLAGS 0x80C00).
  RefPtr<TDataClass> NewClass() {
    return RefPtr<TDataClass>(static_cast<TDataClass*>(session.GetChickenEggDataClass()->CreateRecord().get()));
  }
  // A class record as the server gave it: stored, with ID, NAME (also its label and script
  // name), FLAGS and, when asked, BASE; its definition is not loaded.
  RefPtr<TDataClass> Stored(const std::string& id, const std::string& name, int32_t flags,
                            const std::string& base = {}) {
    RefPtr<TDataClass> c = NewClass();
    StoreClassValues(*c, id, name, flags, base);
    return c;
  }
  // A stored class that the session's list holds.
  RefPtr<TDataClass> Listed(const std::string& id, const std::string& name, int32_t flags,
                            const std::string& base = {}) {
    RefPtr<TDataClass> c = Stored(id, name, flags, base);
    classes.AppendClass(c.get());
    return c;
  }

  TFakeRecordSession session;
  TTestDataClasses classes, userClasses;
};

}  // namespace velmoran::test
