// A view sink that answers every call with a neutral value and notes the host calls made
// without a view ("alert", "confirm", ...) with their arguments, for tests that only watch
// the dialogs of the user-interface manager.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "client/application/ui/ui_sinks.h"
#include "common/base/interfaced_object.h"

namespace velmoran::testing {

// Nothing set through one call comes back through another: after SetWidth, GetWidth still answers
// 0. The only state is the list of dialogs, which Call appends to and no method here empties, so a
// test that checks several steps on one stub must clear it itself or look at the last entries.
class TViewEventsStub : public TInterfacedObject, public virtual IUIViewEvents {
public:
  struct TDialogCall {
    std::string name;
    // A copy of the caller's vector, so an entry can still be read after the call has returned.
    std::vector<Variant> args;
  };
  // In call order, repeated calls included.
  std::vector<TDialogCall> dialogs;

  // The reference parameters keep what the caller put in them, so no view object comes back from
  // here.
  void CreateView(TUIView*, TObject*&, bool&, bool&, bool&) override {}
  void BeforeDestroyView(TUIView*, TObject*) override {}
  void DestroyView(TUIView*, TObject*) override {}
  void SetParent(TUIView*, TUIView*) override {}
  std::string GetName(TUIView*) override { return {}; }
  void SetName(TUIView*, const std::string&) override {}
  void SetCaption(TUIView*, const std::string&) override {}
  int32_t GetAlign(TUIView*) override { return 0; }
  void SetAlign(TUIView*, int32_t) override {}
  int32_t GetCursor(TUIView*) override { return 0; }
  void SetCursor(TUIView*, int32_t) override {}
  void SetTabStop(TUIView*, bool) override {}
  int32_t GetTabOrder(TUIView*) override { return -1; }
  void SetTabOrder(TUIView*, int32_t) override {}
  void SetBounds(TUIView*, float, float, float, float) override {}
  TUIRectF GetBounds(TUIView*) override { return TUIRectF{}; }
  int32_t GetLeft(TUIView*) override { return 0; }
  void SetLeft(TUIView*, int32_t) override {}
  int32_t GetWidth(TUIView*) override { return 0; }
  void SetWidth(TUIView*, int32_t) override {}
  int32_t GetHeight(TUIView*) override { return 0; }
  void SetHeight(TUIView*, int32_t) override {}
  int32_t GetTop(TUIView*) override { return 0; }
  void SetTop(TUIView*, int32_t) override {}
  // Writes through none of the pointers: variables that the caller reads afterwards must have been
  // set before the call. GetFont behaves the same way.
  void GetMargins(TUIView*, int32_t*, int32_t*, int32_t*, int32_t*) override {}
  void SetMargins(TUIView*, int32_t*, int32_t*, int32_t*, int32_t*) override {}
  void GetFont(TUIView*, std::string*, int32_t*, bool*, bool*, bool*, bool*) override {}
  void SetFont(TUIView*, std::string*, int32_t*, bool*, bool*, bool*, bool*) override {}
  std::string GetForeground(TUIView*) override { return {}; }
  void SetForeground(TUIView*, const std::string&) override {}
  std::string GetBackground(TUIView*) override { return {}; }
  void SetBackground(TUIView*, const std::string&) override {}
  void SetVisible(TUIView*, bool) override {}
  void SetBorder(TUIView*, bool) override {}
  void SetEnabled(TUIView*, bool) override {}
  std::string GetHint(TUIView*) override { return {}; }
  void SetHint(TUIView*, const std::string&) override {}
  int32_t CharWidth(TUIView*) override { return -1; }
  int32_t CharHeight(TUIView*) override { return -1; }
  void Invalidate(TUIView*) override {}
  // Answers at once and drops the close callback, so code that waits for the callback gets no word
  // from this stub.
  Variant Show(TUIView*, const std::vector<std::string>&, TViewCloseCallback) override { return Variant(true); }
  void Hide(TUIView*) override {}
  void Close(TUIView*, const Variant&, bool&, TViewCloseCallback) override {}
  void Focus(TUIView*) override {}
  // A call on a view is dropped unrecorded. Both kinds get an empty Variant, so a "confirm" is
  // noted but not answered with true, and the tested code goes on as it does for an empty answer.
  Variant Call(TUIView* view, const std::string& name, const std::vector<Variant>& args) override {
    if (!view) dialogs.push_back({name, args});
    return Variant();
  }
  void EventChanged(TUIView*, const std::string&, IInterface*) override {}
  int64_t HWND(TUIView*) override { return -1; }
  // The unchanged point fits GetLeft and GetTop, which put each view at 0.
  TUIPoint ClientToParent(TUIView*, TUIView*, TUIPoint point) override { return point; }
  Variant Screenshot(TUIView*) override { return Variant(); }
};

}  // namespace velmoran::testing
