/*
 * Makes a second user object from the logged one by passing its values through in-memory tables.
 * RowsOf writes records out under their field names, so two grantee classes that place the same
 * fields differently can still exchange them. ScriptLoggedUser loads the user's own row first,
 * then the rows of its groups, and keeps the result in an extension of the script host, where
 * later calls find it.
 */
#include "client/script_api/system/script_logged_user.h"

#include "client/records/classes/data_classes.h"
#include "client/records/contracts/record_session.h"
#include "client/records/grantees/grantees.h"
#include "client/session/roles/login_state.h"
#include "client/session/roles/script_host.h"
#include "common/model/data.h"

namespace velmoran {

namespace {

// The records' values as a table whose columns are their fields' names, with the ACL.
RefPtr<IData> RowsOf(const std::vector<TRecord*>& records) {
  // The first record decides the columns, so all the records passed must share its fields. No
  // records give a table without columns or rows.
  RefPtr<TData> data(New<TData>());
  if (records.empty()) return RefPtr<IData>(data.get());
  const TRecord& first = *records.front();
  for (int32_t k = 0; k < first.FieldCount(); ++k) data->GetFields()->Add(first.NameOfField(k));
  data->GetFields()->Add("ACL");
  data->SetRecordsCount(static_cast<int32_t>(records.size()));
  for (size_t r = 0; r < records.size(); ++r) {
    const auto row = static_cast<int32_t>(r);
    for (int32_t k = 0; k < records[r]->FieldCount(); ++k) data->SetValue(row, k, records[r]->GetValueByIndex(k));
    // The ACL sits right after the fields: with three fields in columns 0 to 2 it is column 3.
    data->SetValue(row, first.FieldCount(), Variant(records[r]->Acl()));
  }
  return RefPtr<IData>(data.get());
}

// A user whose groups are given rather than read.
class TScriptUser : public TUser {
public:
  using TUser::TUser;
  void TakeGroups(IData* groups) {
    TGranteeMembers* memberOf = MembershipList(TGranteeContext::mctxMemberOf, false);
    memberOf->Load(groups);
    memberOf->SetOpened(true);
  }
};

class TScriptLoggedUser : public TSessionExtension {
public:
  RefPtr<TUser> user;
};

}  // namespace

RefPtr<TUser> ScriptLoggedUser(TSessionLoginState& session) {
  TUser* logged = session.LoggedUser();
  if (!logged) return nullptr;
  // A reference into the extension, so the assignment at the end is what stores the user.
  RefPtr<TUser>& made = session.ScriptHost().Extension<TScriptLoggedUser>().user;
  if (made) return made;
  TDataClasses* classes = session.RecordGateway().GetDataClasses();
  TDataClass* granteeClass = classes ? classes->GetByName(kGranteeClassName) : nullptr;
  // This fallback is not stored: a later call looks for the class again.
  if (!granteeClass || granteeClass == logged->DataClass()) return RefPtr<TUser>(logged);
  RefPtr<TScriptUser> user(New<TScriptUser>(&session.RecordGateway(), AsDataClassInterface(granteeClass), nullptr));
  user->TDataRecord::Load(RowsOf({logged}).get(), 0);
  std::vector<TRecord*> groups;
  TGranteeMembers* memberOf = logged->GetGranteeMemberOf();
  for (int32_t i = 0; i < memberOf->Count(); ++i) groups.push_back(memberOf->Get(i));
  user->TakeGroups(RowsOf(groups).get());
  // Stored only after values and groups are loaded, so a load that throws leaves nothing
  // half-filled behind.
  made = user;
  return made;
}

}  // namespace velmoran
