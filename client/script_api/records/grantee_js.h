// The script classes `__grantee` (over TGrantee, extending `__record`) and `__grantees` (over
// TGrantees, extending `__records`): users and groups and lists of them. Neither can be made
// by scripts. `__grantee` answers isGroup, isRoot, isAdministrator, isDeveloper, members,
// memberOf, isMemberOf(group name or grantee), resetPassword(newPassword) and the static
// fixed grantees admin, everyone and dev; `__grantees` answers its records by index, length,
// add(name, label) or add(grantee), and refuses append and delete.
//
// The fixed grantees belong to the session: made on first use on the session's grantee
// class (never read from or written to the server), the same object on every later read,
// and gone with the session.
//
// Threads: the engine's thread.
#pragma once

#include <string>

#include "client/records/grantees/grantees.h"
#include "common/base/variant.h"

namespace velmoran {

class Tv8Context;
class Tv8Engine;
class TRecordSession;
class TSessionScriptHost;

struct TGranteeJS {
  // The fixed grantee of the session: "admin", "all" (everyone) or "dev".
  static RefPtr<TGrantee> FixedGrantee(TSessionScriptHost& session, const std::string& name);
  // A group name, or a grantee whose NAME is used; any other value is refused.
  static bool _is_member_of(TGrantee* grantee, const Variant& group);
  // Only for an administrator; nothing for a group; refused for a directory user. A user is
  // known by its type, so that a member read from a group is one too.
  static void _reset_password(TRecordSession& session, TGrantee* grantee, const std::string& newPassword);
  // A name and a label, or a grantee to copy; anything else is refused.
  static RefPtr<TGrantee> _add(TGrantees* grantees, const Variant& nameOrGrantee, const Variant& label);
};

// The members of `__grantee` and `__grantees`, whose classes the engine has already.
void RegisterGranteeChain(Tv8Engine& engine);
void RegisterGranteesChain(Tv8Engine& engine);

}  // namespace velmoran
