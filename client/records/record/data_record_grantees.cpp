// The grantees a record names: its creator (CUSR), its last modifier (MUSR) and its owner
// (OUSR), looked up in the session's lists of users and groups.
#include <functional>
#include <string>

#include "client/records/grantees/grantees.h"
#include "client/records/classes/data_class.h"
#include "client/records/core/data_record.h"

namespace velmoran {

namespace {

// The grantee of that id in the session's list of users (1) or groups (2); null when the
// session has no such list or the list has no such grantee.
RefPtr<IGrantee> FindGrantee(TRecordSession* session, int16_t granteeType, const std::string& id) {
  TGrantees* list = session ? session->GranteeList(granteeType) : nullptr;
  TGrantee* grantee = list ? list->GetByID(id) : nullptr;
  return RefPtr<IGrantee>(grantee);
}

// The user of that id in the session's list of users; null as for FindGrantee.
RefPtr<IUser> FindUser(TRecordSession* session, const std::string& id) {
  TGrantees* list = session ? session->GranteeList(1) : nullptr;
  return RefPtr<IUser>(dynamic_cast<IUser*>(list ? list->GetByID(id) : nullptr));
}

// The kept grantee while it is still the one the field names; else the one looked up anew
// (kept when found).
template <class Grantee>
RefPtr<Grantee> KeptOrFound(RefPtr<Grantee>& kept, const std::string& id,
                            const std::function<RefPtr<Grantee>()>& find) {
  if (kept && kept->GetID() == id) return kept;
  kept = find();
  return kept;
}

}  // namespace

RefPtr<IUser> TDataRecord::GetCreator() {
  const std::string id = GetCreatorID();
  return KeptOrFound<IUser>(fCreator, id, [&] { return FindUser(fRecordSession, id); });
}

RefPtr<IUser> TDataRecord::GetModifier() {
  const std::string id = GetModifierID();
  return KeptOrFound<IUser>(fModifier, id, [&] { return FindUser(fRecordSession, id); });
}

RefPtr<IGrantee> TDataRecord::GetOwner() {
  // Without the field the owner set last stays the owner.
  if (fDataClass->FieldIndex(TSystemField::OUSR) < 0) return fOwner;
  const std::string id = GetOwnerID();
  return KeptOrFound<IGrantee>(fOwner, id, [&] {
    RefPtr<IGrantee> user = FindGrantee(fRecordSession, 1, id);
    return user ? user : FindGrantee(fRecordSession, 2, id);
  });
}

void TDataRecord::SetOwner(IGrantee* grantee) {
  if (grantee) {
    const int32_t index = fDataClass->FieldIndex(TSystemField::OUSR);
    if (index >= 0) SetValueByIndex(index, Variant(grantee->GetID()));
  }
  fOwner = RefPtr<IGrantee>(grantee);
}

}  // namespace velmoran
