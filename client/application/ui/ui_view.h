// TUIView: the native model of a script view (a window, page, dialog or control built from
// the script classes View and TopmostView). It keeps the view tree (parent, children), the
// view's identity towards the host (implementation library, class and script class, the
// host's implementation object), its sizes as scripts gave them (pixels, characters or
// percent), its flags, font and margins, its script event handlers and the application that
// owns it. Every visual property goes to the view sink of its manager; without a sink the
// view answers from its own fields or with fixed defaults.
//
// A top-most view (TUITopmostView: a page or dialog of its application) lists itself on its
// application and registers the application in the session's application cache while it
// exists, which keeps the running instance alive; the application's close protocol closes
// it.
//
// Without a host a close that no handler cancels tears the view down and then tells the
// close callbacks (the one given to Close and those waiting on Show), so that callers
// waiting on the view (showModal, the application's close) settle.
//
// Where the operations live: ui_view.cpp (construction, proxies, layout, teardown, close),
// ui_view_events.cpp (handlers, events and the host's input entry points), ui_view_font.*
// (the view's font and margins).
//
// Threads: the thread of the script context; nothing here locks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/application/commands/command.h"
#include "client/application/events/ui_event_args.h"
#include "client/application/ui/ui_manager.h"
#include "client/application/ui/ui_size.h"
#include "client/binding/engine/v8_engine.h"
#include "common/base/v8_object.h"
#include "common/base/variant.h"
#include "common/containers/v8_strong_object_dictionary.h"

namespace velmoran {

class TApplication;
class TUIFont;
class TUIMargins;
class TUIViewFont;
class TUIViewMargins;
class Tv8JsViewEvent;
class Tv8JsViewMouseEvent;

// The older names of the close callbacks.
using TUIViewClosedCallback = TViewCloseCallback;
using TUIViewRefusedCallback = TViewDontCloseCallback;

// The alignment codes (the script enumeration Align).
enum TUIAlign : int32_t { alNone = 0, alTop = 1, alBottom = 2, alLeft = 3, alRight = 4, alClient = 5 };

class TUIView : public Tv8Object {
public:
  // Bound to the script instance; no parent, no application.
  TUIView(Tv8Context* js_context, void* js_instance, TUIManager* ui);
  // The full form; a top-most view lists itself on its application and registers the
  // application in the cache; then the view joins its parent and is announced to the host.
  TUIView(Tv8Context* js_context, void* js_instance, TUIManager* ui, const std::string& view_implementation_library,
          const std::string& view_implementation_class, const std::string& view_js_class, TApplication* app,
          TUIView* parent, bool topMost, bool visible);
  ~TUIView() override;

  TUIManager* UI() const noexcept { return _UI.get(); }
  TApplication* App() const noexcept { return _app.get(); }
  TUIView* Parent() const noexcept { return _parent; }
  bool TopMost() const noexcept { return _topMost; }
  TObject* Implementation() const noexcept { return _view_implementation; }
  const std::string& ImplementationLibrary() const noexcept { return _view_implementation_library; }
  const std::string& ImplementationClass() const noexcept { return _view_implementation_class; }
  const std::string& JsClass() const noexcept { return _view_js_class; }
  const std::vector<RefPtr<TUIView>>& Children() const noexcept { return _children; }
  bool Destroying() const noexcept { return _destroying; }

  // --- Proxies
  int64_t HWND();
  std::string GetName();
  void SetName(const std::string& value);
  std::string GetCaption() const { return _caption; }
  void SetCaption(const std::string& value);
  int32_t GetAlign();
  void SetAlign(int32_t code);
  int32_t GetCursor();
  void SetCursor(int32_t code);
  bool GetTabStop() const noexcept { return _tabstop; }
  void SetTabStop(bool value);
  int32_t GetTabOrder();
  void SetTabOrder(int32_t value);
  bool GetVisible() const noexcept { return _visible; }
  void SetVisible(bool value);
  bool GetEnabled() const noexcept { return _enabled; }
  void SetEnabled(bool value);
  bool GetBorder() const noexcept { return _border; }
  void SetBorder(bool value);
  std::string GetForeground();
  void SetForeground(const std::string& value);
  std::string GetBackground();
  void SetBackground(const std::string& value);
  std::string GetHint();
  void SetHint(const std::string& value);
  TUIRectF GetBounds();
  int32_t CharWidth();
  int32_t CharHeight();
  void Focus();
  void Invalidate();
  Variant Call(const std::string& method, const std::vector<Variant>& params);
  // The parent defaults to the view's own; unchanged without a sink or parent.
  TUIPoint ClientToParent(TUIPoint point, TUIView* parent = nullptr);
  Variant Screenshot();

  // --- Tree and layout
  void SetParent(TUIView* parent);
  Variant GetLeft();
  Variant GetTop();
  Variant GetWidth();
  Variant GetHeight();
  // Raise the size error for an invalid value, changing nothing.
  void SetLeft(const Variant& value);
  void SetTop(const Variant& value);
  void SetWidth(const Variant& value);
  void SetHeight(const Variant& value);
  void SetBounds(float left, float top, float width, float height);
  void UpdateBounds();
  void Resize();
  TUIFont* GetFont();
  void SetFont(TUIFont* font);
  TUIMargins* GetMargins();
  void SetMargins(TUIMargins* margins);

  // --- Showing and closing
  // A top-level view with a sink: the host's answer; otherwise true and the view becomes
  // visible. Without a sink onClose waits for the view's close and is called by it: this
  // program runs without a host, and a callback only a host would call would leave showModal
  // and app.close() waiting for ever.
  Variant Show(const std::vector<std::string>& buttons, TViewCloseCallback onClose);
  void Hide();
  // The close protocol: a "close" handler (set through its typed setter) may cancel; the
  // answer is whether the handler cancelled at once.
  virtual bool Close(const Variant& closeResult, TViewCloseCallback onClose, TViewDontCloseCallback onDontClose);
  // Without a sink the view is torn down at once and then calls onClose and the callbacks
  // kept by Show, since no host is there to call them and their callers would never settle.
  void CloseInternal(const Variant& result, TViewCloseCallback onClose);
  // Teardown at once, no event, no refusal.
  virtual void ReleaseUI();
  virtual bool IsVisible() { return _visible; }
  // The result the view last closed with.
  const Variant& CloseResult() const noexcept { return _closeResult; }
  bool IsDesignMode();
  void Info(const std::string& text, int32_t callStackSize);
  void Error(const std::string& text, int32_t callStackSize);
  void Warning(const std::string& text, int32_t callStackSize);
  Variant Get(const std::string& name);
  // The interface as an unknown-interface value (empty for nil).
  static Variant InterfaceAsVariant(IInterface* intf);

  // --- Events (ui_view_events.cpp)
  Tv8Object* Event(const std::string& eventName);
  bool EventExists(const std::string& eventName);
  Variant Event(const std::string& eventName, Tv8Object* handler);
  Variant Click(Tv8Object* handler);
  Variant DblClick(Tv8Object* handler);
  Variant ContextMenu(Tv8Object* handler);
  Variant KeyDown(Tv8Object* handler);
  Variant Close(Tv8Object* handler);
  Variant Activate(Tv8Object* handler);
  Variant MouseDown(Tv8Object* handler);
  Variant MouseUp(Tv8Object* handler);
  Variant MouseMove(Tv8Object* handler);
  Variant Focus(Tv8Object* handler);
  Variant FocusLost(Tv8Object* handler);
  Variant Dispose(const Variant& handler);
  Variant FireEvent(const std::string& eventName, const std::vector<Variant>& params,
                    TSuccessCallback<Variant> onSuccess, TErrorCallback onError);

  // The host's input entry points; each answers whether the event was handled at once.
  bool KeyDown(const TKeyEventArg& arg, TSuccessCallback<bool> onSuccess, TErrorCallback onError);
  bool MouseDown(const TMouseEventArg& arg, TSuccessCallbackNoValue onSuccess, TErrorCallback onError);
  bool MouseUp(const TMouseEventArg& arg, TSuccessCallbackNoValue onSuccess, TErrorCallback onError);
  bool MouseMove(const TMouseEventArg& arg, TSuccessCallbackNoValue onSuccess, TErrorCallback onError);
  bool Click(const TMouseEventArg& arg, TSuccessCallbackNoValue onSuccess, TErrorCallback onError);
  bool DblClick(const TMouseEventArg& arg, TSuccessCallbackNoValue onSuccess, TErrorCallback onError);
  bool Activate(TUIView* origin, TSuccessCallbackNoValue onSuccess, TErrorCallback onError);
  bool Focus(TSuccessCallback<Variant> onSuccess, TErrorCallback onError);
  bool FocusLost(TSuccessCallback<Variant> onSuccess, TErrorCallback onError);
  TCommandArray ContextMenu(const TMouseEventArg& arg);
  // The "commands" member of the view's script object as commands.
  TCommandArray Commands();

  enum TBuiltinEvent : uint8_t {
    veDispose, veClick, veDoubleClick, veContextMenu, veKeyDown, veClose, veActivate, veMouseDown, veMouseUp,
    veMouseMove, veFocus, veFocusLost
  };

private:
  IUIViewEvents* Sink() const noexcept;
  void DoOnDestroy();
  void RemoveChild(TUIView* child);
  void AddChild(TUIView* child);
  // The parent's size as the host reports it (0 without a sink).
  int32_t ParentWidth();
  int32_t ParentHeight();
  Variant SetBuiltinEvent(TBuiltinEvent event, const char* name, Tv8Object* handler);
  bool FireMouse(TBuiltinEvent builtin, const char* name, RefPtr<Tv8JsViewMouseEvent>* reused,
                 const TMouseEventArg& arg, bool (TUIView::*up)(const TMouseEventArg&, TSuccessCallbackNoValue,
                                                                 TErrorCallback),
                 bool toApp, TSuccessCallbackNoValue onSuccess, TErrorCallback onError);
  TMouseEventArg Translated(const TMouseEventArg& arg);
  bool FireFocus(TBuiltinEvent builtin, const char* name, TSuccessCallback<Variant> onSuccess, TErrorCallback onError);

  TUIManagerRef _UI;
  // Counted, so that a view never reaches an application that is gone; nil after teardown.
  RefPtr<TApplication> _app;
  bool _app_cache_register = false;
  TUIView* _parent = nullptr;  // not counted
  bool _topMost = false;
  std::string _caption;
  std::string _view_implementation_library;
  TObject* _view_implementation = nullptr;
  std::string _view_implementation_class;
  std::string _view_js_class;
  std::vector<RefPtr<TUIView>> _children;  // each strong while listed
  TUISize _left, _top, _width, _height;
  RefPtr<TUIViewFont> _font;
  RefPtr<TUIViewMargins> _margins;
  bool _visible = true, _tabstop = true, _enabled = true, _border = true;
  int32_t _cursor = 0;
  bool _resizeDisable = false;
  int32_t _charWidth = -1, _charHeight = -1;
  std::unique_ptr<Tv8StrongObjectDictionary<std::string, Tv8Object>> _events;
  std::array<bool, veFocusLost + 1> fBuiltinEventExists{};  // by TBuiltinEvent; veFocusLost is the last
  bool _destroying = false;
  bool _destructing = false;
  TMouseEventArg _mouseDownArg;
  RefPtr<Tv8JsViewMouseEvent> _mouseDownJsArg, _mouseUpArgJs, _mouseMoveArgJs;
  // Without a host: the callbacks of Show waiting for the view's close, and its result.
  std::vector<TViewCloseCallback> _pendingShows;
  Variant _closeResult;

  friend class TUIViewFont;
  friend class TUIViewFontStyle;
  friend class TUIViewMargins;
};

class TUITopmostView : public TUIView {
public:
  using TUIView::TUIView;
};

}  // namespace velmoran
