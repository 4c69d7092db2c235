// TUIManager: the per-session root of the headless user-interface model. It holds the three
// host sinks (view, session and navigation events), the small proxies that scripts reach
// (UI sessions, toolbar, main menu, messages pane, status bar, main view) and offers the
// host's dialogs. With a sink each operation is a thin call to the host; without one it
// answers its fixed default (window handle -1, cursor 0, confirm false, prompt unassigned,
// ...). The console program attaches no sink.
//
// The session makes its manager on first use (GetUIManager below) and, at logout, detaches
// the sinks, clears the manager and lets it go. Proxies and views reach their manager
// through a TUIManagerRef, which reads null once the manager is gone, so that a script that
// keeps one beyond the logout never reaches a freed manager.
//
// Threads: the thread of the session's script context; nothing here locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/application/ui/ui_sinks.h"
#include "client/session/session_extension.h"
#include "common/base/v8_object.h"

namespace velmoran {

class TSessionCachesAndSettings;
class TRecord;
class TUIManager;
class TUINavigation;

// A handle on a manager that answers null once the manager has been destroyed.
class TUIManagerRef {
public:
  TUIManagerRef() = default;
  explicit TUIManagerRef(TUIManager* manager);
  TUIManager* get() const noexcept { return fCell ? *fCell : nullptr; }
  explicit operator bool() const noexcept { return get() != nullptr; }

private:
  std::shared_ptr<TUIManager*> fCell;
};

// The options of the host's file dialog.
struct TBrowseOptions {
  bool IsOpen = false, IsSave = false, IsMultiselect = false, PromptOverwrite = false, PickFolders = false,
       NoChangeDir = false, PathMustExist = false, FileMustExist = false, ShowHidden = false,
       HideReadOnly = false, AddToRecent = false;
  std::string Title, Directory, FileName;
  std::vector<std::string> Filter;
  std::string SelectFilter;
};

// One UI session of the host.
class TUISession : public Tv8Object {
public:
  TUISession(TUIManager* manager, uint64_t session);
  uint64_t Id() const noexcept { return _session; }
  // The session sink's SendMessage; nothing without manager or sink.
  void SendMessage(const std::string& data);

private:
  TUIManagerRef _UI;
  uint64_t _session;
};

// The toolbar, main menu and messages pane: a visibility flag that the session sink hears
// of when it changes.
class TUIVisibleProxy : public Tv8Object {
public:
  using TNotify = void (IUISessionEvents::*)(bool);
  TUIVisibleProxy(TUIManager* manager, TNotify notify);
  bool Visible() const noexcept { return _Visible; }
  void Visible(bool value);

protected:
  TUIManagerRef _UI;
  bool _Visible = true;

private:
  TNotify fNotify;
};

class TUIToolbar : public TUIVisibleProxy {
public:
  explicit TUIToolbar(TUIManager* manager);
};

class TUIMainMenu : public TUIVisibleProxy {
public:
  explicit TUIMainMenu(TUIManager* manager);
};

class TUIMessages : public TUIVisibleProxy {
public:
  explicit TUIMessages(TUIManager* manager);
};

class TUIStatusBar : public Tv8Object {
public:
  explicit TUIStatusBar(TUIManager* manager);
  bool Visible() const noexcept { return _Visible; }
  // Calls the session sink's StatusBar (value, "") when the flag changes.
  void Visible(bool value);
  // The session sink's StatusBar (visible, text); the flag stays.
  void Status(const std::string& text);

private:
  TUIManagerRef _UI;
  bool _Visible = true;
};

class TUIMainView : public Tv8Object {
public:
  explicit TUIMainView(TUIManager* manager);
  void LockUI();
  void UnlockUI();

private:
  TUIManagerRef _UI;
};

class TUIManager : public Tv8Object {
public:
  explicit TUIManager(TSessionCachesAndSettings* session);
  ~TUIManager() override;

  TSessionCachesAndSettings* Session() const noexcept { return _Session; }

  // Replace a sink (nil detaches); nothing is announced to a newly attached sink.
  void Sync(IUISessionEvents* events) { _SessionEvents = RefPtr<IUISessionEvents>(events); }
  void Sync(IUIViewEvents* events) { _ViewEvents = RefPtr<IUIViewEvents>(events); }
  void Sync(IUINavigationEvents* events) { _NavigationEvents = RefPtr<IUINavigationEvents>(events); }
  IUISessionEvents* SessionEvents() const noexcept { return _SessionEvents.get(); }
  IUIViewEvents* ViewEvents() const noexcept { return _ViewEvents.get(); }
  IUINavigationEvents* NavigationEvents() const noexcept { return _NavigationEvents.get(); }
  bool NavigationEventsEnabled() const noexcept { return _NavigationEventsEnabled; }
  void NavigationEventsEnabled(bool value) noexcept { _NavigationEventsEnabled = value; }

  // Each made on first use with this manager.
  TUINavigation* Navigation();
  // The navigation tree when it was made already; nil otherwise.
  TUINavigation* ExistingNavigation() const noexcept { return _Navigation.get(); }
  TUIMainView* MainView();
  TUIToolbar* Toolbar();
  TUIMainMenu* MainMenu();
  TUIMessages* Messages();
  TUIStatusBar* StatusBar();
  // Clears the navigation tree when there is one.
  void Clear();
  // The session's script context goes: the navigation tree and the proxies, which belong to
  // that context, are let go (made again on first use); the sinks stay.
  void ContextDestroyed();

  int64_t HWND();
  int32_t Cursor();
  void Cursor(int32_t value);
  void LockUI();
  void UnlockUI();
  // New UI-session objects, one per id of the host, as a Variant array (bounds 0 to the
  // last index); Unassigned without sink.
  Variant Sessions();

  // The host's dialogs: the view sink's Call with no view.
  void Alert(const Variant& text);
  bool Confirm(const Variant& text);
  Variant Prompt(const Variant& text, const Variant& defaultInput);
  Variant Browse(const TBrowseOptions& options);
  Variant ToastNotify(const Variant& caption, const Variant& text, const Variant& launch, const Variant& imageUrl);
  Variant Printers();
  std::string SelectPrinter();
  std::string GetDefaultPrinter();
  void SetDefaultPrinter(const std::string& name);
  // Opens the properties application for the record; nothing for nil.
  void ShowObjectProperties(TRecord* record);

  TUIManagerRef Ref() { return TUIManagerRef(this); }

private:
  Variant DialogCall(const char* name, const std::vector<Variant>& args);

  TSessionCachesAndSettings* _Session;  // not owned
  RefPtr<TUINavigation> _Navigation;
  RefPtr<IUINavigationEvents> _NavigationEvents;
  bool _NavigationEventsEnabled = true;
  RefPtr<IUIViewEvents> _ViewEvents;
  RefPtr<IUISessionEvents> _SessionEvents;
  RefPtr<TUIToolbar> _Toolbar;
  RefPtr<TUIMainView> _MainView;
  RefPtr<TUIMainMenu> _MainMenu;
  RefPtr<TUIMessages> _Messages;
  RefPtr<TUIStatusBar> _StatusBar;
  std::shared_ptr<TUIManager*> fCell;  // what the handles read; nulled at destruction
  friend class TUIManagerRef;
};

// What the session keeps of the model: its manager, made on first use. At the session's
// logout the sinks are detached, the manager cleared and let go.
class TUIManagerHolder : public TSessionExtension {
public:
  ~TUIManagerHolder() override;
  // The manager lets go of what belongs to the context that goes (ContextDestroyed above):
  // the navigation tree with its nodes and their script handlers, and the proxies.
  void ContextDestroyed() override;
  RefPtr<TUIManager> manager;
};

// The session's manager, made on first use. A free function of this layer taking the session,
// not a session member: the session lies in a lower layer than TUIManager.
TUIManager* GetUIManager(TSessionCachesAndSettings* session);
// The session's manager when it was made already; nil otherwise.
TUIManager* ExistingUIManager(TSessionCachesAndSettings* session);

}  // namespace velmoran
