// What the data class tests share: a class list that stands in for the session's and the
// user's (a plain vector), a recording session whose logged user is an administrator, and
// class records made as the class list makes them.
#pragma once

#include <string>

#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "support/class_model_helpers.h"
#include "common/services/environment.h"
#include "support/fake_record_session.h"
#include "support/scoped_cache_root.h"

namespace velmoran::test {

// The session's and the user's class lists, with a count of how often a class stands in
// one.
class TTestDataClasses : public TDataClasses {
public:
  using TDataClasses::TDataClasses;
  size_t Occurrences(TDataClass* dataClass) const {
    size_t n = 0;
    for (int32_t i = 0; i < Count(); ++i) if (Get(i) == dataClass) ++n;
    return n;
  }
  bool Empty() const { return Count() == 0; }
};

// An ordinary id (no system class) and the id of a class the system needs.
inline const std::string kClassID = "5" + std::string(31, '0');
inline const std::string kSystemClassID = std::string(26, '0') + "00000A";

// Class records on a recording session with both class lists and a cache root of their
// own (saving a class writes its cached texts).
struct DataClassFixture {
  DataClassFixture() {
    session.DataClasses = classes.get();
    session.UserDataClasses = userClasses.get();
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
    classes->AppendClass(c.get());
    return c;
  }

  velmoran::testing::ScopedCacheRoot cacheRoot;
  velmoran::testing::TempDir& root = cacheRoot.dir;
  TFakeRecordSession session;
  RefPtr<TTestDataClasses> classes = New<TTestDataClasses>(&session, true);
  RefPtr<TTestDataClasses> userClasses = New<TTestDataClasses>(&session, false);
};

}  // namespace velmoran::test
