/*
 * Builds the classes, lists and records that the data record tests start from, without reading
 * anything from a server. A fixture creates its class over its own session, puts a list on it and
 * then grants the rights, after which the helpers put stored or new records into that list. Values
 * are written straight into the fields by index, and the status is set by hand where a record must
 * look loaded. The master variant adds a second class and list, which stay unconnected until a
 * test attaches a master.
 */
#include "client/records/data_records_fixture.h"

#include "client/records/classes/data_class.h"

namespace velmoran::test {

// The base is built from the class's fields, so dataClass must not be null. The session is kept as
// a plain pointer and must outlive the list.
TTestDataRecords::TTestDataRecords(TRecordSession* session, TDataClass* dataClass)
    : TRecords(session, dataClass->GetNormalizedFields()), fSession(session), fDataClass(dataClass) {}

TTestDataRecords::~TTestDataRecords() = default;

// Passes on just the session and the class; master, transaction, options and withheld rights start
// at their defaults in the new list.
RefPtr<TRecords> TTestDataRecords::CreateRecords() { return New<TTestDataRecords>(fSession, fDataClass.get()); }

RefPtr<TRecord> TTestDataRecords::CreateRecord() { return New<TDataRecord>(fSession, fDataClass.get(), this); }

RefPtr<TDataClass> NotesClass(TRecordSession& session, uint32_t flags, const std::string& name) {
  RefPtr<TDataClass> c = NewTestClass(session, name, flags);
  TClassFields& f = *c->GetDefinition()->Fields();
  for (const char* system : {"ID", "CLS", "STATUS", "CUSR", "OUSR", "MUSR", "CDAT", "MDAT", "RHASH"}) {
    const TFieldDataType type = std::string(system) == "STATUS"                                    ? dtInteger
                                : (std::string(system) == "CDAT" || std::string(system) == "MDAT") ? dtDateTime
                                                                                                   : dtFixString;
    AddDataField(f, system, type);
  }
  f.Add("NAME", "", "Name", TDataClassField::Kind::Data, dtVarString, Variant(), 50, 0, false, false, -1, {}, "", true,
        "", false);
  AddDataField(f, "AMOUNT", dtInteger);
  AddDataField(f, "MEMO");
  f.CalcDefaultFieldAttributes();
  return c;
}

void FillStored(TDataRecord& r, const std::string& id) {
  auto set = [&](const char* name, const Variant& v) {
    // A field the class lacks gives a negative index and is skipped, so classes with fewer fields
    // can be filled too.
    const int32_t k = r.IndexOfField(name);
    if (k >= 0) r.InternalSetValueByIndex(k, v, false);
  };
  set("ID", Variant(id));
  set("CLS", Variant(r.DataClass()->GetName()));
  set("STATUS", Variant(int32_t{0}));
  set("CUSR", Variant(std::string(32, 'c')));
  set("OUSR", Variant(std::string(32, 'o')));
  set("MUSR", Variant(std::string(32, 'm')));
  set("CDAT", Variant::FromDate(45000.5));
  set("MDAT", Variant::FromDate(45000.5));
  set("NAME", Variant("first"));
  set("AMOUNT", Variant(int32_t{7}));
  set("MEMO", Variant("memo"));
}

void SetClassAcl(TDataClass& c, const std::string& acl) {
  c.SetAcl(acl);
  c.ResetSecurity();
}

// The session member is declared before dataClass, so it already exists when NotesClass uses it
// here.
DataRecordsFixture::DataRecordsFixture(uint32_t flags) : dataClass(NotesClass(session, flags)) {
  list = New<TTestDataRecords>(&session, dataClass.get());
  // The class grants the logged user every right (a class whose ACL is empty grants none).
  SetClassAcl(*dataClass, "tester:Full");
}

DataRecordsFixture::~DataRecordsFixture() = default;

RefPtr<TDataRecord> DataRecordsFixture::Stored(const std::string& id) {
  RefPtr<TDataRecord> r = New<TDataRecord>(&session, dataClass.get(), list.get());
  FillStored(*r, id);
  list->Append(r.get(), false, true, true);
  // Set last, so the record ends unmodified whatever filling and appending did to its status.
  r->SetStatus(usUnmodified);
  return r;
}

RefPtr<TDataRecord> DataRecordsFixture::Added(const std::string& id) {
  RefPtr<TDataRecord> r(static_cast<TDataRecord*>(list->Add().get()));
  r->InternalSetValueByIndex(r->IndexOfField("ID"), Variant(id), false);
  r->InternalSetValueByIndex(r->IndexOfField("CLS"), Variant(dataClass->GetName()), false);
  return r;
}

RefPtr<TDataClass> DataRecordsFixture::Granted(RefPtr<TDataClass> c) {
  SetClassAcl(*c, "tester:Full");
  return c;
}

MasterFixture::MasterFixture()
    : DataRecordsFixture(Flags({dcfDetails})), lines(Granted(NotesClass(session, 0, "LINE"))) {
  details = New<TTestDataRecords>(&session, lines.get());
  details->MasterDependent = true;
}

MasterFixture::~MasterFixture() = default;

// Must run before a test uses line, which is null until then. The list holds the master by plain
// pointer, and a second call would add another relation and another line.
void MasterFixture::Attach(TDataRecord& master) {
  details->Master = &master;
  master.GetDetailRelations()->Add(New<TDataRecordDetailRelation>("lines", true, details.get()));
  line = RefPtr<TDataRecord>(static_cast<TDataRecord*>(details->Add().get()));
  line->InternalSetValueByIndex(line->IndexOfField("ID"), Variant("l1"), false);
}

}  // namespace velmoran::test
