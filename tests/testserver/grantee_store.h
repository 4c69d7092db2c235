// The test server's users and groups. Grantees are the records of "SYS$GRANTEE" in the
// record store (fixtures put them there); the members of a group are the IDs in the text
// array of the group's field "MEMBERS", in the order they joined. The grantee store answers:
//  - "/grantee/read" every grantee, or those of "TYP" (1 users, 2 groups), by ID;
//    "/grantee/members" the members of the group "ID" in their order, "/grantee/memberof"
//    the groups of the grantee "ID" by group ID; rows without "MEMBERS";
//  - "/grantee/add" and "/grantee/edit" with the eleven values (ID, NAME, LABEL, DSDN,
//    ENABLED kept as "T" or "F", TYP, DESCRIPTION, OCCUPATION, TITLE, EMAIL, LOCKPER): an
//    add needs a new ID and a NAME no other grantee has (compared without regard to case),
//    an edit an existing grantee whose NAME stays; "/grantee/delete" removes the grantee
//    and its memberships;
//  - "/grantee/relation/add" and "/grantee/relation/delete" with "GRANTEE" (the member) and
//    "GRANTEE_PARENT" (a group): a member joins once, the parent must be a group, and nobody
//    leaves the group Everyone;
//  - "/grantee/password/reset", "/grantee/password/change" and "/grantee/language/change"
//    for an existing grantee; a change of the language sets its LANG.
// Each change needs the connection's user to be a member of the administrators group, but
// a user may change the own password and language. A refused request changes nothing.
// Not synchronised: the server calls it under its own lock.
#pragma once

#include <string>

#include "testserver/store.h"

namespace velmoran::testserver {

inline constexpr const char kGranteeClass[] = "SYS$GRANTEE";
inline constexpr const char kAdministratorsID[] = "0000000000000000000000000000000A";
inline constexpr const char kDevelopersID[] = "0000000000000000000000000000000D";
inline constexpr const char kEveryoneID[] = "0000000000000000000000000000000E";

class GranteeStore : public Store {
public:
  bool Serves(const RequestRecord& request) const override;
  StoreAnswer Answer(const RequestRecord& request, const StoreContext& context) override;
};

}  // namespace velmoran::testserver
