// The grantee lists: TGrantees (every grantee), TUsers, TGroups and the membership lists
// TGranteeMembers. Each opens through its own request instead of the record read: "/grantee/read"
// (with TYP 1 for users, 2 for groups), "/grantee/members" (the members of a group) or
// "/grantee/memberof" (the groups of a grantee). An open list is not read again; no
// condition, sorting or archive switch applies.
//
// The list's class is the session's "SYS$GRANTEE", or the bootstrap grantee class when the
// session has none. A new grantee (Add) is an enabled "grantee" labelled "new grantee" with
// empty texts and locking period 0; users get TYP 1, groups TYP 2. Nothing reaches the
// server before the grantee is saved, except for Add(grantee), which saves the copy at once.
//
// Ownership: counted lists owning their records.
//
// Threads: one thread at a time.
#pragma once

#include <string>

#include "client/records/contracts/record_session.h"
#include "client/records/grantees/grantee.h"
#include "client/records/list/data_records.h"

namespace velmoran {

class TGrantees : public TDataRecords, public virtual IGrantees {
public:
  explicit TGrantees(TRecordSession* session);
  // A list of grantees of the given class.
  TGrantees(TRecordSession* session, IDataClass* dataClass);

  void Open() override;
  std::string ObjectType() const override { return "GRANTEE"; }
  std::string KeyField() const override { return "ID"; }
  RefPtr<TRecord> CreateRecord() override;
  RefPtr<TRecords> CreateRecords() override;
  void AfterAdd(TRecord* record) override;
  // Only another grantee list; plain exception "<class> cannot be assigned to TGrantees".
  void Assign(TRecords* source) override;
  // Always refused: grantees are added with Add.
  RefPtr<TRecord> Append(TRecord* record, bool makeCopy, bool lockEvents, bool attach) override;

  TGrantee* Get(int32_t index) const { return TRecords::Get<TGrantee>(index); }
  TGrantee* GetByID(const std::string& id) const;
  TGrantee* GetByName(const std::string& name) const;
  // A new grantee, enabled (every add of the list: AddRecord too). Answers the record as the
  // record list's Add does, as a smart pointer cannot be a covariant result.
  RefPtr<TRecord> Add() override;
  // A new enabled grantee with that name and label; nothing is sent before it is saved.
  RefPtr<TGrantee> Add(const std::string& name, const std::string& label);
  // A new grantee with every value of the given one whose field this list's class has
  // (the ID too), saved at once.
  RefPtr<TGrantee> Add(TGrantee* grantee);

  // The session keeps one list of each kind (client/session/session_lists.h).
  template <class Session>
  static RefPtr<TGrantees> MakeSessionList(Session& session) {
    return session.LoginState().IsLoggedIn() ? RefPtr<TGrantees>(New<TGrantees>(&session.RecordGateway())) : nullptr;
  }
  // The session's lists of grantees, users and groups are opened once they stand as the
  // session's (a failed opening keeps them), and then they and every active record are
  // strong script objects, so that their script objects keep their identity; the logout
  // makes them weak again (JSMakeWeak with the records).
  template <class Session>
  static void CompleteSessionList(Session&, TGrantees& list) {
    list.Open();
    list.JSMakeStrong(true);
  }

protected:
  // The data to load when the list opens; the type of grantee read (0 every one).
  virtual RefPtr<IData> ReadGrantees();
  virtual int16_t GranteeTypeOfNew() const { return 0; }
};

class TUsers : public TGrantees {
public:
  using TGrantees::TGrantees;
  RefPtr<TRecord> CreateRecord() override;
  RefPtr<TRecords> CreateRecords() override;
  TUser* Get(int32_t index) const { return TRecords::Get<TUser>(index); }
  TUser* GetByID(const std::string& id) const { return dynamic_cast<TUser*>(TGrantees::GetByID(id)); }
  TUser* GetByName(const std::string& name) const { return dynamic_cast<TUser*>(TGrantees::GetByName(name)); }
  template <class Session>
  static RefPtr<TUsers> MakeSessionList(Session& session) {
    return session.LoginState().IsLoggedIn() ? RefPtr<TUsers>(New<TUsers>(&session.RecordGateway())) : nullptr;
  }

protected:
  RefPtr<IData> ReadGrantees() override;
  int16_t GranteeTypeOfNew() const override { return 1; }
};

class TGroups : public TGrantees {
public:
  using TGrantees::TGrantees;
  RefPtr<TRecord> CreateRecord() override;
  RefPtr<TRecords> CreateRecords() override;
  TGroup* Get(int32_t index) const { return TRecords::Get<TGroup>(index); }
  TGroup* GetByID(const std::string& id) const { return dynamic_cast<TGroup*>(TGrantees::GetByID(id)); }
  TGroup* GetByName(const std::string& name) const { return dynamic_cast<TGroup*>(TGrantees::GetByName(name)); }
  template <class Session>
  static RefPtr<TGroups> MakeSessionList(Session& session) {
    return session.LoginState().IsLoggedIn() ? RefPtr<TGroups>(New<TGroups>(&session.RecordGateway())) : nullptr;
  }

protected:
  RefPtr<IData> ReadGrantees() override;
  int16_t GranteeTypeOfNew() const override { return 2; }
};

class TGranteeMembers : public TGrantees {
public:
  // The list of the grantee in the context (its groups, or the members of its group), on the
  // grantee's class (the logged user's lists need no class list). The grantee is held by its
  // weak handle, not counted: it holds its own two lists.
  TGranteeMembers(TRecordSession* session, TGrantee* grantee, TGranteeContext context);
  // A list of the owner's memberships on the class given, for the grantee of the handle (none:
  // no grantee object).
  TGranteeMembers(TRecordSession* session, IDataClass* dataClass, TGranteeOwner owner,
                  RefPtr<TGranteeHandle> grantee = nullptr);
  RefPtr<TRecord> CreateRecord() override;
  RefPtr<TRecords> CreateRecords() override;
  // Takes the grantee and the owner (ID, distinguished name, context) of a membership-list
  // source as well.
  void Assign(TRecords* source) override;
  TGranteeMember* Get(int32_t index) const { return TRecords::Get<TGranteeMember>(index); }
  TGranteeMember* GetByID(const std::string& id) const { return dynamic_cast<TGranteeMember*>(TGrantees::GetByID(id)); }
  TGranteeMember* GetByName(const std::string& name) const {
    return dynamic_cast<TGranteeMember*>(TGrantees::GetByName(name));
  }
  const TGranteeOwner& Owner() const noexcept { return fOwner; }
  // The grantee whose list this is; null once that grantee has ended, and for a list made
  // without one.
  TGrantee* Grantee() const noexcept { return fGrantee ? fGrantee->Grantee() : nullptr; }
  TGranteeContext GranteeContext() const noexcept { return fOwner.context; }

protected:
  // Members or groups of the owner; nothing (the list stays closed) for another context.
  RefPtr<IData> ReadGrantees() override;

private:
  TGranteeOwner fOwner;
  RefPtr<TGranteeHandle> fGrantee;  // weak: the grantee holds the list
};

}  // namespace velmoran
