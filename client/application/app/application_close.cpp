// The close protocol of an application instance: its close handler may cancel, then every
// top-most view is asked to close, and the instance counts as closed once the last view has
// reported.
#include <algorithm>
#include <memory>

#include "client/application/app/application.h"
#include "client/application/events/view_event_objects.h"
#include "client/application/ui/ui_view.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/script_host.h"
#include "client/session/roles/script_host_objects.h"

namespace velmoran {

namespace {

constexpr const char* kAllViewsInvisible =
    "All application's top-most views are invisible! To make Page/Dialog view visible call Show() method.";

}  // namespace

bool TApplication::Close(TApplicationCloseCallback onClose, TApplicationDontCloseCallback onDontClose,
                         TErrorCallback onError) {
  if (!BuiltinEventExists(beClose)) {
    CloseInternal(false, std::move(onClose));
    return false;
  }
  RefPtr<Tv8JsViewCloseEvent> event = fSession->ScriptHost().NewV8Event<Tv8JsViewCloseEvent>();
  event->Target(this);
  event->OriginalTarget(this);
  event->Cancel(false);
  Tv8JsViewCloseEvent* closeEvent = event.get();
  RefPtr<TApplication> self(this);
  FireViewEvent(
      "close", event,
      [self, closeEvent, onClose = std::move(onClose), onDontClose = std::move(onDontClose)] {
        if (!closeEvent->Cancel())
          self->CloseInternal(false, onClose);
        else if (onDontClose)
          onDontClose();
      },
      std::move(onError));
  return event->Cancel();
}

void TApplication::CloseInternal(bool force, TApplicationCloseCallback onClose) {
  if (!HasTopmostViews()) {
    RemoveAllEventHandlers();
    if (onClose) onClose();
    return;
  }
  // The views are walked as they stood when closing began, each held for the walk: a view
  // that leaves the list while it is asked does not upset it.
  std::vector<RefPtr<TUIView>> views(_topmostViews->begin(), _topmostViews->end());
  if (force) {
    for (auto view = views.rbegin(); view != views.rend(); ++view) (*view)->ReleaseUI();
    return;
  }
  auto countdown = std::make_shared<size_t>(views.size());
  RefPtr<TApplication> self(this);
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    TUIView* view = it->get();  // the view itself tells that it closed: it is alive then
    view->Close(
        Variant(),
        [self, view, countdown, onClose] {
          self->RemoveTopmostView(view);
          view->ReleaseUI();
          if (--*countdown > 0) return;
          self->RemoveAllEventHandlers();
          if (onClose) onClose();
        },
        nullptr);
  }
}

void TApplication::RemoveTopmostView(TUIView* view) {
  if (!_topmostViews) return;
  auto found = std::find(_topmostViews->begin(), _topmostViews->end(), view);
  if (found != _topmostViews->end()) _topmostViews->erase(found);
}

void TApplication::ForceClose() { CloseInternal(true, nullptr); }

bool TApplication::CheckVisibleTopMostViews() {
  if (!HasTopmostViews()) return true;
  for (TUIView* view : *_topmostViews)
    if (view->IsVisible()) return true;
  Error(kAllViewsInvisible, 1);
  return false;
}

}  // namespace velmoran
