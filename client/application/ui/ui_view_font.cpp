/*
 * Keeps a view's font, style flags and margins in step with the displaying host through the
 * IUIViewEvents sink. A font read offers the stored value to the host, stores what comes back and
 * answers that; a write stores first and then sends. Sink calls carry pointers only for the values
 * concerned and null for the others. Margins differ: a side that is set is answered from the
 * store, an unset one is asked of the host, and sides are sent in pixels.
 */
#include "client/application/ui/ui_view_font.h"

#include "client/application/ui/ui_view.h"

namespace velmoran {

namespace {

// Looked up anew for each access, so a manager or sink that appears or goes later is respected.
IUIViewEvents* SinkOf(TUIView* view) noexcept {
  TUIManager* ui = view ? view->UI() : nullptr;
  return ui ? ui->ViewEvents() : nullptr;
}

}  // namespace

TUIViewFontStyle::TUIViewFontStyle(Tv8Context* js_context, void* instance, TUIFont* font)
    : TUIFontStyle(js_context, instance, font) {
  // Copies the shared link, not the view pointer, so the font's Detach reaches this style too. For
  // another kind of font the link stays empty, which is why the methods test both the link and
  // what it points to.
  if (auto* viewFont = dynamic_cast<TUIViewFont*>(font)) _view = viewFont->_view;
}

bool TUIViewFontStyle::HostFlag(TFlag flag, bool stored) {
  TUIView* view = _view ? *_view : nullptr;
  IUIViewEvents* sink = SinkOf(view);
  if (!sink) return stored;
  // Starts from the stored flag, so a host that leaves it alone changes nothing. For fsItalic,
  // index 1, GetFont receives null for the other three flags and the address of value for italic.
  bool value = stored;
  bool* flags[4] = {nullptr, nullptr, nullptr, nullptr};
  flags[flag] = &value;
  sink->GetFont(view, nullptr, nullptr, flags[fsBold], flags[fsItalic], flags[fsUnderline], flags[fsStrikeout]);
  return value;
}

void TUIViewFontStyle::SendFlag(TFlag flag, bool value) {
  TUIView* view = _view ? *_view : nullptr;
  IUIViewEvents* sink = SinkOf(view);
  if (!sink) return;
  bool* flags[4] = {nullptr, nullptr, nullptr, nullptr};
  flags[flag] = &value;
  sink->SetFont(view, nullptr, nullptr, flags[fsBold], flags[fsItalic], flags[fsUnderline], flags[fsStrikeout]);
}

bool TUIViewFontStyle::GetBold() {
  // The base setter is named explicitly: this class's own SetBold would send the value just read
  // straight back to the host. The other getters do the same.
  TUIFontStyle::SetBold(HostFlag(fsBold, TUIFontStyle::GetBold()));
  return TUIFontStyle::GetBold();
}

bool TUIViewFontStyle::GetItalic() {
  TUIFontStyle::SetItalic(HostFlag(fsItalic, TUIFontStyle::GetItalic()));
  return TUIFontStyle::GetItalic();
}

bool TUIViewFontStyle::GetUnderline() {
  TUIFontStyle::SetUnderline(HostFlag(fsUnderline, TUIFontStyle::GetUnderline()));
  return TUIFontStyle::GetUnderline();
}

bool TUIViewFontStyle::GetStrikeout() {
  TUIFontStyle::SetStrikeout(HostFlag(fsStrikeout, TUIFontStyle::GetStrikeout()));
  return TUIFontStyle::GetStrikeout();
}

void TUIViewFontStyle::SetBold(bool value) {
  TUIFontStyle::SetBold(value);
  SendFlag(fsBold, value);
}

void TUIViewFontStyle::SetItalic(bool value) {
  TUIFontStyle::SetItalic(value);
  SendFlag(fsItalic, value);
}

void TUIViewFontStyle::SetStrikeout(bool value) {
  TUIFontStyle::SetStrikeout(value);
  SendFlag(fsStrikeout, value);
}

void TUIViewFontStyle::SetUnderline(bool value) {
  TUIFontStyle::SetUnderline(value);
  SendFlag(fsUnderline, value);
}

TUIViewFont::TUIViewFont(Tv8Context* js_context, void* instance, TUIView* view)
    : TUIFont(js_context, instance), _view(std::make_shared<TUIView*>(view)) {
  // During the TUIFont constructor a call to NewStyle would not reach the override below; from
  // this body it does, and _view is already there for the style to share.
  GetStyle();
}

RefPtr<TUIFontStyle> TUIViewFont::NewStyle() {
  return RefPtr<TUIFontStyle>(New<TUIViewFontStyle>(js_context(), nullptr, this));
}

IUIViewEvents* TUIViewFont::Sink() const noexcept { return SinkOf(*_view); }

std::string TUIViewFont::GetName() {
  if (IUIViewEvents* sink = Sink()) {
    // The stored name is the starting value, so it survives if the host writes nothing.
    std::string name = TUIFont::GetName();
    sink->GetFont(*_view, &name, nullptr, nullptr, nullptr, nullptr, nullptr);
    TUIFont::SetName(name);
  }
  return TUIFont::GetName();
}

int32_t TUIViewFont::GetSize() {
  if (IUIViewEvents* sink = Sink()) {
    int32_t size = TUIFont::GetSize();
    sink->GetFont(*_view, nullptr, &size, nullptr, nullptr, nullptr, nullptr);
    TUIFont::SetSize(size);
  }
  return TUIFont::GetSize();
}

void TUIViewFont::SetName(const std::string& value) {
  TUIFont::SetName(value);
  if (IUIViewEvents* sink = Sink()) {
    // SetFont takes a pointer to a modifiable string, so it gets a local copy.
    std::string name = value;
    sink->SetFont(*_view, &name, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

void TUIViewFont::SetSize(int32_t value) {
  TUIFont::SetSize(value);
  if (IUIViewEvents* sink = Sink()) {
    int32_t size = value;
    sink->SetFont(*_view, nullptr, &size, nullptr, nullptr, nullptr, nullptr);
  }
}

TUIViewMargins::TUIViewMargins(Tv8Context* js_context, TUIView* view) : _view(view) { this->js_context(js_context); }

IUIViewEvents* TUIViewMargins::Sink() const noexcept {
  TUIManager* ui = _view ? _view->UI() : nullptr;
  return ui ? ui->ViewEvents() : nullptr;
}

// A side that is set wins without asking the host. The host's figure is returned but not stored,
// so the side stays unset and is asked for again next time.
Variant TUIViewMargins::HostSide(TSide side, const TUISize& size) {
  const Variant stored = size.Get();
  if (!stored.IsNull() && !stored.IsEmpty()) return stored;
  IUIViewEvents* sink = Sink();
  if (!sink) return Variant::Null();
  int32_t value = 0;
  int32_t* sides[4] = {nullptr, nullptr, nullptr, nullptr};
  sides[side] = &value;
  sink->GetMargins(_view, sides[0], sides[1], sides[2], sides[3]);
  return Variant(value);
}

Variant TUIViewMargins::GetLeft() { return HostSide(sdLeft, _Left()); }
Variant TUIViewMargins::GetTop() { return HostSide(sdTop, _Top()); }
Variant TUIViewMargins::GetRight() { return HostSide(sdRight, _Right()); }
Variant TUIViewMargins::GetBottom() { return HostSide(sdBottom, _Bottom()); }

// Needs a sink, which both callers check first. For sdTop it measures against the parent's height
// and this view's character height, and takes sizes[1]; that array must keep the order of TSide.
int32_t TUIViewMargins::Pixels(TSide side) {
  IUIViewEvents* sink = Sink();
  const bool horizontal = side == sdLeft || side == sdRight;
  const int32_t total = horizontal ? sink->GetWidth(_view->Parent()) : sink->GetHeight(_view->Parent());
  const int32_t charSize = horizontal ? _view->CharWidth() : _view->CharHeight();
  TUISize* sizes[4] = {&_Left(), &_Top(), &_Right(), &_Bottom()};
  return sizes[side]->Get(total, charSize, 0);
}

void TUIViewMargins::SendSide(TSide side) {
  IUIViewEvents* sink = Sink();
  if (!sink) return;
  int32_t value = Pixels(side);
  int32_t* sides[4] = {nullptr, nullptr, nullptr, nullptr};
  sides[side] = &value;
  sink->SetMargins(_view, sides[0], sides[1], sides[2], sides[3]);
}

void TUIViewMargins::SetLeft(const Variant& value) {
  TUIMargins::SetLeft(value);
  SendSide(sdLeft);
}

void TUIViewMargins::SetTop(const Variant& value) {
  TUIMargins::SetTop(value);
  SendSide(sdTop);
}

void TUIViewMargins::SetRight(const Variant& value) {
  TUIMargins::SetRight(value);
  SendSide(sdRight);
}

void TUIViewMargins::SetBottom(const Variant& value) {
  TUIMargins::SetBottom(value);
  SendSide(sdBottom);
}

void TUIViewMargins::Assign(TUIMargins* source) {
  TUIMargins::Assign(source);
  IUIViewEvents* sink = Sink();
  if (!sink) return;
  // Computed after the base Assign, so the new sides are measured, and sent in a single call.
  int32_t left = Pixels(sdLeft), top = Pixels(sdTop), right = Pixels(sdRight), bottom = Pixels(sdBottom);
  sink->SetMargins(_view, &left, &top, &right, &bottom);
}

}  // namespace velmoran
