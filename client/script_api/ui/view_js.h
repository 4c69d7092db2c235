// The script classes `View` and `TopmostView` over TUIView and TUITopmostView: construction
// from a script (a view owned by an application or by another view; a top-most view owned
// by an application), the view's properties, operations and event members, and the hidden
// __designProperties.
//
// Event members take a script function; called without one they remove the handler, or,
// for activate, focus and dispose, fire the activation, give the focus or close the view.
// Any other value is refused with "View.<member> accepts a function as its handler."
// (activate and dispose take any other value as none).
//
// Threads: the engine's thread, also for callAsync: the view's host and the arguments are the
// script's, so the call is made there and the promise settles with its answer afterwards.
#pragma once

#include <string>
#include <vector>

#include "client/binding/handles/script_handles.h"
#include "common/base/variant.h"

namespace velmoran {

class Tv8Context;
class Tv8Engine;
class TUIView;

struct TUIViewJS {
  // Answers a pending promise at once and shows the view from the main thread's queue; the
  // promise resolves with the close result once the view closed, or is rejected with the
  // message of an error that showing raised.
  static RefPtr<Tv8Promise> _show_modal(Tv8Context* context, TUIView* view, const std::vector<std::string>& buttons);
  // The parent setter: a View becomes the view's parent; anything else is refused with
  // Tv8Exception 3 "View.parent property can only accept View object!".
  static void SetParent(TUIView* view, const Variant& parent);
};

void RegisterViewChain(Tv8Engine& engine);
void RegisterTopmostViewChain(Tv8Engine& engine);

}  // namespace velmoran
