/*
 * Fills lists of grantees from the server and decides what a new record in them looks like. Open
 * does the shared work: it asks the virtual ReadGrantees for data and loads it, so a narrower list
 * overrides only the request and the kind of record it makes. Every way of adding goes through the
 * Add without arguments, which checks the record's type and enables it; the other two then fill in
 * a name and label, or the values of a source. Membership lists also carry an owner, which picks
 * their request and is handed to each record and list they make.
 */
#include "client/records/grantees/grantees.h"

#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "common/model/class_fields.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// The session's grantee class, or a new bootstrap one when the session has none.
RefPtr<TDataClass> GranteeClassOf(TRecordSession* session) {
  // Both steps may come back empty: a session without a class list, or a list without this class,
  // falls through to the bootstrap class.
  if (TDataClasses* classes = session->GetDataClasses())
    if (TDataClass* found = classes->GetByName(kGranteeClassName)) return RefPtr<TDataClass>(found);
  return TDataClass::CreateChickenEggGrantee(session);
}

}  // namespace

// --- TGrantees

TGrantees::TGrantees(TRecordSession* session) : TDataRecords(session, GranteeClassOf(session).get(), false) {}

// Uses the class as given and does not look in the session's class list.
TGrantees::TGrantees(TRecordSession* session, IDataClass* dataClass) : TDataRecords(session, dataClass, false) {}

RefPtr<IData> TGrantees::ReadGrantees() { return RecordSession()->op()->GranteesRead(); }

void TGrantees::Open() {
  // Without this return a second call would load the data again.
  if (IsOpened()) return;
  RefPtr<IData> data = ReadGrantees();
  // Without data the list is not marked as opened, so the next Open asks again.
  if (!data) return;
  Load(data.get());
  // Set after Load, so a load that throws leaves the list closed.
  SetOpened(true);
}

RefPtr<TRecord> TGrantees::CreateRecord() { return RefPtr<TRecord>(New<TGrantee>(RecordSession(), DataClass(), this)); }

RefPtr<TRecords> TGrantees::CreateRecords() { return RefPtr<TRecords>(New<TGrantees>(RecordSession())); }

// The base runs first, as it locks the record and fills the values that depend on a master; the
// texts and defaults below are written over that. The record is disabled here, and Add enables it
// once the base Add has returned.
void TGrantees::AfterAdd(TRecord* record) {
  TDataRecords::AfterAdd(record);
  auto* grantee = dynamic_cast<TGrantee*>(record);
  if (!grantee) return;
  grantee->SetEnabled(false);
  grantee->SetName("grantee");
  grantee->SetLabel("new grantee");
  grantee->SetDescription("");
  grantee->SetText(TGrantee::gfOccupation, "");
  grantee->SetText(TGrantee::gfTitle, "");
  grantee->SetValue(TGrantee::gfLockingPeriod, Variant(int32_t{0}));
  // Zero, as in a plain or a membership list, leaves the type untouched.
  if (const int16_t type = GranteeTypeOfNew()) grantee->SetGranteeType(type);
}

void TGrantees::Assign(TRecords* source) {
  // A null source fails the cast too and is reported as "nil". The test comes before the base
  // call, so a refused source changes nothing in this list.
  if (!dynamic_cast<TGrantees*>(source))
    throw Exception((source ? source->ClassName() : std::string("nil")) + " cannot be assigned to TGrantees");
  TDataRecords::Assign(source);
}

RefPtr<TRecord> TGrantees::Append(TRecord*, bool, bool, bool) {
  throw Exception("Instead of " + ClassName() + ".Append(grantee) use " + ClassName() + ".Add(grantee).");
}

// Null when the record found is not a grantee, as well as when there is none.
TGrantee* TGrantees::GetByID(const std::string& id) const {
  return dynamic_cast<TGrantee*>(TRecords::GetByID(Variant(id)));
}

TGrantee* TGrantees::GetByName(const std::string& name) const { return Find<TGrantee>("NAME", Variant(name), false); }

RefPtr<TRecord> TGrantees::Add() {
  RefPtr<TRecord> record = TDataRecords::Add();
  auto* grantee = dynamic_cast<TGrantee*>(record.get());
  // The other two Add methods cast the result statically and rely on this check.
  VELMORAN_ASSERT(grantee != nullptr, "A grantee list made a record that is no grantee");
  grantee->SetEnabled(true);
  return record;
}

RefPtr<TGrantee> TGrantees::Add(const std::string& name, const std::string& label) {
  RefPtr<TGrantee> grantee(static_cast<TGrantee*>(Add().get()));
  grantee->SetName(name);
  grantee->SetLabel(label);
  return grantee;
}

// Copies field by field over the defaults of a new record, so the source's values win, the enabled
// state among them if it is one of the fields.
RefPtr<TGrantee> TGrantees::Add(TGrantee* source) {
  VELMORAN_ASSERT(source != nullptr, "No grantee to add");
  RefPtr<TGrantee> grantee(static_cast<TGrantee*>(Add().get()));
  TClassFields* fields = __Fields();
  for (int32_t i = 0; fields && i < fields->Count(); ++i) {
    const std::string name = fields->Get(i)->GetName();
    // The source may be of another class: a field it does not have keeps the default set when the
    // record was added.
    if (source->IndexOfField(name) >= 0) grantee->SetValueByName(name, source->GetValueByName(name));
  }
  grantee->Save();
  grantee->AfterDataChange(-1, "");
  return grantee;
}

// --- TUsers and TGroups

RefPtr<IData> TUsers::ReadGrantees() { return RecordSession()->op()->GranteesRead(1); }

RefPtr<TRecord> TUsers::CreateRecord() { return RefPtr<TRecord>(New<TUser>(RecordSession(), DataClass(), this)); }

RefPtr<TRecords> TUsers::CreateRecords() { return RefPtr<TRecords>(New<TUsers>(RecordSession())); }

RefPtr<IData> TGroups::ReadGrantees() { return RecordSession()->op()->GranteesRead(2); }

RefPtr<TRecord> TGroups::CreateRecord() { return RefPtr<TRecord>(New<TGroup>(RecordSession(), DataClass(), this)); }

RefPtr<TRecords> TGroups::CreateRecords() { return RefPtr<TRecords>(New<TGroups>(RecordSession())); }

// --- TGranteeMembers

TGranteeMembers::TGranteeMembers(TRecordSession* session, TGrantee* grantee, TGranteeContext context)
    : TGranteeMembers(session, grantee->DataClass(), TGranteeOwner{grantee->ID(), grantee->GetDistinguishedName(), context},
                      grantee->Handle()) {}

// Requests are built from the owner and never from the handle, so the list can still be read after
// its grantee has ended.
TGranteeMembers::TGranteeMembers(TRecordSession* session, IDataClass* dataClass, TGranteeOwner owner,
                                 RefPtr<TGranteeHandle> grantee)
    : TGrantees(session, dataClass), fOwner(std::move(owner)), fGrantee(std::move(grantee)) {}

RefPtr<IData> TGranteeMembers::ReadGrantees() {
  switch (fOwner.context) {
    case TGranteeContext::mctxMembers:
      return RecordSession()->op()->GranteeMembersRead(fOwner.id, fOwner.distinguishedName);
    case TGranteeContext::mctxMemberOf:
      return RecordSession()->op()->GranteeMemberOfRead(fOwner.id, fOwner.distinguishedName);
    default:
      return nullptr;
  }
}

RefPtr<TRecord> TGranteeMembers::CreateRecord() {
  return RefPtr<TRecord>(New<TGranteeMember>(RecordSession(), DataClass(), this, fOwner));
}

RefPtr<TRecords> TGranteeMembers::CreateRecords() {
  // Passes on this list's own class, owner and handle, so the new list reads the same memberships.
  return RefPtr<TRecords>(New<TGranteeMembers>(RecordSession(), DataClass(), fOwner, fGrantee));
}

void TGranteeMembers::Assign(TRecords* source) {
  // Goes first, so a source it refuses leaves the owner and the handle as they were. A plain
  // grantee list passes its check but has no owner, and then this list keeps its own.
  TGrantees::Assign(source);
  if (auto* members = dynamic_cast<TGranteeMembers*>(source)) {
    fOwner = members->fOwner;
    fGrantee = members->fGrantee;
  }
}

}  // namespace velmoran
