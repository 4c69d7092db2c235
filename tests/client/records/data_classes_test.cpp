/*
 * Runs lists of class records against a recording session that answers reads from queued rows and
 * metadata requests from a prepared answer. The fixture makes one list, built with true, the
 * session's own; lists built with false read with the user's rights and share the session list's
 * objects where it has them. A test queues its rows before it opens or refreshes a list, then
 * checks the list, the session's log and the $cache file. The later tests follow the time kept in
 * that file, which decides what the next metadata fetch asks for.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "client/records/classes/data_classes.h"
#include "client/records/classes/data_class.h"
#include "common/base/date_time.h"
#include "common/base/var_utils.h"
#include "common/model/data.h"
#include "common/services/environment.h"
#include "platform/ini_file.h"
#include "support/class_model_helpers.h"
#include "support/fake_record_session.h"
#include "support/scoped_cache_root.h"
#include "support/temp_env.h"

namespace velmoran::test {
namespace {

using Log = std::vector<std::string>;

// The recording session with a settable server clock, keeping the time each metadata
// request was given.
class TClockSession : public TFakeRecordSession {
public:
  // Puts the subclass below in place of the fake's own requests, so that the server time and the
  // metadata calls pass through it.
  TClockSession() { SetOp(New<TClockRequests>(this)); }
  // Zero stands for a server that gives no time; the list then falls back on the local clock.
  TDateTime ServerNow = 0;
  // One entry per metadata request, 0.0 where it asked for every class. The log writes a time only
  // as "<date>", so exact values have to be checked here.
  std::vector<TDateTime> Since;

private:
  class TClockRequests : public TFakeRecordRequests {
  public:
    explicit TClockRequests(TClockSession* session) : TFakeRecordRequests(session), fClock(session) {}
    TDateTime ServerTime() override { return fClock->ServerNow; }
    RefPtr<IClassMetadatas> DataClassGetMetadata(ITransaction* transaction, IDataClass* dataClass,
                                                 TDateTime modifiedAfter) override {
      // Noted before the base call, so a request that is refused still leaves its entry.
      fClock->Since.push_back(modifiedAfter);
      return TFakeRecordRequests::DataClassGetMetadata(transaction, dataClass, modifiedAfter);
    }

  private:
    TClockSession* fClock;  // not counted: the session holds this
  };
};

// Class rows as the server sends them: ID, NAME, BASE, then optionally ACL.
struct TClassRow {
  // The ACL may be left out of a row. It reaches the data only when ClassRows is called with
  // withAcl.
  TClassRow(std::string i, std::string n, std::string b, std::string a = {})
      : id(std::move(i)), name(std::move(n)), base(std::move(b)), acl(std::move(a)) {}
  std::string id, name, base, acl;
};

// Builds a read result from the rows. JSNAME and LABEL are derived from the name: NOTE gives
// "jsNOTE" and "Label NOTE", which the lookup and label tests rely on.
RefPtr<IData> ClassRows(const std::vector<TClassRow>& rows, bool withAcl = false) {
  RefPtr<TData> data = New<TData>();
  // Values are set by column number below, so the order of these names has to match the numbers 0
  // to 5.
  for (const char* f : {"ID", "NAME", "BASE", "JSNAME", "LABEL", "FLAGS"}) data->GetFields()->Add(f);
  // Added last, so that it becomes column 6 and the others keep their numbers. A result without
  // this column differs from one with empty ACLs: a list reading it leaves the ACLs of shared
  // objects alone.
  if (withAcl) data->GetFields()->Add("ACL");
  data->SetRecordsCount(static_cast<int32_t>(rows.size()));
  for (size_t k = 0; k < rows.size(); ++k) {
    const int32_t r = static_cast<int32_t>(k);
    data->SetValue(r, 0, Variant(rows[k].id));
    data->SetValue(r, 1, Variant(rows[k].name));
    data->SetValue(r, 2, Variant(rows[k].base));
    data->SetValue(r, 3, Variant("js" + rows[k].name));
    data->SetValue(r, 4, Variant("Label " + rows[k].name));
    data->SetValue(r, 5, Variant(int32_t{0}));
    if (withAcl) data->SetValue(r, 6, Variant(rows[k].acl));
  }
  return data;
}

// The names in list order, such as "NOTE,TASK", for comparing and for failure messages.
std::string Names(TDataClasses& list) {
  std::string text;
  for (int32_t k = 0; k < list.Count(); ++k) text += (k ? "," : "") + list.Get(k)->GetName();
  return text;
}

// The session with its list of every class, in a cache root of its own.
class DataClassesTest : public ::testing::Test {
protected:
  // The session has to know its list before a test opens another one, because that one looks its
  // classes up there.
  void SetUp() override {
    all = New<TDataClasses>(&session, true);
    session.DataClasses = all.get();
  }

  // Opens the session's list on these rows.
  void OpenAll(const std::vector<TClassRow>& rows) {
    // Open takes the queued rows, so they have to be pushed first. With several results queued,
    // reads take them in the order they were pushed.
    session.ReadResults.push_back({ClassRows(rows)});
    all->Open();
  }
  std::string CacheFile() const { return dir_.path() + "/Classes/$cache"; }
  std::string KeptTime() const { return TIniFile(CacheFile()).ReadString("General", "ClassMetasTime", "<none>"); }

  testing::ScopedCacheRoot cacheRoot_;
  // Refers into cacheRoot_, which therefore has to be declared first.
  testing::TempDir& dir_ = cacheRoot_.dir;
  // Declared before the list, which is given its address. Members go in reverse order, so the
  // fixture drops its hold on the list before the session goes, and the cache folder goes last.
  TClockSession session;
  RefPtr<TDataClasses> all;
};

TEST_F(DataClassesTest, TheSessionListReadsEveryClassWithoutSecurity) {
  EXPECT_TRUE(all->AllClasses());
  EXPECT_TRUE(all->DisableSecurity());
  EXPECT_EQ(all->ObjectType(), "CLASS");
  EXPECT_EQ(all->DataClass(), session.GetChickenEggDataClass());
  EXPECT_EQ(all->CacheDir(), dir_.path() + "/Classes/");
  OpenAll({{"c1", "NOTE", ""}});
  ASSERT_EQ(session.Log().size(), 1u);
  const std::string& read = session.Log()[0];
  // rfind with position 0 can match only at the start, so this compares the beginning of the
  // request and leaves the rest open.
  EXPECT_EQ(read.rfind("/record/read tid=0 CLS=SYS$CLASS storage=- includeArchive=false", 0), 0u) << read;
  EXPECT_NE(read.find(" security=false"), std::string::npos) << read;
  ASSERT_EQ(all->Count(), 1);
  TDataClass* note = all->First();
  EXPECT_EQ(note->GetName(), "NOTE");
  EXPECT_EQ(note->GetLabel(), "Label NOTE");
  // The cast makes both sides pointers to the same interface, as Records() hands out the owner as
  // an IRecordList.
  EXPECT_EQ(note->Records(), static_cast<IRecordList*>(all.get()));
  EXPECT_EQ(note->Status(), usUnmodified);

  // Another list reads with the user's rights.
  RefPtr<TDataClasses> mine = New<TDataClasses>(&session, false);
  EXPECT_FALSE(mine->DisableSecurity());
  mine->Open();
  EXPECT_NE(session.Log().back().find(" security=true"), std::string::npos) << session.Log().back();
}

// Opening a list puts a base class ahead of the classes derived from it, whatever order the rows
// arrive in. The rows C, B, A, X, with C based on B and B on A, have to end with A before B before
// C, while the place of X is free.
TEST_F(DataClassesTest, EveryClassFollowsItsBase) {
  struct Case {
    const char* name;
    std::vector<TClassRow> rows;
  };
  const Case cases[] = {
      {"derived first", {{"c1", "INVOICE", "DOC"}, {"c2", "DOC", ""}}},
      {"a chain in reverse", {{"c1", "C", "B"}, {"c2", "B", "A"}, {"c3", "A", ""}, {"c4", "X", ""}}},
      {"two derived of one base", {{"c1", "B1", "A"}, {"c2", "B2", "A"}, {"c3", "A", ""}}},
      {"a base the list lacks", {{"c1", "ORPHAN", "GONE"}, {"c2", "A", ""}}},
      {"a class naming itself", {{"c1", "SELF", "SELF"}, {"c2", "A", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new list for each case becomes the session's own, so classes of an earlier case cannot
    // turn up in the lookups.
    RefPtr<TDataClasses> list = New<TDataClasses>(&session, true);
    session.DataClasses = list.get();
    session.ReadResults.push_back({ClassRows(c.rows)});
    list->Open();
    // Sorting may neither drop nor repeat a row, including one whose base is not in the list.
    ASSERT_EQ(list->Count(), static_cast<int32_t>(c.rows.size())) << Names(*list);
    for (int32_t k = 0; k < list->Count(); ++k) {
      const std::string base = list->Get(k)->GetBaseClassName();
      TDataClass* baseClass = base.empty() ? nullptr : list->GetByName(base);
      // A missing base gives null and a class naming itself gives the same object; neither has an
      // order to check. For INVOICE based on DOC, DOC has to stand at 0 and INVOICE at 1.
      if (baseClass && baseClass != list->Get(k)) {
        EXPECT_LT(list->IndexOf(baseClass), k) << Names(*list);
      }
    }
  }
}

TEST_F(DataClassesTest, ACycleAmongBasesIsRefused) {
  // A would have to follow B and B follow A, so no order fits. Open throws and leaves the list
  // closed and empty rather than half filled.
  session.ReadResults.push_back({ClassRows({{"c1", "A", "B"}, {"c2", "B", "A"}})});
  EXPECT_THROW(all->Open(), Exception);
  EXPECT_FALSE(all->IsOpened());
  EXPECT_EQ(all->Count(), 0);
}

TEST_F(DataClassesTest, LookupsAreExact) {
  OpenAll({{"c1", "NOTE", ""}, {"c2", "TASK", ""}});
  struct Case {
    // A pointer to the lookup method, so that one table covers the lookups by name, ID and JS
    // name. Each compares case: "note" does not find NOTE.
    TDataClass* (TDataClasses::*lookup)(const std::string&);
    std::string text;
    const char* foundID;  // null: none
  };
  const Case cases[] = {
      {&TDataClasses::GetByName, "NOTE", "c1"},  {&TDataClasses::GetByName, "note", nullptr},
      {&TDataClasses::GetByName, "TASK", "c2"},  {&TDataClasses::GetByID, "c2", "c2"},
      {&TDataClasses::GetByID, "C2", nullptr},   {&TDataClasses::GetByJSName, "jsTASK", "c2"},
      {&TDataClasses::GetByJSName, "JSTASK", nullptr}, {&TDataClasses::GetByName, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TDataClass* found = (all.get()->*c.lookup)(c.text);
    if (c.foundID)
      EXPECT_EQ(found ? found->GetID() : "<none>", c.foundID);
    else
      EXPECT_EQ(found, nullptr);
  }
  // This list is never opened. It answers null although the session's list has NOTE, so a lookup
  // does not reach over to the other list.
  RefPtr<TDataClasses> empty = New<TDataClasses>(&session, false);
  EXPECT_EQ(empty->GetByName("NOTE"), nullptr);
}

TEST_F(DataClassesTest, ClassesAddedThroughAListAreNewAndNamedByTheTick) {
  OpenAll({{"c1", "NOTE", ""}});
  RefPtr<TDataClass> added = all->AddClass();
  EXPECT_TRUE(added->IsNew());
  EXPECT_EQ(added->Records(), static_cast<IRecordList*>(all.get()));
  const std::string name = added->GetName();
  // Makes sure that at least one character follows the prefix; all_of below would also hold for an
  // empty range.
  ASSERT_GT(name.size(), 3u);
  EXPECT_EQ(name.substr(0, 3), "CLS");
  EXPECT_TRUE(std::all_of(name.begin() + 3, name.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) << name;
  EXPECT_EQ(added->GetLabel(), "New Class");
  EXPECT_EQ(added->GetFlags(), 0);  // not the 0x80C00 of a fresh class record
  EXPECT_EQ(all->Count(), 2);
  EXPECT_TRUE(session.Log().size() == 1u);  // nothing sent

  // Through a grantee's list: made by the session's list, owned by the grantee's.
  RefPtr<TDataClasses> mine = New<TDataClasses>(&session, false);
  RefPtr<TDataClass> own = mine->AddClass();
  EXPECT_EQ(own->Records(), static_cast<IRecordList*>(mine.get()));
  EXPECT_EQ(mine->IndexOf(own.get()), 0);
  // Index 2, behind NOTE and the class added above: a class made through another list joins the
  // session's list as well.
  EXPECT_EQ(all->IndexOf(own.get()), 2);
  EXPECT_EQ(own->GetLabel(), "New Class");
  // Leaving the grantee's list hands it back to the session's list.
  mine->RemoveClass(own.get());
  EXPECT_EQ(own->Records(), static_cast<IRecordList*>(all.get()));
}

TEST_F(DataClassesTest, AnotherListSharesTheSessionsClasses) {
  OpenAll({{"c1", "NOTE", ""}, {"c2", "TASK", ""}});
  TDataClass* note = all->GetByID("c1");
  RefPtr<TDataClasses> mine = New<TDataClasses>(&session, false);
  // c1 is known to the session's list and c9 is not, so one read covers both a shared object and
  // one made for the row.
  session.ReadResults.push_back({ClassRows({{"c9", "OTHER", "TASK", "tester:r"}, {"c1", "NOTE", "", "tester:Full"}}, true)});
  mine->Open();
  ASSERT_EQ(mine->Count(), 2);
  // The session's object itself, with the ACL of this list's rows; owned by the session's list.
  EXPECT_EQ(mine->GetByID("c1"), note);
  EXPECT_EQ(note->Acl(), "tester:Full");
  EXPECT_EQ(note->Records(), static_cast<IRecordList*>(all.get()));
  // A class the session's list lacks is made for the row but not added there.
  TDataClass* other = mine->GetByID("c9");
  // Stops the test here on null, since the lines below use the object.
  ASSERT_TRUE(other);
  EXPECT_EQ(other->GetName(), "OTHER");
  EXPECT_EQ(other->Acl(), "tester:r");
  EXPECT_EQ(other->Status(), usUnmodified);
  EXPECT_EQ(all->GetByID("c9"), nullptr);
  EXPECT_EQ(all->Count(), 2);
  EXPECT_TRUE(mine->IsOpened());
  // Without an ACL column the shared objects keep theirs.
  RefPtr<TDataClasses> plain = New<TDataClasses>(&session, false);
  // ClassRows leaves out the ACL column here, so opening this list must not wipe the "tester:Full"
  // that the previous list put on the shared object.
  session.ReadResults.push_back({ClassRows({{"c1", "NOTE", ""}})});
  plain->Open();
  EXPECT_EQ(note->Acl(), "tester:Full");
}

TEST_F(DataClassesTest, AnotherListShowsTheLabelsInTheSessionsLanguage) {
  OpenAll({{"c1", "NOTE", ""}, {"c2", "TASK", ""}});
  TDataClass* note = all->GetByID("c1");
  EXPECT_EQ(note->GetLabel(), "Label NOTE") << "the session's own list is not translated";
  // Keyed by class name and then by the original text. TASK has no entry, which gives the case of
  // a label left as it is.
  session.Translations = {{"NOTE", {{"Label NOTE", "Notizen"}}}};
  RefPtr<TDataClasses> mine = New<TDataClasses>(&session, false);
  session.ReadResults.push_back({ClassRows({{"c1", "NOTE", ""}, {"c2", "TASK", ""}})});
  mine->Open();
  // The session's object shows the translation; a class without one keeps its label. The
  // label is no change of the record.
  EXPECT_EQ(note->GetLabel(), "Notizen");
  EXPECT_EQ(all->GetByID("c2")->GetLabel(), "Label TASK");
  EXPECT_EQ(note->Status(), usUnmodified);
  EXPECT_FALSE(note->IsModified());
}

TEST_F(DataClassesTest, RefreshingAnotherListRefreshesTheSessionsFirst) {
  OpenAll({{"c1", "NOTE", ""}});
  RefPtr<TDataClasses> mine = New<TDataClasses>(&session, false);
  mine->Open();
  // Drops the reads of the two opens, so that the log holds just those of the refresh.
  session.ClearLog();
  // The order of these two results matters: the first goes to the session's list, the second to
  // the other one. Swapped, the session's list would end without NOTE.
  session.ReadResults.push_back({ClassRows({{"c1", "NOTE", ""}, {"c2", "TASK", ""}})});
  session.ReadResults.push_back({ClassRows({{"c2", "TASK", ""}})});
  mine->Refresh(false);
  ASSERT_EQ(session.Log().size(), 2u);
  EXPECT_NE(session.Log()[0].find(" security=false"), std::string::npos);
  EXPECT_NE(session.Log()[1].find(" security=true"), std::string::npos);
  EXPECT_EQ(Names(*all), "NOTE,TASK");
  // TASK is new to both lists. As the session's list is refreshed first, the other finds the
  // object there and shares it instead of making its own.
  EXPECT_EQ(mine->GetByID("c2"), all->GetByID("c2"));

  session.ClearLog();
  all->Refresh(false);  // the session's list alone
  EXPECT_EQ(session.Log().size(), 1u);
}

TEST_F(DataClassesTest, CopiesAndAssignmentStayAmongClassLists) {
  OpenAll({{"c1", "NOTE", ""}});
  // CreateRecords returns the general list type; the cast below shows that the object really is a
  // class list, and it takes over AllClasses from its source.
  RefPtr<TRecords> made = all->CreateRecords();
  auto* copy = dynamic_cast<TDataClasses*>(made.get());
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->AllClasses());
  copy->Assign(all.get());
  ASSERT_EQ(copy->Count(), 1);
  EXPECT_EQ(copy->First()->GetName(), "NOTE");
  // Assign makes records of its own, unlike opening a second list, which shares the session's
  // objects.
  EXPECT_NE(copy->First(), all->First());

  RefPtr<TDataRecords> records = New<TDataRecords>(&session, session.GetChickenEggDataClass());
  // The message names the actual types of source and target, so a plain record list is told apart
  // from a class list.
  EXPECT_EQ(ThrownMessage([&] { all->Assign(records.get()); }), "TDataRecords cannot be assigned to TDataClasses");
  RefPtr<TRecord> record = all->CreateRecord();
  EXPECT_TRUE(dynamic_cast<TDataClass*>(record.get()));
  EXPECT_EQ(record->Records(), static_cast<IRecordList*>(all.get()));
}

// ---- Metadata of changed classes ----------------------------------------------------------

RefPtr<IClassMetadatas> Metadata(const std::vector<std::string>& ids) {
  // Builds the answer to a metadata request. The ID marks each text, so "c1" gives the definition
  // name "Nc1" and "script of c1", and a test can tell whose metadata a class received.
  RefPtr<TClassMetadatas> metas = New<TClassMetadatas>();
  for (const std::string& id : ids) {
    TClassMetadata* item = metas->Add();
    item->_id = id;
    TClassDefinition definition;
    definition.SetName("N" + id);
    // Written out from a real definition, so that the list can load it; a text that is no
    // definition makes the fetch throw.
    item->_definition = definition.ToString();
    item->_layout = "layout of " + id;
    item->_script = "script of " + id;
  }
  return metas;
}

TEST_F(DataClassesTest, FirstFetchTakesEveryClassAndKeepsTheServersTime) {
  OpenAll({{"c1", "NOTE", ""}, {"c2", "TASK", ""}});
  session.ClearLog();
  session.ServerNow = ISO8601ToDate("2026-03-01T10:00:00Z");
  // The order differs from the list's and one ID belongs to no class. Entries are matched by ID,
  // and the unknown one must not keep c1, which comes after it, from being loaded.
  session.Metadata = Metadata({"c2", "unknown", "c1"});
  all->RetrieveClassMetas();
  // No time on the request: every class.
  EXPECT_EQ(session.Log(), Log({"/dataclass/metadata tid=0"}));
  ASSERT_EQ(session.Since.size(), 1u);
  EXPECT_EQ(session.Since[0], 0.0);
  EXPECT_EQ(all->GetByID("c1")->GetScript(), "script of c1");
  EXPECT_EQ(all->GetByID("c2")->GetAttributesLayoutCode(), "layout of c2");
  // Kept as the server's time before the request, less the margin, in a folder closed to others.
  EXPECT_EQ(KeptTime(), "2026-03-01T09:55:00.000Z");
  struct stat st {};
  ASSERT_EQ(::stat(all->CacheDir().c_str(), &st), 0);
  // The mask strips the file type from st_mode. 0700 leaves access to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The next fetch asks for what changed since then.
  session.Metadata = nullptr;
  all->RetrieveClassMetas();
  ASSERT_EQ(session.Since.size(), 2u);
  EXPECT_EQ(DateToISO8601(session.Since[1]), "2026-03-01T09:55:00.000Z");
  EXPECT_EQ(session.Log().back(), "/dataclass/metadata tid=0 MDAT=<date>");
}

TEST_F(DataClassesTest, WhatTheKeptTimeBecomes) {
  struct Case {
    const char* name;
    std::string fileBefore;                  // empty: no file
    RefPtr<IClassMetadatas> answer;
    bool refuse;
    std::string keptAfter;                   // "<none>": no time kept
    // Whether the request should carry a time; without one it asks for every class.
    bool askedWithTime;
  };
  const std::string kept = "[General]\r\nClassMetasTime=2026-01-01T00:00:00.000Z\r\n";
  // Not in ISO 8601 form. It counts as no time at all, and the fetch that follows replaces it with
  // a readable one.
  const std::string old = "[General]\r\nClassMetasTime=1.1.2026. 10:00:00\r\n";
  // The kept time moves on only when the answer has at least one entry, even if that entry is for
  // an unknown class. An empty answer, no answer or a failed request leaves the file as it was.
  const Case cases[] = {
      {"nothing came back", kept, Metadata({}), false, "2026-01-01T00:00:00.000Z", true},
      {"no answer at all", "", nullptr, false, "<none>", false},
      {"the request failed", kept, Metadata({"c1"}), true, "2026-01-01T00:00:00.000Z", true},
      {"an unreadable time fetches all", old, Metadata({"c1"}), false, "2026-03-01T09:55:00.000Z", false},
      {"an answer for unknown classes only", kept, Metadata({"x"}), false, "2026-03-01T09:55:00.000Z", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from its own file or from none, not from the time the previous case kept.
    std::filesystem::remove_all(dir_.path() + "/Classes");
    if (!c.fileBefore.empty()) {
      std::filesystem::create_directories(dir_.path() + "/Classes");
      std::ofstream(CacheFile(), std::ios::binary) << c.fileBefore;
    }
    session.ServerNow = ISO8601ToDate("2026-03-01T10:00:00Z");
    session.Since.clear();
    session.Metadata = c.answer;
    // The refusal is used up by one request: the cases after it succeed on the same session. It
    // also outranks the answer already set for this case.
    if (c.refuse) session.Refuse("/dataclass/metadata", "server down");
    if (c.refuse)
      EXPECT_THROW(all->RetrieveClassMetas(), EServerError);
    else
      all->RetrieveClassMetas();
    EXPECT_EQ(KeptTime(), c.keptAfter);
    // Exactly one request per fetch: neither a refusal nor an unreadable time leads to a second
    // try.
    ASSERT_EQ(session.Since.size(), 1u);
    EXPECT_EQ(session.Since[0] != 0.0, c.askedWithTime);
  }
}

// A class whose metadata does not load ends the fetch; the kept time stays where it was, so
// that the next fetch asks again for every change since then, that class's included.
TEST_F(DataClassesTest, AFetchThatFailsHalfwayKeepsTheEarlierTime) {
  OpenAll({{"c1", "NOTE", ""}, {"c2", "TASK", ""}});
  std::filesystem::create_directories(dir_.path() + "/Classes");
  std::ofstream(CacheFile(), std::ios::binary) << "[General]\r\nClassMetasTime=2026-01-01T00:00:00.000Z\r\n";
  RefPtr<IClassMetadatas> answer = Metadata({"c1", "c2"});
  // Breaks the second of the two entries (the index starts at 0), so the failure comes with c1
  // ahead of it in the answer.
  answer->Get(1)->_definition = "<not a class definition";
  session.ServerNow = ISO8601ToDate("2026-03-01T10:00:00Z");
  session.Metadata = answer;
  EXPECT_ANY_THROW(all->RetrieveClassMetas());
  EXPECT_EQ(KeptTime(), "2026-01-01T00:00:00.000Z");
  // Once the class loads, the time moves on.
  session.Metadata = Metadata({"c1", "c2"});
  // This answer holds both classes again, and the fetch can now run to its end and write the new
  // time.
  all->RetrieveClassMetas();
  EXPECT_EQ(KeptTime(), "2026-03-01T09:55:00.000Z");
  EXPECT_EQ(all->GetByID("c2")->GetScript(), "script of c2");
}

TEST_F(DataClassesTest, WithoutTheServersTimeTheLocalClockCounts) {
  session.ServerNow = 0;
  session.Metadata = Metadata({"c1"});
  // The clock is read on both sides of the fetch, so the time it used has to lie between the two
  // readings.
  const TDateTime before = NowUTC();
  all->RetrieveClassMetas();
  const TDateTime after = NowUTC();
  const TDateTime keptTime = ISO8601ToDate(KeptTime());
  // TDateTime counts in days, so five minutes are 5/1440 of a day.
  const TDateTime margin = 5.0 / (24 * 60);
  // One millisecond as a part of a day. The file keeps three decimals of a second, so the time
  // read back can be off by up to that much.
  const TDateTime ms = 1.0 / 86400000.0;
  EXPECT_GE(keptTime, before - margin - ms);
  EXPECT_LE(keptTime, after - margin + ms);
}

}  // namespace
}  // namespace velmoran::test
