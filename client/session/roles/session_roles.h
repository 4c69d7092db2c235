// TSessionRoles: what every role of the session shares (client/session/roles/): it hands out the
// session's other roles. The roles do not stand on one another; a holder of one role that needs
// another asks for it here (host.LoginState().op()) and includes that role's header. TSession
// implements it, answering itself. Each role is also the session as the holder of the script
// context that objects made for it take over (TSessionBase, common/base/v8_object.h), so any role
// may be handed to a record, a list or a script object made for the session.
//
// Threads: any.
#pragma once

namespace velmoran {

class TRecordSession;
class TSessionCachesAndSettings;
class TSessionLoginState;
class TSessionScriptHost;
class TSessionTypedLists;

class TSessionRoles {
public:
  // The record gateway: the requests of records and lists (client/records/contracts/record_session.h).
  virtual TRecordSession& RecordGateway() noexcept = 0;
  // The host of the session's script engine and context.
  virtual TSessionScriptHost& ScriptHost() noexcept = 0;
  // The login: whether and who is logged in, the communication session.
  virtual TSessionLoginState& LoginState() noexcept = 0;
  // The caches and settings kept besides the lists.
  virtual TSessionCachesAndSettings& CachesAndSettings() noexcept = 0;
  // The lists by type.
  virtual TSessionTypedLists& TypedLists() noexcept = 0;

protected:
  TSessionRoles() = default;
  ~TSessionRoles() = default;
};

// The record gateway, and the script host, of the role's session; null for no role.
inline TRecordSession* RecordGatewayOf(TSessionRoles* role) noexcept { return role ? &role->RecordGateway() : nullptr; }
inline TSessionScriptHost* ScriptHostOf(TSessionRoles* role) noexcept { return role ? &role->ScriptHost() : nullptr; }

}  // namespace velmoran
