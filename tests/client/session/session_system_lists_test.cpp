// The session's system lists: its sequence generators (read once, saved, reset and deleted
// through the server's generator requests) and the translations of its language (grouped
// by object on every load).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/records/classes/data_class.h"
#include "client/script_text/js_generators_script.h"
#include "client/session/lists/localizations.h"
#include "client/session/lists/remarks.h"
#include "client/session/lists/system_generators.h"
#include "client/session/recording_session.h"
#include "client/session/session.h"
#include "client/session/session_fixture.h"

using namespace velmoran;
using ::testing::ElementsAre;
using velmoran::test::Rows;

namespace {

// Puts a session on TGeneratorServer, whose overrides note calls with their arguments and answer
// reads with fixed rows, so tests can compare the requests that generators, translations and notes
// cause. Requests not overridden here, such as GeneratorEdit and RemarkDelete, are noted by the
// base class. The fixture logs in bob, whose ID is U1, and then clears the notes, so Sent() starts
// with what the test itself triggers. Changed generator fields stay in their row until Save,
// whereas Reset, Delete and NextValue reach the server directly.
class TGeneratorServer : public test::TRecordingSession {
public:
  RefPtr<IData> GeneratorsRead() override {
    Note("GeneratorsRead");
    // Invoice has no code and Order has its own, so both cases reach the generator script. The
    // numbers arrive as text and are converted by the list.
    return Rows({"ID", "NAME", "CODE", "STARTWITH", "INCREMENTBY"},
                {{"G1", "Invoice", "", "1000", "1"}, {"G2", "Order", "class Order extends Generator {}", "7", "5"}});
  }
  void GeneratorAdd(const std::string& id, const std::string& name, const std::string& code, int32_t start,
                    int32_t increment) override {
    // A fresh ID cannot be known beforehand, so one of 32 characters is noted as "<new id>"; short
    // ones such as G1 are noted as they are.
    Note("GeneratorAdd", id.size() == 32 ? std::string("<new id>") : id, name, code, start, increment);
  }
  void GeneratorDelete(const std::string& id, const std::string& name) override { Note("GeneratorDelete", id, name); }
  void RemarkAdd(ITransaction*, IDataClass* dataClass, const std::string& recordID, TDateTime,
                 const std::string& remark) override {
    // The date is left out of the note, so the expected text does not depend on the time of the
    // run.
    Note("RemarkAdd", dataClass, recordID, remark);
  }
  RefPtr<IData> RemarksRead(ITransaction*, IDataClass* dataClass, IStorage*, const std::string& recordID) override {
    Note("RemarksRead", dataClass, recordID);
    // The note's creator is U2, not the logged user U1; the refused deletion depends on that
    // difference.
    return Rows({"ID", "DAT", "CUSR", "NOTE"}, {{"N1", "46000.5", "U2", "from someone else"}});
  }
  RefPtr<IData> GranteesRead(int16_t type) override {
    Note("GranteesRead", type);
    // U2 is the one user in the answer. U9 is therefore unknown, and so is U1, although he is
    // logged in.
    return Rows(test::kUserFields, {{"U2", "anna", "", "cn=anna", "1", "fr-CH"}});
  }
  Variant GeneratorNextValue(const std::string& name) override {
    Note("GeneratorNextValue", name);
    return Variant(int32_t{1000});
  }
};

class SessionSystemLists : public test::SessionFolders {
protected:
  void SetUp() override {
    SessionFolders::SetUp();
    op->Info = test::ServerInfoOf("1.3.2");
    op->LoginRows = {Rows(test::kUserFields, {{"U1", "bob", "", "cn=bob", "1", "de-DE"}})};
    session = std::make_unique<TSession>(RefPtr<ISession>(op.get()), nullptr);
    ASSERT_TRUE(session->Login("host", "bob", "pw", kCommandApplicationType, false));
    op->ClearSent();
  }
  void TearDown() override {
    session.reset();
    SessionFolders::TearDown();
  }

  RefPtr<TGeneratorServer> op{New<TGeneratorServer>()};
  std::unique_ptr<TSession> session;
};

TEST_F(SessionSystemLists, GeneratorsAreReadOnceAndFoundByTheirExactName) {
  RefPtr<TSystemGenerators> generators = session->GetSystemGenerators();
  ASSERT_NE(generators, nullptr);
  EXPECT_EQ(session->GetSystemGenerators(), generators);
  ASSERT_EQ(generators->Count(), 2);
  RefPtr<IGenerator> order = generators->GetByName("Order");
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->GetID(), "G2");
  EXPECT_EQ(order->GetStart(), 7);
  EXPECT_EQ(order->GetIncrement(), 5);
  EXPECT_EQ(order->GetCode(), "class Order extends Generator {}");
  EXPECT_EQ(generators->GetByName("order"), nullptr) << "names compare with their case";
  EXPECT_EQ(generators->GetByID("G1"), generators->GetByName("Invoice"));
  EXPECT_EQ(session->GetGeneratorByName("Invoice"), generators->GetByName("Invoice"));
  EXPECT_EQ(session->GetGeneratorByName("Nothing"), nullptr);
  // The server's answer is passed on as it is: 1000, although this generator starts at 7 with a
  // step of 5.
  EXPECT_EQ(order->NextValue().AsInteger(), 1000);
  // The lookups by name and ID, and those through the session, are answered from the rows of the
  // first read. A name that is not found does not cause another one.
  EXPECT_THAT(op->Sent(), ElementsAre("GeneratorsRead()", "GeneratorNextValue(Order)"));
}

TEST_F(SessionSystemLists, SavingResettingAndDeletingGeneratorsReachTheServer) {
  RefPtr<TSystemGenerators> generators = session->GetSystemGenerators();
  auto* added = static_cast<TSystemGenerator*>(generators->Add().get());
  EXPECT_EQ(added->GetID().size(), 32u) << "a fresh identifier";
  EXPECT_NE(added->GetID(), generators->Get<TSystemGenerator>(0)->GetID());
  added->Reset(5);  // a new generator restarts nothing
  added->SetName("Ticket");
  added->SetStart(1);
  added->SetIncrement(2);
  // The add carries the values as they stand now, start 1 and increment 2; the 5 given to Reset
  // does not appear.
  added->Save();
  auto* invoice = dynamic_cast<TSystemGenerator*>(generators->GetByName("Invoice").get());
  ASSERT_NE(invoice, nullptr);
  invoice->Save();  // not modified: nothing is sent
  // Reset sends its value at once, as an edit with 50 and true, but does not make it the
  // generator's start: the save below sends 1000 again, with the new increment 10 and false.
  invoice->Reset(50);
  invoice->SetIncrement(10);
  invoice->Save();
  invoice->Delete();
  // ElementsAre wants exactly these requests in this order, so one sent by the unmodified save or
  // by the new generator's Reset would fail here.
  EXPECT_THAT(op->Sent(), ElementsAre("GeneratorsRead()", "GeneratorAdd(<new id>,Ticket,,1,2)",
                                      "GeneratorEdit(G1,Invoice,,50,1,true)",
                                      "GeneratorEdit(G1,Invoice,,1000,10,false)", "GeneratorDelete(G1,Invoice)"));
}

// The session's generators as callers of the list's interface see them, and the generator
// script made from them.
TEST_F(SessionSystemLists, TheGeneratorsThroughTheirInterface) {
  RefPtr<TSystemGenerators> list = session->GetSystemGenerators();
  IGenerators& generators = *list;
  ASSERT_EQ(generators.Count(), 2);
  RefPtr<IGenerator> invoice = generators.Get(0);
  ASSERT_NE(invoice, nullptr);
  // The cast takes the row's IGenerator part, so two pointers of the same interface type are
  // compared.
  EXPECT_EQ(invoice.get(), static_cast<IGenerator*>(list->GetGenerator(0)));
  EXPECT_EQ(invoice->GetName(), "Invoice");
  EXPECT_EQ(invoice->GetCode(), "");
  EXPECT_EQ(generators.Get(1)->GetName(), "Order");
  EXPECT_EQ(generators.GetByID("G2"), generators.Get(1));
  // IDs compare with their case, as names do.
  EXPECT_EQ(generators.GetByID("g2"), nullptr);
  EXPECT_EQ(generators.GetByName("Order"), generators.Get(1));
  EXPECT_EQ(generators.GetByName("Nothing"), nullptr);
  invoice->SetIncrement(3);
  // The interface hands out the list's own row, not a copy, so a change made through it shows in
  // the list.
  EXPECT_EQ(list->GetGenerator(0)->GetIncrement(), 3);
  // A generator without code gets an empty class named after it, while Order's own code is taken
  // over unchanged. Both are then registered under their names.
  EXPECT_EQ(JSGenerate_Generators(&generators),
            "(()=>{\n"
            "class Invoice extends Generator {}\nglobalThis.generators.Invoice = Invoice;\n\n"
            "class Order extends Generator {}\nglobalThis.generators.Order = Order;\n\n"
            "}) ()");
  EXPECT_EQ(invoice->NextValue().AsInteger(), 1000);
  // Neither the script nor the changed increment sends anything; the increment would need a Save.
  EXPECT_THAT(op->Sent(), ElementsAre("GeneratorsRead()", "GeneratorNextValue(Invoice)"));
}

TEST_F(SessionSystemLists, GeneratorListsTakeOnlyGeneratorLists) {
  RefPtr<TSystemGenerators> generators = session->GetSystemGenerators();
  // CreateRecords makes a list of the generators' own class, which is what Assign accepts; the
  // translations below are refused by it.
  RefPtr<TRecords> copy = generators->CreateRecords();
  copy->Assign(generators.get());
  EXPECT_EQ(copy->Count(), 2);
  RefPtr<TLocalizations> other(New<TLocalizations>(session.get(), nullptr));
  try {
    copy->Assign(other.get());
    ADD_FAILURE() << "a list of another class was assigned";
  } catch (const std::exception& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("cannot be assigned to TSystemGenerators"));
  }
}

TEST_F(SessionSystemLists, TranslationsNeverSearchTheArchive) {
  // The constructor's argument must make no difference, so both values are tried.
  for (const bool searchArchive : {false, true}) {
    RefPtr<TLocalizations> list(New<TLocalizations>(session.get(), nullptr, searchArchive));
    EXPECT_FALSE(list->SearchArchive()) << "asked with " << searchArchive;
  }
}

TEST_F(SessionSystemLists, TranslationsAreGroupedByObjectOnEveryLoad) {
  RefPtr<TLocalizations> list(New<TLocalizations>(session.get(), nullptr));
  const std::vector<std::string> fields = {"ID", "LANG", "TEXTOBJ", "TEXTID", "TEXT"};
  // Not sorted by object, and one id twice: the first translation stays.
  list->Load(Rows(fields, {{"L1", "de-DE", "SYS$APP", "Application", "Anwendung"},
                           {"L2", "de-DE", "SYS$GRANTEE", "User", "Benutzer"},
                           {"L3", "de-DE", "SYS$APP", "Name", "Name (de)"},
                           {"L4", "de-DE", "SYS$APP", "Application", "Programm"}}).get());
  // A second load joins the objects it finds.
  list->Load(Rows(fields, {{"L5", "de-DE", "SYS$GRANTEE", "Group", "Gruppe"}}).get());
  // Five rows give two objects. SYS$APP has three rows but two ids, since L4 repeats the id of L1,
  // and SYS$GRANTEE gets one id from each load.
  EXPECT_EQ(list->ObjectCount(), 2u);
  RefPtr<TObjectLocalization> app = list->ForObject("SYS$APP");
  EXPECT_EQ(app->Count(), 2u);
  EXPECT_EQ(app->Get("Application"), "Anwendung");
  EXPECT_EQ(app->Get("Name"), "Name (de)");
  // An id without a translation answers itself, so a caller has a text to show in any case.
  EXPECT_EQ(app->Get("Untranslated"), "Untranslated");
  RefPtr<TObjectLocalization> grantee = list->ForObject("SYS$GRANTEE");
  EXPECT_EQ(grantee->Get("User"), "Benutzer");
  EXPECT_EQ(grantee->Get("Group"), "Gruppe");
  // An object without rows: an empty one, the same on the next call.
  RefPtr<TObjectLocalization> none = list->ForObject("sys$app");
  // Object names compare with their case: "sys$app" is not "SYS$APP" and has no rows.
  EXPECT_EQ(none->Count(), 0u);
  EXPECT_EQ(list->ForObject("sys$app"), none);
  // Get on the list answers the row itself, where ForObject leads to the text.
  ASSERT_NE(list->Get("SYS$APP", "Name"), nullptr);
  EXPECT_EQ(V2Str(list->Get("SYS$APP", "Name")->GetValueByName("ID")), "L3");
  EXPECT_EQ(list->Get("SYS$APP", "name"), nullptr);
}

TEST_F(SessionSystemLists, NotesAreAddedOnceAndDeletedOnlyByTheirCreator) {
  RefPtr<TDataRecord> record(
      New<TDataRecord>(session.get(), AsDataClassInterface(session->GetChickenEggDataClass()), nullptr));
  // The notes are read by the record's ID, so it has to be set before they are opened.
  record->SetValueByName("ID", Variant(std::string("R1")));
  RefPtr<TRemarks> notes(New<TRemarks>(session.get(), record.get()));
  notes->Open();
  notes->Open();  // read once
  ASSERT_EQ(notes->Count(), 1);
  TRemark* foreign = notes->Get(0);
  EXPECT_EQ(foreign->GetRemarkAsText(), "from someone else");
  try {
    foreign->Delete();
    ADD_FAILURE() << "another user's note was deleted";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "You can delete only the notes you created!");
  }

  auto* note = static_cast<TRemark*>(notes->Add().get());
  EXPECT_EQ(note->GetValueByName("ID").AsString().size(), 32u);
  EXPECT_EQ(note->GetCreatorID(), "U1");
  // Its creator is the logged user, whom the user list need not hold: nothing is read.
  EXPECT_EQ(note->GetCreator(), session->GetLoggedUser());
  EXPECT_NE(note->GetCreator(), nullptr);
  // The umlaut letters take two bytes each in UTF-8 and the Japanese ones three. The text must
  // come back unchanged from the note and reach the server unchanged.
  const std::string text = "Grüße, 日本";
  note->SetRemarkAsText(text);
  EXPECT_EQ(note->GetRemarkAsText(), text);
  note->Save();
  // A stored note is not changed: refused, not dropped silently at save.
  try {
    note->SetRemarkAsText("changed");
    ADD_FAILURE() << "a stored note was changed";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "A stored note cannot be changed.");
  }
  // The refused change must not have touched the text before the error came.
  EXPECT_EQ(note->GetRemarkAsText(), text);
  note->Delete();
  // The record's storage is asked for first: the classes' storages are read for it.
  const std::vector<std::string> sent = op->Sent();
  // Four requests in all: the second Open, the refused deletion, the creator lookup and the
  // refused change sent nothing. The size is asserted because the entries are used by index below.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0], "StoragesRead()");
  EXPECT_EQ(sent[1], "RemarksRead(SYS$CLASS,R1)");
  EXPECT_EQ(sent[2], "RemarkAdd(SYS$CLASS,R1," + text + ")");
  // The comparison stops after the record's ID; what follows it in the request is left open.
  EXPECT_EQ(sent[3].rfind("RemarkDelete(-,SYS$CLASS,R1,", 0), 0u) << sent[3];
}

// The notes' cache folders lie below their record's; a note keeps its text as bytes.
TEST_F(SessionSystemLists, NotesKeepTheirFolderAndTheirBytes) {
  RefPtr<TDataRecord> record(
      New<TDataRecord>(session.get(), AsDataClassInterface(session->GetChickenEggDataClass()), nullptr));
  record->SetValueByName("ID", Variant(std::string("R1")));
  RefPtr<TRemarks> notes(New<TRemarks>(session.get(), record.get()));
  EXPECT_EQ(notes->CacheDir(), record->CacheDir() + "Remarks/");
  auto* note = static_cast<TRemark*>(notes->Add().get());
  const std::string id = V2Str(note->GetValueByName("ID"));
  EXPECT_EQ(note->CacheDir(), record->CacheDir() + "Remarks/ID" + id + "/");
  const Variant empty = note->GetValueByName("NOTE");
  // A new note holds an array of length 0, not a null, so its text can be read as bytes from the
  // start.
  EXPECT_TRUE(empty.IsArray()) << "the empty text as bytes";
  EXPECT_EQ(empty.ArrayCount(), 0u);
  note->SetRemarkAsText("Grüße");
  const Variant stored = note->GetValueByName("NOTE");
  ASSERT_TRUE(stored.IsArray());
  // The field holds the UTF-8 bytes of the text, seven for these five letters.
  EXPECT_EQ(stored.Bytes(), "Grüße");
  EXPECT_EQ(note->GetRemarkAsText(), "Grüße");
  // Adding a note, changing it and asking for its folder work without the server, since the list
  // was not opened and nothing was saved.
  EXPECT_TRUE(op->Sent().empty());
  // An ID that would leave the folder stays inside it.
  note->SetValueByName("ID", Variant(std::string("../../x")));
  // The first ".." joins the prefix to "ID..", an ordinary name, and the second is replaced by
  // "_". So "../../x" becomes "ID../_/x".
  EXPECT_EQ(note->CacheDir(), record->CacheDir() + "Remarks/ID../_/x/") << "no part of it names a parent";
}

// The modifier of a translation comes from the session's users once it is known.
TEST_F(SessionSystemLists, TheModifierOfATranslationIsItsUser) {
  RefPtr<TLocalizations> list(New<TLocalizations>(session.get(), nullptr));
  auto* row = dynamic_cast<TLocalization*>(list->Add().get());
  ASSERT_NE(row, nullptr);
  row->SetValueByName("MUSR", Variant(std::string("U9")));
  EXPECT_EQ(row->GetTextModifier(), nullptr) << "an unknown user";
  // The failed lookup of U9 must not stick: a new ID is looked up afresh.
  row->SetValueByName("MUSR", Variant(std::string("U2")));
  RefPtr<IUser> modifier = row->GetTextModifier();
  ASSERT_NE(modifier, nullptr);
  EXPECT_EQ(modifier->GetName(), "anna");
  EXPECT_EQ(modifier->GetLanguage(), "fr-CH");
  EXPECT_EQ(row->GetTextModifier(), modifier) << "kept";
  EXPECT_EQ(row->Localizations(), list.get()) << "the list the row belongs to";
  // Made with a null list, the row has no owner to answer, even though it shares the list's class.
  RefPtr<TLocalization> outside(New<TLocalization>(session.get(), list->DataClass(), nullptr));
  EXPECT_EQ(outside->Localizations(), nullptr);
}

TEST_F(SessionSystemLists, ANewTranslationIsUncheckedAndNamesItsModifier) {
  RefPtr<TLocalizations> list(New<TLocalizations>(session.get(), nullptr));
  auto* row = dynamic_cast<TLocalization*>(list->Add().get());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetTextModifierID(), "U1");
  // A lower bound is enough here: it shows that Add filled the date in, without fixing the moment.
  EXPECT_GT(row->GetTextModificationDate(), 40000.0);
  EXPECT_EQ(V2Str(row->GetValueByName("VALID")), "F");
  // The letter counts in either case, and "true" and "1" count as well. An empty or unknown text
  // such as "x" reads as not valid instead of raising an error.
  const struct {
    const char* stored;
    bool valid;
  } cases[] = {{"T", true}, {"F", false}, {"", false}, {"t", true}, {"true", true}, {"1", true}, {"0", false}, {"x", false}};
  for (const auto& c : cases) {
    row->SetValueByName("VALID", Variant(std::string(c.stored)));
    EXPECT_EQ(row->GetTextIsValid(), c.valid) << c.stored;
  }
  row->SetTextObject("SYS$APP");
  row->SetTextId("Application");
  row->SetText("Anwendung");
  row->SetTextLanguage("de-DE");
  // The row is found although its object and id were set after Add, so the lookup goes by the
  // present values.
  EXPECT_EQ(list->Get("SYS$APP", "Application"), row);
  EXPECT_EQ(row->GetTextLanguage(), "de-DE");
}

TEST_F(SessionSystemLists, TranslationsKeepAddSetAndRemoveApart) {
  // Made with a null owner, the object keeps its texts without a list or a session.
  RefPtr<TObjectLocalization> object(New<TObjectLocalization>(nullptr, "Demo"));
  object->Add("A", "first");
  // Add leaves an existing text alone, the same rule that lets the first of two equal ids win on
  // load; Set is the call that replaces it.
  object->Add("A", "second");
  EXPECT_EQ(object->Get("A"), "first");
  object->Set("A", "third");
  EXPECT_EQ(object->Get("A"), "third");
  EXPECT_TRUE(object->Exists("A"));
  object->Remove("A");
  // "B" was never added: removing an unknown id does nothing.
  object->Remove("B");
  EXPECT_FALSE(object->Exists("A"));
  // With its text gone, "A" answers its own id again, as an id never translated does.
  EXPECT_EQ(object->Get("A"), "A");
}

}  // namespace
