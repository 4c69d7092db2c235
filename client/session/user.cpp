/*
 * Holds the logged-in user as a record whose grantee fields are reached by index. The constructor
 * looks up each field's index once; reading then goes through Value and writing through SetValue,
 * and both tolerate a field the class lacks. Loading brings in the user's row and groups, and the
 * membership answers search those groups.
 */
#include "client/session/user.h"

#include "common/base/string_helpers.h"
#include "common/base/var_utils.h"

namespace velmoran {

namespace {

// The order must be that of TGranteeField, since the constructor pairs name and index by position.
constexpr const char* kFieldNames[TUser::gfCount] = {"NAME", "LABEL", "DSDN", "ENABLED", "DESCRIPTION", "TYP",
                                                     "OCCUPATION", "LOCKPER", "TITLE", "LANG", "EMAIL"};

const Variant& NoValue() {
  // Static, because Value hands out a reference that must outlive the call.
  static const Variant none{};
  return none;
}

}  // namespace

TUser::TUser(TRecordSession* session, IDataClass* granteeClass) : TDataRecord(session, granteeClass, nullptr) {
  for (int32_t i = 0; i < gfCount; ++i) fIndex[static_cast<size_t>(i)] = IndexOfField(kFieldNames[i]);
}

RefPtr<TUser> TUser::Create(TRecordSession* session) {
  RefPtr<TDataClass> granteeClass = TDataClass::CreateChickenEggGrantee(session);
  return RefPtr<TUser>(New<TUser>(session, granteeClass.get()));
}

RefPtr<TRecord> TUser::CreateRecord() {
  return RefPtr<TRecord>(New<TUser>(RecordSession(), DataClass()));
}

void TUser::Load(IData* data, int32_t index, IData* memberOf) {
  TDataRecord::Load(data, index);
  // Rights checked on the grantee class follow the logged user's ACL.
  if (TDataClass* granteeClass = DataClass()) granteeClass->SetAcl(Acl());
  // Replaced on every load, also by null, so groups of an earlier load do not linger.
  fMemberOf = RefPtr<IData>(memberOf);
}

const Variant& TUser::Value(TGranteeField field) const {
  const int32_t index = fIndex[field];
  return index < 0 ? NoValue() : GetValueByIndex(index);
}

std::string TUser::Text(TGranteeField field) const { return V2Str(Value(field)); }

void TUser::SetValue(TGranteeField field, const Variant& value) {
  if (fIndex[field] >= 0) SetValueByIndex(fIndex[field], value);
}

bool TUser::Enabled() const { return V2Bool(Value(gfEnabled), false); }

int16_t TUser::GranteeType() const { return static_cast<int16_t>(V2Int(Value(gfGranteeType), 0)); }

// Letter case does not matter, so "Root" counts too, but the grantee type must be 1.
bool TUser::IsRoot() const { return IsUser() && AnsiSameText(Name(), "root"); }

bool TUser::IsMemberOf(const std::string& groupName) const { return DataHasText(fMemberOf.get(), "NAME", groupName); }

bool TUser::IsMemberOfID(const std::string& groupID) const { return DataHasText(fMemberOf.get(), "ID", groupID); }

bool DataHasText(IData* data, const std::string& field, const std::string& text) {
  if (!data) return false;
  const int32_t rows = data->GetRecordsCount();
  for (int32_t r = 0; r < rows; ++r)
    if (V2Str(data->GetValueByName(r, field)) == text) return true;
  return false;
}

std::string TUserGrantee::GetID() { return V2Str(fUser->GetID()); }

}  // namespace velmoran
