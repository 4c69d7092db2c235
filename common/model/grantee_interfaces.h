// The grantee interfaces beside IGrantee (common/model/data_class_interface.h): IUser, a user
// of the server, which the record answers for its creator, modifier, version creator and
// check-out user, a change-log row for who made the change and a translation for who changed
// it last; and IGrantees, the grantee lists (client/records/grantees/grantees.h).
#pragma once

#include <string>

#include "common/model/data_class_interface.h"

namespace velmoran {

class IUser : public virtual IGrantee {
public:
  // LANG, the user's language (such as "en-US"); empty when the class has no such field.
  virtual std::string GetLanguage() = 0;
  // Changes the language on the server; the record's LANG stays as it is.
  virtual void ChangeLanguage(const std::string& language) = 0;
};

// Marks the lists of grantees, users, groups and memberships.
class IGrantees : public virtual IBaseInterface {};

}  // namespace velmoran
