/*
 * Builds the application tree from a record list and passes its changes on to the host's sinks.
 * Root() reads the parentless record on demand; Source() makes the nodes in one pass, links them
 * by PARENT in a second and announces the tree once it is complete. Sink() obeys the manager's
 * event flag and AnySink() ignores it, so tree changes stay silent during a rebuild while focus
 * calls still get through. The searches use a root that exists already and do not cause a read.
 */
#include "client/application/ui/navigation/ui_navigation.h"

#include <map>

#include "client/application/app/applications.h"
#include "client/documents/document_file.h"
#include "client/records/contracts/record_session.h"
#include "client/records/grantees/grantee.h"
#include "client/records/relations/data_record_lookup_relations.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/login_state.h"
#include "client/session/roles/script_host.h"
#include "common/base/var_utils.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

constexpr const char* kRootMissing = "Init (root) Application is missing. Client cannot be initializaed!";

// Whether the record's PARENT holds a value (null, empty and cleared count as none).
bool HasParent(TApplication* app) {
  const Variant value = app->GetValueByName("PARENT");
  return VarHasValue(value) && !V2Str(value).empty();
}

// Whether node is candidate or one of candidate's ancestors: appending node below candidate
// would then close a loop.
bool WouldCloseLoop(TUINavigationNode* node, TUINavigationNode* candidate) {
  // The walk ends because the links made so far hold no loop, which this test preserves. With B
  // already below A, putting A below B walks B, then A, and answers true; a record that names
  // itself as PARENT matches at the first step.
  for (TUINavigationNode* p = candidate; p; p = p->Parent())
    if (p == node) return true;
  return false;
}

bool IsExpandableType(const std::string& type) { return type == "A" || type == "M" || type == "W"; }

// Sets the manager's flag and puts it back to true when the scope ends, also on a raise.
class TEventsPaused {
public:
  // The flag's former value is not remembered, so these scopes must not be nested: the end of an
  // inner one would switch events on for the rest of the outer one.
  explicit TEventsPaused(TUIManager* ui) : fUI(ui) {
    if (TUIManager* m = fUI.get()) m->NavigationEventsEnabled(false);
  }
  ~TEventsPaused() {
    if (TUIManager* m = fUI.get()) m->NavigationEventsEnabled(true);
  }
  TEventsPaused(const TEventsPaused&) = delete;
  TEventsPaused& operator=(const TEventsPaused&) = delete;

private:
  TUIManagerRef fUI;
};

}  // namespace

// Without a manager there is no session either: DummyFile() and OrphansApp() then answer nil and
// Root() raises.
TUINavigation::TUINavigation(TUIManager* manager)
    : Tv8Object(static_cast<TSessionBase*>(manager ? manager->Session() : nullptr)),
      fSelf(this),
      _UI(manager),
      fSession(manager ? manager->Session() : nullptr) {}

TUINavigation::~TUINavigation() {
  _DummyFile = nullptr;
  _OrphansApp = nullptr;
  // The root is moved to a local first, which keeps it alive until MakeWeak() has undone the
  // MakeStrong() of Root().
  if (RefPtr<TUINavigationNode> root = std::move(_Root)) {
    root->DetachFromManager();
    root->MakeWeak();
  }
}

TDocumentFile* TUINavigation::DummyFile() {
  if (!_DummyFile && fSession)
    _DummyFile = RefPtr<TDocumentFile>(New<TDocumentFile>(&fSession->LoginState(), nullptr, nullptr, nullptr));
  return _DummyFile.get();
}

TApplication* TUINavigation::OrphansApp() {
  if (!_OrphansApp && fSession) {
    RefPtr<TApplication> app(New<TApplication>(fSession, nullptr, std::string("App")));
    app->SetName("Orphans");
    app->SetLabel("Orphans");
    // Stored after both texts are set, so a raise in between leaves no half-made application for
    // the next call to return.
    _OrphansApp = app;
  }
  return _OrphansApp.get();
}

IUINavigationEvents* TUINavigation::Sink() const {
  TUIManager* ui = UI();
  return ui && ui->NavigationEventsEnabled() ? ui->NavigationEvents() : nullptr;
}

IUINavigationEvents* TUINavigation::AnySink() const {
  TUIManager* ui = UI();
  return ui ? ui->NavigationEvents() : nullptr;
}

TUINavigationNode* TUINavigation::Root() {
  if (_Root) return _Root.get();
  if (!fSession) throw Exception(kRootMissing);
  // The record is read first: a failed read leaves no root behind, and the next call reads again.
  RefPtr<TApplications> list(New<TApplications>(fSession, nullptr, false));
  // The condition must be in place before Open() for the read to use it. When several records lack
  // a PARENT, the first one becomes the root.
  RefPtr<IConditionItem> item = list->GetCondition()->Add();
  item->SetFieldName("PARENT");
  item->SetOperator(TConditionOperator::coIsNull);
  list->Open();
  TApplication* first = list->First();
  if (!first) throw Exception(kRootMissing);
  RefPtr<TUINavigationNode> root(New<TUINavigationNode>(this, nullptr));
  // Set before App() runs, so a call of Root() from within it would get this node and not start a
  // second read.
  _Root = root;
  root->MakeStrong();
  root->App(first, false);
  // The root is announced here by itself because AnnounceBelow() starts with a node's children.
  if (fSession->ScriptHost().IsIDEMode())
    if (IUINavigationEvents* sink = Sink()) sink->NodeAdded(root.get());
  return _Root.get();
}

void TUINavigation::Clear() {
  if (RefPtr<TUINavigationNode> root = std::move(_Root)) root->MakeWeak();
  _Source = nullptr;
}

void TUINavigation::Source(TApplications* apps) {
  // This reference lasts to the end of the method, so the list outlives the rebuild even if
  // _Source is replaced or cleared meanwhile.
  RefPtr<TApplications> keep(apps);
  _Source = keep;
  // An existing root node survives the rebuild and loses its children; without one, Root() below
  // reads it.
  if (_Root && _Root->HasNodes()) _Root->Nodes()->Clear();
  TUINavigationNode* root = Root();
  if (!apps) {
    AnnounceBelow(root, Sink());
    return;
  }
  const bool ide = fSession && fSession->ScriptHost().IsIDEMode();
  // A single application in IDE mode takes over the root node, whatever its PARENT says. The
  // placeholder goes in before Expand() so that there is something to open. This branch runs
  // outside the event pause and skips the announcing at the end.
  if (ide && apps->Count() == 1) {
    TApplication* app = apps->Get(0);
    root->App(app, true);
    root->Nodes()->Add(app, DummyFile());
    root->Expand(true, true);
    root->Focus();
    return;
  }
  {
    // The pause ends with this block, before the tree is announced: Sink() answers nil while the
    // flag is off.
    TEventsPaused paused(UI());
    RefPtr<TUINavigationNode> orphans(New<TUINavigationNode>(this, nullptr));
    orphans->App(OrphansApp(), false);
    if (fSession)
      if (RefPtr<IIconList> icons = fSession->RecordGateway().GetIcons())
        orphans->Icon(icons->GetByName("folder").get());

    std::map<std::string, RefPtr<TUINavigationNode>> byId;
    for (int32_t i = 0; i < apps->Count(); ++i) {
      TApplication* app = apps->Get(i);
      if (!app) continue;
      if (!HasParent(app)) {
        // Records without PARENT get no node of their own; their IDs lead to the root, so their
        // children land directly below it.
        byId[app->ID()] = RefPtr<TUINavigationNode>(root);
        continue;
      }
      RefPtr<TUINavigationNode> node(New<TUINavigationNode>(this, nullptr));
      node->App(app, false);
      byId[app->ID()] = node;
    }
    // A second pass is needed because a child may come before its parent in the list. Given A
    // without PARENT, C below B, B below A and D below an unknown X, C goes under B, B under the
    // root and D under the orphans.
    for (int32_t i = 0; i < apps->Count(); ++i) {
      TApplication* app = apps->Get(i);
      if (!app || !HasParent(app)) continue;
      const auto own = byId.find(app->ID());
      // An ID that leads to the root is passed over, since the root must not be hung below another
      // node.
      if (own == byId.end() || own->second.get() == root) continue;
      TUINavigationNode* node = own->second.get();
      const auto parent = byId.find(V2Guid(app->GetValueByName("PARENT")));
      // A PARENT that closes a loop is treated as unknown: the node would hold itself.
      if (parent != byId.end() && !WouldCloseLoop(node, parent->second.get())) {
        TUINavigationNode* parentNode = parent->second.get();
        // The PARENT lookup gets the parent node's application. Below the root that is the record
        // the root node holds, not the one from this list.
        if (TDataRecordLookupRelation* relation = app->GetLookupInfo("PARENT"))
          relation->SetLookupRecord(parentNode->App());
        parentNode->Nodes()->Add(node);
        // The count is that of this moment: children linked later in the pass join the
        // placeholder, which PopulateFiles() takes out.
        if (ide && IsExpandableType(app->GetType()) && node->Nodes()->Count() == 0)
          node->Nodes()->Add(app, DummyFile());
      } else {
        orphans->Nodes()->Add(node);
      }
    }
    // For other users the orphans folder is not linked into the tree, and the references to it
    // here end with the block.
    if (fSession && fSession->LoginState().LoggedUser() && fSession->LoginState().LoggedUser()->IsAdministrator() &&
        orphans->HasNodes() && orphans->Nodes()->Count() > 0)
      root->Nodes()->Add(orphans.get());
  }
  AnnounceBelow(root, Sink());
}

// Goes depth first and announces each node before its children, so the host knows a parent by the
// time its child arrives.
void TUINavigation::AnnounceBelow(TUINavigationNode* node, IUINavigationEvents* sink) {
  if (!sink || !node || !node->HasNodes()) return;
  TUINavigationNodes* nodes = node->Nodes();
  for (int32_t i = 0; i < nodes->Count(); ++i) {
    TUINavigationNode* child = nodes->Get(i);
    sink->NodeAdded(child);
    AnnounceBelow(child, sink);
  }
}

void TUINavigation::Show() {
  _Visible = true;
  if (TUIManager* ui = UI())
    if (IUISessionEvents* sink = ui->SessionEvents()) sink->NavigationVisible(true);
}

void TUINavigation::Hide() {
  _Visible = false;
  if (TUIManager* ui = UI())
    if (IUISessionEvents* sink = ui->SessionEvents()) sink->NavigationVisible(false);
}

// Repeated values stop here, whereas Show() and Hide() called directly tell the host each time.
void TUINavigation::Visible(bool value) {
  if (value == _Visible) return;
  if (value)
    Show();
  else
    Hide();
}

void TUINavigation::ShowSearchBox(bool show) {
  _ShowSearchBox = show;
  // While navigation events are paused the value is stored but the host is not told.
  if (IUINavigationEvents* sink = Sink()) sink->ShowSearchBox(this, show);
}

TUINavigationNode* TUINavigation::FindApp(const std::string& app) { return _Root ? _Root->FindApp(app) : nullptr; }

TUINavigationNode* TUINavigation::FindApp(const TUINavigationNode::TNodeTest& compare) {
  return _Root ? _Root->FindApp(compare) : nullptr;
}

std::vector<TUINavigationNode*> TUINavigation::FindApps(const std::string& app) {
  return _Root ? _Root->FindApps(app) : std::vector<TUINavigationNode*>();
}

std::vector<TUINavigationNode*> TUINavigation::FindApps(const TUINavigationNode::TNodeTest& compare) {
  return _Root ? _Root->FindApps(compare) : std::vector<TUINavigationNode*>();
}

TUINavigationNode* TUINavigation::FindFile(TDocumentFile* file) { return _Root ? _Root->FindFile(file) : nullptr; }

TUINavigationNode* TUINavigation::FindFile(const std::string& file) { return _Root ? _Root->FindFile(file) : nullptr; }

// The host's sink owns the focus; the model keeps no copy that could go stale.
TUINavigationNode* TUINavigation::Focused() {
  IUINavigationEvents* sink = AnySink();
  return sink ? sink->GetFocused() : nullptr;
}

void TUINavigation::Focused(TUINavigationNode* node) {
  if (IUINavigationEvents* sink = AnySink()) sink->SetFocused(node);
}

// The lock goes through the session sink, so it also works while navigation events are paused.
void TUINavigation::LockUI() {
  if (TUIManager* ui = UI())
    if (IUISessionEvents* sink = ui->SessionEvents()) sink->LockNavigation();
}

void TUINavigation::UnlockUI() {
  if (TUIManager* ui = UI())
    if (IUISessionEvents* sink = ui->SessionEvents()) sink->UnlockNavigation();
}

}  // namespace velmoran
