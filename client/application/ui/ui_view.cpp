// Construction, proxies, layout, teardown and the close protocol of a view.
#include "client/application/ui/ui_view.h"

#include <algorithm>
#include <cmath>

#include "client/application/app/application.h"
#include "client/application/app/application_cache.h"
#include "client/application/events/view_event_objects.h"
#include "client/application/ui/ui_view_font.h"
#include "client/binding/engine/type_helper.h"
#include "client/binding/engine/v8_context.h"
#include "client/session/roles/caches_and_settings.h"
#include "common/base/var_utils.h"

namespace velmoran {

namespace {

constexpr const char* kCommandsPromise = "commands handler cannot return a promise.";

// UpdateBounds asks this before it overwrites a stored width or height with host pixels: a size
// given in percent or characters has to survive, because Resize works the percentage out again
// each time the parent changes.
bool HasPercentOrCharacters(const TUISize& size) {
  return TUISize::IsSet(size.Procentage) || TUISize::IsSet(size.Characters);
}

void SetPixels(TUISize& size, int32_t pixels) { size.Set(Variant(pixels)); }

}  // namespace

TUIView::TUIView(Tv8Context* js_context, void* js_instance, TUIManager* ui)
    : Tv8Object(js_context, js_instance),
      _UI(ui),
      _events(std::make_unique<Tv8StrongObjectDictionary<std::string, Tv8Object>>()) {}

// The initialisers set _visible and the parent before the body runs, because the body hands them
// on. The order in the body matters too: application first, then the parent's child list, then the
// host, so the view is already listed under its parent when CreateView is called.
TUIView::TUIView(Tv8Context* js_context, void* js_instance, TUIManager* ui,
                 const std::string& view_implementation_library, const std::string& view_implementation_class,
                 const std::string& view_js_class, TApplication* app, TUIView* parent, bool topMost, bool visible)
    : Tv8Object(js_context, js_instance),
      _UI(ui),
      _parent(parent),
      _topMost(topMost),
      _view_implementation_library(view_implementation_library),
      _view_implementation_class(view_implementation_class),
      _view_js_class(view_js_class),
      _visible(visible),
      _events(std::make_unique<Tv8StrongObjectDictionary<std::string, Tv8Object>>()) {
  if (topMost && app) {
    // The cache entry first: an application without a name is refused before the view is
    // listed anywhere.
    TApplicationCacheEntry* entry = ApplicationCache(ScriptHostOf(app->Session()), app->GetName());
    // Paired with the Remove in DoOnDestroy; _app_cache_register, set below, records that this
    // view still owes that removal.
    entry->Instances.Add(app);
    app->TopmostViews().push_back(this);
    _caption = app->GetLabel();
    // A view of an unlabelled instance takes its caption from the application held by the cache
    // entry, if there is one.
    if (_caption.empty() && entry->Application) _caption = entry->Application->GetLabel();
  }
  _app = RefPtr<TApplication>(app);
  _app_cache_register = topMost && app;
  if (_parent) _parent->AddChild(this);
  // _view_implementation is still null when it is passed here. Elsewhere a non-null value is the
  // sign that there is a host object to query, announce and destroy.
  if (IUIViewEvents* sink = Sink()) sink->CreateView(this, _view_implementation, _visible, _topMost, _border);
}

// _destructing must be set before DoOnDestroy runs. It stops that method from taking a counted
// reference to an object whose count is already spent, from letting a dispose handler's exception
// leave the destructor, and from calling back into the parent.
TUIView::~TUIView() {
  _destructing = true;
  DoOnDestroy();
  // Font and margins are counted objects built with a pointer to this view, so another holder can
  // keep them beyond it. They are detached before the view lets go of them.
  if (_font) _font->Detach();
  if (_margins) _margins->Detach();
  _font = nullptr;
  _margins = nullptr;
  // Children normally leave the list themselves during DoOnDestroy, through RemoveChild; this
  // handles whatever is left. Moving the list to a local means that code run by the releases finds
  // _children empty.
  std::vector<RefPtr<TUIView>> children = std::move(_children);
  _children.clear();
  for (const RefPtr<TUIView>& child : children) {
    // The child's parent pointer is not counted and would dangle once this view is gone. The test
    // spares a child that already belongs to another parent.
    if (child->_parent == this) child->_parent = nullptr;
    child->MakeWeak();
  }
  children.clear();
  _events.reset();
}

// Null when the manager is gone or has no host attached. The answer is looked up on each call and
// not stored, so every caller has to test it.
IUIViewEvents* TUIView::Sink() const noexcept {
  TUIManager* ui = _UI.get();
  return ui ? ui->ViewEvents() : nullptr;
}

// --- proxies

int64_t TUIView::HWND() {
  IUIViewEvents* sink = Sink();
  return sink && _view_implementation ? sink->HWND(this) : -1;
}

std::string TUIView::GetName() {
  IUIViewEvents* sink = Sink();
  return sink ? sink->GetName(this) : std::string();
}

void TUIView::SetName(const std::string& value) {
  if (IUIViewEvents* sink = Sink()) sink->SetName(this, value);
}

void TUIView::SetCaption(const std::string& value) {
  _caption = value;
  if (IUIViewEvents* sink = Sink()) sink->SetCaption(this, _caption);
}

int32_t TUIView::GetAlign() {
  IUIViewEvents* sink = Sink();
  return sink ? sink->GetAlign(this) : alNone;
}

// There is no field behind the alignment, so without a host the code is dropped and GetAlign keeps
// answering alNone. The previous code is read before the new one is set; only a real change lets
// the host move the view, and then the stored sizes are read back.
void TUIView::SetAlign(int32_t code) {
  IUIViewEvents* sink = Sink();
  if (!sink) return;
  const int32_t previous = sink->GetAlign(this);
  sink->SetAlign(this, code);
  if (code != previous) UpdateBounds();
}

int32_t TUIView::GetCursor() {
  IUIViewEvents* sink = Sink();
  return sink ? sink->GetCursor(this) : 0;
}

void TUIView::SetCursor(int32_t code) {
  _cursor = code;
  if (IUIViewEvents* sink = Sink()) sink->SetCursor(this, code);
}

void TUIView::SetTabStop(bool value) {
  _tabstop = value;
  if (IUIViewEvents* sink = Sink()) sink->SetTabStop(this, value);
}

int32_t TUIView::GetTabOrder() {
  IUIViewEvents* sink = Sink();
  return sink ? sink->GetTabOrder(this) : -1;
}

void TUIView::SetTabOrder(int32_t value) {
  if (IUIViewEvents* sink = Sink()) sink->SetTabOrder(this, value);
}

void TUIView::SetVisible(bool value) {
  _visible = value;
  if (IUIViewEvents* sink = Sink()) sink->SetVisible(this, value);
}

void TUIView::SetEnabled(bool value) {
  _enabled = value;
  if (IUIViewEvents* sink = Sink()) sink->SetEnabled(this, value);
}

void TUIView::SetBorder(bool value) {
  _border = value;
  if (IUIViewEvents* sink = Sink()) sink->SetBorder(this, value);
}

std::string TUIView::GetForeground() {
  IUIViewEvents* sink = Sink();
  return sink ? sink->GetForeground(this) : std::string();
}

void TUIView::SetForeground(const std::string& value) {
  if (IUIViewEvents* sink = Sink()) sink->SetForeground(this, value);
}

std::string TUIView::GetBackground() {
  IUIViewEvents* sink = Sink();
  return sink ? sink->GetBackground(this) : std::string();
}

void TUIView::SetBackground(const std::string& value) {
  if (IUIViewEvents* sink = Sink()) sink->SetBackground(this, value);
}

std::string TUIView::GetHint() {
  IUIViewEvents* sink = Sink();
  return sink ? sink->GetHint(this) : std::string();
}

void TUIView::SetHint(const std::string& value) {
  if (IUIViewEvents* sink = Sink()) sink->SetHint(this, value);
}

TUIRectF TUIView::GetBounds() {
  IUIViewEvents* sink = Sink();
  return sink ? sink->GetBounds(this) : TUIRectF{};
}

int32_t TUIView::CharWidth() {
  IUIViewEvents* sink = Sink();
  if (!sink) return -1;
  // -1 means "not asked yet", so the host is asked once and its answer reused. An answer of -1 is
  // not remembered and the host is asked again next time.
  if (_charWidth == -1) _charWidth = sink->CharWidth(this);
  return _charWidth;
}

int32_t TUIView::CharHeight() {
  IUIViewEvents* sink = Sink();
  if (!sink) return -1;
  if (_charHeight == -1) _charHeight = sink->CharHeight(this);
  return _charHeight;
}

void TUIView::Focus() {
  if (IUIViewEvents* sink = Sink()) sink->Focus(this);
}

void TUIView::Invalidate() {
  if (IUIViewEvents* sink = Sink()) sink->Invalidate(this);
}

Variant TUIView::Call(const std::string& method, const std::vector<Variant>& params) {
  IUIViewEvents* sink = Sink();
  return sink ? sink->Call(this, method, params) : Variant();
}

TUIPoint TUIView::ClientToParent(TUIPoint point, TUIView* parent) {
  if (!parent) parent = _parent;
  IUIViewEvents* sink = Sink();
  return sink && parent ? sink->ClientToParent(this, parent, point) : point;
}

Variant TUIView::Screenshot() {
  IUIViewEvents* sink = Sink();
  return sink ? sink->Screenshot(this) : Variant();
}

// --- tree and layout

void TUIView::AddChild(TUIView* child) {
  // Only lists the child and marks it strong; the child's _parent is set by the callers, the
  // constructor and SetParent.
  _children.emplace_back(child);
  child->MakeStrong();
}

void TUIView::RemoveChild(TUIView* child) {
  auto found = std::find_if(_children.begin(), _children.end(),
                            [child](const RefPtr<TUIView>& item) { return item.get() == child; });
  // A child that is not listed is ignored, so callers need not check first.
  if (found == _children.end()) return;
  // The reference is taken out of the list before the erase, so the child is still alive for
  // MakeWeak. It may be destroyed when this local goes out of scope.
  RefPtr<TUIView> leaving = std::move(*found);
  _children.erase(found);
  leaving->MakeWeak();
}

void TUIView::SetParent(TUIView* parent) {
  if (parent == _parent) return;
  // Held across the move: the old parent's list may hold the last reference.
  RefPtr<TUIView> self(this);
  TUIView* old = _parent;
  if (parent) parent->AddChild(this);
  if (old) old->RemoveChild(this);
  _parent = parent;
  // Only a view without an application adopts the parent's; one that has its own keeps it wherever
  // it is moved.
  if (!_app && parent) _app = parent->_app;
  if (IUIViewEvents* sink = Sink()) sink->SetParent(this, parent);
  // The new parent lays out its children again, so that the view's percentages are taken from the
  // new parent's size.
  if (parent) parent->Resize();
}

int32_t TUIView::ParentWidth() {
  IUIViewEvents* sink = Sink();
  // The host is asked even when _parent is null, so for a top-level view the reference size is the
  // host's decision.
  return sink ? sink->GetWidth(_parent) : 0;
}

int32_t TUIView::ParentHeight() {
  IUIViewEvents* sink = Sink();
  return sink ? sink->GetHeight(_parent) : 0;
}

Variant TUIView::GetLeft() {
  Variant value = _left.Get();
  IUIViewEvents* sink = Sink();
  // The stored value wins, in the form the script gave it; the host's pixels are used only when
  // nothing is stored. The other three getters follow the same rule.
  return value.IsNull() && sink ? Variant(sink->GetLeft(this)) : value;
}

Variant TUIView::GetTop() {
  Variant value = _top.Get();
  IUIViewEvents* sink = Sink();
  return value.IsNull() && sink ? Variant(sink->GetTop(this)) : value;
}

Variant TUIView::GetWidth() {
  Variant value = _width.Get();
  IUIViewEvents* sink = Sink();
  return value.IsNull() && sink ? Variant(sink->GetWidth(this)) : value;
}

Variant TUIView::GetHeight() {
  Variant value = _height.Get();
  IUIViewEvents* sink = Sink();
  return value.IsNull() && sink ? Variant(sink->GetHeight(this)) : value;
}

void TUIView::SetLeft(const Variant& value) {
  // Set comes first because it raises on an invalid value, before the host hears anything. Get
  // then turns the stored form into the host's number: percent against the parent's width,
  // characters against CharWidth. The other three setters work alike, the vertical ones with
  // ParentHeight and CharHeight.
  _left.Set(value);
  if (IUIViewEvents* sink = Sink()) sink->SetLeft(this, _left.Get(ParentWidth(), CharWidth(), 0));
}

void TUIView::SetTop(const Variant& value) {
  _top.Set(value);
  if (IUIViewEvents* sink = Sink()) sink->SetTop(this, _top.Get(ParentHeight(), CharHeight(), 0));
}

void TUIView::SetWidth(const Variant& value) {
  _width.Set(value);
  if (IUIViewEvents* sink = Sink()) sink->SetWidth(this, _width.Get(ParentWidth(), CharWidth(), 0));
}

void TUIView::SetHeight(const Variant& value) {
  _height.Set(value);
  // Only the height passes 2 as the last argument, here and in SetBounds; the two have to stay
  // equal, or the same height would come out differently by the two routes.
  if (IUIViewEvents* sink = Sink()) sink->SetHeight(this, _height.Get(ParentHeight(), CharHeight(), 2));
}

void TUIView::SetBounds(float left, float top, float width, float height) {
  // All four sizes are reset first, otherwise a percentage or character count from an earlier
  // setter would survive beside the new pixels and Resize would apply it again.
  _left = TUISize{};
  _top = TUISize{};
  _width = TUISize{};
  _height = TUISize{};
  _left.Pixels = left;
  _top.Pixels = top;
  _width.Pixels = width;
  _height.Pixels = height;
  IUIViewEvents* sink = Sink();
  if (!sink) return;
  const double parentWidth = sink->GetWidth(_parent), parentHeight = sink->GetHeight(_parent);
  const double l = _left.GetF(parentWidth, CharWidth(), 0), t = _top.GetF(parentHeight, CharHeight(), 0),
               w = _width.GetF(parentWidth, CharWidth(), 0), h = _height.GetF(parentHeight, CharHeight(), 2.0);
  // The host gets the four values in one call, with their fractions, where the single setters
  // would move the view step by step.
  sink->SetBounds(this, static_cast<float>(l), static_cast<float>(t), static_cast<float>(w), static_cast<float>(h));
}

void TUIView::UpdateBounds() {
  IUIViewEvents* sink = Sink();
  if (!sink) return;
  const int32_t align = sink->GetAlign(this);
  // An aligned view is placed by the host, so its left and top are replaced even when they were
  // given in percent. Without alignment both are left as stored.
  if (align != alNone) {
    SetPixels(_left, sink->GetLeft(this));
    SetPixels(_top, sink->GetTop(this));
  }
  // A side that the alignment dictates becomes pixels; the free side keeps its percent or
  // characters. For example, an alTop view with width 50% and height 10% gets its width replaced
  // by the host's pixels, while the height stays 10% for the next Resize of the parent.
  if (align == alTop || align == alBottom || align == alClient || !HasPercentOrCharacters(_width))
    SetPixels(_width, sink->GetWidth(this));
  if (align == alLeft || align == alRight || align == alClient || !HasPercentOrCharacters(_height))
    SetPixels(_height, sink->GetHeight(this));
}

void TUIView::Resize() {
  IUIViewEvents* sink = Sink();
  if (!sink) return;
  int32_t ml = 0, mt = 0, mr = 0, mb = 0;
  sink->GetMargins(this, &ml, &mt, &mr, &mb);
  // GetMargins creates the margins object if there is none yet. Here and for the sizes below only
  // Pixels is written, so the percentages that the parent's Resize reads stay in place.
  TUIMargins* margins = GetMargins();
  margins->_Left().Pixels = ml;
  margins->_Top().Pixels = mt;
  margins->_Right().Pixels = mr;
  margins->_Bottom().Pixels = mb;
  _left.Pixels = sink->GetLeft(this);
  _top.Pixels = sink->GetTop(this);
  _width.Pixels = sink->GetWidth(this);
  _height.Pixels = sink->GetHeight(this);
  // Set by the parent while it is changing this view's sides. A Resize arriving in that time still
  // refreshes the pixel fields above but does not lay out the children; the parent runs the full
  // one afterwards.
  if (_resizeDisable) return;
  const int32_t width = sink->GetWidth(this), height = sink->GetHeight(this);
  // Rounds toward zero: a width of 333 at 50% gives 166, so shares that add up to 100% may fall a
  // pixel or more short of the total.
  auto share = [](int32_t total, double percent) { return static_cast<int32_t>(std::trunc(total * percent / 100.0)); };
  // A copy, because the calls to the host and the nested Resize may change _children during the
  // loop; the counted entries also keep each child alive.
  const std::vector<RefPtr<TUIView>> children = _children;
  for (const RefPtr<TUIView>& child : children) {
    bool changed = false;
    child->_resizeDisable = true;
    try {
      const int32_t align = sink->GetAlign(child.get());
      // Percentages for left and top count only without alignment. Width and height below also
      // count on the side the alignment leaves free, the same split as in UpdateBounds.
      if (align == alNone && TUISize::IsSet(child->_left.Procentage)) {
        const int32_t value = share(width, child->_left.Procentage);
        changed = changed || value != sink->GetLeft(child.get());
        sink->SetLeft(child.get(), value);
      }
      if (align == alNone && TUISize::IsSet(child->_top.Procentage)) {
        const int32_t value = share(height, child->_top.Procentage);
        changed = changed || value != sink->GetTop(child.get());
        sink->SetTop(child.get(), value);
      }
      if ((align == alNone || align == alLeft || align == alRight) && TUISize::IsSet(child->_width.Procentage)) {
        const int32_t value = share(width, child->_width.Procentage);
        changed = changed || value != sink->GetWidth(child.get());
        sink->SetWidth(child.get(), value);
      }
      if ((align == alNone || align == alTop || align == alBottom) && TUISize::IsSet(child->_height.Procentage)) {
        const int32_t value = share(height, child->_height.Procentage);
        changed = changed || value != sink->GetHeight(child.get());
        sink->SetHeight(child.get(), value);
      }
      if (align != alNone) {
        TUIMargins* m = child->GetMargins();
        // The order left, top, right, bottom must match the parameters of the host's GetMargins
        // and SetMargins, since the index is used for both.
        TUISize* sides[4] = {&m->_Left(), &m->_Top(), &m->_Right(), &m->_Bottom()};
        for (int side = 0; side < 4; ++side) {
          if (!TUISize::IsSet(sides[side]->Procentage)) continue;
          int32_t current = 0;
          // Only the slot of the side in hand is filled, for the reading as well as the writing,
          // so one margin is handled at a time.
          int32_t* pointers[4] = {nullptr, nullptr, nullptr, nullptr};
          pointers[side] = &current;
          sink->GetMargins(child.get(), pointers[0], pointers[1], pointers[2], pointers[3]);
          // Even indexes are left and right and take their share of the width; odd ones are top
          // and bottom and take it of the height. With a parent 400 high, a top margin of 5%
          // (index 1) becomes 20.
          int32_t value = share(side % 2 == 0 ? width : height, sides[side]->Procentage);
          changed = changed || value != current;
          pointers[side] = &value;
          sink->SetMargins(child.get(), pointers[0], pointers[1], pointers[2], pointers[3]);
        }
      }
      child->UpdateBounds();
    } catch (...) {
      // The flag has to be cleared on failure too, or the child would stop laying out its own
      // children.
      child->_resizeDisable = false;
      throw;
    }
    child->_resizeDisable = false;
    // Must come after the flag is cleared, since Resize would otherwise return before reaching the
    // grandchildren. An unchanged child ends the recursion on its branch.
    if (changed) child->Resize();
  }
}

TUIFont* TUIView::GetFont() {
  // Created on first use and tied to this view; the destructor detaches it.
  if (!_font) _font = RefPtr<TUIViewFont>(New<TUIViewFont>(js_context(), nullptr, this));
  return _font.get();
}

// Copies into the view's own font object and does not adopt the one passed, so a font handed out
// earlier by GetFont remains the view's font.
void TUIView::SetFont(TUIFont* font) { GetFont()->Assign(font); }

TUIMargins* TUIView::GetMargins() {
  if (!_margins) _margins = RefPtr<TUIViewMargins>(New<TUIViewMargins>(js_context(), this));
  return _margins.get();
}

void TUIView::SetMargins(TUIMargins* margins) { GetMargins()->Assign(margins); }

// --- showing and closing

Variant TUIView::Show(const std::vector<std::string>& buttons, TViewCloseCallback onClose) {
  IUIViewEvents* sink = Sink();
  if (!_parent && sink) {
    // The field is set directly and not through SetVisible, so the host receives the single Show
    // call and no separate visibility change before it.
    _visible = true;
    return sink->Show(this, buttons, std::move(onClose));
  }
  // Without a host nobody else would ever tell the caller that the view closed.
  // A view closed already answers at once.
  if (!sink && onClose) {
    // _destroying is not reset once teardown has begun, and no later close would empty the waiting
    // list, so the callback is answered here.
    if (_destroying)
      onClose();
    else
      _pendingShows.push_back(std::move(onClose));
  }
  SetVisible(true);
  return Variant(true);
}

void TUIView::Hide() {
  IUIViewEvents* sink = Sink();
  if (!_parent && sink) {
    _visible = false;
    sink->Hide(this);
    return;
  }
  SetVisible(false);
}

bool TUIView::Close(const Variant& closeResult, TViewCloseCallback onClose, TViewDontCloseCallback onDontClose) {
  // With no close handler, or no script context to run one in, nobody can object: the view closes
  // straight away and the answer is false, not cancelled.
  if (!fBuiltinEventExists[veClose] || !js_context()) {
    CloseInternal(closeResult, std::move(onClose));
    return false;
  }
  RefPtr<Tv8JsViewCloseEvent> event = js_context()->NewEvent<Tv8JsViewCloseEvent>();
  event->Target(this);
  event->OriginalTarget(this);
  if (VarHasValue(closeResult)) {
    event->Result(closeResult);
    // A string result doubles as the button name: closing with "ok" gives the handler both Result
    // and Button "ok".
    if (closeResult.IsString()) event->Button(closeResult.AsString());
  }
  event->Cancel(false);
  // The handler may finish after Close has returned. The callback below captures this reference
  // and the event, which keeps both alive until then.
  RefPtr<TUIView> self(this);
  FireEvent(
      "close", {TTypeHelper::ObjectAsVariant(event.get())},
      [self, event, closeResult, onClose = std::move(onClose), onDontClose = std::move(onDontClose)](const Variant&) {
        // Read before Clear, because the decision has to outlive the event's contents.
        const bool cancelled = event->Cancel();
        event->Clear();
        if (cancelled) {
          if (onDontClose) onDontClose();
        } else {
          self->CloseInternal(closeResult, onClose);
        }
      },
      [event](TErrorData*) { event->Clear(); });
  return event->Cancel();
}

void TUIView::CloseInternal(const Variant& result, TViewCloseCallback onClose) {
  RefPtr<TUIView> self(this);  // the teardown may let go of the last other reference
  _closeResult = result;
  // Starts as true, so a close without a host goes through. A host can turn it to false, and then
  // the method returns with the view and its waiting callbacks untouched.
  bool doClose = true;
  IUIViewEvents* sink = Sink();
  if (sink) sink->Close(this, result, doClose, onClose);
  if (!doClose) return;
  // Taken out before DoOnDestroy, which empties _pendingShows; otherwise the callers waiting on
  // Show would not be called.
  std::vector<TViewCloseCallback> waiting = std::move(_pendingShows);
  _pendingShows.clear();
  DoOnDestroy();
  std::vector<RefPtr<TUIView>> children = std::move(_children);
  _children.clear();
  for (const RefPtr<TUIView>& child : children) child->MakeWeak();
  children.clear();
  // With a host the host reports the close; without one the view does, once it is gone.
  if (sink) return;
  // The callbacks run last, on a view already torn down that self still keeps alive: first the one
  // given to this close, then those from Show in the order they came.
  if (onClose) onClose();
  for (const TViewCloseCallback& callback : waiting)
    if (callback) callback();
}

// Unlike CloseInternal, this does not ask the host and calls nobody back: callbacks still waiting
// from Show are discarded by DoOnDestroy.
void TUIView::ReleaseUI() {
  RefPtr<TUIView> self(this);
  DoOnDestroy();
  std::vector<RefPtr<TUIView>> children = std::move(_children);
  _children.clear();
  for (const RefPtr<TUIView>& child : children) child->MakeWeak();
  children.clear();
  _app = nullptr;
}

// Runs more than once for a view that is closed and later destructed. The steps that must not
// repeat are guarded by state they clear themselves: _view_implementation, _app_cache_register,
// _app and _parent.
void TUIView::DoOnDestroy() {
  // Not during the destruction: the count is spent then.
  RefPtr<TUIView> self(_destructing ? nullptr : this);
  _destroying = true;
  IUIViewEvents* sink = Sink();
  if (sink) {
    sink->SetVisible(this, false);
    if (_view_implementation) sink->BeforeDestroyView(this, _view_implementation);
  }
  // A copy, because each child ends its own teardown by removing itself from this view's list. The
  // last child goes first, and all are done before this view's dispose event fires.
  const std::vector<RefPtr<TUIView>> children = _children;
  for (auto child = children.rbegin(); child != children.rend(); ++child) (*child)->DoOnDestroy();
  // The local reference holds the application through the steps below, even if the view's own one
  // is dropped meanwhile.
  if (RefPtr<TApplication> keep = _app) {
    TApplication* app = keep.get();
    if (!_parent) {
      std::vector<TUIView*>& views = app->TopmostViews();
      auto found = std::find(views.begin(), views.end(), this);
      if (found != views.end()) views.erase(found);
    }
    if (_app_cache_register) {
      // Cleared before the attempt, so a later run does not try again even if the removal throws.
      _app_cache_register = false;
      try {
        ApplicationInstances(ScriptHostOf(app->Session()), app->GetName()).Remove(keep.get());
      } catch (...) {
        // An application renamed to nothing has no entry to leave.
      }
    }
  }
  if (sink && _view_implementation) {
    // The event fires while the host object and the handler table still exist: DestroyView and
    // _events->Clear have to stay below it, or the handler would be gone or would find a view
    // without its implementation.
    if (fBuiltinEventExists[veDispose] && EventExists("dispose") && js_context()) {
      RefPtr<Tv8JsViewDisposeEvent> event = js_context()->NewEvent<Tv8JsViewDisposeEvent>();
      event->Target(this);
      event->OriginalTarget(this);
      try {
        FireEvent("dispose", {TTypeHelper::ObjectAsVariant(event.get())}, nullptr, nullptr);
      } catch (...) {
        event->Clear();
        // During destruction the exception is swallowed, because one leaving a destructor ends the
        // program.
        if (!_destructing) throw;
      }
      event->Clear();
    }
    TObject* implementation = _view_implementation;
    // The field is emptied before the host call, so code reached from DestroyView sees no
    // implementation and a second teardown does not destroy it twice.
    _view_implementation = nullptr;
    sink->DestroyView(this, implementation);
  }
  if (_events) _events->Clear();
  _pendingShows.clear();
  _app = nullptr;
  // The parent's list holds counted references, so a view under destruction can no longer be in
  // it. Otherwise _parent is emptied first, and self keeps the view alive when RemoveChild drops
  // what may be the last other reference.
  if (!_destructing && _parent) {
    TUIView* parent = _parent;
    _parent = nullptr;
    parent->RemoveChild(this);
  }
}

bool TUIView::IsDesignMode() {
  // The cast of a null implementation yields null, so a view without a host object counts as not
  // in design mode.
  auto* aware = dynamic_cast<IUIDesignMode*>(_view_implementation);
  return aware && aware->DesignMode();
}

void TUIView::Info(const std::string& text, int32_t callStackSize) {
  // After teardown _app is empty and the message is dropped silently; Error and Warning behave the
  // same.
  if (_app) _app->Info(text, callStackSize);
}

void TUIView::Error(const std::string& text, int32_t callStackSize) {
  if (_app) _app->Error(text, callStackSize);
}

void TUIView::Warning(const std::string& text, int32_t callStackSize) {
  if (_app) _app->Warning(text, callStackSize);
}

Variant TUIView::Get(const std::string& name) { return Tv8ObjectHelper::Get<Variant>(this, name); }

Variant TUIView::InterfaceAsVariant(IInterface* intf) { return Variant(RefPtr<IInterface>(intf)); }

TCommandArray TUIView::Commands() {
  const Variant value = Get("commands");
  // Commands are needed at once, so a "commands" member that yields a promise is refused here,
  // before the conversion.
  if (TTypeHelper::VariantAsObject<Tv8Promise>(value)) throw Exception(kCommandsPromise);
  return TCommand::FromArray(RecordGatewayOf(_app ? _app->Session() : nullptr), this, value);
}

}  // namespace velmoran
