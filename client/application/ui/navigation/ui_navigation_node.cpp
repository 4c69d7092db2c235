/*
 * Builds and maintains the navigation tree: nodes that carry an application, a file or both, and
 * the child lists that hold them. A setter stores its value and passes the change through
 * Changed() to the navigation's sink, while additions and removals are reported by the list in
 * Entered and Left. Both stay silent once the back reference to the navigation is empty. Child
 * lists are created on demand by Nodes(), so the searches look at _Nodes directly and add no empty
 * lists to the tree. A new node must receive its application before its file, because App() clears
 * the file.
 */
#include "client/application/ui/navigation/ui_navigation_node.h"

#include <algorithm>

#include "client/application/app/application.h"
#include "client/application/ui/navigation/ui_navigation.h"
#include "client/binding/engine/type_helper.h"
#include "client/binding/handles/script_handles.h"
#include "client/documents/document_file.h"
#include "client/marshalling/script_calls.h"
#include "client/marshalling/unawaited_call.h"
#include "client/records/contracts/record_session.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/login_state.h"
#include "client/session/roles/script_host.h"
#include "common/base/string_helpers.h"
#include "platform/confined_path.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

constexpr const char* kRootChange = "Cannot change the Root Application!";
constexpr const char* kDeleteMain = "Cannot delete app's index.(m)js file!";
constexpr const char* kMenuPromise = "Context menu handler cannot return a promise.";

TSessionLoginState* SessionOf(TUINavigation* navigation) {
  TSessionCachesAndSettings* session = navigation ? navigation->Session() : nullptr;
  return session ? &session->LoginState() : nullptr;
}

// A script function given as a Variant; nil for any other value.
RefPtr<Tv8Callable> HandlerOf(const Variant& value) {
  // The cast gives null both for a value that holds no script object and for an object that is not
  // callable, so storing either one clears the handler.
  return RefPtr<Tv8Callable>(dynamic_cast<Tv8Callable*>(Tv8Object::FromVariant(value)));
}

// Stores the handler and answers the previous one.
Variant Exchange(RefPtr<Tv8Callable>& slot, const Variant& handler) {
  // The old handler has to be wrapped before the slot is overwritten, because the assignment drops
  // the slot's reference to it.
  Variant previous;
  if (slot) previous = TTypeHelper::ObjectAsVariant(slot.get());
  slot = HandlerOf(handler);
  return previous;
}

// A local path of a document file, or "" when its name leaves the cache folder.
std::string PathOf(TDocumentFile* file) {
  // Only the confinement error becomes an empty string, which SamePath never matches, so one such
  // file does not stop a search of the whole tree. Other exceptions still reach the caller.
  try {
    return file->Path();
  } catch (const EPathConfinement&) {
    return std::string();
  }
}

std::string CacheDirOf(TApplication* app) {
  try {
    return app->CacheDir();
  } catch (const EPathConfinement&) {
    return std::string();
  }
}

// The emptiness test keeps a path that could not be resolved from matching an empty search text.
bool SamePath(const std::string& a, const std::string& b) { return !a.empty() && AnsiSameText(a, b); }

}  // namespace

// handler.call(node): the handler runs with the node as `this`; a promise that it returns is
// answered as it is, not waited for.
Variant CallNodeHandler(Tv8Callable* handler, TUINavigationNode* node) {
  return CallUnawaited(handler, node, {});
}

namespace {

}  // namespace

// ---- TUINavigationNode ------------------------------------------------------------------------

TUINavigationNode::TUINavigationNode(TUINavigation* navigation, TUINavigationNodes* owner)
    : Tv8Object(static_cast<TSessionBase*>(SessionOf(navigation))),
      fSession(SessionOf(navigation)),
      fSelf(this),
      _Navigation(navigation ? &navigation->SelfCell() : nullptr),
      _Owner(owner ? &owner->SelfCell() : nullptr) {}

TUINavigationNode::~TUINavigationNode() {
  // Releasing the members in the body means that, if the child list goes with this reference, its
  // Clear() runs while the node's other fields still exist.
  _ClickHandler = nullptr;
  _DblClickHandler = nullptr;
  _ContextMenuHandler = nullptr;
  _Nodes = nullptr;
  _App = nullptr;
  _File = nullptr;
}

TUINavigationNode* TUINavigationNode::Parent() const noexcept {
  TUINavigationNodes* owner = Owner();
  return owner ? owner->Parent() : nullptr;
}

TUINavigationNodes* TUINavigationNode::Nodes() {
  if (!_Nodes) _Nodes = RefPtr<TUINavigationNodes>(New<TUINavigationNodes>(Navigation(), this));
  return _Nodes.get();
}

TUIManager* TUINavigationNode::Manager() const {
  TUINavigation* navigation = Navigation();
  return navigation ? navigation->UI() : nullptr;
}

IUINavigationEvents* TUINavigationNode::Sink() const {
  TUINavigation* navigation = Navigation();
  return navigation ? navigation->Sink() : nullptr;
}

void TUINavigationNode::Changed() {
  if (IUINavigationEvents* sink = Sink()) sink->NodeChanged(this);
}

void TUINavigationNode::SetOwner(TUINavigationNodes* owner) { _Owner = owner ? &owner->SelfCell() : nullptr; }

void TUINavigationNode::App(TApplication* app, bool force) {
  if (!force && IsRoot() && _App) throw Exception(kRootChange);
  // Takes its own reference before the old file and application are released, so passing the
  // application that the node already holds is harmless.
  RefPtr<TApplication> keep(app);
  _File = nullptr;
  _App = keep;
  _Text.clear();
  _Icon = _StateIcon = _OverlayIcon = nullptr;
  if (!app) return;
  _Text = app->GetLabel();
  _Icon = app->GetIcon();
  // Without a manager the node keeps its label and icon, but gets no state icon and sends no
  // notification.
  if (!Manager()) return;
  // The "isModified" icon needs all the conditions together: developer mode, a record checked out,
  // not by another, and changed.
  if (fSession && fSession->RecordGateway().IsDeveloperMode() && app->IsCheckedOut() && !app->IsCheckedOutByAnother() &&
      app->IsModified())
    if (RefPtr<IIconList> icons = fSession->RecordGateway().GetIcons()) _StateIcon = icons->GetByName("isModified");
  Changed();
}

void TUINavigationNode::File(TDocumentFile* file) {
  RefPtr<TDocumentFile> keep(file);
  _File = keep;
  TUINavigation* navigation = Navigation();
  if (navigation && navigation->IsDummyFile(file)) {
    _Text = "...";
    _Icon = _StateIcon = _OverlayIcon = nullptr;
    return;
  }
  // Returning here for a null file keeps the caption and icons set by App(), so a node added with
  // an application alone shows the application's label.
  if (!file) return;
  _Text = file->GetShortName();
  _Icon = file->GetIcon();
  _StateIcon = _OverlayIcon = nullptr;
  if (Manager()) Changed();
}

void TUINavigationNode::Text(const std::string& value) {
  // An unchanged value sends nothing, so a host that writes the same text back while handling
  // NodeChanged does not start another round.
  if (value == _Text) return;
  _Text = value;
  Changed();
}

void TUINavigationNode::Icon(IIcon* value) {
  // Icons are compared by identity: a different object with the same picture counts as a change.
  if (value == _Icon.get()) return;
  _Icon = RefPtr<IIcon>(value);
  Changed();
}

void TUINavigationNode::StateIcon(IIcon* value) {
  if (value == _StateIcon.get()) return;
  _StateIcon = RefPtr<IIcon>(value);
  Changed();
}

void TUINavigationNode::OverlayIcon(IIcon* value) {
  if (value == _OverlayIcon.get()) return;
  _OverlayIcon = RefPtr<IIcon>(value);
  Changed();
}

void TUINavigationNode::Expand(bool recursive, bool fireOnNodeExpand) {
  if (!Manager()) return;
  if (fSession && fSession->ScriptHost().IsIDEMode() && !_FilesPopulated) {
    // Set before the files are listed, so an Expand that comes in during PopulateFiles does not
    // list them again. Listing comes before NodeExpand, so the host finds the children in place,
    // and it happens even when no event is requested.
    _FilesPopulated = true;
    PopulateFiles();
  }
  if (fireOnNodeExpand)
    if (IUINavigationEvents* sink = Sink()) sink->NodeExpand(this, true, recursive);
}

void TUINavigationNode::Collapse(bool recursive, bool fireOnNodeExpand) {
  if (!fireOnNodeExpand || !Manager()) return;
  if (IUINavigationEvents* sink = Sink()) sink->NodeExpand(this, false, recursive);
}

bool TUINavigationNode::Expanded() {
  IUINavigationEvents* sink = Sink();
  return sink ? sink->NodeExpanded(this) : false;
}

void TUINavigationNode::Focus() {
  if (TUINavigation* navigation = Navigation()) navigation->Focused(this);
}

bool TUINavigationNode::Focused() {
  TUINavigation* navigation = Navigation();
  return navigation && navigation->AnySink() && navigation->Focused() == this;
}

TUINavigationNode* TUINavigationNode::FindApp(const TNodeTest& compare) {
  // Testing the node before its children gives a parent precedence over its descendants. For A
  // with children B and C, where B has child D, the order is A, B, D, C, and the walk ends at the
  // first match.
  if (compare(this)) return this;
  if (_Nodes)
    for (int32_t i = 0; i < _Nodes->Count(); ++i)
      if (TUINavigationNode* found = _Nodes->Get(i)->FindApp(compare)) return found;
  return nullptr;
}

std::vector<TUINavigationNode*> TUINavigationNode::FindApps(const TNodeTest& compare) {
  std::vector<TUINavigationNode*> found;
  // A named std::function lets the lambda call itself. A match does not end the descent, so
  // matching nodes below a match are collected too. The result holds plain pointers, which do not
  // keep the nodes alive.
  const std::function<void(TUINavigationNode*)> walk = [&](TUINavigationNode* node) {
    if (compare(node)) found.push_back(node);
    if (node->_Nodes)
      for (int32_t i = 0; i < node->_Nodes->Count(); ++i) walk(node->_Nodes->Get(i));
  };
  walk(this);
  return found;
}

TUINavigationNode* TUINavigationNode::FindApp(const std::string& app) {
  return FindApp([&app](TUINavigationNode* node) { return node->App() && node->App()->GetName() == app; });
}

std::vector<TUINavigationNode*> TUINavigationNode::FindApps(const std::string& app) {
  return FindApps([&app](TUINavigationNode* node) { return node->App() && node->App()->GetName() == app; });
}

TUINavigationNode* TUINavigationNode::FindFile(TDocumentFile* file) {
  // Compares identity, so a null argument finds the first node that has no file.
  return FindApp([file](TUINavigationNode* node) { return node->File() == file; });
}

TUINavigationNode* TUINavigationNode::FindFile(const std::string& file) {
  TUINavigation* navigation = Navigation();
  if (!navigation) return nullptr;
  return FindApp([&](TUINavigationNode* node) {
    return node->File() && !navigation->IsDummyFile(node->File()) && SamePath(PathOf(node->File()), file);
  });
}

TUINavigationNode* TUINavigationNode::FindPath(const std::string& path) {
  TUINavigation* navigation = Navigation();
  if (!navigation) return nullptr;
  return FindApp([&](TUINavigationNode* node) {
    // The cache folder is compared with its closing slash, so the caller passes the path without
    // one: "c:/cache/app" is tested as "c:/cache/app/".
    if (node->App() && SamePath(CacheDirOf(node->App()), path + "/")) return true;
    return node->File() && !navigation->IsDummyFile(node->File()) && SamePath(PathOf(node->File()), path);
  });
}

bool TUINavigationNode::IsChildOf(const std::string& app) {
  // Starts at the parent, so the node's own application does not count.
  for (TUINavigationNode* p = Parent(); p; p = p->Parent())
    if (p->App() && p->App()->GetName() == app) return true;
  return false;
}

void TUINavigationNode::Delete() {
  // Holds the node until the function ends, because Remove() can drop the list's reference, which
  // may be the last.
  RefPtr<TUINavigationNode> self(this);
  if (_App && _File) {
    RefPtr<IDocumentFile> main = _App->Main();
    // Compares the underlying objects, since Main() answers an interface and _File is a class
    // pointer. The exception comes before anything is deleted, so the file and the node both stay.
    if (main && main->_obj() == static_cast<TObject*>(_File.get())) throw Exception(kDeleteMain);
    _File->Delete();
  } else if (_App) {
    _App->Delete();
  }
  Remove();
}

void TUINavigationNode::Remove() {
  RefPtr<TUINavigationNode> self(this);
  if (TUINavigationNodes* owner = Owner()) owner->Delete(this);
}

Variant TUINavigationNode::Click(const Variant& handler) { return Exchange(_ClickHandler, handler); }
Variant TUINavigationNode::DblClick(const Variant& handler) { return Exchange(_DblClickHandler, handler); }
Variant TUINavigationNode::ContextMenu(const Variant& handler) { return Exchange(_ContextMenuHandler, handler); }

Variant TUINavigationNode::Click() {
  // The local reference keeps the function alive if the script replaces or clears this handler
  // while it runs.
  RefPtr<Tv8Callable> handler = _ClickHandler;
  if (!handler) return Variant();
  return CallNodeHandler(handler.get(), this);
}

TCommandArray TUINavigationNode::ContextMenu() {
  RefPtr<Tv8Callable> handler = _ContextMenuHandler;
  if (!handler) return _App ? _App->Commands() : TCommandArray();
  const Variant value = CallNodeHandler(handler.get(), this);
  // The menu needs its commands at once and CallNodeHandler does not wait, so a promise cannot
  // serve as the result.
  if (TTypeHelper::VariantAsObject<Tv8Promise>(value)) throw Exception(kMenuPromise);
  // The application's session takes precedence; the node's own session serves nodes without an
  // application.
  TSessionRoles* session = _App ? static_cast<TSessionRoles*>(_App->Session()) : fSession;
  return TCommand::FromArray(session ? &session->RecordGateway() : nullptr, this, value);
}

void TUINavigationNode::DetachFromManager() {
  _Navigation.reset();
  if (!_Nodes) return;
  // The list's reference is cleared as well as the nodes', because Entered and Left find the sink
  // through the list. Nothing is reported as removed, and the tree keeps its shape.
  _Nodes->DetachFromManager();
  for (int32_t i = 0; i < _Nodes->Count(); ++i) _Nodes->Get(i)->DetachFromManager();
}

// ---- TUINavigationNodes -----------------------------------------------------------------------

TUINavigationNodes::TUINavigationNodes(TUINavigation* navigation, TUINavigationNode* parentNode)
    : Tv8Object(static_cast<TSessionBase*>(SessionOf(navigation))),
      fSelf(this),
      _Navigation(navigation ? &navigation->SelfCell() : nullptr),
      _ParentNode(parentNode ? &parentNode->SelfCell() : nullptr) {}

TUINavigationNodes::~TUINavigationNodes() {
  // The parent node lets go of its list before the list goes (it held the last reference,
  // or the list outlives it through a script).
  Clear();
}

TUINavigationNode* TUINavigationNodes::Add(TApplication* app, TDocumentFile* appFile) {
  RefPtr<TUINavigationNode> node(New<TUINavigationNode>(Navigation(), this));
  // App() must come first: it clears the file, and File() then replaces the application's label
  // with the file's name. With a manager and a sink, either call can send NodeChanged before the
  // node's NodeAdded.
  node->App(app, false);
  node->File(appFile);
  return Add(node.get());
}

TUINavigationNode* TUINavigationNodes::Add(TUINavigationNode* node) {
  if (!node) return nullptr;
  // Owner and entry are set before Entered, so a sink can already use Parent() and IndexOf(). Only
  // the back reference changes here: a node that is still in another list must be removed from it
  // first.
  node->SetOwner(this);
  _Nodes.emplace_back(node);
  Entered(node);
  return node;
}

void TUINavigationNodes::Delete(TUINavigationNode* node) {
  const int32_t index = IndexOf(node);
  if (index < 0) return;
  // Moving the reference out keeps the node alive until Left has reported it, and by then the list
  // no longer contains it.
  RefPtr<TUINavigationNode> leaving = std::move(_Nodes[static_cast<size_t>(index)]);
  _Nodes.erase(_Nodes.begin() + index);
  Left(leaving.get());
}

void TUINavigationNodes::Clear() {
  // Removes one node at a time from the end, so the list is consistent during every notification:
  // for A, B, C the sink hears C, B, A.
  while (!_Nodes.empty()) {
    RefPtr<TUINavigationNode> leaving = std::move(_Nodes.back());
    _Nodes.pop_back();
    Left(leaving.get());
  }
}

TUINavigationNode* TUINavigationNodes::Get(int32_t index) const noexcept {
  return index >= 0 && index < Count() ? _Nodes[static_cast<size_t>(index)].get() : nullptr;
}

int32_t TUINavigationNodes::IndexOf(const TUINavigationNode* node) const noexcept {
  const auto it = std::find_if(_Nodes.begin(), _Nodes.end(), [node](const auto& n) { return n.get() == node; });
  return it == _Nodes.end() ? -1 : static_cast<int32_t>(it - _Nodes.begin());
}

void TUINavigationNodes::Entered(TUINavigationNode* node) {
  // Being listed is what makes a node strong; Left() reverses this while its caller still holds a
  // reference, so the node outlasts the NodeRemoved call.
  node->MakeStrong();
  if (TUINavigation* navigation = Navigation())
    if (IUINavigationEvents* sink = navigation->Sink()) sink->NodeAdded(node);
}

void TUINavigationNodes::Left(TUINavigationNode* node) {
  node->MakeWeak();
  if (TUINavigation* navigation = Navigation())
    if (IUINavigationEvents* sink = navigation->Sink()) sink->NodeRemoved(node);
}

}  // namespace velmoran
