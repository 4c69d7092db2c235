/*
 * Checks how storage records behave on the client and which requests they send, with no server
 * behind them. A fixture builds a list over a stub session, whose op is a recorder that writes
 * requests down as text. Storage requests such as add, edit and attach land in the session's list,
 * structure requests in the recorder's own, so a test compares one list with the exact text it
 * expects. Tests prepare storages first and set the session's denied flag afterwards, because
 * preparing them needs the right as well.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/records/storages/data_class_storages.h"
#include "client/records/storages/storage_fields.h"
#include "common/base/var_utils.h"
#include "common/model/named_properties.h"
#include "common/model/record_lock_info.h"
#include "common/model/user_statistics.h"
#include "common/query/schema_verify.h"
#include "common/services/crypto.h"
#include "support/class_model_helpers.h"
#include "support/fake_data_class.h"
#include "support/record_session_stub.h"
#include "support/session_stub.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// The server's side of the structure requests of class storages: each request is noted as
// "<request> <class> <storage>[ <kinds or names>]"; a verify finds one missing table, the
// others answer the server's message "done". The storage requests of storage records are
// noted in the storage session's list (StorageCalls, with the last settings in LastStorage).
class TStructureServer : public TSessionStub {
public:
  // Both pointers lead into the session that owns this recorder. They are dereferenced without a
  // check, so the session has to set them before the first storage request.
  std::vector<std::string>* StorageCalls = nullptr;
  TStorageSettings* LastStorage = nullptr;

  RefPtr<IData> StoragesRead() override { return nullptr; }
  void StorageAdd(const TStorageSettings& s) override { NoteStorage("add", s); }
  void StorageEdit(const TStorageSettings& s) override { NoteStorage("edit", s); }
  void StorageDelete(const std::string& id) override { StorageCalls->push_back("delete " + id); }
  bool StorageTestDataStorageConnection(const std::string&) override { return true; }
  bool StorageTestFileStorageConnection(const std::string&) override { return false; }
  bool StorageBackupDataStorage(const std::string&, const std::string&) override { return true; }
  bool StorageBackupFileStorage(const std::string&, const std::string&) override { return true; }
  // Attaching is noted with the storage requests, not in Calls, so it can be compared in order
  // with the updates that follow. The null answer means no findings are handed back.
  RefPtr<ISchemaVerifies> DataClassStorageAttach(IDataClass* c, IStorage* s, bool, bool active,
                                                 TStringArray*) override {
    StorageCalls->push_back("attach " + c->GetName() + " " + s->GetName() + (active ? " active" : ""));
    return nullptr;
  }
  // Both states are spelled out here, while an attach notes only " active". A switched-off
  // attachment therefore reads "update ORDERS MAIN inactive".
  void DataClassStorageUpdate(IDataClass* c, IStorage* s, bool active) override {
    StorageCalls->push_back("update " + c->GetName() + " " + s->GetName() + (active ? " active" : " inactive"));
  }
  bool DataClassStorageDetach(IDataClass* c, IStorage* s, bool, TStringArray*) override {
    StorageCalls->push_back("detach " + c->GetName() + " " + s->GetName());
    return true;
  }

  // Answers a real findings list with one entry, so a test can follow the finding through the
  // storage record to its description. For class ORDERS the entry names the table ORDERS$V.
  RefPtr<ISchemaVerifies> DataClassStorageVerify(IDataClass* c, IStorage* s) override {
    Note("verify", c, s, "");
    RefPtr<TSchemaVerifies> found(New<TSchemaVerifies>(nullptr, s, c));
    found->Add(c->GetName() + "$V", mdvMissingVersionTable, "Expected table " + c->GetName() + "$V is missing",
               nullptr);
    return RefPtr<ISchemaVerifies>(found.get());
  }
  void DataClassDocumentSchema(IDataClass* c, IStorage* s) override { Note("documents", c, s, ""); }
  void DataClassAccessSchema(IDataClass* c, IStorage* s) override { Note("access", c, s, ""); }
  // The note tells "all" from "some" because the tests call the storage's DDL methods without
  // naming kinds; "all" proves that the full set was passed on.
  std::string DataClassStorageCreateDDL(IDataClass* c, IStorage* s, TSchemaKinds kinds) override {
    Note("createDDL", c, s, kinds == AllSchemaKinds() ? "all" : "some");
    return "CREATE TABLE " + c->GetName();
  }
  std::string DataClassStorageAlterDDL(IDataClass* c, IStorage* s, TSchemaKinds kinds) override {
    Note("alterDDL", c, s, kinds == AllSchemaKinds() ? "all" : "some");
    return "ALTER TABLE " + c->GetName();
  }
  RefPtr<ISchemaVerifies> DataClassStorageCreate(IDataClass* c, IStorage* s, TSchemaKinds kinds,
                                                 TStringArray* messages) override {
    // Only the set holding exactly sdkTable is noted as "table"; a larger set that contains it
    // becomes "other".
    Note("create", c, s, kinds == TSchemaKinds{sdkTable} ? "table" : "other", messages);
    return nullptr;
  }
  RefPtr<ISchemaVerifies> DataClassSchemaAlter(IDataClass* c, IStorage* s, const TStringArray& fields,
                                               const TStringArray& indices, TStringArray* messages) override {
    Note("alter", c, s, Names(fields, indices), messages);
    return nullptr;
  }
  RefPtr<ISchemaVerifies> DataClassSchemaDrop(IDataClass* c, IStorage* s, const TStringArray& fields,
                                              const TStringArray& indices, TStringArray* messages) override {
    Note("drop", c, s, Names(fields, indices), messages);
    return nullptr;
  }
  RefPtr<ISchemaVerifies> DataClassSchemaRebuild(IDataClass* c, IStorage* s, const TStringArray& fields,
                                                 const TStringArray& indices, TStringArray* messages) override {
    Note("rebuild", c, s, Names(fields, indices), messages);
    return nullptr;
  }

  // Holds the structure requests only. Keeping them apart from StorageCalls lets a test expect an
  // exact list here although storages were saved beforehand.
  std::vector<std::string> Calls;

private:
  // Besides the note, the whole settings are copied to the session, since the text leaves out
  // fields such as the password. Only the latest add or edit is kept.
  void NoteStorage(const char* what, const TStorageSettings& s) {
    StorageCalls->push_back(std::string(what) + " " + s.Type + " " + s.Name + " " + s.Label);
    *LastStorage = s;
  }
  // Puts a comma after each name, fields first, then indices: {"NAME"} and {"IX1"} give
  // "NAME,IX1,". With both empty the result is empty, and Note then adds no trailing space.
  static std::string Names(const TStringArray& fields, const TStringArray& indices) {
    std::string out;
    for (const std::string& name : fields) out += name + ",";
    for (const std::string& name : indices) out += name + ",";
    return out;
  }
  // The message "done" is appended only when the caller passes an array, which the create, alter,
  // drop and rebuild requests do. The array is never cleared, so repeated calls with the same one
  // add up.
  void Note(const char* what, IDataClass* c, IStorage* s, const std::string& rest, TStringArray* messages = nullptr) {
    Calls.push_back(std::string(what) + " " + c->GetName() + " " + s->GetName() + (rest.empty() ? "" : " " + rest));
    if (messages) messages->push_back("done");
  }
};

// Notes every storage request (through its op(), the server above); refuses the right to
// manage storages when told.
class TStorageSession : public TRecordSessionStub, public IStorageSession {
public:
  // Server is already made by its member initializer when this body runs. The recorder must know
  // both targets before a storage request goes through the op, or NoteStorage would write through
  // null.
  TStorageSession() {
    Server->StorageCalls = &Calls;
    Server->LastStorage = &Last;
    SetOp(Server);
  }
  RefPtr<TDataClassStorages> GetStorages() override { return nullptr; }
  RefPtr<TDataClassStorages> GetDataClassStorages() override { return nullptr; }
  // Stands for the rights check of a real session: it raises instead of answering false, so a
  // caller that checks first never gets as far as its request.
  void CheckStorageRight() override {
    if (Denied) throw Exception("You do not have 's' right granted");
  }
  RefPtr<IData> StoragesRead(IDataClass*) override { return nullptr; }

  bool Denied = false;
  std::vector<std::string> Calls;
  TStorageSettings Last;
  RefPtr<TStructureServer> Server{New<TStructureServer>()};
};

// The list receives the session's address, so the session is declared first; members are destroyed
// in reverse order, and the list goes before the session does.
struct Fixture {
  TStorageSession session;
  RefPtr<TDataClassStorages> all{New<TDataClassStorages>(&session, false, nullptr, "W")};

  // Returns a plain pointer, which stays valid because the list keeps the record. Clearing the
  // notes drops the "add" request of this save, and also whatever was noted earlier, so call it
  // before the steps whose requests are to be compared.
  TDataClassStorage* Saved(const std::string& name) {
    auto* s = static_cast<TDataClassStorage*>(all->Add().get());
    s->SetName(name);
    s->Save();
    session.Calls.clear();
    return s;
  }
};

}  // namespace

TEST(StorageRecords, NewStoragesAndTheirRules) {
  Fixture f;
  auto* s = static_cast<TDataClassStorage*>(f.all->Add().get());
  EXPECT_EQ(s->GetID().size(), 32u);
  EXPECT_EQ(s->GetName(), "STORAGE");
  EXPECT_EQ(s->GetLabel(), "Storage");
  EXPECT_EQ(s->GetType(), "W");
  EXPECT_TRUE(s->GetActive());
  // Only the first character is kept: "AX" becomes "A". The type has to be set before Save, since
  // it is fixed from then on.
  s->SetType("AX");
  EXPECT_EQ(s->GetType(), "A");
  // Accepted only because the type has just become "A"; on a storage of type "W" the archive
  // period is refused.
  s->SetArchivalPeriodStart(45000.0);
  EXPECT_EQ(s->GetArchivalPeriodStart(), 45000.0);
  // A list of options is stored with a closing comma, "a,b" as "a,b,", while an empty list stays
  // empty and does not turn into a lone comma.
  s->SetOptions("a,b");
  EXPECT_EQ(s->GetOptions(), "a,b,");
  s->SetOptions("");
  EXPECT_EQ(s->GetOptions(), "");
  s->Save();
  EXPECT_EQ(f.session.Calls, std::vector<std::string>({"add A STORAGE Storage"}));
  // After the save the record counts as existing, so the type setter raises and leaves the field
  // as it was.
  EXPECT_EQ(ThrownMessage([&] { s->SetType("W"); }), "It is not allowed to change existing Storage's type!");
  EXPECT_EQ(s->GetType(), "A");
}

TEST(StorageRecords, RefusedSettings) {
  struct Case {
    const char* name;
    std::function<void(TDataClassStorage&)> call;
    std::string message;
  };
  const Case cases[] = {
      {"archive period of a working storage", [](TDataClassStorage& s) { s.SetArchivalPeriodEnd(1.0); },
       "Archive Period is valid only for 'Archive' storage type!"},
      {"read-only system storage",
       [](TDataClassStorage& s) {
         // Writing the ID field directly turns an ordinary new record into the system storage,
         // because the record recognizes that storage by its ID.
         s.SetValueByName("ID", Variant(std::string(SystemStorageID)));
         s.SetReadonly(true);
       },
       "System storage cannot be read-only!"},
      {"no grantees on the system storage",
       [](TDataClassStorage& s) {
         s.SetValueByName("ID", Variant(std::string(SystemStorageID)));
         s.SetReplicateGrantees(false);
       },
       "It is not allowed to disable grantees replication (record's security support) on the system storage!"},
      {"grantees on a read-only storage",
       [](TDataClassStorage& s) {
         // The order matters. Making a storage read-only switches grantees off by itself without
         // an error; it is switching them on afterwards that is refused.
         s.SetReadonly(true);
         s.SetReplicateGrantees(true);
       },
       "We cannot replicate grantees on a read-only storage!"},
  };
  for (const Case& c : cases) {
    // A fresh fixture for each case, so that an ID or a read-only flag set by one case cannot
    // cause the refusal expected in the next.
    Fixture f;
    auto* s = static_cast<TDataClassStorage*>(f.all->Add().get());
    EXPECT_EQ(ThrownMessage([&] { c.call(*s); }), c.message) << c.name;
  }
}

TEST(StorageRecords, SystemStorageAndReadOnlyFlags) {
  Fixture f;
  auto* s = static_cast<TDataClassStorage*>(f.all->Add().get());
  // SetText writes the raw field and goes round the setter's rules. That makes it possible to see
  // where a getter answers something other than what the field holds.
  s->SetText("REPLG", "T");
  s->SetReadonly(true);
  // SetReadonly reset the field itself, from "T" to "F", and did not merely hide it behind the
  // getter.
  EXPECT_EQ(s->Text("REPLG"), "F");
  // Now the field says "T" again, yet the getter still answers false, because the read-only flag
  // wins over the stored value.
  s->SetText("REPLG", "T");
  EXPECT_FALSE(s->GetReplicateGrantees());
  // Once the ID is the system storage's, the getters follow that rule instead of the fields: not
  // read-only despite the earlier SetReadonly(true), and grantees replicated despite the "F"
  // written below.
  s->SetValueByName("ID", Variant(std::string(SystemStorageID)));
  EXPECT_TRUE(s->GetIsSystem());
  EXPECT_FALSE(s->GetReadonly());
  s->SetText("REPLG", "F");
  EXPECT_TRUE(s->GetReplicateGrantees());
}

TEST(StorageRecords, PasswordsStayEncipheredAndTravelSo) {
  Fixture f;
  TDataClassStorage* s = f.Saved("MAIN");
  s->SetLabel("Main storage");
  s->GetDataStorage()->SetPassword("secret");
  EXPECT_NE(s->Text("DSPWD"), "secret");
  // The field holds the enciphered text and the getter deciphers it, so code that reads the field
  // directly must call DecryptPassword itself.
  EXPECT_EQ(DecryptPassword(s->Text("DSPWD")), "secret");
  EXPECT_EQ(s->GetDataStorage()->GetPassword(), "secret");
  s->Save();
  // A record that was saved before sends "edit" where a new one sends "add".
  EXPECT_EQ(f.session.Calls, std::vector<std::string>({"edit W MAIN Main storage"}));
  // The request carries the field's enciphered text unchanged; the plain password does not appear
  // in the settings.
  EXPECT_EQ(f.session.Last.DataPassword, s->Text("DSPWD"));
  EXPECT_EQ(DecryptPassword(f.session.Last.DataPassword), "secret");
  // An empty password is stored enciphered too and reads back empty.
  s->GetFileStorage()->SetPassword("");
  EXPECT_FALSE(s->Text("FSPWD").empty());
  EXPECT_EQ(s->GetFileStorage()->GetPassword(), "");
}

TEST(StorageRecords, AttachmentsOfADataClass) {
  Fixture f;
  TDataClassStorage* main = f.Saved("MAIN");
  main->SetText("DSHOST", "db.example");
  RefPtr<TFakeDataClass> orders(New<TFakeDataClass>("ORDERS"));
  orders->ID = "0123456789ABCDEF0123456789ABCDEF";
  // The second argument makes this a list of attachments and the third ties it to the class.
  // Append works only with such a class, while Add is refused here.
  RefPtr<TDataClassStorages> working(New<TDataClassStorages>(&f.session, true, orders.get(), "W"));
  EXPECT_EQ(ThrownMessage([&] { working->Add(); }),
            "Cannot call DataClass.Storages.Add(). Use DataClass.Storages.Append( storage ) intead! To add storage use "
            "management.Storages.Add(). ");
  EXPECT_EQ(ThrownMessage([&] { f.all->Append(main); }),
            "TDataClassStorages.Append(const AStorage: TDataClassStorage) is only available on DataClass.Storages "
            "collection");
  // Appending a plain storage does not move it: the list makes a new attachment record and fills
  // it from main, which stays in the session's list. An attachment passed to Append would be taken
  // itself.
  RefPtr<IStorage> attached = working->Append(main);
  auto* a = dynamic_cast<TDataClassStorage*>(attached.get());
  ASSERT_TRUE(a);
  EXPECT_NE(a, main);
  EXPECT_TRUE(a->IsNew());
  EXPECT_EQ(a->GetStructureVerifyState(), "-");
  EXPECT_EQ(a->GetDataClassID(), orders->ID);
  EXPECT_FALSE(a->GetIsValid());
  EXPECT_FALSE(a->GetIsOperational());
  // An attachment keeps no connection settings but its name.
  EXPECT_EQ(a->GetDataStorage()->GetHostName(), "");
  // The setter is without effect here. The field still holds the host copied from main, although
  // the getter answered empty for it.
  a->GetDataStorage()->SetHostName("other");
  EXPECT_EQ(a->Text("DSHOST"), "db.example");
  EXPECT_TRUE(a->GetDataStorage()->GetUTC());
  // The first save of a new attachment sends an attach; once saved, the changed active flag goes
  // out as an update, not as a second attach.
  a->Save();
  a->SetActive(false);
  a->Save();
  EXPECT_EQ(f.session.Calls, std::vector<std::string>({"attach ORDERS MAIN active", "update ORDERS MAIN inactive"}));
  EXPECT_EQ(working->GetByName("MAIN").get(), attached.get());
  EXPECT_FALSE(working->GetByName("main"));
  // Operational and valid are separate answers drawn from the state: "O" makes the first true and
  // leaves the second false, whereas the initial "-" gave false for both.
  a->SetText("STATE", "O");
  EXPECT_TRUE(a->GetIsOperational());
  EXPECT_FALSE(a->GetIsValid());
}

// Only a record that belongs to a data class carries no connection settings of its own: its
// getters answer empty (UTC true) and its setters do nothing, while GetName of either view reads
// its field. An attachment of the session's list, which no class's list has taken, carries
// them like a plain storage; Append sets the class on that record itself.
TEST(StorageRecords, WhichRecordsCarryConnectionSettings) {
  enum Kind { kPlain, kSessionAttachment, kClassAttachment };
  const struct {
    const char* name;
    Kind kind;
  } cases[] = {
      {"plain storage", kPlain},
      {"attachment of the session's list", kSessionAttachment},
      {"attachment in a data class's list", kClassAttachment},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    RefPtr<TDataClassStorages> attachments(New<TDataClassStorages>(&f.session, true, nullptr, "W"));
    RefPtr<TFakeDataClass> orders(New<TFakeDataClass>("ORDERS"));
    RefPtr<TDataClassStorages> working(New<TDataClassStorages>(&f.session, true, orders.get(), "W"));
    // The plain list and the attachment list are of the same class and differ only in how they
    // were constructed, so one call makes either sort of record.
    RefPtr<IStorage> made = static_cast<IStorages&>(c.kind == kPlain ? *f.all : *attachments).Add();
    if (c.kind == kClassAttachment) {
      RefPtr<IStorage> appended = working->Append(made.get());
      ASSERT_EQ(appended.get(), made.get()) << "an attachment is appended itself";
    }
    auto* s = dynamic_cast<TDataClassStorage*>(made.get());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->IsClassStorage(), c.kind != kPlain);
    // The fields are filled directly, so the three kinds hold the same values and differences
    // below come from the getters and setters alone.
    s->SetText("DSHOST", "db.example");
    s->SetText("DSNAME", "main");
    s->SetText("FSHOST", "fs.example");
    s->SetText("FSNAME", "files");
    RefPtr<IDataStorage> data = s->GetDataStorage();
    RefPtr<IFileStorage> file = s->GetFileStorage();
    EXPECT_EQ(data->GetName(), "main");
    EXPECT_EQ(file->GetName(), "files");
    // What decides is membership in a data class's list, not being an attachment: IsClassStorage
    // is true for two of the kinds, but only one of them lacks its own settings.
    const bool own = c.kind != kClassAttachment;
    EXPECT_EQ(data->GetHostName(), own ? "db.example" : "");
    EXPECT_EQ(file->GetHostName(), own ? "fs.example" : "");
    EXPECT_EQ(data->GetUTC(), !own);
    data->SetHostName("other");
    file->SetHostName("other files");
    data->SetUTC(true);
    data->SetPassword("secret");
    EXPECT_EQ(s->Text("DSHOST"), own ? "other" : "db.example");
    EXPECT_EQ(s->Text("FSHOST"), own ? "other files" : "fs.example");
    EXPECT_EQ(data->GetHostName(), own ? "other" : "");
    EXPECT_EQ(data->GetPassword(), own ? "secret" : "");
    // True for the three kinds, but for different reasons: the first two have just stored it, the
    // last answers a fixed true. The DSUTC field checked next tells them apart, as the ignored
    // setter left it false.
    EXPECT_TRUE(data->GetUTC());
    EXPECT_EQ(V2Bool(s->GetValueByName("DSUTC")), own);
  }
}

TEST(StorageRecords, GetByTypeOfAListWithoutClass) {
  Fixture f;
  f.Saved("ONE");
  auto* archive = static_cast<TDataClassStorage*>(f.all->Add().get());
  archive->SetType("A");
  f.Saved("TWO");
  // The answer is a separate list that keeps the original order and skips the "A" record between
  // the two matches. The searched list still has its three storages.
  RefPtr<IStorages> working = f.all->GetByType("W");
  ASSERT_EQ(working->Count(), 2);
  EXPECT_EQ(working->Get(0)->GetName(), "ONE");
  EXPECT_EQ(working->Get(1)->GetName(), "TWO");
  EXPECT_EQ(f.all->Count(), 3);
}

// The session's list and a data class's list as callers of the interface see them.
TEST(StorageRecords, TheListsThroughTheirInterface) {
  Fixture f;
  f.Saved("ONE");
  IStorages& all = *f.all;
  RefPtr<IStorage> added = all.Add();
  ASSERT_TRUE(added);
  EXPECT_EQ(added->GetName(), "STORAGE");
  added->SetName("TWO");
  added->SetType("A");
  ASSERT_EQ(all.Count(), 2);
  EXPECT_EQ(all.Get(1).get(), added.get());
  EXPECT_EQ(all.GetByID(added->GetID()).get(), added.get());
  EXPECT_EQ(all.GetByName("ONE").get(), all.Get(0).get());
  EXPECT_FALSE(all.GetByName("one")) << "names compare with their case";
  EXPECT_FALSE(all.GetByID("0123456789ABCDEF0123456789ABCDEF"));
  RefPtr<IStorages> archives = all.GetByType("A");
  ASSERT_EQ(archives->Count(), 1);
  EXPECT_EQ(archives->Get(0)->GetName(), "TWO");
  EXPECT_EQ(all.GetByType("B")->Count(), 0);
  ASSERT_EQ(all.ToArray().size(), 2u);
  EXPECT_EQ(all.ToArray()[1].get(), added.get());
  // "ONE" and "TWO" both have three letters, so the second condition is what leaves a single
  // match.
  const std::vector<RefPtr<IStorage>> named =
      all.Filter([](IStorage* storage) { return storage->GetName().size() == 3 && storage->GetName() != "ONE"; });
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].get(), added.get());
  EXPECT_THROW(all.Filter(nullptr), EAssertionFailed);

  // A data class's list takes storages with Append and refuses Add.
  RefPtr<TFakeDataClass> orders(New<TFakeDataClass>("ORDERS"));
  orders->ID = "0123456789ABCDEF0123456789ABCDEF";
  RefPtr<TDataClassStorages> list(New<TDataClassStorages>(&f.session, true, orders.get(), "W"));
  IStorages& working = *list;
  EXPECT_EQ(ThrownMessage([&] { working.Add(); }),
            "Cannot call DataClass.Storages.Add(). Use DataClass.Storages.Append( storage ) intead! To add storage use "
            "management.Storages.Add(). ");
  RefPtr<IStorage> attached = working.Append(all.Get(0).get());
  ASSERT_EQ(working.Count(), 1);
  EXPECT_EQ(working.Get(0).get(), attached.get());
  EXPECT_EQ(attached->GetName(), "ONE");

  // Delete is the storage's own: a new storage leaves its list without a request, a saved
  // one is deleted on the server; nothing for null.
  all.Delete(nullptr);
  all.Delete(added.get());
  ASSERT_EQ(all.Count(), 1);
  // The ID is read before the delete, because the record may be gone once the list lets go of it.
  const std::string id = all.Get(0)->GetID();
  all.Delete(all.Get(0).get());
  EXPECT_EQ(all.Count(), 0);
  // A single request is expected: the storage "TWO" was never saved, and the attachment made above
  // was appended but not saved, so no attach was noted either.
  EXPECT_EQ(f.session.Calls, std::vector<std::string>({"delete " + id}));
  f.session.Denied = true;
  EXPECT_EQ(ThrownMessage([&] { all.Add(); }), "You do not have 's' right granted");
}

TEST(StorageRecords, RightToManageStorages) {
  Fixture f;
  TDataClassStorage* s = f.Saved("MAIN");
  TDataClassStorage* other = f.Saved("OTHER");
  // Changed while the right is still granted, so the record has something to save when Save is
  // refused below.
  s->SetLabel("changed");
  f.session.Denied = true;
  EXPECT_EQ(ThrownMessage([&] { f.all->Add(); }), "You do not have 's' right granted");
  // Editing a saved storage needs the right as well.
  EXPECT_EQ(ThrownMessage([&] { other->SetLabel("changed"); }), "You do not have 's' right granted");
  // The check comes before the write, so the refused edit left the default label in place.
  EXPECT_EQ(other->GetLabel(), "Storage");
  EXPECT_EQ(ThrownMessage([&] { s->Save(); }), "You do not have 's' right granted");
  EXPECT_EQ(ThrownMessage([&] { s->Delete(); }), "You do not have 's' right granted");
  EXPECT_TRUE(f.session.Calls.empty());
  // The right is still denied here, but the message is about the client side: this call is refused
  // whoever makes it.
  EXPECT_EQ(ThrownMessage([&] { s->GetFileStorage()->FileDelete("x"); }),
            "FileStorage.FileDelete cannot be used on the client side!");
}

TEST(StorageRecords, AttachmentFieldsFollowTheStorageFields) {
  TClassFields* fields = ClassStorageFields();
  ASSERT_TRUE(fields);
  // The second call answers the same object, so the field list is shared and a change made through
  // one caller would be seen by the others.
  EXPECT_EQ(fields, ClassStorageFields());
  const int32_t n = fields->Count();
  ASSERT_GE(n, 4);
  // The attachment's own fields are counted from the end, so new storage fields placed before them
  // do not upset the test. The size check above keeps these indexes from going negative.
  EXPECT_EQ(fields->Get(n - 4)->GetName(), "CLS");
  EXPECT_EQ(fields->Get(n - 3)->GetName(), "STATE");
  EXPECT_EQ(fields->Get(n - 1)->GetName(), "ACTV");
  for (const char* name : {"ID", "NAME", "LABEL", "TYP", "OPT", "APS", "APE", "READONLY", "REPLG", "DSDRIVER", "DSNAME",
                           "DSHOST", "DSUSER", "DSPWD", "DSCHARSET", "DSUTC", "FSDRIVER", "FSNAME", "FSHOST", "FSUSER",
                           "FSPWD", "DESCRIPTION"})
    EXPECT_TRUE(fields->ByName(name)) << name;
}

// The structure operations reach the server with the storage's data class and the storage;
// the ones that change the tables need the right to manage storages.
TEST(StorageRecords, StructureOfAClassStorage) {
  Fixture f;
  TDataClassStorage* main = f.Saved("MAIN");
  RefPtr<TFakeDataClass> orders(New<TFakeDataClass>("ORDERS"));
  orders->ID = "0123456789ABCDEF0123456789ABCDEF";
  RefPtr<TDataClassStorages> working(New<TDataClassStorages>(&f.session, true, orders.get(), "W"));
  // The pointer outlives the temporary that Append returns because the list holds the record.
  auto* storage = dynamic_cast<TDataClassStorage*>(working->Append(main)->_obj());
  ASSERT_NE(storage, nullptr);

  RefPtr<ISchemaVerifies> found = storage->StructureVerify();
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(found->Count(), 1);
  EXPECT_EQ(found->ByIndex(0)->Description(), "Expected table ORDERS$V is missing");
  storage->StructureDocumentSupport();
  storage->StructureAccessSupport();
  EXPECT_EQ(storage->StructureCreateDDL(), "CREATE TABLE ORDERS");
  EXPECT_EQ(storage->StructureAlterDDL(), "ALTER TABLE ORDERS");
  // One array goes through four changing operations. Each adds its own "done" and keeps the
  // earlier ones, which gives four messages at the end.
  TStringArray messages;
  storage->StructureCreate(TSchemaKinds{sdkTable}, messages);
  storage->StructureAlter({"NAME"}, {"IX1"}, messages);
  storage->StructureDrop({"OLD"}, {}, messages);
  storage->StructureRebuild({}, {"IX2"}, messages);
  EXPECT_EQ(messages, TStringArray({"done", "done", "done", "done"}));
  EXPECT_EQ(f.session.Server->Calls,
            std::vector<std::string>({"verify ORDERS MAIN", "documents ORDERS MAIN", "access ORDERS MAIN",
                                      "createDDL ORDERS MAIN all", "alterDDL ORDERS MAIN all",
                                      "create ORDERS MAIN table", "alter ORDERS MAIN NAME,IX1,",
                                      "drop ORDERS MAIN OLD,", "rebuild ORDERS MAIN IX2,"}));

  // Without the right the reading operations still run; the changing ones are refused first.
  f.session.Denied = true;
  // Emptied so that the final comparison shows what got through without the right: only the
  // verify, none of the four refused changes.
  f.session.Server->Calls.clear();
  storage->StructureVerify();
  EXPECT_EQ(ThrownMessage([&] { storage->StructureCreate(TSchemaKinds{sdkTable}, messages); }),
            "You do not have 's' right granted");
  EXPECT_EQ(ThrownMessage([&] { storage->StructureAlter({}, {}, messages); }), "You do not have 's' right granted");
  EXPECT_EQ(ThrownMessage([&] { storage->StructureDrop({}, {}, messages); }), "You do not have 's' right granted");
  EXPECT_EQ(ThrownMessage([&] { storage->StructureRebuild({}, {}, messages); }), "You do not have 's' right granted");
  EXPECT_EQ(f.session.Server->Calls, std::vector<std::string>({"verify ORDERS MAIN"}));
}

// A storage outside a data class's list has no class whose tables are meant: each operation
// fails its assertion with its own name, and nothing reaches the server.
TEST(StorageRecords, StructureOnlyThroughADataClassList) {
  Fixture f;
  TDataClassStorage* main = f.Saved("MAIN");
  TStringArray messages;
  // The name is the one used in the assertion's text, which for the two DDL operations is shorter
  // than the method: StructureCreateDDL reports itself as "CreateDDL".
  const struct {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"StructureVerify", [&] { main->StructureVerify(); }},
      {"StructureDocumentSupport", [&] { main->StructureDocumentSupport(); }},
      {"StructureAccessSupport", [&] { main->StructureAccessSupport(); }},
      {"CreateDDL", [&] { main->StructureCreateDDL(); }},
      {"AlterDDL", [&] { main->StructureAlterDDL(); }},
      {"StructureCreate", [&] { main->StructureCreate(AllSchemaKinds(), messages); }},
      {"StructureAlter", [&] { main->StructureAlter({}, {}, messages); }},
      {"StructureDrop", [&] { main->StructureDrop({}, {}, messages); }},
      {"StructureRebuild", [&] { main->StructureRebuild({}, {}, messages); }},
  };
  for (const auto& c : cases) {
    const std::string message = ThrownMessage(c.call);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // lets the message carry more text after it.
    EXPECT_EQ(message.rfind(std::string(c.name) + "() is available only via DataClass.WorkingStorages/ArchiveStorages!", 0),
              0u)
        << message;
  }
  EXPECT_TRUE(f.session.Server->Calls.empty());
  EXPECT_TRUE(messages.empty());
}
