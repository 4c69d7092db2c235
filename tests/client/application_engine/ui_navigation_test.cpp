// The navigation tree and its script classes: the tree built by PARENT (announced once,
// parents first, nothing while it is built; unknown parents and loops left out for a user who
// is no administrator), the child lists with their notifications and back references, the
// searches, the node handlers, launching an application by a double click (the launch
// scripts, their escaping, one launch at a time, the recent-application list) and the panes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_instance_fixture.h"

#include "client/application/app/application_cache.h"
#include "client/application/app/applications.h"
#include "client/application/ui/navigation/ui_navigation.h"
#include "client/application/ui/navigation/ui_navigation_launch.h"
#include "client/application/ui/ui_manager.h"
#include "client/documents/document_file.h"
#include "client/documents/document_files.h"
#include "common/services/environment.h"
#include "common/services/settings_storage.h"
#include "client/binding/engine/type_helper.h"
#include "client/marshalling/evaluator.h"
#include "client/script_api/global/velmoran_modules.h"
#include "client/script_api/ui/navigation_js.h"
#include "client/script_api/ui/ui_js.h"
#include "common/base/base_error.h"
#include "common/model/data.h"
#include "script_class_rows.h"
#include "support/test_icons.h"

namespace velmoran::testing {
namespace {

// The tests drive the session's navigation natively, by script expressions and through the launch
// code, against records they serve themselves and a host that notes its calls. ServeRows decides
// what a record read answers, OpenApps reads those rows, and Source turns the list into nodes.
// Attach connects the recorder, so whether it comes before or after Source decides if the building
// of the tree is noted. The manager and the navigation are plain pointers looked up from the
// session, so a test must leave them detached and cleared for the next one.
[[maybe_unused]] const bool kRegistered = AddAppEngineRegistration([](Tv8Engine* engine) {
  RegisterScriptClassRows(*engine, {"UINavigation", "UINavigationNode", "UINavigationNodes", "UIMainView", "UIToolbar",
                                    "UIMainMenu", "UIMessages", "UIStatus"});
});

// The application's name wins over the node's text, so a node labelled "A" is noted as "Demo.A".
// Text stands in the notes only for a node without an application.
std::string Of(TUINavigationNode* node) {
  if (!node) return "nil";
  return node->App() ? node->App()->GetName() : node->Text();
}

// A host's navigation and session sinks that note the calls as "Name(node,...)".
class TRecordingNavigationHost : public TInterfacedObject,
                                 public virtual IUINavigationEvents,
                                 public virtual IUISessionEvents {
public:
  // Calls in order of arrival. A test clears the list between phases when an expectation is to
  // cover the later phase alone.
  std::vector<std::string> calls;
  // Not owned. SetFocused stores the node here and GetFocused gives it back, so a focus set by
  // script makes the round trip through the host.
  TUINavigationNode* focused = nullptr;

  void NodeAdded(TUINavigationNode* node) override { calls.push_back("NodeAdded(" + Of(node) + ")"); }
  void NodeChanged(TUINavigationNode* node) override { calls.push_back("NodeChanged(" + Of(node) + ")"); }
  void NodeRemoved(TUINavigationNode* node) override { calls.push_back("NodeRemoved(" + Of(node) + ")"); }
  // The flags pass through std::to_string and read as 1 or 0: expanding Demo.A without recursion
  // is noted as "NodeExpand(Demo.A,1,0)".
  void NodeExpand(TUINavigationNode* node, bool expand, bool recursive) override {
    calls.push_back("NodeExpand(" + Of(node) + "," + std::to_string(expand) + "," + std::to_string(recursive) + ")");
  }
  // The answer is fixed, so the noted NodeExpand call, not a read of the expanded state, shows
  // that a setting reached the host.
  bool NodeExpanded(TUINavigationNode*) override { return true; }
  void ShowSearchBox(TUINavigation*, bool show) override { calls.push_back("ShowSearchBox(" + std::to_string(show) + ")"); }
  TUINavigationNode* GetFocused() override { return focused; }
  void SetFocused(TUINavigationNode* node) override {
    focused = node;
    calls.push_back("SetFocused(" + Of(node) + ")");
  }

  // Of the session interface only the lock, unlock and visibility calls of the navigation are
  // noted. The others do nothing, so a locked view or a hidden toolbar does not disturb an
  // expected list.
  int64_t HWND() override { return 1; }
  void Sessions(std::vector<uint64_t>&) override {}
  void SendMessage(uint64_t, const std::string&) override {}
  void LockUI() override {}
  void UnlockUI() override {}
  void LockNavigation() override { calls.push_back("LockNavigation()"); }
  void UnlockNavigation() override { calls.push_back("UnlockNavigation()"); }
  void LockMainView() override {}
  void UnlockMainView() override {}
  void NavigationVisible(bool visible) override { calls.push_back("NavigationVisible(" + std::to_string(visible) + ")"); }
  void ToolbarVisible(bool) override {}
  void MainMenuVisible(bool) override {}
  void MessagesVisible(bool) override {}
  void StatusBar(bool, const std::string&) override {}
};

// One application record in the column order of ServeRows. The members are bare pointers to string
// literals, so a row owns nothing and can sit in a constant table.
struct TRow {
  const char* id;
  const char* name;
  const char* type;
  const char* label;
  const char* parent;  // nullptr: no parent
};

// SetUp makes the recorder but does not attach it, so a test picks the moment from which calls are
// noted. The recorder is counted, while manager and navigation are borrowed from the session.
class UINavigation : public AppInstanceTest {
protected:
  // The base goes first, so that the session is ready when the manager is looked up from it.
  void SetUp() override {
    AppInstanceTest::SetUp();
    manager = GetUIManager(&session().CachesAndSettings());
    host = RefPtr<TRecordingNavigationHost>(New<TRecordingNavigationHost>());
    navigation = manager->Navigation();
  }
  // The recorder is detached before the manager is cleared, so the removals of the clean-up are
  // not sent to it and no sink pointer is left behind when the fixture goes. The served rows are
  // taken back before the base ends its part.
  void TearDown() override {
    Detach();
    manager->Clear();
    AppServer().SetRecordRows(nullptr);
    AppInstanceTest::TearDown();
  }
  // The recorder implements both interfaces and Sync is overloaded on them, so each cast picks one
  // overload. Without the casts the call would be ambiguous.
  void Attach() {
    manager->Sync(static_cast<IUINavigationEvents*>(host.get()));
    manager->Sync(static_cast<IUISessionEvents*>(host.get()));
  }
  // The typed null pointers choose the overload here; each call disconnects one of the two sinks.
  void Detach() {
    manager->Sync(static_cast<IUINavigationEvents*>(nullptr));
    manager->Sync(static_cast<IUISessionEvents*>(nullptr));
  }
  // The rows every record read answers.
  static void ServeRows(const std::vector<TRow>& rows) {
    RefPtr<TData> table(New<TData>());
    // The order of the fields fixes the column numbers 0 to 4 used in the loop below. A new field
    // has to be added in both places.
    for (const char* field : {"ID", "NAME", "TYP", "LABEL", "PARENT"}) table->GetFields()->Add(field);
    table->SetRecordsCount(static_cast<int32_t>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
      const auto row = static_cast<int32_t>(i);
      table->SetValue(row, 0, Variant(std::string(rows[i].id)));
      table->SetValue(row, 1, Variant(std::string(rows[i].name)));
      table->SetValue(row, 2, Variant(std::string(rows[i].type)));
      table->SetValue(row, 3, Variant(std::string(rows[i].label)));
      // A row without a parent gets a database null, not an empty text, in PARENT.
      table->SetValue(row, 4, rows[i].parent ? Variant(std::string(rows[i].parent)) : Variant::Null());
    }
    // The table is handed over as a counted reference because the reads come after this function
    // has returned.
    AppServer().SetRecordRows(RefPtr<IData>(table.get()));
  }
  // Reads the served rows into a fresh list, so ServeRows has to come first. Security is switched
  // off before Open, the step that does the reading.
  RefPtr<TApplications> OpenApps() {
    RefPtr<TApplications> apps(
        New<TApplications>(&session().CachesAndSettings(), AsDataClassInterface(session().AppClass()), false));
    apps->SetDisableSecurity(true);
    apps->Open();
    return apps;
  }
  // The label becomes the text of a node made from this record, while the recorder writes its
  // name. Giving the two different values keeps them apart in the expectations.
  RefPtr<TApplication> Labelled(const std::string& name, const std::string& label) {
    RefPtr<TApplication> app = Record(name);
    app->SetLabel(label);
    return app;
  }

  TUIManager* manager = nullptr;
  TUINavigation* navigation = nullptr;
  RefPtr<TRecordingNavigationHost> host;
};

// Root, a tree of three levels, an application whose parent is unknown and two that name each
// other as parents.
const std::vector<TRow> kTree = {
    {"00000000000000000000000000100000", "System.Root", "C", "Root", nullptr},
    {"A0000000000000000000000000000001", "Demo.A", "A", "A", "00000000000000000000000000100000"},
    {"A0000000000000000000000000000002", "Demo.B", "A", "B", "A0000000000000000000000000000001"},
    {"A0000000000000000000000000000003", "Demo.Stray", "A", "Stray", "FFFF0000000000000000000000000000"},
    {"A0000000000000000000000000000004", "Demo.X", "A", "X", "A0000000000000000000000000000005"},
    {"A0000000000000000000000000000005", "Demo.Y", "A", "Y", "A0000000000000000000000000000004"},
    {"A0000000000000000000000000000006", "Demo.C", "A", "C", "00000000000000000000000000100000"},
};

// Seven rows leave four nodes for this user: the root, A and C below it, and B below A. Stray
// names a parent that is not in the rows, and X and Y name each other, so none of the three can be
// reached from the root.
TEST_F(UINavigation, SourceBuildsTheTreeByParentAndAnnouncesItOnceParentsFirst) {
  ServeRows(kTree);
  RefPtr<TApplications> apps = OpenApps();
  // The host is attached before Source, so every call made while the tree is built would be noted
  // as well.
  Attach();
  navigation->Source(apps.get());
  EXPECT_EQ(navigation->Source(), apps.get());
  TUINavigationNode* root = navigation->Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->App()->GetName(), "System.Root");
  EXPECT_TRUE(root->IsRoot());
  TUINavigationNode* b = navigation->FindApp("Demo.B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Of(b->Parent()), "Demo.A");
  EXPECT_EQ(b->Parent()->Parent(), root);
  EXPECT_TRUE(b->IsChildOf("System.Root"));
  EXPECT_FALSE(b->IsChildOf("Demo.B")) << "a node is no child of itself";
  EXPECT_EQ(b->Text(), "B");
  // Unknown parents and the loop sit under "Orphans", which only an administrator sees.
  EXPECT_EQ(navigation->FindApp("Demo.Stray"), nullptr);
  EXPECT_EQ(navigation->FindApp("Orphans"), nullptr);
  EXPECT_EQ(navigation->FindApp("Demo.X"), nullptr);
  EXPECT_EQ(navigation->FindApp("Demo.Y"), nullptr);
  // The root is changed, not added, because it sits in no list. B follows A at once and comes
  // before C, so the host knows a parent before it hears of the child. The dropped rows cause no
  // call.
  EXPECT_EQ(host->calls, (std::vector<std::string>{"NodeChanged(System.Root)", "NodeAdded(Demo.A)",
                                                   "NodeAdded(Demo.B)", "NodeAdded(Demo.C)"}));
  EXPECT_EQ(manager->NavigationEventsEnabled(), true);

  // A new source replaces the children; nil leaves the root alone.
  host->calls.clear();
  // The root's list is emptied from its end: C goes before A, and B follows A as the list of A is
  // given up.
  navigation->Source(nullptr);
  EXPECT_EQ(root->Nodes()->Count(), 0);
  EXPECT_EQ(navigation->Root(), root);
  // A node that goes takes its children out of their list too.
  EXPECT_EQ(host->calls,
            (std::vector<std::string>{"NodeRemoved(Demo.C)", "NodeRemoved(Demo.A)", "NodeRemoved(Demo.B)"}));
}

// Root reads its application on demand, and a failed read must not be remembered: once rows are
// served, the same call succeeds. The message is compared whole, so a change of its wording has to
// be made here too.
TEST_F(UINavigation, AMissingRootApplicationIsReportedAndReadAgainLater) {
  ServeRows({});
  try {
    navigation->Root();
    FAIL() << "no root";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Init (root) Application is missing. Client cannot be initializaed!");
  }
  // ExistingRoot only looks at what is there, whereas Root reads. Asking Root here would raise the
  // error again.
  EXPECT_EQ(navigation->ExistingRoot(), nullptr);
  EXPECT_EQ(navigation->FindApp("System.Root"), nullptr) << "the searches do not read the root";
  ServeRows(kTree);
  ASSERT_NE(navigation->Root(), nullptr);
  EXPECT_EQ(navigation->FindApp("System.Root"), navigation->Root());
  // The second argument decides whether the root may change its application: with false the call
  // throws and System.Root stays, with true Demo.Other takes its place.
  EXPECT_THROW(navigation->Root()->App(Record("Demo.Other").get(), false), std::exception);
  EXPECT_EQ(Of(navigation->Root()), "System.Root") << "the root keeps its application";
  navigation->Root()->App(Record("Demo.Other").get(), true);
  EXPECT_EQ(Of(navigation->Root()), "Demo.Other");
}

TEST_F(UINavigation, ListsNotifyTheHostAndBackReferencesNeverOutliveTheirTargets) {
  Attach();
  // This node has a navigation but no owner, so it stands outside the tree of the navigation and
  // its changes are still told to the host.
  RefPtr<TUINavigationNode> top(New<TUINavigationNode>(navigation, nullptr));
  // The test holds its own reference to A, so A outlives both its removal from the list and the
  // list itself. B is held by the list alone.
  RefPtr<TUINavigationNode> a(top->Nodes()->Add(Labelled("Demo.A", "A").get(), nullptr));
  top->Nodes()->Add(Labelled("Demo.B", "B").get(), nullptr);
  a->Text("A");  // the same text: no change to tell
  a->Text("A2");
  a->Remove();
  // Each Add gives two calls: the node takes its application first (changed) and is then announced
  // (added). Setting "A" again adds nothing, "A2" gives the fifth call and Remove the sixth.
  EXPECT_EQ(host->calls, (std::vector<std::string>{"NodeChanged(Demo.A)", "NodeAdded(Demo.A)", "NodeChanged(Demo.B)",
                                                   "NodeAdded(Demo.B)", "NodeChanged(Demo.A)", "NodeRemoved(Demo.A)"}));
  EXPECT_EQ(top->Nodes()->Count(), 1);
  EXPECT_EQ(a->Parent(), top.get()) << "the owner stays after the node left its list";

  // Only the test's reference kept the parent alive. The child is still held, so its link to the
  // owner has to be cleared at this moment or it would point to freed memory.
  top = nullptr;  // the node and its list go
  EXPECT_EQ(a->Owner(), nullptr);
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_TRUE(a->IsRoot());

  RefPtr<TUINavigation> own(New<TUINavigation>(manager));
  RefPtr<TUINavigationNode> orphan(New<TUINavigationNode>(own.get(), nullptr));
  // The list is held past its node so that each kind of back link can be watched as its target
  // goes: first the navigation, seen from node and list, then the node, seen from the list.
  RefPtr<TUINavigationNodes> list(orphan->Nodes());
  EXPECT_EQ(orphan->Navigation(), own.get());
  own = nullptr;
  EXPECT_EQ(orphan->Navigation(), nullptr);
  EXPECT_EQ(list->Navigation(), nullptr);
  orphan = nullptr;
  EXPECT_EQ(list->Parent(), nullptr);
  EXPECT_EQ(list->Add(Record("Demo.Late").get(), nullptr)->Navigation(), nullptr) << "a list without navigation still works";
}

// Three nodes carry the same name, one of them below another, so the result shows the order of the
// visit: a, then its child a1, then b. FindApp answers the first of these.
TEST_F(UINavigation, SearchesMatchNamesExactlyInPreOrder) {
  RefPtr<TUINavigationNode> top(New<TUINavigationNode>(navigation, nullptr));
  top->App(Record("Demo.Top").get(), false);
  TUINavigationNode* a = top->Nodes()->Add(Record("Demo.Same").get(), nullptr);
  TUINavigationNode* a1 = a->Nodes()->Add(Record("Demo.Same").get(), nullptr);
  TUINavigationNode* b = top->Nodes()->Add(Record("Demo.Same").get(), nullptr);
  EXPECT_EQ(top->FindApp("Demo.Same"), a);
  EXPECT_EQ(top->FindApp("demo.same"), nullptr);
  EXPECT_EQ(top->FindApps("Demo.Same"), (std::vector<TUINavigationNode*>{a, a1, b}));
  // The search begins with the node it is called on: the only node without a parent is top itself,
  // and it is found.
  EXPECT_EQ(top->FindApps([](TUINavigationNode* n) { return n->Parent() == nullptr; }),
            (std::vector<TUINavigationNode*>{top.get()}));
  // None of these nodes holds a file, so the search by path runs through them all and answers nil.
  EXPECT_EQ(top->FindFile(std::string("anything")), nullptr);
}

// The navigation's search by a file's local path is the root's: without regard to case, the
// placeholder passed over, nil without a root (which the search does not read).
TEST_F(UINavigation, TheNavigationFindsAFileByItsPathWithoutCase) {
  ServeRows(kTree);
  RefPtr<TApplication> app = Record("Demo.Files", "A", {});
  RefPtr<TDocumentFile> file(New<TDocumentFile>(&session().LoginState(), nullptr, app.get(), nullptr));
  file->SetValueByName("NAME", Variant(std::string("a/B.txt")));
  const std::string path = file->Path();
  // The last seven characters are exactly the name "a/B.txt". The cuts below depend on that
  // length, so a different name needs a different number.
  ASSERT_EQ(path.substr(path.size() - 7), "a/B.txt");
  // Only the file's name changes case; the folder before it stays as it is.
  const std::string otherCase = path.substr(0, path.size() - 7) + "A/b.TXT";
  // These two checks must come before the call of Root below, which would read the root and make
  // it exist.
  EXPECT_EQ(navigation->FindFile(otherCase), nullptr) << "no root";
  EXPECT_EQ(navigation->ExistingRoot(), nullptr) << "the search does not read the root";
  TUINavigationNode* root = navigation->Root();
  ASSERT_NE(root, nullptr);
  TUINavigationNode* folder = root->Nodes()->Add(app.get(), nullptr);
  // The placeholder is added before the real file, so the search has to pass it on the way to the
  // holder.
  folder->Nodes()->Add(app.get(), navigation->DummyFile());
  TUINavigationNode* holder = folder->Nodes()->Add(app.get(), file.get());
  const struct {
    std::string path;
    TUINavigationNode* found;
  } cases[] = {
      {path, holder},
      {otherCase, holder},
      {path.substr(0, path.size() - 7) + "a/C.txt", nullptr},
      {std::string(), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(navigation->FindFile(c.path), c.found);
  }
  EXPECT_EQ(navigation->FindFile(file.get()), holder) << "the object form stays";
}

// One method serves for setting and running: with an argument it stores the handler and answers
// the previous one, without an argument it runs what is stored.
TEST_F(UINavigation, HandlersAreStoredRunAsTheNodeAndClearedByAnythingElse) {
  RefPtr<TUINavigationNode> node(New<TUINavigationNode>(navigation, nullptr));
  node->App(Labelled("Demo.Clicked", "Clicked").get(), false);
  // An ordinary function is needed here, since an arrow function would ignore the node it is
  // called on and this.text would not be the node's text.
  RefPtr<Tv8Object> handler = Handler("(function () { return this.text + '!'; })");
  EXPECT_TRUE(node->Click(TTypeHelper::ObjectAsVariant(handler.get())).IsEmpty());
  EXPECT_EQ(V2Str(node->Click()), "Clicked!");
  // 42 is no function, so it clears the handler. The answer is the handler stored before, and it
  // is the same native object, not a new wrapper of the same function.
  const Variant previous = node->Click(Variant(42));
  EXPECT_EQ(Tv8Object::FromVariant(previous), handler.get());
  EXPECT_TRUE(node->Click().IsEmpty());
  EXPECT_EQ(V2Str(node->DblClick(TTypeHelper::ObjectAsVariant(handler.get()))), "");
  EXPECT_EQ(V2Str(node->DblClick()), "Clicked!") << "a handler runs instead of a launch";
  // The double click is cleared with an empty value, which counts as "anything else" just as 42
  // did for the click.
  node->DblClick(Variant());
  // An async function answers a promise even though its body returns a plain array. Storing it
  // succeeds; the refusal comes when the handler is run.
  RefPtr<Tv8Object> promising = Handler("(async function () { return []; })");
  node->ContextMenu(TTypeHelper::ObjectAsVariant(promising.get()));
  try {
    node->ContextMenu();
    FAIL() << "a promise";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Context menu handler cannot return a promise.");
  }
  node->ContextMenu(Variant());
}

// In IDE mode a node lists what the cache folder of its application's files holds besides the
// stored files, once: plain files and folders, never what a link leads to.
TEST_F(UINavigation, InIdeModeExpandListsTheCachedFilesOnceWithoutFollowingLinks) {
  namespace fs = std::filesystem;
  // The record has no stored files, so whatever the node lists comes from the cache folder.
  RefPtr<TApplication> app = Record("Demo.Ide", "A", {});
  // The path ends with its separator: the names below are appended to it directly.
  const std::string folder = app->FilesCacheDir();
  const std::string outside = AppDir() + "/ide-outside";
  fs::create_directories(folder + "sub");
  fs::create_directories(outside);
  std::ofstream(folder + "a.txt") << "a";
  std::ofstream(outside + "/secret.txt") << "s";
  // Two links lead outside the folder, one to a directory and one to a file. Of the four entries
  // in the folder only a.txt and sub may be listed.
  fs::create_directory_symlink(outside, folder + "link");
  fs::create_symlink(outside + "/secret.txt", folder + "linked.txt");
  // With this factory the session makes the document files of a record over its own login state.
  // It is set before the node is expanded.
  session().Options().DocumentFiles = [this](TDataRecord* record) -> RefPtr<IDocumentFiles> {
    return RefPtr<IDocumentFiles>(New<TDocumentFiles>(&session().LoginState(), record, nullptr));
  };
  session().ScriptHost().SetIDEMode(true);
  RefPtr<TUINavigationNode> node(New<TUINavigationNode>(navigation, nullptr));
  node->App(app.get(), false);
  // The second call must add nothing: without the rule of listing once, a.txt and sub would stand
  // there twice.
  node->Expand(false, true);
  node->Expand(false, true);
  session().ScriptHost().SetIDEMode(false);
  std::vector<std::string> listed;
  for (int32_t i = 0; i < node->Nodes()->Count(); ++i) {
    TUINavigationNode* child = node->Nodes()->Get(i);
    // Each child is noted as its text, a slash for a folder, and the number of its own children,
    // so "sub/:1" is a folder with one child.
    listed.push_back(child->Text() + (child->File()->GetIsFolder() ? "/" : "") + ":" +
                     std::to_string(child->HasNodes() ? child->Nodes()->Count() : 0));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"a.txt:0", "sub/:1"})) << "the folder has its placeholder child";
  EXPECT_EQ(node->Nodes()->Get(1)->Nodes()->Get(0)->Text(), "...");
  node = nullptr;
  // remove_all deletes links without following them, so the outside folder survives this line and
  // needs a removal of its own.
  fs::remove_all(folder);
  fs::remove_all(outside);
}

TEST_F(UINavigation, TheModuleLookupTakesTheApplicationOfTheTreeBeforeReadingIt) {
  ServeRows(kTree);
  // The list is a temporary that is released at the end of this statement, so the navigation has
  // to hold by itself whatever it needs from it.
  navigation->Source(OpenApps().get());
  ServeRows({});  // a read from here on finds nothing
  TApplication* inTree = navigation->FindApp("Demo.B")->App();
  DownloadModule(session().CachesAndSettings(), "import", "velmoran:", "Demo.B", Environment().AppsRootDir() + "__test.js", nullptr);
  // The pointers are compared, not the names: an equal application read anew would be a different
  // object. The cast makes both sides pointers to the same interface.
  EXPECT_EQ(ApplicationCache(&session().ScriptHost(), "Demo.B")->Application.get(), static_cast<IApplication*>(inTree));
  // The cache belongs to the script host, so the entry for Demo.B is dropped here and not left for
  // later lookups.
  ApplicationCacheOf(&session().ScriptHost()).Clear();
}

// ---- Launching ---------------------------------------------------------------------------------

TEST_F(UINavigation, TheDefaultLaunchScriptIsFilledWithTheNames) {
  // The texts are filled by hand, so the script is checked without a record or a node. The
  // comparison covers the whole text; a change to the template, even in its spacing, has to be
  // repeated here.
  TLaunchTexts texts;
  texts.app = "Tools.Notes";
  texts.appClass = "Notes";
  EXPECT_EQ(TNavigationLaunch::DefaultScript(texts, false),
            "//default Node.DblClick handler implementation\r\n(async ()=>{\r\n"
            "  const {Notes} = await import(\"velmoran:Tools.Notes\");\r\n"
            "  if( !Notes ) {\r\n"
            "    ui.messages.addWarning(\"Cannot start app Tools.Notes. Notes class does not exist in app:Tools.Notes\");\r\n"
            "    return;\r\n  }\r\n"
            "  let view = Notes.singleInstance && Notes.instances[0]?.views[0];\r\n"
            "  if (view) {\r\n    view.show();\r\n    return;\r\n  }\r\n"
            "  ui.view.lock();\r\n  try {\r\n    var app = new Notes();\r\n  }\r\n  finally {\r\n    ui.view.unlock();\r\n  }\r\n"
            "  if (app.run)\r\n    await app.run();\r\n})()");
  // With a last write time and the second argument true, the script looks for the latest
  // description of the application and drops the module if that is older than the write. This has
  // to stand before the import, which would otherwise answer the module already loaded.
  texts.lastWrite = "2026-01-02T03:04:05.000Z";
  const std::string reloading = TNavigationLaunch::DefaultScript(texts, true);
  EXPECT_NE(reloading.find("(async ()=>{\r\n  let desc = App.__descs.findLast(d => d.__name == \"Tools.Notes\");\r\n"
                           "  if(desc && desc.__time < new Date(\"2026-01-02T03:04:05.000Z\")) \r\n"
                           "     unrequire(\"velmoran:Tools.Notes\");\r\n  const {Notes}"),
            std::string::npos)
      << reloading;
}

TEST_F(UINavigation, TextsOfTheRecordEnterTheScriptsEscaped) {
  TLaunchTexts texts;
  texts.app = "Demo.\"Odd\\";
  texts.appClass = "Odd";
  texts.label = "Say \"hi\" \\ bye";
  // Put in raw, this text would close the string and the object literal around it and then assign
  // a global. The check further down that no such global exists rests on this value.
  texts.desc = "\"}); globalThis.injected = 1; ({\"\n";
  texts.id = "ID\"";
  texts.url = "/web/x\"y";
  for (const std::string& script : {TNavigationLaunch::PageScript(texts), TNavigationLaunch::WebScript(texts, false),
                                    TNavigationLaunch::DefaultScript(texts, false)}) {
    // The scripts are compiled, not run. That is enough to show that quotes, backslashes and the
    // line break have left each of them well formed.
    RefPtr<Tv8Eval<Variant>> eval(New<Tv8Eval<Variant>>(context()));
    EXPECT_TRUE(eval->Compile("launch.js", script)) << script;
  }
  const std::string page = TNavigationLaunch::PageScript(texts);
  // The expected text is escaped twice, once for C++ and once for the script: each quote of the
  // label stands in the script as backslash and quote, and its backslash is doubled.
  EXPECT_NE(page.find("__label: \"Say \\\"hi\\\" \\\\ bye\""), std::string::npos) << page;
  EXPECT_NE(page.find("app.run(\"/web/x\\\"y\");"), std::string::npos) << page;
  // Running the label's line gives back the label as it is, and the description runs nothing.
  const size_t at = page.find("  App.__descs.push(");
  // The statement runs inside a function whose parameter App is a plain object, so the description
  // lands there and not in the real App. The same object is kept as a global for the checks below.
  Eval<Variant>("(function (App) {" + page.substr(at, page.find('\n', at) - at) +
                "})(globalThis.descs = { __descs: [] })");
  EXPECT_EQ(Eval<std::string>("descs.__descs[0].__label"), texts.label);
  EXPECT_EQ(Eval<std::string>("descs.__descs[0].__desc"), texts.desc);
  EXPECT_EQ(Eval<std::string>("typeof globalThis.injected"), "undefined");
  Eval<Variant>("delete globalThis.descs");
}

// The class name goes into the launch script as code, as in "const {Notes} = await import", where
// no escaping can help. It therefore has to be an identifier: a leading digit, a hyphen, a quote
// and a missing part after the dot are all refused.
TEST_F(UINavigation, AClassNameThatIsNoIdentifierIsRefused) {
  EXPECT_EQ(TNavigationLaunch::CheckedAppClassName("Tools.Notes"), "Notes");
  for (const char* name : {"Demo.1st", "Demo.a-b", "Demo.x\"y", "Demo."}) {
    RefPtr<TUINavigationNode> node(New<TUINavigationNode>(navigation, nullptr));
    node->App(Record(name).get(), false);
    try {
      node->DblClick();
      ADD_FAILURE() << name << " launched";
    } catch (const EClientError& e) {
      EXPECT_NE(std::string(e.what()).find("is not a script identifier"), std::string::npos) << e.what();
    }
    // The flag must stay down after a refusal, because a double click does nothing while it is set
    // and the node could not be launched again.
    EXPECT_FALSE(node->RunningApp()) << name;
  }
}

TEST_F(UINavigation, PageAddressesWebNamesAndTheRecentList) {
  // An upper-case WEB at the start is cut off, together with a dot if one follows: WEB.Shop and
  // WEBShop both give Shop. In lower case it is part of the name and stays.
  EXPECT_EQ(TNavigationLaunch::PageAddress("WEB.Shop"), "/web/Shop");
  EXPECT_EQ(TNavigationLaunch::PageAddress("web.Shop"), "/web/web.Shop");
  EXPECT_EQ(TNavigationLaunch::PageAddress("WEBShop"), "/web/Shop");
  EXPECT_EQ(TNavigationLaunch::PageAddress("Demo.Shop"), "/web/Demo.Shop");
  // The bare word counts in any of these spellings, but with a dot after it only the upper-case
  // form does. WEBShop is thus no web name although its page address loses the prefix.
  for (const char* name : {"WEB", "web", "Web", "WEB.Shop"}) EXPECT_TRUE(TNavigationLaunch::IsWebName(name)) << name;
  for (const char* name : {"web.Shop", "WEBShop", "Demo.WEB"}) EXPECT_FALSE(TNavigationLaunch::IsWebName(name)) << name;

  struct Case {
    const char* list;
    const char* name;
    const char* after;
  };
  // The name moves to the front, its old place is removed, and the list ends at six entries: six
  // names from B to G plus A would be seven, so G falls out. An empty entry between two separators
  // is kept.
  const Case cases[] = {
      {"", "A", "A"},
      {"B", "A", "A#_#B"},
      {"A#_#B", "A", "A#_#B"},
      {"B#_#A#_#C", "A", "A#_#B#_#C"},
      {"X#_##_#Y", "Z", "Z#_#X#_##_#Y"},
      {"B#_#C#_#D#_#E#_#F#_#G", "A", "A#_#B#_#C#_#D#_#E#_#F"},
  };
  for (const Case& c : cases) EXPECT_EQ(TNavigationLaunch::RecentAppsAfter(c.list, c.name), c.after) << c.list;
}

// The class is called Launched because the launch script imports the class named by the last part
// of Demo.Launched. Each run raises a global counter, which starts at 0 when it is not there yet.
constexpr const char* kLaunchedModule = R"JS(
export class Launched extends __app {
  run() { globalThis.launches = (globalThis.launches ?? 0) + 1; }
}
)JS";

TEST_F(UINavigation, ADoubleClickLaunchesOnceAndPutsTheApplicationFirstInTheRecentList) {
  ISettingsStorage& settings = session().CachesAndSettings().LocalSettings();
  // The application starts in second place, so its move to the front can be seen.
  settings.SetValue(TNavigationLaunch::kRecentAppsSetting, Variant(std::string("Demo.Other#_#Demo.Launched")));
  WriteAppModule("Demo.Launched", kLaunchedModule);
  // The launch script speaks of ui in lower case, so the global UI is given that name for this
  // test.
  Eval<Variant>("globalThis.ui = UI");
  RefPtr<TUINavigationNode> node(New<TUINavigationNode>(navigation, nullptr));
  RefPtr<TApplication> app = Record("Demo.Launched");
  node->App(app.get(), false);
  // The double click only starts the launch and answers empty. The script goes on asynchronously,
  // so the result is looked at after pumping until the flag falls.
  EXPECT_TRUE(node->DblClick().IsEmpty());
  ASSERT_TRUE(PumpUntil([&] { return !node->RunningApp(); }));
  EXPECT_EQ(Eval<int32_t>("globalThis.launches"), 1);
  node->RunningApp(true);  // a launch under way: the double click does nothing
  node->DblClick();
  // There is no event to wait for when nothing should happen, so a fixed number of pumps gives an
  // unwanted second launch the chance to show itself in the counter.
  for (int i = 0; i < 20; ++i) Pump();
  EXPECT_EQ(Eval<int32_t>("globalThis.launches"), 1);
  node->RunningApp(false);
  EXPECT_EQ(V2Str(settings.GetValue(TNavigationLaunch::kRecentAppsSetting)), "Demo.Launched#_#Demo.Other");

  // A failing launch clears the flag and leaves the list alone.
  RefPtr<TUINavigationNode> broken(New<TUINavigationNode>(navigation, nullptr));
  // No module was written for this name, so the launch fails inside the script. The double click
  // itself does not throw; the end is seen by the flag alone.
  broken->App(Record("Demo.Missing").get(), false);
  broken->DblClick();
  ASSERT_TRUE(PumpUntil([&] { return !broken->RunningApp(); }));
  EXPECT_EQ(V2Str(settings.GetValue(TNavigationLaunch::kRecentAppsSetting)), "Demo.Launched#_#Demo.Other");

  // A module does not launch; an application without index file is refused.
  RefPtr<TUINavigationNode> module(New<TUINavigationNode>(navigation, nullptr));
  module->App(Record("Demo.Module", "M").get(), false);
  EXPECT_TRUE(module->DblClick().IsEmpty());
  EXPECT_FALSE(module->RunningApp());
  RefPtr<TUINavigationNode> bare(New<TUINavigationNode>(navigation, nullptr));
  bare->App(Record("Demo.Bare", "A", {}).get(), false);
  // This refusal comes from the call itself, before a script is started, unlike the failed launch
  // above.
  EXPECT_THROW(bare->DblClick(), std::exception);
  settings.DeleteValue(TNavigationLaunch::kRecentAppsSetting);
  Eval<Variant>("delete globalThis.ui; delete globalThis.launches");
}

// ---- Script classes ----------------------------------------------------------------------------

TEST_F(UINavigation, ScriptMembersFindAddAndRefuse) {
  ServeRows(kTree);
  // The tree is built before the host is attached, so its building leaves no calls in the list.
  navigation->Source(OpenApps().get());
  Attach();
  Eval<Variant>("globalThis.nav = UI.navigation");
  EXPECT_EQ(Outcome("nav.root.text"), "Root");
  EXPECT_EQ(Outcome("nav.find('Demo.B').parent.text"), "A");
  // A class is looked up by the __name of its __desc: the script class is called B, but the search
  // goes for Demo.B.
  EXPECT_EQ(Outcome("nav.find(class B { static __desc = { __name: 'Demo.B' } }).text"), "B");
  EXPECT_EQ(Outcome("nav.find(class C {}) == null"), "true") << "a class without __desc goes by its name";
  // The comparer gets each node in turn. The text "Root" has four letters and drops out, and the
  // rest come in tree order, B before C.
  EXPECT_EQ(Outcome("nav.findAll(n => n.text.length === 1).map(n => n.text).join()"), "A,B,C");
  EXPECT_EQ(Outcome("nav.findAll(nav.find('Demo.A').app).length"), "1");
  EXPECT_EQ(Outcome("nav.find(42)"),
            "Error: ui.navigation.find( appOrClassOrComparer ) called with incorect parameter. "
            "\"appOrClassOrComparer\" must be text, application class, application object or comparer function.");
  EXPECT_EQ(Outcome("nav.find('Demo.B').isChildOf('Demo.A')"), "true");
  EXPECT_EQ(Outcome("nav.find('Demo.B').isChildOf({})"),
            "Error: node.isChildOf( appNameOrClass ) called with incorect parameter. \"appNameOrClass\" must be text, "
            "application class or application object.");
  // An empty name is refused only when a class constructor gives it; an application object of
  // empty name is searched for as it is (no node of the tree has one).
  RefPtr<TApplication> unnamed = Record("");
  // The native application enters the script as the argument of a small function, which keeps it
  // as a global for the expressions below.
  Eval<RefPtr<Tv8Function>>("(a) => { globalThis.unnamed = a; }")->Call1(TTypeHelper::ObjectAsVariant(unnamed.get()));
  // The expected answer is taken from the native method, so this row checks that script and native
  // code agree without fixing what the answer is.
  const std::string childOfUnnamed = navigation->FindApp("Demo.B")->IsChildOf("") ? "true" : "false";
  // This text differs from the one for find(42) in the name it quotes in its last sentence, so the
  // two cannot share one constant.
  const std::string findEmptyClass =
      "Error: ui.navigation.find( appOrClassOrComparer ) called with incorect parameter. "
      "\"appNameOrClassOrComparer\" must be text, application class, application object or comparer function.";
  const std::string isChildOfRefused =
      "Error: node.isChildOf( appNameOrClass ) called with incorect parameter. \"appNameOrClass\" must be text, "
      "application class or application object.";
  const struct {
    const char* expression;
    std::string outcome;
  } emptyNames[] = {
      {"nav.find(unnamed) == null", "true"},
      {"nav.findAll(unnamed).length", "0"},
      {"nav.find('Demo.B').isChildOf(unnamed)", childOfUnnamed},
      {"nav.find((() => class {})())", findEmptyClass},
      {"nav.findAll((() => class {})())", findEmptyClass},
      {"nav.find('Demo.B').isChildOf((() => class {})())", isChildOfRefused},
  };
  for (const auto& row : emptyNames) {
    SCOPED_TRACE(row.expression);
    EXPECT_EQ(Outcome(row.expression), row.outcome);
  }
  // A class expression assigned to a variable would take the variable's name. Returned straight
  // from an arrow function it stays nameless, which the rows above depend on.
  EXPECT_EQ(Outcome("(() => class {})().name"), "") << "the constructor's name is empty";
  EXPECT_EQ(Outcome("nav.root.nodes.length + ':' + nav.root.nodes[1].text"), "2:C");
  // A text makes a node without an application. The root had A and C, so the new node is the
  // third.
  EXPECT_EQ(Outcome("nav.root.nodes.add('Plain').text + ':' + nav.root.nodes.length"), "Plain:3");
  EXPECT_EQ(Outcome("nav.root.nodes.add(42)"),
            "Error: Nodes.add(nameOrAppOrFile) can be called only with app/file object or text.");
  EXPECT_EQ(Outcome("new UINavigationNode()"),
            "Error: Cannot create UINavigationNode object. Use ui.navigation.node instead.");
  EXPECT_EQ(Outcome("new UINavigation()"), "Error: Cannot create UINavigation object. Use ui.navigation instead.");

  // The node added above was announced to the host, so the list is emptied before the calls of the
  // next steps are compared.
  host->calls.clear();
  EXPECT_EQ(Outcome("(() => { const n = nav.find('Demo.A'); n.expanded = true; return n.expanded; })()"), "true");
  EXPECT_EQ(Outcome("(() => { nav.lock(); nav.unlock(); nav.visible = false; nav.searchBox = false; "
                    "nav.find('Demo.C').focus(); return nav.focused.text; })()"),
            "C");
  EXPECT_EQ(host->calls, (std::vector<std::string>{"NodeExpand(Demo.A,1,0)", "LockNavigation()", "UnlockNavigation()",
                                                   "NavigationVisible(0)", "ShowSearchBox(0)", "SetFocused(Demo.C)"}));
  // click with a function answers the previous one; without, it runs the handler.
  EXPECT_EQ(Outcome("(() => { const n = nav.find('Demo.C'); const first = n.click(function () { "
                    "globalThis.clicked = this.text; }); const none = n.click(); return String(first) + ':' + "
                    "String(none) + ':' + globalThis.clicked + ':' + typeof n.click(0); })()"),
            "undefined:undefined:C:function");
  // The globals hold the navigation and an application, so they are deleted and do not keep them
  // beyond the test.
  Eval<Variant>("delete globalThis.nav; delete globalThis.clicked; delete globalThis.unnamed");
}

TEST_F(UINavigation, AToastImageNamedAfterAnIconIsAPrivateTemporaryFileForTheCallOnly) {
  session().icons = RefPtr<IIconList>(New<test::TTestIcons>(std::vector<std::string>{"bell"}));
  // The length is given because the data holds a zero byte, at which a plain C string would end.
  // The ten bytes must be adjusted with it if the text changes.
  const std::string png("\x89PNG\r\n\x1a\n\0\x01", 10);
  dynamic_cast<test::TTestIcon&>(*session().icons->GetByName("bell")).data = png;
  std::string file;
  {
    TToastImage image(context(), Variant(std::string("bell")));
    // The name is copied out because the image is gone after the block, and the check that the
    // file went with it needs the name.
    file = image.file;
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.rfind(Environment().TemporaryDir(), 0), 0u) << file;
    EXPECT_TRUE(file.ends_with(".png")) << file;
    std::ifstream written(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), png) << "the icon's image bytes";
    EXPECT_EQ(image.address.rfind("file://", 0), 0u) << image.address;
  }
  EXPECT_FALSE(std::filesystem::exists(file)) << "the image goes after the call";
  // A web address is passed on as written, its scheme recognised in capitals too, and no file is
  // made for it.
  TToastImage web(context(), Variant(std::string("HTTPS://example.org/a.png")));
  EXPECT_EQ(web.address, "HTTPS://example.org/a.png");
  EXPECT_TRUE(web.file.empty());
  // No icon has this name, so it is turned into an address that ends with the name, again without
  // a temporary file.
  TToastImage unknown(context(), Variant(std::string("nobell.png")));
  EXPECT_TRUE(unknown.file.empty());
  EXPECT_TRUE(unknown.address.ends_with("/nobell.png")) << unknown.address;
}

TEST_F(UINavigation, PanesAndMessages) {
  Attach();
  EXPECT_EQ(Outcome("[UI.toolbar.visible, UI.menu.visible, UI.messages.visible, UI.status.visible].join()"),
            "true,true,true,true");
  // The state is read between hide and show, so the script can put the toolbar back before it
  // answers.
  EXPECT_EQ(Outcome("(() => { UI.toolbar.hide(); const v = UI.toolbar.visible; UI.toolbar.show(); return v; })()"),
            "false");
  EXPECT_EQ(Outcome("new UIToolbar()"), "Error: Cannot create UIToolbar on its own. Use ui.Toolbar instead.");
  ClearAppReports();
  Eval<Variant>("UI.messages.addInfo('note'); UI.messages.addWarning('careful')");
  const auto reports = AppReports();
  ASSERT_EQ(reports.size(), 2u);
  // The first value is the kind of message: 0 for an information, 1 for a warning.
  EXPECT_EQ(reports[0].first, 0);
  EXPECT_EQ(reports[0].second, "note");
  EXPECT_EQ(reports[1].first, 1);
  // Only the beginning is compared, so a warning may carry further text after the script's own
  // words.
  EXPECT_EQ(reports[1].second.rfind("careful", 0), 0u) << reports[1].second;
}

// A message's click handler reaches whoever receives the report, and runs the script's
// function when called.
TEST_F(UINavigation, MessageHandlerReachesTheErrorCallback) {
  Attach();
  ClearAppReports();
  Eval<Variant>("globalThis.__clicked = 0; UI.messages.addWarning('w', () => { globalThis.__clicked++; return 7; })");
  const auto reports = AppReports();
  const auto handlers = AppReportHandlers();
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_EQ(handlers.size(), 1u);
  EXPECT_EQ(reports[0].first, 1);
  EXPECT_EQ(reports[0].second.rfind("w", 0), 0u) << reports[0].second;
  RefPtr<ICallable> handler = TTypeHelper::VariantAsInterface<ICallable>(handlers[0]);
  ASSERT_NE(handler, nullptr) << "the report carries the handler";
  // The handler is called from native code as the receiver of a report would do it. The 7 shows
  // that the script's result comes back, and the counter that the function ran exactly once.
  EXPECT_EQ(handler->Call0().AsInteger(), 7);
  EXPECT_EQ(Outcome("globalThis.__clicked"), "1");
  // A message without a handler carries none.
  ClearAppReports();
  Eval<Variant>("UI.messages.addInfo('plain')");
  // The report still has its entry in the list of handlers, only an empty one, so the entries of
  // reports and handlers keep the same positions.
  ASSERT_EQ(AppReportHandlers().size(), 1u);
  EXPECT_TRUE(AppReportHandlers()[0].IsEmpty());
}

}  // namespace
}  // namespace velmoran::testing
