// The three host sinks of the user-interface model: interfaces that a displaying host
// implements and attaches to the session's TUIManager (Sync). Nothing in this program
// implements them; without a sink every operation of the model answers its fixed default.
//
// "implementation" is the host's own native object for a view, which the view keeps and
// hands back; a view pointer that may be null stands for the host's global setting. An
// argument passed by reference is written by the host.
//
// Threads: the sinks are called on the thread of the script context.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/base/base_interface.h"
#include "common/base/variant.h"

namespace velmoran {

class TUIView;
class TUINavigation;
class TUINavigationNode;

// Told that a view closed (only the host calls one it received through Show or Close).
using TViewCloseCallback = std::function<void()>;
// Told that closing a view was refused.
using TViewDontCloseCallback = std::function<void()>;

struct TUIRectF {
  float left = 0, top = 0, right = 0, bottom = 0;
};

struct TUIPoint {
  int32_t x = 0, y = 0;
};

class IUISessionEvents : public virtual IInterface {
public:
  virtual int64_t HWND() = 0;
  virtual void Sessions(std::vector<uint64_t>& ids) = 0;
  virtual void SendMessage(uint64_t session, const std::string& text) = 0;
  virtual void LockUI() = 0;
  virtual void UnlockUI() = 0;
  virtual void LockNavigation() = 0;
  virtual void UnlockNavigation() = 0;
  virtual void LockMainView() = 0;
  virtual void UnlockMainView() = 0;
  virtual void NavigationVisible(bool visible) = 0;
  virtual void ToolbarVisible(bool visible) = 0;
  virtual void MainMenuVisible(bool visible) = 0;
  virtual void MessagesVisible(bool visible) = 0;
  virtual void StatusBar(bool visible, const std::string& text) = 0;
};

class IUINavigationEvents : public virtual IInterface {
public:
  virtual void NodeAdded(TUINavigationNode* node) = 0;
  virtual void NodeChanged(TUINavigationNode* node) = 0;
  virtual void NodeRemoved(TUINavigationNode* node) = 0;
  virtual void NodeExpand(TUINavigationNode* node, bool expand, bool recursive) = 0;
  virtual bool NodeExpanded(TUINavigationNode* node) = 0;
  virtual void ShowSearchBox(TUINavigation* navigation, bool show) = 0;
  virtual TUINavigationNode* GetFocused() = 0;
  virtual void SetFocused(TUINavigationNode* node) = 0;
};

class IUIViewEvents : public virtual IInterface {
public:
  virtual void CreateView(TUIView* view, TObject*& implementation, bool& visible, bool& topMost, bool& border) = 0;
  virtual void BeforeDestroyView(TUIView* view, TObject* implementation) = 0;
  virtual void DestroyView(TUIView* view, TObject* implementation) = 0;
  virtual void SetParent(TUIView* view, TUIView* parent) = 0;
  virtual std::string GetName(TUIView* view) = 0;
  virtual void SetName(TUIView* view, const std::string& text) = 0;
  virtual void SetCaption(TUIView* view, const std::string& text) = 0;
  virtual int32_t GetAlign(TUIView* view) = 0;
  virtual void SetAlign(TUIView* view, int32_t code) = 0;
  virtual int32_t GetCursor(TUIView* view) = 0;
  virtual void SetCursor(TUIView* view, int32_t code) = 0;
  virtual void SetTabStop(TUIView* view, bool value) = 0;
  virtual int32_t GetTabOrder(TUIView* view) = 0;
  virtual void SetTabOrder(TUIView* view, int32_t value) = 0;
  virtual void SetBounds(TUIView* view, float left, float top, float width, float height) = 0;
  virtual TUIRectF GetBounds(TUIView* view) = 0;
  virtual int32_t GetLeft(TUIView* view) = 0;
  virtual void SetLeft(TUIView* view, int32_t pixels) = 0;
  virtual int32_t GetWidth(TUIView* view) = 0;
  virtual void SetWidth(TUIView* view, int32_t pixels) = 0;
  virtual int32_t GetHeight(TUIView* view) = 0;
  virtual void SetHeight(TUIView* view, int32_t pixels) = 0;
  virtual int32_t GetTop(TUIView* view) = 0;
  virtual void SetTop(TUIView* view, int32_t pixels) = 0;
  // The host fills the sides that are not null.
  virtual void GetMargins(TUIView* view, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) = 0;
  // Null sides stay unchanged.
  virtual void SetMargins(TUIView* view, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) = 0;
  virtual void GetFont(TUIView* view, std::string* name, int32_t* size, bool* bold, bool* italic, bool* underline,
                       bool* strikeout) = 0;
  virtual void SetFont(TUIView* view, std::string* name, int32_t* size, bool* bold, bool* italic, bool* underline,
                       bool* strikeout) = 0;
  virtual std::string GetForeground(TUIView* view) = 0;
  virtual void SetForeground(TUIView* view, const std::string& colour) = 0;
  virtual std::string GetBackground(TUIView* view) = 0;
  virtual void SetBackground(TUIView* view, const std::string& colour) = 0;
  virtual void SetVisible(TUIView* view, bool value) = 0;
  virtual void SetBorder(TUIView* view, bool value) = 0;
  virtual void SetEnabled(TUIView* view, bool value) = 0;
  virtual std::string GetHint(TUIView* view) = 0;
  virtual void SetHint(TUIView* view, const std::string& text) = 0;
  virtual int32_t CharWidth(TUIView* view) = 0;
  virtual int32_t CharHeight(TUIView* view) = 0;
  virtual void Invalidate(TUIView* view) = 0;
  virtual Variant Show(TUIView* view, const std::vector<std::string>& buttons, TViewCloseCallback onClose) = 0;
  virtual void Hide(TUIView* view) = 0;
  virtual void Close(TUIView* view, const Variant& result, bool& doClose, TViewCloseCallback onClose) = 0;
  virtual void Focus(TUIView* view) = 0;
  virtual Variant Call(TUIView* view, const std::string& name, const std::vector<Variant>& args) = 0;
  virtual void EventChanged(TUIView* view, const std::string& eventName, IInterface* handler) = 0;
  virtual int64_t HWND(TUIView* view) = 0;
  virtual TUIPoint ClientToParent(TUIView* view, TUIView* parent, TUIPoint point) = 0;
  virtual Variant Screenshot(TUIView* view) = 0;
};

// What a host's implementation object of a view may answer: whether the view is being
// designed.
// {00000000-E3A6-11D1-AAB1-00C04FB16FBC}
inline constexpr const char* IID_IUIDesignMode = "{00000000-E3A6-11D1-AAB1-00C04FB16FBC}";

class IUIDesignMode : public virtual IInterface {
public:
  virtual bool DesignMode() = 0;
};

}  // namespace velmoran
