// The logged-in user: the session holds it as the records' grantee user (TUser of
// client/records/grantees/grantee.h), loaded from the login's answer: the user's row and the
// groups the user belongs to. Memberships come only from the login's answer: a user loaded
// without them belongs to no group, and the list is never read from the server.
#pragma once

#include <string>

#include "common/model/data_interface.h"

namespace velmoran {

// Whether a row of the data has exactly that text in the field (false without data or
// without the field).
bool DataHasText(IData* data, const std::string& field, const std::string& text);

}  // namespace velmoran
