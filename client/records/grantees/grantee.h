// Grantees: the users and groups of the server, records of the class "SYS$GRANTEE".
//
// TGrantee is the record; TUser (TYP 1) and TGroup (TYP 2) are its kinds, and TGranteeMember
// is a row of a membership list (client/records/grantees/grantees.h). Grantees never travel
// through the generic record requests: saving a new grantee sends "/grantee/add" (right
// "c"), saving a stored one "/grantee/edit" (right "w", also when nothing changed), deleting
// a stored one "/grantee/delete" (right "d"); a grantee that was never stored is dropped
// without a request. LANG is never sent by add or edit; only TUser::ChangeLanguage changes it.
//
// A membership row adds or removes the membership itself, never the grantee: a new row's
// save sends "/grantee/relation/add", its delete "/grantee/relation/delete" (rights "c" and
// "d"), the member first and the group second; saving a stored row is an assertion failure;
// memberships of the group Everyone cannot be removed.
//
// The administrator and developer answers of a user are computed once from its member-of
// list (read on first use) and kept; "root" (any case) always is both; a group never is.
// A user loaded at login without member-of data belongs to no group.
//
// Ownership: counted records. A grantee owns its membership lists; a membership list keeps
// the ID and distinguished name of its grantee and a weak handle on the grantee itself.
//
// Threads: one thread at a time, but for IsAdministrator and IsDeveloper, which rights checks
// on pool threads ask too: fInGroupLock guards their answers.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "client/records/contracts/grantee_values.h"
#include "client/records/core/data_record.h"
#include "common/model/data_class_interface.h"
#include "common/model/data_interface.h"
#include "common/model/grantee_interfaces.h"

namespace velmoran {

inline constexpr const char* kAdministratorsGroupID = "0000000000000000000000000000000A";
inline constexpr const char* kDevelopersGroupID = "0000000000000000000000000000000D";
inline constexpr const char* kEveryoneGroupID = "0000000000000000000000000000000E";
inline constexpr const char* kGranteeClassName = "SYS$GRANTEE";

class TGranteeMembers;
class TDataClasses;
class TDataRecords;
class TSearch;
class TSearches;

// What a membership list holds: the groups of its grantee, or the members of its group.
enum class TGranteeContext : uint8_t { mctxDefault = 0, mctxObject = 1, mctxMemberOf = 2, mctxMembers = 3 };

// The grantee a membership list belongs to.
struct TGranteeOwner {
  std::string id;
  std::string distinguishedName;
  TGranteeContext context = TGranteeContext::mctxDefault;
};

class TGrantee;

// A weak handle on a grantee: counted, held by what must not keep the grantee alive (its
// membership lists, which are counted and may outlive it); the grantee clears it when it
// ends, and it answers none from then on.
class TGranteeHandle : public TInterfacedObject {
public:
  explicit TGranteeHandle(TGrantee* grantee) noexcept : fGrantee(grantee) {}
  TGrantee* Grantee() const noexcept { return fGrantee.load(); }

private:
  friend class TGrantee;
  std::atomic<TGrantee*> fGrantee;
};

class TGrantee : public TDataRecord, public virtual IGrantee {
public:
  enum TGranteeField : uint8_t {
    gfName,
    gfLabel,
    gfDistinguishedName,
    gfEnabled,
    gfDescription,
    gfGranteeType,
    gfOccupation,
    gfLockingPeriod,
    gfTitle,
    gfLanguage,
    gfEmail,
    gfCount
  };

  // A grantee of the class in the list (null: none); the field indexes are resolved here.
  TGrantee(TRecordSession* session, IDataClass* dataClass, IRecordList* records);
  ~TGrantee() override;
  // A grantee outside any list on a new bootstrap grantee class ("$grantee.def"). The kind
  // made is the template argument, in place of a class reference whose constructor is virtual.
  template <class T = TGrantee>
  static RefPtr<T> Create(TRecordSession* session) {
    RefPtr<TGrantee> made = CreateOnBootstrapClass(session, [](TRecordSession* s, IDataClass* dataClass) {
      return RefPtr<TGrantee>(New<T>(s, dataClass, nullptr));
    });
    return RefPtr<T>(static_cast<T*>(made.get()));
  }

  RefPtr<TRecord> CreateRecord() override;
  std::string ObjectType() const override { return "GRANTEE"; }
  std::string KeyField() const override { return "ID"; }
  // Takes the source's membership lists (when it holds them) and cached answers.
  void Assign(TRecord* source) override;
  // In place of the record's save road: right "c" and the grantee add for a new grantee,
  // right "w" and the grantee edit for a stored one; none of the road's steps (system
  // dates, hash, change log, permanent-change events) runs.
  void BeforeSave(bool& allowSave) override;
  // In place of the record's delete road: right "d" and the grantee delete for a stored
  // grantee, nothing for one never stored; the grantee then leaves its list at once.
  void BeforeDelete(bool& allowDelete, bool& keepDeleted) override;

  // --- Fields (empty text, false or 0 for a field the class lacks; setters then store nothing)
  std::string Text(TGranteeField field) const;
  void SetValue(TGranteeField field, const Variant& value);
  void SetText(TGranteeField field, const std::string& value) { SetValue(field, Variant(value)); }
  std::string Name() const { return Text(gfName); }
  int16_t GranteeType() const;
  int32_t LockingPeriod() const;
  bool Enabled() const;
  bool IsUser() const { return GranteeType() == 1; }
  bool IsGroup() const { return GranteeType() == 2; }
  bool IsRoot() const;
  bool IsStored() const { return Status() != usNew && Status() != usNewDeleted; }
  // The values an add or edit sends.
  TGranteeValues Values() const;

  // --- IGrantee
  std::string GetID() override { return ID(); }
  std::string GetName() override { return Name(); }
  // Nothing for the current name; EAccessDenied for a stored grantee.
  void SetName(const std::string& value) override;
  std::string GetLabel() override { return Text(gfLabel); }
  void SetLabel(const std::string& value) override { SetText(gfLabel, value); }
  std::string GetDistinguishedName() override { return Text(gfDistinguishedName); }
  void SetDistinguishedName(const std::string& value) override { SetText(gfDistinguishedName, value); }
  bool GetEnabled() override { return Enabled(); }
  void SetEnabled(bool value) override { SetText(gfEnabled, value ? "T" : "F"); }
  std::string GetDescription() override { return Text(gfDescription); }
  void SetDescription(const std::string& value) override { SetText(gfDescription, value); }
  int16_t GetGranteeType() override { return GranteeType(); }
  void SetGranteeType(int16_t value) override { SetValue(gfGranteeType, Variant(static_cast<uint16_t>(value))); }
  std::string GetEmail() override { return Text(gfEmail); }
  void SetEmail(const std::string& value) override { SetText(gfEmail, value); }
  // A group of exactly that NAME is in the member-of list.
  bool IsMemberOf(const std::string& groupName) override;
  bool IsAdministrator() override;
  bool IsDeveloper() override;

  // --- A user's password and language (for any row of a user: a member of a group too)
  std::string Language() const { return Text(gfLanguage); }
  // Right "p", then the request; the session encrypts the passwords.
  void ChangePassword(const std::string& password, const std::string& oldPassword);
  void ResetPassword(const std::string& newPassword);
  // No right check; the record's LANG stays as it is.
  void ChangeLanguage(const std::string& language);

  // --- Memberships: made and read on first use, then kept as they are.
  TGranteeMembers* GetGranteeMemberOf();
  TGranteeMembers* GetGranteeMembers();
  // The grantee's weak handle, made on first use.
  RefPtr<TGranteeHandle> Handle();

  // --- Named fields and the grantee's lists (grantee_details.cpp)
  std::string GetOccupation() const { return Text(gfOccupation); }
  void SetOccupation(const std::string& value) { SetText(gfOccupation, value); }
  std::string GetTitle() const { return Text(gfTitle); }
  void SetTitle(const std::string& value) { SetText(gfTitle, value); }
  // LOCKPER (0 for no number), stored as a signed 32-bit number.
  int32_t GetLockingPeriod() const { return LockingPeriod(); }
  void SetLockingPeriod(int32_t value) { SetValue(gfLockingPeriod, Variant(value)); }
  // The data classes the logged user may read: made and opened on first use, then kept.
  TDataClasses* GetDataClasses();
  // The list when it was made already, else null (makes nothing).
  TDataClasses* BuiltDataClasses() const;
  // Lets go of the list (the logout breaks the user's hold on the classes, which may hold the
  // user through their rights); the next GetDataClasses reads it anew.
  void ReleaseDataClasses();
  // The saved searches: made and opened on first use, then kept.
  TSearches* GetSearches();
  // A new saved search of the session's "SYS$SEARCH" class, in no list (EClientError when
  // the session has no such class).
  RefPtr<TSearch> CreateSearch();

protected:
  // The membership list of the context, made now (not read) when missing.
  TGranteeMembers* MembershipList(TGranteeContext context, bool open);

private:
  // The grantee that `make` builds on a new bootstrap grantee class.
  static RefPtr<TGrantee> CreateOnBootstrapClass(TRecordSession* session,
                                                 RefPtr<TGrantee> (*make)(TRecordSession*, IDataClass*));
  // The groups whose membership InGroup keeps.
  enum TKnownGroup { kgAdministrators, kgDevelopers, kgCount };
  struct TGroupAnswer {
    bool answer = false;
    bool computed = false;
  };
  // Whether the user is in the group (computed once, under fInGroupLock: rights checks on pool
  // threads ask too).
  bool InGroup(TKnownGroup group);
  const Variant& Value(TGranteeField field) const;

  std::array<int32_t, gfCount> fIndex{};
  RefPtr<TGranteeMembers> fGranteeMemberOf;
  RefPtr<TGranteeMembers> fGranteeMembers;
  RefPtr<TGranteeHandle> fHandle;  // cleared when the grantee ends
  RefPtr<TDataRecords> fDataClasses;  // a TDataClasses once made
  RefPtr<TDataRecords> fSearches;     // a TSearches once made
  // Guards fInGroup. Recursive: reading the memberships may check a right of this very user,
  // which finds the answer being computed (false until then), as a single thread always did.
  std::recursive_mutex fInGroupLock;
  std::array<TGroupAnswer, kgCount> fInGroup{};
};

class TUser : public TGrantee, public virtual IUser {
public:
  using TGrantee::TGrantee;
  // --- IUser
  std::string GetLanguage() override { return Language(); }
  void ChangeLanguage(const std::string& language) override { TGrantee::ChangeLanguage(language); }

  // A user outside any list on a new bootstrap grantee class: TGrantee::Create<TUser>, in
  // the form the session builds the logged user with.
  static RefPtr<TUser> Create(TRecordSession* session) { return TGrantee::Create<TUser>(session); }
  RefPtr<TRecord> CreateRecord() override;

  using TDataRecord::Load;
  // The row at `index` of `data`; the user's ACL becomes the grantee class's. The groups of
  // the user from `memberOf`; without it the user belongs to no group (never read).
  void Load(IData* data, int32_t index, IData* memberOf);
};

class TGroup : public TGrantee {
public:
  using TGrantee::TGrantee;
  RefPtr<TRecord> CreateRecord() override;
};

// A row of a membership list: a member of the list's group, or a group of the list's grantee.
class TGranteeMember : public TGrantee {
public:
  TGranteeMember(TRecordSession* session, IDataClass* dataClass, IRecordList* records, TGranteeOwner owner);
  RefPtr<TRecord> CreateRecord() override;
  void BeforeSave(bool& allowSave) override;
  void BeforeDelete(bool& allowDelete, bool& keepDeleted) override;
  const TGranteeOwner& Owner() const noexcept { return fOwner; }

private:
  TGranteeOwner fOwner;
};

}  // namespace velmoran
