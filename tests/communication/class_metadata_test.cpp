// The test server's data classes as a client session meets them: the class metadata of
// the bundled fixtures (all, changed after a time, one class), the MDAT that every class
// change moves on, refused and rolled-back changes, and the class rows read with the
// logged user's ACL.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/base/base_error.h"
#include "common/base/date_time.h"
#include "common/model/class_definition.h"
#include "common/model/data.h"
#include "common/model/parameters.h"
#include "communication/served_session.h"
#include "platform/stream.h"
#include "support/fake_data_class.h"
#include "testserver/fixture_loader.h"

using namespace velmoran;
using namespace velmoran::test;
using testserver::ClassTexts;

namespace {

// The tests compare lists of these IDs element by element, so the order in which the server
// answers, this one, is part of what they expect.
const std::string kClassOfClasses = "00000000000000000000000000000000";
const std::string kGrantees = "00000000000000000000000000000001";
const std::string kApps = "00000000000000000000000000000002";
const std::string kLog = "00000000000000000000000000000003";
// The newest MDAT of the bundled classes (LOG$DEFAULT).
const char kNewestFixture[] = "2026-04-01T00:00:00.000Z";

using IDs = std::vector<std::string>;

// For requests that identify a class by its ID; the name "ANY" is only a filler. The ID is set
// through the concrete type before the object is wrapped as an interface.
RefPtr<IDataClass> ClassWithID(const std::string& id) {
  auto* cls = New<TFakeDataClass>("ANY");
  cls->ID = id;
  return RefPtr<IDataClass>(cls);
}

// The class whose records are the classes themselves. Reading or changing its rows goes through
// the general record calls instead of the DataClass ones.
RefPtr<IDataClass> ClassOfClasses() { return RefPtr<IDataClass>(New<TFakeDataClass>("SYS$CLASS")); }

RefPtr<TParameters> Fields(const std::string& name, const std::string& value) {
  RefPtr<TParameters> p(New<TParameters>());
  p->Add(name, Variant(value));
  return p;
}

// Reads in binary mode so that line endings stay as they are on disk, as the result is compared
// with the server's texts byte for byte. A file that cannot be opened gives an empty string, not
// an error.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Offers two views of the same classes: Metadata and MetadataIDs ask through the client session,
// StoredField and StoredMdat look straight into the server's store. The tests make a change
// through the session and check it against either view. GoogleTest builds a new fixture for each
// test, so class changes do not carry over from one to the next.
class ClassMetadata : public ::testing::Test {
protected:
  TServedSession served;
  TClientSession& session() { return *served.session; }

  void SetUp() override {
    served.server.LoadFixtures(testserver::BundledFixtures());
    served.Login();
  }

  // The metadata of the class (all without an ID) changed after `since` (0: any time).
  RefPtr<IClassMetadatas> Metadata(const std::string& classID, TDateTime since) {
    // An empty classID becomes a null class, which asks for all of them. The object made by
    // ClassWithID is a temporary that lives until this statement ends, so its raw pointer is valid
    // during the call.
    RefPtr<IClassMetadatas> meta =
        session().DataClassGetMetadata(nullptr, classID.empty() ? nullptr : ClassWithID(classID).get(), since);
    // EXPECT instead of ASSERT, because the ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(meta) << "the store always answers \"meta\"";
    // After a failed check callers still get a list, an empty one, so they can use the result
    // without testing for null.
    return meta ? meta : RefPtr<IClassMetadatas>(New<TClassMetadatas>());
  }
  IDs MetadataIDs(const std::string& classID, TDateTime since) {
    RefPtr<IClassMetadatas> meta = Metadata(classID, since);
    IDs ids;
    for (int32_t i = 0; i < meta->Count(); ++i) ids.push_back(meta->Get(i)->_id);
    return ids;
  }
  // Returns the field as the JSON text the store holds, so a string comes with its quotes: the
  // label Apps is "\"Apps\"". A missing row and a missing field both give an empty string.
  std::string StoredField(const std::string& classID, const std::string& name) const {
    const auto row = served.server.StoredRecord("SYS$CLASS", classID);
    if (row)
      for (const auto& [field, json] : *row)
        if (field == name) return json;
    return {};
  }
  // The MDAT the store holds for the class row.
  TDateTime StoredMdat(const std::string& classID) const {
    const auto millis = testserver::DateMillis(StoredField(classID, "MDAT"));
    EXPECT_TRUE(millis) << "class " << classID << " has no MDAT";
    // Converts to the client's time type, so the value can be compared with a `since` and passed
    // as the next one. Without an MDAT it is 0, after the failure recorded above.
    return millis ? JSTimeToDateTime(static_cast<double>(*millis)) : 0;
  }
};

TEST_F(ClassMetadata, AnswersTheClassesChangedAfterATimeOrOneClass) {
  const struct {
    const char* name;
    std::string classID;
    const char* since;  // "" for no time
    IDs expected;
  } cases[] = {
      {"every class without a time", "", "", {kClassOfClasses, kGrantees, kApps, kLog}},
      {"the classes changed after a time", "", "2026-02-15T00:00:00Z", {kApps, kLog}},
      {"a time equal to the newest MDAT", "", kNewestFixture, {}},
      {"one class", kApps, "", {kApps}},
      {"one class not changed since", kApps, "2026-03-15T00:00:00Z", {}},
      {"one class changed since", kLog, "2026-03-15T00:00:00Z", {kLog}},
      {"a class the server does not know", std::string(32, 'F'), "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty `since` has the terminating zero as its first character and becomes 0, meaning no
    // time limit. The filter is strict: a class whose MDAT equals the time is left out, which is
    // why kNewestFixture finds nothing. An unknown class gives an empty list, not an error.
    EXPECT_EQ(MetadataIDs(c.classID, *c.since ? ISO8601ToDate(c.since) : 0), c.expected);
  }
}

// Each bundled class comes with its three files as they are, and its definition reads as
// the client's class definition of that name.
TEST_F(ClassMetadata, EveryBundledClassComesWithItsDefinitionLayoutAndScript) {
  RefPtr<IClassMetadatas> meta = Metadata("", 0);
  // Stops the test on a wrong count, since the code after the loop takes the first item without a
  // further check.
  ASSERT_EQ(meta->Count(), 4);
  for (int32_t i = 0; i < meta->Count(); ++i) {
    const TClassMetadata& item = *meta->Get(i);
    const std::string nameJson = StoredField(item._id, "NAME");
    // Strips the JSON quotes: "SYS$APP" with quotes has 9 characters, so 7 are taken from position
    // 1. The length check keeps size() - 2 from wrapping around when the field is missing and the
    // text is empty.
    const std::string name = nameJson.size() >= 2 ? nameJson.substr(1, nameJson.size() - 2) : "";
    SCOPED_TRACE(name);
    // The folder of a bundled class bears the class's name, so the name from the stored row leads
    // to its files.
    const auto folder = std::filesystem::path(testserver::BundledFixtures()) / "classes" / name;
    EXPECT_EQ(item._definition, FileText(folder / "class.xml"));
    EXPECT_EQ(item._layout, FileText(folder / "layout.js"));
    EXPECT_EQ(item._script, FileText(folder / "script.js"));
    // Needed besides the comparisons above: a file that could not be read gives an empty text,
    // which would equal an empty layout.
    EXPECT_FALSE(item._layout.empty());
    EXPECT_FALSE(item._script.empty());
    TClassDefinition definition;
    definition.FromString(item._definition);
    EXPECT_EQ(definition.GetName(), name);
    EXPECT_GT(definition.Fields()->Count(), 0);
  }
  TClassDefinition classes;
  // Relies on the answer's order, in which the class of classes comes first. Its own definition
  // must declare the fields that the class rows carry.
  classes.FromString(meta->Get(0)->_definition);
  for (const char* field : {"ID", "NAME", "JSNAME", "LABEL", "DESCRIPTION", "CAT", "ICON", "BASE", "FLAGS", "MDAT"})
    EXPECT_GE(classes.Fields()->IndexOfName(field), 0) << field;
}

// Every change of a class moves its MDAT past every earlier one, so that a fetch of what
// changed after the previous change finds exactly the changed class.
TEST_F(ClassMetadata, EveryClassChangeMovesItsMdatOn) {
  const struct {
    const char* name;
    std::string classID;
    std::function<void(TClientSession&)> change;
  } cases[] = {
      {"class added", "C1",
       [](TClientSession& s) {
         TMemoryStream definition, layout, script;
         definition.WriteBuffer(std::string("<object/>"));
         layout.WriteBuffer(std::string("layout of C1"));
         script.WriteBuffer(std::string("script of C1"));
         // The streams are locals passed by pointer, so they have to stay in scope until the call
         // returns.
         s.DataClassAdd(nullptr, "C1", Fields("NAME", "ORDERS").get(), &definition, &layout, &script, nullptr,
                        nullptr);
       }},
      {"class edited", kApps,
       [](TClientSession& s) {
         TMemoryStream script;
         script.WriteBuffer(std::string("new script"));
         // Sends the script alone and null for definition and layout. The texts checked at the end
         // of this test show that null keeps the stored text and does not clear it.
         s.DataClassEdit(nullptr, kApps, "V1", Fields("LABEL", "Apps").get(), nullptr, nullptr, &script, nullptr,
                         false, nullptr);
       }},
      {"class row edited", kGrantees,
       [](TClientSession& s) {
         s.RecordEdit(nullptr, ClassOfClasses().get(), kGrantees, Fields("LABEL", "Users").get(), false, nullptr);
       }},
      {"class row added", "C2",
       [](TClientSession& s) {
         // Creates a class through the plain record call, which carries no texts; its metadata is
         // still found, with all three of them empty.
         s.RecordAdd(nullptr, ClassOfClasses().get(), "C2", Fields("NAME", "INVOICES").get(), nullptr);
       }},
  };
  // Starts at the newest bundled MDAT, so the first fetch leaves out all bundled classes and can
  // find only C1.
  TDateTime since = ISO8601ToDate(kNewestFixture);
  // The order of the cases matters: each continues from the MDAT left by the one before and runs
  // on the same store.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change(session());
    // Exactly one ID is expected. Classes changed in earlier rounds must not come back, as their
    // MDAT is not later than `since`.
    EXPECT_EQ(MetadataIDs("", since), IDs{c.classID});
    const TDateTime changed = StoredMdat(c.classID);
    // Must be strictly greater. As the fetch leaves out equal times, a change that got the same
    // MDAT as the previous one would never be found by a client asking from there.
    EXPECT_GT(changed, since);
    // The stored MDAT, not the current time, becomes the next starting point, so the test does not
    // depend on the clock of the client.
    since = changed;
  }
  EXPECT_EQ(StoredField(kApps, "LABEL"), "\"Apps\"");
  EXPECT_EQ(StoredField("C1", "NAME"), "\"ORDERS\"");

  // An edit takes over the texts it sends and keeps those it leaves out; an added row has
  // none.
  const auto folder = std::filesystem::path(testserver::BundledFixtures()) / "classes" / "SYS$APP";
  // Three situations: C1 was added with all texts, the edited class mixes two bundled files with
  // the new script, and C2 came from a plain row without texts.
  const struct {
    std::string classID;
    std::string definition, layout, script;
  } texts[] = {
      {"C1", "<object/>", "layout of C1", "script of C1"},
      {kApps, FileText(folder / "class.xml"), FileText(folder / "layout.js"), "new script"},
      {"C2", "", "", ""},
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t.classID);
    RefPtr<IClassMetadatas> meta = Metadata(t.classID, 0);
    ASSERT_EQ(meta->Count(), 1);
    EXPECT_EQ(meta->Get(0)->_definition, t.definition);
    EXPECT_EQ(meta->Get(0)->_layout, t.layout);
    EXPECT_EQ(meta->Get(0)->_script, t.script);
  }
}

// A change the store refuses, and one rolled back with its transaction, leave the class's
// row, MDAT and texts as they were.
TEST_F(ClassMetadata, ARefusedOrRolledBackClassChangeLeavesTheClassAsItWas) {
  const TDateTime before = StoredMdat(kApps);
  // Taken from the store before the first attempt, as the reference for the comparison at the end.
  const auto textsBefore = served.server.StoredClassTexts(kApps);
  ASSERT_TRUE(textsBefore);
  // The transaction is a parameter because the edit is used twice: with null, where the missing
  // right refuses it, and inside a transaction that is rolled back. It changes both a field and a
  // text, so both kinds of data can be checked afterwards.
  auto editApps = [](TClientSession& s, ITransaction* t) {
    TMemoryStream definition;
    definition.WriteBuffer(std::string("<object/>"));
    s.DataClassEdit(t, kApps, "V1", Fields("LABEL", "Changed").get(), &definition, nullptr, nullptr, nullptr, false,
                    nullptr);
  };
  const struct {
    const char* name;
    std::function<void(TClientSession&)> change;
    // A part of the expected message; the text around it is left open.
    const char* error;
  } refused[] = {
      {"an add of a class that exists",
       [](TClientSession& s) { s.DataClassAdd(nullptr, kApps, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); },
       "exists"},
      {"an edit of a class that does not exist",
       [](TClientSession& s) {
         s.DataClassEdit(nullptr, "C9", "V1", nullptr, nullptr, nullptr, nullptr, nullptr, false, nullptr);
       },
       "does not exist"},
      {"an edit without the right",
       [&](TClientSession& s) {
         // Leaves only 'c', so the edit lacks the 'w' it needs. The setting stays on the server
         // after this case, which is why the case comes last and the rights are set again after
         // the loop.
         served.server.SetRights("SYS$CLASS", "c");
         editApps(s, nullptr);
       },
       "You do not have 'w' right granted on SYS$CLASS"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    try {
      c.change(session());
      // Reached only if the change went through without an exception.
      ADD_FAILURE() << "not refused";
    } catch (const EServerError& e) {
      EXPECT_NE(e.Description().find(c.error), std::string::npos) << e.Description();
    }
  }
  // Gives 'w' back. Otherwise the edit below would be refused as well, and the rollback would have
  // nothing to undo.
  served.server.SetRights("SYS$CLASS", "cwd");
  RefPtr<ITransaction> t = session().AcquireTransaction();
  t->Start();
  editApps(session(), t.get());
  // Shows that the edit did reach the store. Without this check the comparisons after the rollback
  // would also hold if nothing had been changed.
  EXPECT_EQ(served.server.StoredClassTexts(kApps)->definition, "<object/>") << "changed within the transaction";
  t->Rollback();

  EXPECT_EQ(StoredMdat(kApps), before);
  // The label from the bundled class, not the "Changed" that the edit sent.
  EXPECT_EQ(StoredField(kApps, "LABEL"), "\"Application\"");
  const auto textsAfter = served.server.StoredClassTexts(kApps);
  ASSERT_TRUE(textsAfter);
  EXPECT_EQ(textsAfter->definition, textsBefore->definition);
  EXPECT_EQ(textsAfter->layout, textsBefore->layout);
  EXPECT_EQ(textsAfter->script, textsBefore->script);
  // No class counts as changed since the fixtures, so a client asking for news is not told of the
  // refused or undone edits.
  EXPECT_TRUE(MetadataIDs("", ISO8601ToDate(kNewestFixture)).empty());
}

// The class rows come with the logged user's ACL (here "anna"'s, from the login), an empty
// one where the row names the user not, and MDAT as a date.
TEST_F(ClassMetadata, ClassRowsComeWithTheLoggedUsersAcl) {
  const TDataArray tables =
      session().RecordsRead(nullptr, ClassOfClasses().get(), nullptr, false, nullptr, nullptr, 0, true);
  ASSERT_EQ(tables.size(), 1u);
  const RefPtr<IData>& data = tables[0];
  // The loop below uses the record number as index into the four expected entries, so a different
  // count must end the test here.
  ASSERT_EQ(data->GetRecordsCount(), 4);
  // One entry per class row, in the order of the answer. The last one is empty: that row comes
  // along although it grants the user nothing.
  const struct {
    std::string id;
    const char* acl;
  } expected[] = {{kClassOfClasses, "anna:r"}, {kGrantees, "anna:r"}, {kApps, "anna:r,c,w"}, {kLog, ""}};
  for (int32_t r = 0; r < data->GetRecordsCount(); ++r) {
    SCOPED_TRACE(r);
    const auto& e = expected[r];
    EXPECT_EQ(data->GetValueByName(r, "ID").AsString(), e.id);
    EXPECT_EQ(data->GetValueByName(r, "ACL").AsString(), e.acl);
  }
  const Variant mdat = data->GetValueByName(0, "MDAT");
  // The value must arrive as a real date, not as its text; formatting it again then gives the
  // fixture's time to the millisecond.
  EXPECT_EQ(mdat.Type(), varDate);
  EXPECT_EQ(DateToISO8601(mdat.AsDate()), "2026-01-01T00:00:00.000Z");

  // Reading a single record takes another call than the list above, so the ACL is checked here
  // once more. The false stands for not searching the archive.
  RefPtr<IData> one = session().RecordRead(nullptr, ClassOfClasses().get(), false, kApps);
  ASSERT_EQ(one->GetRecordsCount(), 1);
  EXPECT_EQ(one->GetValueByName(0, "ACL").AsString(), "anna:r,c,w");
}

}  // namespace
