/*
 * Implements grantee records on top of the generic data record, replacing its save and delete
 * requests with grantee requests. Field access goes through indexes resolved at construction, and
 * the typed getters convert what is found there. Membership lists are built lazily and feed the
 * cached group answers that rights checks ask for. A login fills the member-of list through
 * TUser::Load before it is first used, which spares a separate read. Rows of membership lists
 * reuse the record but send relation requests instead.
 */
#include "client/records/grantees/grantee.h"

#include "client/records/classes/data_class.h"
#include "client/records/grantees/grantees.h"
#include "common/base/base_error.h"
#include "common/base/string_helpers.h"
#include "common/base/var_utils.h"

namespace velmoran {

namespace {

// Must follow the order of TGranteeField, since the enum value is the position: gfLockingPeriod is
// 7 and picks "LOCKPER". A new field needs its enum entry and its name at the same place.
constexpr const char* kFieldNames[TGrantee::gfCount] = {
    "NAME", "LABEL", "DSDN", "ENABLED", "DESCRIPTION", "TYP", "OCCUPATION", "LOCKPER", "TITLE", "LANG", "EMAIL"};

// Value returns a reference, so the empty value needs static storage; a local one would dangle.
const Variant& NoValue() {
  static const Variant none{};
  return none;
}

}  // namespace

// --- TGrantee

TGrantee::TGrantee(TRecordSession* session, IDataClass* dataClass, IRecordList* records)
    : TDataRecord(session, dataClass, records) {
  for (int32_t i = 0; i < gfCount; ++i) fIndex[static_cast<size_t>(i)] = IndexOfField(kFieldNames[i]);
}

TGrantee::~TGrantee() {
  // What holds the handle (the membership lists, counted, which may outlive the grantee)
  // answers none from now on.
  if (fHandle) fHandle->fGrantee.store(nullptr);
}

// Every caller shares one handle, which is why the destructor reaches all holders by clearing a
// single pointer.
RefPtr<TGranteeHandle> TGrantee::Handle() {
  if (!fHandle) fHandle = New<TGranteeHandle>(this);
  return fHandle;
}

RefPtr<TGrantee> TGrantee::CreateOnBootstrapClass(TRecordSession* session,
                                                   RefPtr<TGrantee> (*make)(TRecordSession*, IDataClass*)) {
  RefPtr<TDataClass> granteeClass = TDataClass::CreateChickenEggGrantee(session);
  return make(session, granteeClass.get());
}

RefPtr<TRecord> TGrantee::CreateRecord() {
  return RefPtr<TRecord>(New<TGrantee>(RecordSession(), DataClass(), Records()));
}

const Variant& TGrantee::Value(TGranteeField field) const {
  const int32_t index = fIndex[field];
  return index < 0 ? NoValue() : GetValueByIndex(index);
}

std::string TGrantee::Text(TGranteeField field) const { return V2Str(Value(field)); }

void TGrantee::SetValue(TGranteeField field, const Variant& value) {
  if (fIndex[field] >= 0) SetValueByIndex(fIndex[field], value);
}

int16_t TGrantee::GranteeType() const { return static_cast<int16_t>(V2Int(Value(gfGranteeType), 0)); }

int32_t TGrantee::LockingPeriod() const { return V2Int(Value(gfLockingPeriod), 0); }

bool TGrantee::Enabled() const { return V2Bool(Value(gfEnabled), false); }

// The type is tested as well as the name, so a group called "root" gains nothing from it.
bool TGrantee::IsRoot() const { return IsUser() && AnsiSameText(Name(), "root"); }

void TGrantee::SetName(const std::string& value) {
  // Comes before the stored test, so assigning the unchanged name to a stored grantee does not
  // throw.
  if (value == Name()) return;
  if (IsStored()) throw EAccessDenied("You cannot change the name of a grantee that alreay exists in the system.");
  SetText(gfName, value);
}

TGranteeValues TGrantee::Values() const {
  TGranteeValues values;
  values.id = ID();
  values.name = Name();
  values.label = Text(gfLabel);
  values.distinguishedName = Text(gfDistinguishedName);
  values.enabled = Enabled();
  values.granteeType = GranteeType();
  values.description = Text(gfDescription);
  values.occupation = Text(gfOccupation);
  values.title = Text(gfTitle);
  values.email = Text(gfEmail);
  values.lockingPeriod = LockingPeriod();
  return values;
}

// Any context other than mctxMemberOf selects the members list. The open flag counts only when the
// list is made: an existing list is returned as it is, even if it was never opened.
TGranteeMembers* TGrantee::MembershipList(TGranteeContext context, bool open) {
  RefPtr<TGranteeMembers>& list = context == TGranteeContext::mctxMemberOf ? fGranteeMemberOf : fGranteeMembers;
  if (!list) {
    // The list is stored before it is opened, so a nested call during the read finds it instead of
    // building a second one.
    list = RefPtr<TGranteeMembers>(New<TGranteeMembers>(RecordSession(), this, context));
    if (open) list->Open();
  }
  return list.get();
}

TGranteeMembers* TGrantee::GetGranteeMemberOf() { return MembershipList(TGranteeContext::mctxMemberOf, true); }

TGranteeMembers* TGrantee::GetGranteeMembers() { return MembershipList(TGranteeContext::mctxMembers, true); }

bool TGrantee::IsMemberOf(const std::string& groupName) {
  TGranteeMembers* groups = GetGranteeMemberOf();
  for (int32_t i = 0; i < groups->Count(); ++i)
    if (groups->Get(i)->Name() == groupName) return true;
  return false;
}

bool TGrantee::InGroup(TKnownGroup group) {
  bool answer = false;
  if (IsUser()) {
    std::lock_guard<std::recursive_mutex> guard(fInGroupLock);
    TGroupAnswer& known = fInGroup[group];
    if (!known.computed) {
      // Set before the lookup, because reading the memberships can come back here on the same
      // thread. The nested call then takes the provisional false instead of starting the read
      // again.
      known.computed = true;
      const char* groupID = group == kgAdministrators ? kAdministratorsGroupID : kDevelopersGroupID;
      known.answer = GetGranteeMemberOf()->GetByID(groupID) != nullptr;
    }
    answer = known.answer;
  }
  // Root is decided outside the cache, so it holds whatever the member-of list says. For a group
  // both parts are false.
  return IsRoot() || answer;
}

bool TGrantee::IsAdministrator() { return InGroup(kgAdministrators); }

bool TGrantee::IsDeveloper() { return InGroup(kgDevelopers); }

// A source that is null or no grantee is refused before anything is copied. Lists the source has
// not built are left alone here, so assigning does not trigger a read on the source.
void TGrantee::Assign(TRecord* source) {
  auto* grantee = dynamic_cast<TGrantee*>(source);
  if (!grantee)
    throw Exception((source ? source->ClassName() : std::string("nil")) + " cannot be assigned to TGrantee");
  TDataRecord::Assign(source);
  if (grantee->fGranteeMembers) GetGranteeMembers()->Assign(grantee->fGranteeMembers.get());
  if (grantee->fGranteeMemberOf) GetGranteeMemberOf()->Assign(grantee->fGranteeMemberOf.get());
  // The answers pass through a local copy so that the two locks are never held together. Two
  // threads assigning a pair of grantees to each other thus cannot deadlock on them.
  std::array<TGroupAnswer, kgCount> answers;
  {
    std::lock_guard<std::recursive_mutex> guard(grantee->fInGroupLock);
    answers = grantee->fInGroup;
  }
  std::lock_guard<std::recursive_mutex> guard(fInGroupLock);
  fInGroup = answers;
}

// The save's continue flag stays set: the record's save then completes as for any record.
void TGrantee::BeforeSave(bool& allowSave) {
  if (!allowSave) return;
  if (!IsStored()) {
    CheckRight("c", true);
    RecordSession()->GranteeAdd(Values());
  } else {
    CheckRight("w", true);
    RecordSession()->GranteeEdit(Values());
  }
}

// Both flags stay as they are.
void TGrantee::BeforeDelete(bool&, bool&) {
  if (!IsStored()) return;
  CheckRight("d", true);
  RecordSession()->op()->GranteeDelete(ID());
}

// --- TUser


RefPtr<TRecord> TUser::CreateRecord() { return RefPtr<TRecord>(New<TUser>(RecordSession(), DataClass(), Records())); }

void TUser::Load(IData* data, int32_t index, IData* memberOf) {
  TDataRecord::Load(data, index);
  // Rights checked on the grantee class follow the logged user's ACL: its evaluation is made
  // anew from it, for the logged user, on the next check.
  if (TDataClass* granteeClass = DataClass()) {
    granteeClass->SetAcl(Acl());
    granteeClass->ResetSecurity();
  }
  // Asks for the list without opening it, as its content comes from memberOf rather than from a
  // read.
  TGranteeMembers* groups = MembershipList(TGranteeContext::mctxMemberOf, false);
  if (memberOf) groups->Load(memberOf);
  // Loaded or not, the list counts as read: a user without member-of data is in no group.
  groups->SetOpened(true);
}

void TGrantee::ChangePassword(const std::string& password, const std::string& oldPassword) {
  CheckRight("p", true);
  RecordSession()->GranteeChangePassword(this, password, oldPassword);
}

void TGrantee::ResetPassword(const std::string& newPassword) {
  CheckRight("p", true);
  RecordSession()->GranteeResetPassword(this, newPassword);
}

void TGrantee::ChangeLanguage(const std::string& language) {
  RecordSession()->op()->GranteeChangeLanguage(ID(), language);
}

// --- TGroup

RefPtr<TRecord> TGroup::CreateRecord() { return RefPtr<TRecord>(New<TGroup>(RecordSession(), DataClass(), Records())); }

// --- TGranteeMember

TGranteeMember::TGranteeMember(TRecordSession* session, IDataClass* dataClass, IRecordList* records,
                               TGranteeOwner owner)
    : TGrantee(session, dataClass, records), fOwner(std::move(owner)) {}

// Hands on fOwner, so the new row keeps the context and owner ID that its save and delete depend
// on.
RefPtr<TRecord> TGranteeMember::CreateRecord() {
  return RefPtr<TRecord>(New<TGranteeMember>(RecordSession(), DataClass(), Records(), fOwner));
}

void TGranteeMember::BeforeSave(bool& allowSave) {
  if (!allowSave) return;
  const bool members = fOwner.context == TGranteeContext::mctxMembers;
  // Rows of any other context send nothing and leave allowSave untouched.
  if (!members && fOwner.context != TGranteeContext::mctxMemberOf) return;
  VELMORAN_ASSERT(!IsStored(), "Cannot edit existing grantee relation. Just delete and add new.");
  CheckRight("c", true);
  // Which side is the member depends on the list. For user U and group G, row U in G's members
  // list sends (U, G), and row G in U's member-of list sends (U, G) too.
  if (members)
    RecordSession()->op()->GranteeRelationAdd(ID(), fOwner.id);
  else
    RecordSession()->op()->GranteeRelationAdd(fOwner.id, ID());
}

void TGranteeMember::BeforeDelete(bool& allowDelete, bool& keepDeleted) {
  // Cleared before the allowDelete test, so it is false for the caller even when the delete is not
  // allowed.
  keepDeleted = false;
  if (!allowDelete) return;
  // The group is the owner in a members list but the row itself in a member-of list, hence the
  // different IDs compared with Everyone. Both tests come before the right check and the request.
  if (fOwner.context == TGranteeContext::mctxMembers) {
    if (fOwner.id == kEveryoneGroupID)
      throw EClientError(ClassName(), "BeforeDelete", -1, esWarning,
                         "You cannot delete members from 'Everyone' group.");
    CheckRight("d", true);
    RecordSession()->op()->GranteeRelationDelete(ID(), fOwner.id);
  } else if (fOwner.context == TGranteeContext::mctxMemberOf) {
    if (ID() == kEveryoneGroupID)
      throw EClientError(ClassName(), "BeforeDelete", -1, esWarning, "You cannot delete 'Everyone' group ");
    CheckRight("d", true);
    RecordSession()->op()->GranteeRelationDelete(fOwner.id, ID());
  }
}

}  // namespace velmoran
