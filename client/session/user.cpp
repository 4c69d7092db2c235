#include "client/session/user.h"

#include "common/base/string_helpers.h"
#include "common/base/var_utils.h"
#include "common/model/class_fields.h"

namespace velmoran {

namespace {

constexpr const char* kFieldNames[TUser::gfCount] = {"NAME", "LABEL", "DSDN", "ENABLED", "DESCRIPTION", "TYP",
                                                     "OCCUPATION", "LOCKPER", "TITLE", "LANG", "EMAIL"};

// The grantee class: the system fields a grantee row carries and the grantee's own.
RefPtr<TDataClass> NewGranteeClass() {
  RefPtr<TDataClass> c(New<TDataClass>("SYS$GRANTEE", 0u, "Grantees"));
  TClassFields& f = *c->GetDefinition()->Fields();
  auto add = [&f](const char* name, TFieldDataType type) {
    f.Add(name, "", "", TDataClassField::Kind::Data, type, Variant(), 0, 0, false, false, -1, {}, "", false, "", false);
  };
  for (const char* name : {"ID", "CLS", "STATUS", "CUSR", "OUSR", "MUSR", "CDAT", "MDAT"})
    add(name, std::string(name) == "STATUS"           ? dtInteger
              : std::string(name).ends_with("DAT") ? dtDateTime
                                                   : dtFixString);
  for (const char* name : kFieldNames)
    add(name, std::string(name) == "TYP" ? dtInteger : std::string(name) == "LOCKPER" ? dtInteger : dtVarString);
  f.CalcDefaultFieldAttributes();
  return c;
}

const Variant& NoValue() {
  static const Variant none{};
  return none;
}

}  // namespace

TUser::TUser(TRecordSession* session, IDataClass* granteeClass) : TDataRecord(session, granteeClass, nullptr) {
  for (int32_t i = 0; i < gfCount; ++i) fIndex[static_cast<size_t>(i)] = IndexOfField(kFieldNames[i]);
}

RefPtr<TUser> TUser::Create(TRecordSession* session) {
  RefPtr<TDataClass> granteeClass = NewGranteeClass();
  return RefPtr<TUser>(New<TUser>(session, granteeClass.get()));
}

RefPtr<TRecord> TUser::CreateRecord() {
  return RefPtr<TRecord>(New<TUser>(RecordSession(), DataClass()));
}

void TUser::Load(IData* data, int32_t index, IData* memberOf) {
  TDataRecord::Load(data, index);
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
