/*
 * Carries user-interface calls from scripts to a displaying host and keeps one manager per session
 * for that. A call on a proxy such as the toolbar goes through its TUIManagerRef to the manager,
 * then to the session sink, and ends silently if either is absent. Dialogs go from the manager
 * through DialogCall to the view sink. Handles share one heap cell with their manager, which nulls
 * it when destroyed. The holder in the session's script host keeps the manager, and the manager
 * keeps the proxies it makes on demand.
 */
#include "client/application/ui/ui_manager.h"

#include "client/application/ui/navigation/ui_navigation.h"

#include "client/binding/engine/type_helper.h"
#include "client/documents/document_file.h"
#include "client/marshalling/script_calls.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/script_host.h"
#include "client/session/roles/script_host_objects.h"
#include "common/base/var_utils.h"
#include "common/services/environment.h"

namespace velmoran {

namespace {

// The text evaluates to an async function and runs nothing by itself; ShowObjectProperties calls
// the result with the record as obj.
constexpr const char* kShowFileProperties =
    "async (obj)=> {  let module = await import(\"velmoran:System.Internals.FilePropertiesApp\");  let app = new "
    "module.FilePropertiesApp(obj);  app.run();}";
constexpr const char* kShowRecordProperties =
    "async (obj)=> {  let module = await import(\"velmoran:System.Internals.PropertiesApp\");  let app = new "
    "module.PropertiesApp(obj);  app.run();}";

}  // namespace

// Copies the shared pointer, not the manager's address, so the cell outlives the manager and can
// still be read as null. A null manager leaves fCell empty, which get() also answers with null.
TUIManagerRef::TUIManagerRef(TUIManager* manager) {
  if (manager) fCell = manager->fCell;
}

// --- proxies

TUISession::TUISession(TUIManager* manager, uint64_t session)
    : Tv8Object(static_cast<TSessionBase*>(manager->Session())), _UI(manager), _session(session) {}

// Manager and sink are looked up anew at each call, since Sync can replace or detach the sink
// between calls.
void TUISession::SendMessage(const std::string& data) {
  if (TUIManager* ui = _UI.get())
    if (IUISessionEvents* sink = ui->SessionEvents()) sink->SendMessage(_session, data);
}

// The manager must not be null here: the base initialiser already calls Session() on it. The
// member pointer notify tells the shared setter which sink method to call.
TUIVisibleProxy::TUIVisibleProxy(TUIManager* manager, TNotify notify)
    : Tv8Object(static_cast<TSessionBase*>(manager->Session())), _UI(manager), fNotify(notify) {}

void TUIVisibleProxy::Visible(bool value) {
  // The flag starts as true, so a first Visible(true) is silent while Visible(false) is announced.
  if (value == _Visible) return;
  // Stored before the lookup, so the flag also changes when no sink is attached.
  _Visible = value;
  if (TUIManager* ui = _UI.get())
    if (IUISessionEvents* sink = ui->SessionEvents()) (sink->*fNotify)(value);
}

TUIToolbar::TUIToolbar(TUIManager* manager) : TUIVisibleProxy(manager, &IUISessionEvents::ToolbarVisible) {}
TUIMainMenu::TUIMainMenu(TUIManager* manager) : TUIVisibleProxy(manager, &IUISessionEvents::MainMenuVisible) {}
TUIMessages::TUIMessages(TUIManager* manager) : TUIVisibleProxy(manager, &IUISessionEvents::MessagesVisible) {}

TUIStatusBar::TUIStatusBar(TUIManager* manager)
    : Tv8Object(static_cast<TSessionBase*>(manager->Session())), _UI(manager) {}

void TUIStatusBar::Visible(bool value) {
  if (value == _Visible) return;
  _Visible = value;
  // The status text is not kept in this object, so a change of visibility has only an empty one to
  // pass.
  if (TUIManager* ui = _UI.get())
    if (IUISessionEvents* sink = ui->SessionEvents()) sink->StatusBar(value, std::string());
}

void TUIStatusBar::Status(const std::string& text) {
  if (TUIManager* ui = _UI.get())
    if (IUISessionEvents* sink = ui->SessionEvents()) sink->StatusBar(_Visible, text);
}

TUIMainView::TUIMainView(TUIManager* manager)
    : Tv8Object(static_cast<TSessionBase*>(manager->Session())), _UI(manager) {}

// No lock count is kept here; each call is passed on, and pairing it with UnlockUI is up to the
// caller.
void TUIMainView::LockUI() {
  if (TUIManager* ui = _UI.get())
    if (IUISessionEvents* sink = ui->SessionEvents()) sink->LockMainView();
}

void TUIMainView::UnlockUI() {
  if (TUIManager* ui = _UI.get())
    if (IUISessionEvents* sink = ui->SessionEvents()) sink->UnlockMainView();
}

// --- the manager

TUIManager::TUIManager(TSessionCachesAndSettings* session)
    : Tv8Object(static_cast<TSessionBase*>(session)), _Session(session), fCell(std::make_shared<TUIManager*>(this)) {}

// The navigation tree is detached while the cell still points here, so handles work during
// DetachFromManager. The cell is nulled last, before the members are destroyed, and from then on
// the remaining handles answer null.
TUIManager::~TUIManager() {
  _NavigationEventsEnabled = false;
  if (RefPtr<TUINavigation> navigation = std::move(_Navigation)) navigation->DetachFromManager();
  *fCell = nullptr;
}

void TUIManager::Clear() {
  // Tests the slot instead of calling Navigation(), which would make a tree just to clear it.
  if (_Navigation) _Navigation->Clear();
}

void TUIManager::ContextDestroyed() {
  Clear();
  // The local reference keeps the tree alive until DetachFromManager has returned.
  if (RefPtr<TUINavigation> navigation = std::move(_Navigation)) navigation->DetachFromManager();
  _MainView = nullptr;
  _Toolbar = nullptr;
  _MainMenu = nullptr;
  _Messages = nullptr;
  _StatusBar = nullptr;
}

template <class T>
static T* Made(RefPtr<T>& slot, TUIManager* manager) {
  // The slot holds the reference and the caller gets a plain pointer, good only while the slot or
  // another reference keeps the object. After ContextDestroyed empties the slot, the next call
  // makes a new object.
  if (!slot) slot = RefPtr<T>(New<T>(manager));
  return slot.get();
}

TUINavigation* TUIManager::Navigation() { return Made(_Navigation, this); }
TUIMainView* TUIManager::MainView() { return Made(_MainView, this); }
TUIToolbar* TUIManager::Toolbar() { return Made(_Toolbar, this); }
TUIMainMenu* TUIManager::MainMenu() { return Made(_MainMenu, this); }
TUIMessages* TUIManager::Messages() { return Made(_Messages, this); }
TUIStatusBar* TUIManager::StatusBar() { return Made(_StatusBar, this); }

int64_t TUIManager::HWND() { return _SessionEvents ? _SessionEvents->HWND() : -1; }

int32_t TUIManager::Cursor() { return _ViewEvents ? _ViewEvents->GetCursor(nullptr) : 0; }

void TUIManager::Cursor(int32_t value) {
  if (_ViewEvents) _ViewEvents->SetCursor(nullptr, value);
}

void TUIManager::LockUI() {
  if (_SessionEvents) _SessionEvents->LockUI();
}

void TUIManager::UnlockUI() {
  if (_SessionEvents) _SessionEvents->UnlockUI();
}

Variant TUIManager::Sessions() {
  if (!_SessionEvents) return Variant();
  std::vector<uint64_t> ids;
  _SessionEvents->Sessions(ids);
  std::vector<Variant> items;
  items.reserve(ids.size());
  // The temporary RefPtr lives to the end of the statement, so the object exists while it is
  // wrapped and added. Ids 7 and 9 give two objects, and a second call gives two new ones.
  for (uint64_t id : ids) items.push_back(TTypeHelper::ObjectAsVariant(RefPtr<TUISession>(New<TUISession>(this, id)).get()));
  return VarArrayOf(items);
}

// The common path of the dialogs: the name selects the host's operation, and the null first
// argument means that no view is involved.
Variant TUIManager::DialogCall(const char* name, const std::vector<Variant>& args) {
  return _ViewEvents ? _ViewEvents->Call(nullptr, name, args) : Variant();
}

void TUIManager::Alert(const Variant& text) { DialogCall("alert", {text}); }

// The sink is tested first, so without one the answer is false and no conversion of an unassigned
// result takes place.
bool TUIManager::Confirm(const Variant& text) { return _ViewEvents && V2Bool(DialogCall("confirm", {text}), false); }

Variant TUIManager::Prompt(const Variant& text, const Variant& defaultInput) {
  return DialogCall("prompt", {text, defaultInput});
}

Variant TUIManager::Browse(const TBrowseOptions& options) {
  // Leaves before a script object is built that no host would receive.
  if (!_ViewEvents) return Variant();
  std::vector<Variant> filter;
  for (const std::string& item : options.Filter) filter.emplace_back(item);
  // The options as a plain script object of the session's context.
  RefPtr<Tv8JsObject> object = Tv8JsObject::New(_Session->_js_context);
  // Properties are copied one by one under the names of the struct's fields; a field added to
  // TBrowseOptions reaches the host only if it is also set here.
  object->Set<bool>("IsOpen", options.IsOpen);
  object->Set<bool>("IsSave", options.IsSave);
  object->Set<bool>("IsMultiselect", options.IsMultiselect);
  object->Set<bool>("PromptOverwrite", options.PromptOverwrite);
  object->Set<bool>("PickFolders", options.PickFolders);
  object->Set<bool>("NoChangeDir", options.NoChangeDir);
  object->Set<bool>("PathMustExist", options.PathMustExist);
  object->Set<bool>("FileMustExist", options.FileMustExist);
  object->Set<bool>("ShowHidden", options.ShowHidden);
  object->Set<bool>("HideReadOnly", options.HideReadOnly);
  object->Set<bool>("AddToRecent", options.AddToRecent);
  object->Set<std::string>("Title", options.Title);
  object->Set<std::string>("Directory", options.Directory);
  object->Set<std::string>("FileName", options.FileName);
  object->Set<Variant>("Filter", VarArrayOf(filter));
  object->Set<std::string>("SelectFilter", options.SelectFilter);
  return DialogCall("browse", {TTypeHelper::ObjectAsVariant(object.get())});
}

Variant TUIManager::ToastNotify(const Variant& caption, const Variant& text, const Variant& launch,
                                const Variant& imageUrl) {
  return DialogCall("toastNotify", {caption, text, launch, imageUrl});
}

Variant TUIManager::Printers() { return DialogCall("printers", {}); }

std::string TUIManager::SelectPrinter() { return _ViewEvents ? V2Str(DialogCall("selectPrinter", {})) : std::string(); }

std::string TUIManager::GetDefaultPrinter() {
  return _ViewEvents ? V2Str(DialogCall("getDefaultPrinter", {})) : std::string();
}

void TUIManager::SetDefaultPrinter(const std::string& name) { DialogCall("setDefaultPrinter", {Variant(name)}); }

void TUIManager::ShowObjectProperties(TRecord* record) {
  if (!record) return;
  // The cast tests the runtime type, so a document file passed as a plain TRecord still gets the
  // file snippet.
  const char* snippet = dynamic_cast<TDocumentFile*>(record) ? kShowFileProperties : kShowRecordProperties;
  RefPtr<Tv8Function> function = _Session->ScriptHost().ScriptHost().JSEval<RefPtr<Tv8Function>>(
      Environment().AppsRootDir() + "_showProperties.js", snippet);
  // An evaluation that yields no function ends quietly, and the call's result is not used.
  if (function) function->CallAsFunction<Variant, Variant>(nullptr, TTypeHelper::ObjectAsVariant(record), nullptr, nullptr);
}

// --- the session's manager

TUIManagerHolder::~TUIManagerHolder() {
  if (!manager) return;
  // The casts choose the overload, as a bare nullptr would fit all three. Sinks go before Clear,
  // so clearing the tree cannot reach the host through this manager.
  manager->Sync(static_cast<IUIViewEvents*>(nullptr));
  manager->Sync(static_cast<IUISessionEvents*>(nullptr));
  manager->Sync(static_cast<IUINavigationEvents*>(nullptr));
  manager->Clear();
  // Gives up only the holder's reference. If another one keeps the manager alive, its handles
  // still find it, but without sinks.
  manager = nullptr;
}

void TUIManagerHolder::ContextDestroyed() {
  if (manager) manager->ContextDestroyed();
}

// Accepts a null session and makes no manager, so it suits callers that only want to act on an
// existing one.
TUIManager* ExistingUIManager(TSessionCachesAndSettings* session) {
  TUIManagerHolder* holder = session ? session->ScriptHost().FindExtension<TUIManagerHolder>() : nullptr;
  return holder ? holder->manager.get() : nullptr;
}

// Needs a session that is not null, unlike ExistingUIManager. The returned pointer is borrowed
// from the holder.
TUIManager* GetUIManager(TSessionCachesAndSettings* session) {
  TUIManagerHolder& holder = session->ScriptHost().Extension<TUIManagerHolder>();
  if (!holder.manager) holder.manager = RefPtr<TUIManager>(New<TUIManager>(session));
  return holder.manager.get();
}

}  // namespace velmoran
