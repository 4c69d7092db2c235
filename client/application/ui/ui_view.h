// TUIView as the applications see it: a top-most view (a page or a dialog) registered on
// its application. The full view model builds on this; what an application needs of its
// top-most views is to ask one to close, to release its user interface at once, and to
// know whether it is visible.
#pragma once

#include <functional>

#include "common/base/v8_object.h"
#include "common/base/variant.h"

namespace velmoran {

// Told that the view closed.
using TUIViewClosedCallback = std::function<void()>;
// Told that the view refused to close.
using TUIViewRefusedCallback = std::function<void()>;

class TUIView : public Tv8Object {
public:
  using Tv8Object::Tv8Object;

  // Asks the view to close with the result value; one of the callbacks (when given) is
  // told the outcome, now or later. The answer is whether closing was refused at once.
  virtual bool Close(const Variant& result, TUIViewClosedCallback onClosed, TUIViewRefusedCallback onRefused) = 0;
  // Releases the view's user interface at once, without asking.
  virtual void ReleaseUI() = 0;
  virtual bool IsVisible() = 0;
};

}  // namespace velmoran
