// The font and margins of a view: the value classes of fonts and margins whose accessors go
// to the host through the view's manager. Without a view, manager or sink they answer their
// stored values (font "Tahoma" 10; margins unset = Null).
//
// Both keep an uncounted back reference to their view, which the view clears when it goes.
//
// Threads: the thread of the script context.
#pragma once

#include <memory>

#include "client/application/ui/attributes/ui_font.h"

namespace velmoran {

class TUIView;
class IUIViewEvents;

// The view of a font and of the styles it made, shared by them: the view clears it when it
// goes (a style that a script keeps may outlive the font's hold on it).
using TUIViewLink = std::shared_ptr<TUIView*>;

// The style flags of a view's font: each getter lets the host fill the stored flag first,
// each setter stores the flag and sends it to the host.
class TUIViewFontStyle : public TUIFontStyle {
public:
  // A style made for a view's font goes to that font's view; for any other font (or none) it
  // has no view and answers its stored flags.
  TUIViewFontStyle(Tv8Context* js_context, void* instance, TUIFont* font);
  bool GetBold() override;
  bool GetItalic() override;
  bool GetUnderline() override;
  bool GetStrikeout() override;
  void SetBold(bool value) override;
  void SetItalic(bool value) override;
  void SetStrikeout(bool value) override;
  void SetUnderline(bool value) override;

private:
  enum TFlag { fsBold, fsItalic, fsUnderline, fsStrikeout };
  bool HostFlag(TFlag flag, bool stored);
  void SendFlag(TFlag flag, bool value);
  TUIViewLink _view;
};

class TUIViewFont : public TUIFont {
public:
  // The font "Tahoma" 10 with a style of its own that goes to the host.
  TUIViewFont(Tv8Context* js_context, void* instance, TUIView* view);
  std::string GetName() override;
  int32_t GetSize() override;
  void SetName(const std::string& value) override;
  void SetSize(int32_t value) override;
  // The view is gone: only the stored values remain (of the font and its styles).
  void Detach() noexcept { *_view = nullptr; }

protected:
  RefPtr<TUIFontStyle> NewStyle() override;

private:
  IUIViewEvents* Sink() const noexcept;
  TUIViewLink _view;
  friend class TUIViewFontStyle;
};

class TUIViewMargins : public TUIMargins {
public:
  TUIViewMargins(Tv8Context* js_context, TUIView* view);
  Variant GetBottom() override;
  Variant GetLeft() override;
  Variant GetRight() override;
  Variant GetTop() override;
  void SetBottom(const Variant& value) override;
  void SetLeft(const Variant& value) override;
  void SetRight(const Variant& value) override;
  void SetTop(const Variant& value) override;
  // Copies the four sides, then sends them all to the host.
  void Assign(TUIMargins* source) override;
  void Detach() noexcept { _view = nullptr; }

private:
  enum TSide { sdLeft, sdTop, sdRight, sdBottom };
  IUIViewEvents* Sink() const noexcept;
  // The side as set; an unset side is the host's margin of that side, or Null without a host.
  Variant HostSide(TSide side, const TUISize& size);
  // The side in pixels against the parent's width (left, right) or height (top, bottom).
  int32_t Pixels(TSide side);
  void SendSide(TSide side);
  TUIView* _view;  // not counted
};

}  // namespace velmoran
