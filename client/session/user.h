// TUser: the logged-in user as the session holds it, a data record of the grantee class
// ("SYS$GRANTEE") loaded from the login's answer: the user's row and the groups the user
// belongs to. TUserGrantee shows it to records as IGrantee.
//
// Memberships come only from the login's answer: a user loaded without them belongs to no
// group, and the list is never read from the server. The administrator and developer
// answers follow from the loaded groups (and the name "root", which is always both).
//
// Not synchronised: loaded once at login on the session's thread, read afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "client/records/record/data_record.h"
#include "common/model/data_class_interface.h"
#include "common/model/data_interface.h"

namespace velmoran {

inline constexpr const char* kAdministratorsGroupID = "0000000000000000000000000000000A";
inline constexpr const char* kDevelopersGroupID = "0000000000000000000000000000000D";

// Whether a row of the data has exactly that text in the field (false without data or
// without the field).
bool DataHasText(IData* data, const std::string& field, const std::string& text);

class TUser : public TDataRecord {
public:
  // The fields a grantee accessor reads; -1 for a field the class lacks.
  enum TGranteeField : uint8_t { gfName, gfLabel, gfDistinguishedName, gfEnabled, gfDescription, gfGranteeType,
                                 gfOccupation, gfLockingPeriod, gfTitle, gfLanguage, gfEmail, gfCount };

  // A user outside any list on the grantee class.
  TUser(TRecordSession* session, IDataClass* granteeClass);
  // A user outside any list on a new bootstrap grantee class ("$grantee.def").
  static RefPtr<TUser> Create(TRecordSession* session);

  RefPtr<TRecord> CreateRecord() override;
  std::string ObjectType() const override { return "GRANTEE"; }

  using TDataRecord::Load;
  // The row at `index` of `data`; the groups of the user from `memberOf` (null: none).
  void Load(IData* data, int32_t index, IData* memberOf);

  std::string Text(TGranteeField field) const;
  // Stores the value through the full setter; nothing when the class lacks the field.
  void SetValue(TGranteeField field, const Variant& value);
  void SetText(TGranteeField field, const std::string& value) { SetValue(field, Variant(value)); }
  std::string Name() const { return Text(gfName); }
  std::string Language() const { return Text(gfLanguage); }
  bool Enabled() const;
  int16_t GranteeType() const;
  bool IsUser() const { return GranteeType() == 1; }
  bool IsRoot() const;
  // Whether a loaded group has that NAME (exact comparison).
  bool IsMemberOf(const std::string& groupName) const;
  // Whether a loaded group has that ID (exact comparison).
  bool IsMemberOfID(const std::string& groupID) const;
  bool IsAdministrator() const { return IsRoot() || (IsUser() && IsMemberOfID(kAdministratorsGroupID)); }
  bool IsDeveloper() const { return IsRoot() || (IsUser() && IsMemberOfID(kDevelopersGroupID)); }
  // The loaded groups; null when the login sent none.
  IData* MemberOf() const noexcept { return fMemberOf.get(); }

private:
  const Variant& Value(TGranteeField field) const;

  std::array<int32_t, gfCount> fIndex{};
  RefPtr<IData> fMemberOf;
};

// The logged user as IGrantee (holds the user).
class TUserGrantee : public TInterfacedObject, public virtual IGrantee {
public:
  explicit TUserGrantee(TUser* user) : fUser(user) {}
  TUser* User() const noexcept { return fUser.get(); }

  std::string GetID() override;
  std::string GetName() override { return fUser->Name(); }
  void SetName(const std::string& value) override { fUser->SetText(TUser::gfName, value); }
  std::string GetLabel() override { return fUser->Text(TUser::gfLabel); }
  void SetLabel(const std::string& value) override { fUser->SetText(TUser::gfLabel, value); }
  std::string GetDistinguishedName() override { return fUser->Text(TUser::gfDistinguishedName); }
  void SetDistinguishedName(const std::string& value) override {
    fUser->SetText(TUser::gfDistinguishedName, value);
  }
  bool GetEnabled() override { return fUser->Enabled(); }
  void SetEnabled(bool value) override { fUser->SetText(TUser::gfEnabled, value ? "T" : "F"); }
  std::string GetDescription() override { return fUser->Text(TUser::gfDescription); }
  void SetDescription(const std::string& value) override { fUser->SetText(TUser::gfDescription, value); }
  int16_t GetGranteeType() override { return fUser->GranteeType(); }
  void SetGranteeType(int16_t value) override {
    fUser->SetValue(TUser::gfGranteeType, Variant(static_cast<uint16_t>(value)));
  }
  std::string GetEmail() override { return fUser->Text(TUser::gfEmail); }
  void SetEmail(const std::string& value) override { fUser->SetText(TUser::gfEmail, value); }
  bool IsMemberOf(const std::string& groupName) override { return fUser->IsMemberOf(groupName); }
  bool IsAdministrator() override { return fUser->IsAdministrator(); }
  bool IsDeveloper() override { return fUser->IsDeveloper(); }

private:
  RefPtr<TUser> fUser;
};

}  // namespace velmoran
