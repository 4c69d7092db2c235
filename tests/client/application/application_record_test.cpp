// The record side of an application: system applications, fields, the class name, the
// cache folder, the main files, the icon, the base application and the reports.
#include <gtest/gtest.h>

#include <filesystem>

#include "app_fixture.h"
#include "client/binding/engine/v8_engine.h"
#include "client/records/contracts/document_files_interface.h"
#include "client/records/relations/data_record_lookup_relations.h"
#include "platform/confined_path.h"
#include "platform/utf_codec.h"
#include "support/class_model_helpers.h"

namespace velmoran::test {
namespace {

namespace fs = std::filesystem;

// The non-empty IDs here have 32 digits. A 1 in the first or the 26th place already makes an ID an
// ordinary one, and so does a digit other than 0 right after the 8: 800001 is a system
// application, 810001 and 8F0001 are not.
TEST(ApplicationRecord, SystemApplicationIDs) {
  const std::string zeros(26, '0');
  const struct {
    std::string id;
    bool system;
  } cases[] = {
      {zeros + "800001", true},  {zeros + "100000", true},  {zeros + "000001", true},
      {zeros + "810001", false}, {zeros + "8F0001", false}, {"1" + zeros + "00000", false},
      {std::string(25, '0') + "1800001", false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(TApplication::IsSystemApplicationID(c.id), c.system);
  }
}

// Both cases run on the same record and folder, so the second also relies on the first having
// changed nothing.
TEST(ApplicationRecord, ASystemApplicationIsNeitherRenamedNorDeleted) {
  AppFixture fx;
  const std::string system = std::string(26, '0') + "800001";
  RefPtr<TApplication> app = fx.Stored(system, "Sys.Core");
  const std::string folder = fx.Apps() + "Sys/Core";
  // The folder really exists on disk, so that a rename or a removal carried out before the refusal
  // would show.
  fs::create_directories(folder);
  const struct {
    const char* method;
    std::function<void()> act;
    std::string message;
  } cases[] = {
      {"SetName", [&] { app->SetName("Sys.Other"); },
       "You cannot rename system application Sys.Core because it is necessary for the proper functioning of the "
       "system."},
      {"BeforeDelete", [&] { app->Delete(); },
       "You cannot delete system application Sys.Core because it is necessary for the proper functioning of the "
       "system."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    try {
      c.act();
      // ADD_FAILURE notes the failure without throwing, so the checks after the catch still run
      // for this case.
      ADD_FAILURE() << "nothing raised";
    } catch (const EClientError& e) {
      EXPECT_EQ(e.Message(), c.message);
      // The error names the method that refused, not the one called: Delete is turned down in
      // BeforeDelete.
      EXPECT_EQ(e.Method(), c.method);
      EXPECT_EQ(e.ErrorCode(), "-1");
      EXPECT_EQ(e.Severity(), esWarning);
    }
    EXPECT_EQ(app->GetName(), "Sys.Core");
    EXPECT_EQ(app->Status(), usUnmodified);
    EXPECT_TRUE(fs::is_directory(folder));
    // A refused rename must not have made the new name's folder either.
    EXPECT_FALSE(fs::exists(fx.Apps() + "Sys/Other"));
  }
  EXPECT_TRUE(fx.op->Sent().empty()) << "nothing reached the server";
}

TEST(ApplicationRecord, TextFieldsReadEmptyForNoValue) {
  AppFixture fx;
  RefPtr<TApplication> app = fx.Stored(kOrdinaryID, "Sales");
  // LABEL holds an explicit null, while DESCRIPTION and FLAGS were not set by Stored at all; the
  // getters turn both into an empty text or 0.
  app->InternalSetValueByIndex(app->IndexOfField("LABEL"), Variant::Null(), false);
  EXPECT_EQ(app->GetLabel(), "");
  EXPECT_EQ(app->GetDescription(), "");
  EXPECT_EQ(app->GetFlags(), 0);
  app->SetLabel("Sales");
  app->SetDescription("Figures");
  app->SetUrl("https://example.org");
  app->SetInfo("i");
  app->SetCategory("Office");
  app->SetFlags(5);
  EXPECT_EQ(app->GetLabel(), "Sales");
  EXPECT_EQ(app->GetDescription(), "Figures");
  EXPECT_EQ(app->GetUrl(), "https://example.org");
  EXPECT_EQ(app->GetInfo(), "i");
  EXPECT_EQ(app->GetCategory(), "Office");
  EXPECT_EQ(app->GetFlags(), 5);
  EXPECT_EQ(app->ObjectType(), "APP");
}

// For the types A, C and W the dots of the name separate folders, and the last part is the class
// name: "Sales.Reports.Monthly" gives "Monthly" in Sales/Reports/Monthly/. A module (M) keeps its
// whole name, slashes included, below node_modules. The ":" becomes "_" in the folder but stays in
// the class name.
TEST(ApplicationRecord, ClassNameAndCacheFolder) {
  AppFixture fx;
  const struct {
    std::string name, type, className, folder;
  } cases[] = {
      {"Sales.Reports.Monthly", "A", "Monthly", "Sales/Reports/Monthly/"},
      {"Sales", "C", "Sales", "Sales/"},
      {"Tools.a:b", "W", "a:b", "Tools/a_b/"},
      {"@acme/pkg", "M", "@acme/pkg", "node_modules/@acme/pkg/"},
      {"lodash", "M", "lodash", "node_modules/lodash/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<TApplication> app = fx.Stored(kOrdinaryID, c.name, c.type);
    EXPECT_EQ(app->GetAppClassName(), c.className);
    EXPECT_EQ(app->CacheDir(), fx.Apps() + c.folder);
    EXPECT_EQ(app->FilesCacheDir(), fx.Apps() + c.folder);
  }
}

// "@acme/../../x" would end beside node_modules, still below the applications root, and is refused
// all the same: a module must stay inside node_modules. "." and the empty name would give
// node_modules itself. For type A the dots are separators, so "..." leaves nothing but empty
// parts.
TEST(ApplicationRecord, ANameThatLeavesTheApplicationsRootIsRefused) {
  AppFixture fx;
  const struct {
    std::string name, type;
  } cases[] = {
      {"../../etc", "M"}, {"@acme/../../x", "M"}, {"/etc/passwd", "M"}, {"", "M"}, {".", "M"},
      {"/etc", "A"},      {"", "A"},           {"...", "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + " " + c.name);
    // Stored writes NAME past SetName, as a record from the server might bring it, so the refusal
    // has to come when the folder is asked for.
    RefPtr<TApplication> app = fx.Stored(kOrdinaryID, c.name, c.type);
    EXPECT_THROW(app->CacheDir(), EPathConfinement);
  }
}

// Files of a record as the document layer would list them.
class TTestFile : public TInterfacedObject, public virtual IDocumentFile {
public:
  // A file that exists by name only: its path leads nowhere and Retrieve does nothing, so the
  // tests can check which file is chosen but not read one.
  explicit TTestFile(std::string name) : fName(std::move(name)) {}
  std::string FileName() override { return fName; }
  std::string LocalPath() override { return "/nowhere/" + fName; }
  bool IsFolder() override { return false; }
  void Retrieve(bool, const std::string&) override {}
  RefPtr<IDocumentFiles> Children() override { return nullptr; }

private:
  std::string fName;
};

// Keeps its files alive for as long as the list lives; FileAt hands out a further reference to the
// same object.
class TTestFiles : public TInterfacedObject, public virtual IDocumentFiles {
public:
  explicit TTestFiles(const std::vector<std::string>& names) {
    for (const auto& n : names) fFiles.push_back(New<TTestFile>(n));
  }
  int32_t Count() override { return static_cast<int32_t>(fFiles.size()); }
  // The index is not checked: it must lie between 0 and Count() - 1.
  RefPtr<IDocumentFile> FileAt(int32_t index) override { return RefPtr<IDocumentFile>(fFiles[static_cast<size_t>(index)].get()); }

private:
  std::vector<RefPtr<TTestFile>> fFiles;
};

// index.mjs goes before index.js, and index.js before package.json, whatever the order of the
// list: {"package.json", "index.js"} gives index.js. Names are compared with case, so "Index.mjs"
// is no main file, and index.html counts for MainHtml alone.
TEST(ApplicationRecord, MainFiles) {
  AppFixture fx(kDocumentClass);
  const struct {
    std::vector<std::string> files;
    std::string main, html;
  } cases[] = {
      {{"index.js", "index.mjs"}, "index.mjs", ""},
      {{"package.json", "index.js"}, "index.js", ""},
      {{"lib/x.js", "package.json"}, "package.json", ""},
      {{"index.html", "Index.mjs"}, "", "index.html"},
      {{}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.main);
    // The factory must be in place before the record is asked for its files. It refers to this
    // round's case, so each round sets it anew.
    fx.session->Options().DocumentFiles = [&](TDataRecord*) {
      return RefPtr<IDocumentFiles>(New<TTestFiles>(c.files));
    };
    // A new record each round, so that no answer kept from the round before can be taken for this
    // one's.
    RefPtr<TApplication> app = fx.Stored(kOrdinaryID, "Sales");
    RefPtr<IDocumentFile> main = app->Main();
    RefPtr<IDocumentFile> html = app->MainHtml();
    EXPECT_EQ(main ? main->FileName() : "", c.main);
    EXPECT_EQ(html ? html->FileName() : "", c.html);
  }
  // Without a factory a record has no files, even though its class is flagged as having them; Main
  // then answers null instead of raising.
  fx.session->Options().DocumentFiles = nullptr;
  RefPtr<TApplication> without = fx.Stored(kOrdinaryID, "Sales");
  EXPECT_EQ(without->Main(), nullptr) << "no factory: no files";
}

// The search goes on when a step finds nothing: with "star" named but not in the list, type C
// leads to "folder"; with type W and no icon of its own in the list, "application" stands in. An
// empty type goes straight to "application".
TEST(ApplicationRecord, IconByNameThenByTypeThenApplication) {
  AppFixture fx;
  const struct {
    const char* name;
    std::vector<std::string> icons;
    std::string iconName, type, expected;
  } cases[] = {
      {"named", {"star", "folder"}, "star", "C", "star"},
      {"named but missing: by type", {"folder"}, "star", "C", "folder"},
      {"by type", {"module", "application"}, "", "M", "module"},
      {"empty type", {"application"}, "", "", "application"},
      {"type icon missing", {"application"}, "", "W", "application"},
      {"no icon list", {}, "", "D", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty list of names stands for a session without an icon list, which must give a null
    // icon and no error.
    fx.session->Icons = c.icons.empty() ? nullptr : RefPtr<IIconList>(New<TTestIcons>(c.icons));
    RefPtr<TApplication> app = fx.Stored(kOrdinaryID, "Sales", c.type);
    app->SetIconName(c.iconName);
    RefPtr<IIcon> icon = app->GetIcon();
    EXPECT_EQ(icon ? icon->Name() : "", c.expected);
  }
}

// A known type whose icon is missing falls back to "application". An unknown letter raises even
// though "application" is in the list, so that a new type cannot go without an icon unnoticed.
TEST(ApplicationRecord, AnUnknownTypeLetterWithoutNamedIconIsAnAssertion) {
  AppFixture fx;
  fx.session->Icons = New<TTestIcons>(std::vector<std::string>{"application", "star"});
  RefPtr<TApplication> app = fx.Stored(kOrdinaryID, "Sales", "Z");
  EXPECT_EQ(ThrownMessage([&] { app->GetIcon(); }).find("Application.GetIcon: Add icon for new application type"), 0u);
  app->SetIconName("star");
  EXPECT_EQ(app->GetIcon()->Name(), "star") << "a named icon needs no type";
}

TEST(ApplicationRecord, SetIconKeepsItAndWritesItsName) {
  AppFixture fx;
  RefPtr<TApplication> app = fx.Stored(kOrdinaryID, "Sales");
  RefPtr<IIcon> star = New<TTestIcon>("star");
  app->SetIcon(star.get());
  // The session has no icon list here, so the icon can only be the object handed to SetIcon.
  EXPECT_EQ(app->GetIcon().get(), star.get());
  EXPECT_EQ(app->GetIconName(), "star");
  app->SetIcon(nullptr);
  // No icon leaves the field without a value rather than with an empty text; SetIconName("") below
  // does the same.
  EXPECT_TRUE(VarIsClear(app->GetValueByName("ICON")));
  app->SetIconName("");
  EXPECT_TRUE(VarIsClear(app->GetValueByName("ICON")));
}

TEST(ApplicationRecord, BaseApplication) {
  AppFixture fx;
  // An empty BASE names nothing, and "App" is the generic class, which counts as no base; neither
  // may cost a request to the server.
  for (const std::string base : {"", "App"}) {
    SCOPED_TRACE(base);
    RefPtr<TApplication> app = fx.Stored(kOrdinaryID, "Sales");
    app->SetBase(base);
    EXPECT_EQ(app->GetBaseApp(), nullptr);
    EXPECT_TRUE(fx.Reads().empty()) << "no request";
  }
  RefPtr<TApplication> app = fx.Stored(kOrdinaryID, "Sales");
  app->SetBase("Office.Base");
  // A single answer is queued: if the base were read again, the second read would get no data and
  // the count of reads below would be 2.
  fx.op->Answers.push_back({Rows(kAppFields, {{"6" + std::string(31, '0'), "Office.Base", "A", "Base", "", ""}})});
  RefPtr<IApplication> base = app->GetBaseApp();
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->GetName(), "Office.Base");
  EXPECT_EQ(app->GetBaseApp().get(), base.get()) << "kept";
  ASSERT_EQ(fx.Reads().size(), 1u);
  EXPECT_NE(fx.Reads()[0].find("SYS$APP"), std::string::npos);

  RefPtr<TApplication> other = fx.Stored(kOrdinaryID, "Other.Base");
  // A base given as an object replaces the one read before, and BASE takes its name. BASE holds a
  // name, whereas PARENT holds an ID.
  app->SetBaseApp(other.get());
  EXPECT_EQ(app->GetBase(), "Other.Base");
  EXPECT_EQ(app->GetBaseApp().get(), static_cast<IApplication*>(other.get()));
  app->SetBaseApp(nullptr);
  // The field becomes null, not an empty text.
  EXPECT_TRUE(app->GetValueByName("BASE").IsNull());
  // A base named by text alone is cleared too.
  app->SetBase("Named.Base");
  app->SetBaseApp(nullptr);
  EXPECT_TRUE(app->GetValueByName("BASE").IsNull());
}

// PARENT holds the parent's ID. A parent given as an object is answered without a request; one
// known by its ID alone has to be read.
TEST(ApplicationRecord, ParentApplication) {
  AppFixture fx;
  RefPtr<TApplication> parent = fx.Stored("7" + std::string(31, '0'), "Office");
  RefPtr<TApplication> app = fx.Stored(kOrdinaryID, "Office.Sales");
  EXPECT_EQ(app->GetParentApp(), nullptr);
  app->SetParentApp(parent.get());
  EXPECT_EQ(V2Str(app->GetValueByName("PARENT")), parent->ID());
  EXPECT_EQ(app->GetParentApp().get(), static_cast<IApplication*>(parent.get()));
  // No answer was queued up to here either, so the parent above can only be the object that was
  // given.
  EXPECT_TRUE(fx.Reads().empty());
  app->SetParentApp(nullptr);
  EXPECT_EQ(app->GetParentApp(), nullptr);
  // A PARENT read from the server: the application is read by its ID.
  app->InternalSetValueByIndex(app->IndexOfField("PARENT"), Variant(parent->ID()), false);
  fx.op->Answers.push_back({Rows(kAppFields, {{parent->ID(), "Office", "C", "Office", "", ""}})});
  RefPtr<IApplication> read = app->GetParentApp();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetName(), "Office");
  // The one read of the whole test is the one for the PARENT set by its ID; setting and clearing
  // the parent cost none.
  EXPECT_EQ(fx.Reads().size(), 1u);
}

// The parent is the PARENT lookup's record: SetParentApp points the lookup at the given
// application, GetParentApp answers what the lookup holds (also one the navigation tree gave
// it) and reads the application of PARENT only when the lookup holds none, or holds another
// record than PARENT names.
TEST(ApplicationRecord, ParentApplicationIsTheLookupRecord) {
  AppFixture fx;
  RefPtr<TApplication> parent = fx.Stored("7" + std::string(31, '0'), "Office");
  RefPtr<TApplication> other = fx.Stored("6" + std::string(31, '0'), "Home");
  RefPtr<TApplication> app = fx.Stored(kOrdinaryID, "Office.Sales");
  // The relation belongs to the record, so what SetParentApp and GetParentApp do to the lookup can
  // be watched through it.
  TDataRecordLookupRelation* relation = app->GetLookupInfo("PARENT");
  ASSERT_NE(relation, nullptr);

  app->SetParentApp(parent.get());
  EXPECT_EQ(relation->HeldRecord(), parent.get()) << "the lookup holds the given application";
  EXPECT_EQ(app->GetLookupValue("PARENT"), parent.get());
  EXPECT_EQ(app->GetParentApp().get(), static_cast<IApplication*>(parent.get()));

  // The navigation tree hands the lookup the record of its own list: that one is answered.
  app->InternalSetValueByIndex(app->IndexOfField("PARENT"), Variant(other->ID()), false);
  // PARENT was set to the same ID just before. If the two disagreed, GetParentApp would read the
  // application that PARENT names instead of answering this record.
  relation->SetLookupRecord(other.get());
  EXPECT_EQ(app->GetParentApp().get(), static_cast<IApplication*>(other.get()));
  EXPECT_TRUE(fx.Reads().empty());

  // PARENT changed behind the lookup's back: the application it names is read and held.
  app->InternalSetValueByIndex(app->IndexOfField("PARENT"), Variant(parent->ID()), false);
  fx.op->Answers.push_back({Rows(kAppFields, {{parent->ID(), "Office", "C", "Office", "", ""}})});
  // The lookup still holds other (its ID begins with 6) while PARENT names parent (7), and this
  // mismatch is what causes the read.
  RefPtr<IApplication> read = app->GetParentApp();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetName(), "Office");
  // HeldRecord gives a TDataRecord and read is an IApplication, so the object behind the interface
  // is cast to the same type before the addresses are compared.
  EXPECT_EQ(relation->HeldRecord(), dynamic_cast<TDataRecord*>(read->_obj()));
  EXPECT_EQ(app->GetParentApp(), read) << "read once";
  EXPECT_EQ(fx.Reads().size(), 1u);

  // No parent clears the lookup and PARENT.
  app->SetParentApp(nullptr);
  EXPECT_EQ(relation->HeldRecord(), nullptr);
  EXPECT_TRUE(app->GetValueByName("PARENT").IsNull());
  EXPECT_EQ(app->GetParentApp(), nullptr);
}

// Children answers a list that the record keeps, and hands out a plain pointer to it. The second
// call must give the same list without another read.
TEST(ApplicationRecord, ChildrenAreReadOnceWithTheParentCondition) {
  AppFixture fx;
  RefPtr<TApplication> app = fx.Stored(kOrdinaryID, "Office");
  fx.op->Answers.push_back({Rows(kAppFields, {{"8" + std::string(31, '0'), "Office.Sales", "A", "Sales", "", kOrdinaryID}})});
  TApplications* children = app->Children();
  ASSERT_NE(children, nullptr);
  EXPECT_EQ(children->fParent, app.get());
  ASSERT_EQ(children->Count(), 1);
  EXPECT_EQ(children->First()->GetName(), "Office.Sales");
  EXPECT_EQ(app->Children(), children);
  ASSERT_EQ(fx.Reads().size(), 1u);
  // Shows that a condition went along with the read, but not what it says.
  EXPECT_NE(fx.Reads()[0].find("obj"), std::string::npos) << "with a condition";
}

// What decides is the type of the object, not its data class: the refused plain record is made
// with the same application class.
TEST(ApplicationRecord, AssignAcceptsOnlyApplications) {
  AppFixture fx;
  RefPtr<TApplication> app = fx.Stored(kOrdinaryID, "Sales");
  RefPtr<TApplication> source = fx.Stored(kOrdinaryID, "Office");
  // Both records were stored with the same ID, so the name is what shows that the values were
  // taken over.
  app->Assign(source.get());
  EXPECT_EQ(app->GetName(), "Office");
  RefPtr<TDataRecord> plain = New<TDataRecord>(&fx.session->RecordGateway(), fx.appClass.get(), nullptr);
  EXPECT_EQ(ThrownMessage([&] { app->Assign(plain.get()); }), "TDataRecord cannot be assigned to TApplication");
  // CreateRecord must give an application, not a plain record, or what it makes could not be
  // assigned to one.
  RefPtr<TRecord> made = app->CreateRecord();
  EXPECT_NE(dynamic_cast<TApplication*>(made.get()), nullptr);
}

TEST(ApplicationRecord, ReportsGoToTheSessionsErrorCallbackWithTheirKind) {
  AppFixture fx;
  // Declared before the session, because the session's callback writes to it and must not outlive
  // it.
  std::vector<std::pair<int32_t, std::string>> reports;
  // The fixture's own session was made without a callback, so this test needs one of its own over
  // the same communication session.
  velmoran::testing::TOwnedSession session = fx.SessionReportingTo([&](TErrorData* data) {
    // The kind and the text are copied during the call, the text converted from UTF-16, so that
    // nothing refers to the report's data afterwards.
    reports.emplace_back(data->_kind, Utf16ToUtf8(data->_error));
  });
  RefPtr<TApplication> app = New<TApplication>(&CachesAndSettingsOf(*session), fx.appClass.get(), nullptr);
  app->Info("i", 3);
  app->Warning("w", 3);
  app->Error("e", 3);
  app->Error("k", 1, 0);
  // Info gives kind 0, Warning 1 and Error 2. The form of Error with three arguments is not bound
  // to 2: ("k", 1, 0) arrives as kind 1.
  const std::vector<std::pair<int32_t, std::string>> expected = {{0, "i"}, {1, "w"}, {2, "e"}, {1, "k"}};
  EXPECT_EQ(reports, expected);
}

// Two forms are compared: a stored record, made with its data class, and the script form, made
// with a null data class and a class name. Only the script form can be a running instance, and not
// when the name is exactly "App".
TEST(ApplicationRecord, TheScriptFormIsRunnableUnlessItIsTheGenericClass) {
  AppFixture fx;
  RefPtr<TApplication> record = fx.Stored(kOrdinaryID, "Sales");
  EXPECT_FALSE(record->IsAppInstance());
  // A stored record has no creation time, which reads as 0.
  EXPECT_EQ(record->InstanceCreationTime(), 0u);
  RefPtr<TApplication> generic = New<TApplication>(&fx.session->CachesAndSettings(), nullptr, std::string("App"));
  EXPECT_FALSE(generic->IsAppInstance());
  // With a null data class the application takes the class from the session's class list, where
  // the fixture put it.
  EXPECT_EQ(generic->DataClass(), fx.appClass.get()) << "the session's application class";
  RefPtr<TApplication> instance = New<TApplication>(&fx.session->CachesAndSettings(), nullptr, std::string("Sales"));
  EXPECT_TRUE(instance->IsAppInstance());
  RefPtr<TApplication> lowerCase = New<TApplication>(&fx.session->CachesAndSettings(), nullptr, std::string("app"));
  EXPECT_TRUE(lowerCase->IsAppInstance()) << "the generic class is compared with case";
}

}  // namespace
}  // namespace velmoran::test
