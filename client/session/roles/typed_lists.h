// TSessionTypedLists: the session's lists by type (users, groups, icons, storages,
// certificates, ...; client/session/session_lists.h says how a list is built and kept), and
// the lists of lower layers whose making the session says here. A list's making reaches the
// session's other roles through it (TSessionRoles). TSession implements it; a caller that holds
// a TSession reaches it through TypedListsOf, a script class through
// ScriptRole<TSessionTypedLists>.
//
// Threads: any (client/session/session_lists.h).
#pragma once

#include "client/session/roles/session_roles.h"
#include "client/session/session_lists.h"
#include "common/base/session_hold.h"
#include "common/base/v8_object.h"

namespace velmoran {

class IIconList;
class TDataClasses;
class TGrantees;
class TGroups;
class TLinkDestinations;
class TLocalizations;
class TNewFileTemplates;
class TServerSettings;
class TSession;
class TSessionSettings;
class TUsers;

class TSessionTypedLists : public virtual TSessionBase, public virtual TSessionRoles {
public:
  // The session's list of type T, built on first use; null while the session has none. A
  // closed session (common/base/session_hold.h) builds none again: SessionClosedError.
  template <class T>
  RefPtr<T> List() {
    if (IsSessionClosed(this)) SessionClosedError();
    return fLists.Get<T>(*this);
  }

  // The named lists, each List<T>() of its type (session_named_lists.cpp).
  RefPtr<TUsers> GetUsers();
  RefPtr<TGroups> GetGroups();
  RefPtr<TGrantees> GetGrantees();
  RefPtr<TServerSettings> GetServerSettings();
  RefPtr<TLinkDestinations> GetLinkDestinations();
  RefPtr<TNewFileTemplates> GetNewFileTemplates();

protected:
  TSessionTypedLists() = default;

  TSessionLists fLists;
};

// The session's list of all data classes: made for a logged-in session (null while nobody
// is logged in), then read from the server, its class metadata brought up to date and its
// folder kept from the cache cleaner (session_caches.cpp).
template <>
struct TSessionList<TDataClasses> {
  static RefPtr<TDataClasses> Make(TSessionTypedLists& session);
  static void Complete(TSessionTypedLists& session, TDataClasses& classes);
};

// The session's own settings, kept in memory: made on first use, also before login, and
// released at logout with the other lists (session_caches.cpp).
template <>
struct TSessionList<TSessionSettings> {
  static RefPtr<TSessionSettings> Make(TSessionTypedLists& session);
};

// The icons of "SYS$ICON" sorted by NAME, opened once it stands as the session's (a failed
// opening keeps it) (session_system_lists.cpp); none when the session has no such class.
template <>
struct TSessionList<IIconList> {
  static RefPtr<IIconList> Make(TSessionTypedLists& session);
  static void Complete(TSessionTypedLists& session, IIconList& list);
};

// The translations of the session's language (session_system_lists.cpp): none while the
// session has no language; filled once it stands as the session's.
template <>
struct TSessionList<TLocalizations> {
  static RefPtr<TLocalizations> Make(TSessionTypedLists& session);
  static void Complete(TSessionTypedLists& session, TLocalizations& list);
};

// The session's typed lists.
TSessionTypedLists& TypedListsOf(TSession& session) noexcept;

}  // namespace velmoran
