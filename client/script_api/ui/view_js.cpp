/*
 * Connects script views to the native TUIView and TUITopmostView. A script call enters through a
 * lambda of the member chain, the helpers above the chain turn its Variant arguments into native
 * objects, and the answer goes back as a Variant. Refusals are raised before the view is touched,
 * so a bad argument leaves its state as it was. Most members finish within the call, whereas
 * showModal hands the work to the main thread's queue and answers through a promise.
 */
#include "client/script_api/ui/view_js.h"

#include <cmath>
#include <exception>
#include <utility>

#include "client/binding/async/async_steps.h"
#include "client/application/app/application.h"
#include "client/application/ui/attributes/ui_font.h"
#include "client/application/ui/ui_manager.h"
#include "client/application/ui/ui_view.h"
#include "client/binding/engine/script_error.h"
#include "client/binding/engine/type_helper.h"
#include "client/binding/engine/v8_context.h"
#include "client/marshalling/script_calls.h"
#include "client/marshalling/script_eval.h"
#include "client/script_api/attributes/attribute_js.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/script_api/system/path_js.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/script_host.h"
#include "common/base/format.h"
#include "common/base/var_utils.h"
#include "common/services/path_helper.h"
#include "platform/main_thread_queue.h"

namespace velmoran {

namespace {

constexpr const char* kParentError = "View.parent property can only accept View object!";
// The placeholder receives the class name of the object being built, so a script class MyPage
// reads "MyPage (TopmostView) object cannot be created..." and its author sees which constructor
// to look at.
constexpr const char* kTopmostWithoutApp =
    "%s (TopmostView) object cannot be created without application as parameter. If you have created a custom Page "
    "or View, please check if your constructor is correct like: constructor( app ) { super(app); ... }!";

// The design properties of a view, in the designer's order.
constexpr const char* kViewDesignSource =
    "(function () {\n"
    "  const T = DesignPropertyValueType;\n"
    "  const P = (name, type, value, defaultValue, values) => new DesignProperty(name, type, value, defaultValue, "
    "values);\n"
    "  const A = (value, label) => new DesignPropertyValue(value, label, undefined, 'Align.' + label);\n"
    "  return (a) => [\n"
    "    P('name', T.String, a.name),\n"
    "    P('visible', T.Boolean, a.visible, true, [new DesignPropertyValue(true, 'Visible'), "
    "new DesignPropertyValue(false, 'Collapsed')]),\n"
    "    P('align', T.Integer, a.align, Align.None, [A(Align.None, 'None'), A(Align.Left, 'Left'), "
    "A(Align.Top, 'Top'), A(Align.Right, 'Right'), A(Align.Bottom, 'Bottom'), A(Align.Client, 'Client')]),\n"
    "    P('left', T.String, a.left), P('top', T.String, a.top), P('width', T.String, a.width),\n"
    "    P('height', T.String, a.height), P('margins', T.Object, a.margins), P('font', T.Object, a.font),\n"
    "    P('hint', T.String, a.hint), P('tabStop', T.Boolean, a.tabStop, true),\n"
    "    P('tabOrder', T.Integer, a.tabOrder, 0)];\n"
    "})()";

// A handler argument: a script function, or nil for nothing; anything else is refused, so
// that a value meant as a handler never silently removes the handler already set.
Tv8Object* HandlerOf(const Variant& value, const char* member) {
  // The member name becomes part of the refusal, so for "click" the script reads "View.click
  // accepts a function as its handler."
  return OptionalScriptObject<Tv8Callable>(value,
                                           Format("View.%s accepts a function as its handler.", {std::string(member)}));
}

// A handler argument where anything but a function counts as none.
Tv8Object* FunctionOrNone(const Variant& value) { return TTypeHelper::VariantAsObject<Tv8Callable>(value); }

using TViewSetter = Variant (TUIView::*)(Tv8Object*);

// The members that store a handler and answer the previous one; without a function the
// handler goes (and the answer is undefined).
TMethodHandler<TUIView, Variant, Variant> RemovingSetter(TViewSetter setter, const char* member) {
  // The parameter type TViewSetter picks the overload that takes a single handler object, which
  // matters for names such as Close that have further overloads. The lambda keeps the bare pointer
  // to the member name and uses it at call time, so pass a string literal or other text that lives
  // as long as the engine.
  return [setter, member](Tv8Context*, TUIView* view, const Variant& handler) {
    // HandlerOf runs before the setter. When it refuses the value, the setter is not reached and
    // the handler already stored stays in place.
    const Variant previous = (view->*setter)(HandlerOf(handler, member));
    // The setter has run in both cases; on removal the script gets undefined instead of the
    // handler just taken out.
    return VarHasValue(handler) ? previous : Variant();
  };
}

// Builds the answer for both bounds and boundsF: a new script object holding a snapshot, so
// changing one of its fields does not move the view. To move it, the script assigns an object back
// to the property.
Variant RoundedBounds(Tv8Context* context, TUIView* view, bool rounded) {
  const TUIRectF rect = view->GetBounds();
  auto value = [rounded](float v) {
    // With the default rounding mode nearbyint takes halves to the even neighbour: 2.5 becomes 2
    // and 3.5 becomes 4. The unrounded form is widened to double, the number type of scripts.
    return rounded ? Variant(static_cast<int32_t>(std::nearbyint(v))) : Variant(static_cast<double>(v));
  };
  RefPtr<Tv8JsObject> object = Tv8JsObject::New(context);
  object->Set<Variant>("left", value(rect.left));
  object->Set<Variant>("top", value(rect.top));
  // Width and height are rounded from the exact difference, not from the rounded edges. With left
  // 10.4 and right 20.6 the script sees left 10 and width 10 (from 10.2), so left + width gives 20
  // although the right edge itself would round to 21.
  object->Set<Variant>("width", value(rect.right - rect.left));
  object->Set<Variant>("height", value(rect.bottom - rect.top));
  return TTypeHelper::ObjectAsVariant(object.get());
}

// The counterpart of RoundedBounds: it reads the same four names, so an object taken from one
// view's bounds can be assigned to another's. The flag chooses whole numbers for bounds and
// fractions for boundsF.
void SetBoundsFrom(TUIView* view, const Variant& value, bool integers) {
  auto* object = TTypeHelper::VariantAsObject<Tv8JsObject>(value);
  // A value that is no script object is ignored without an error, and the view keeps its bounds.
  if (!object) return;
  auto side = [object, integers](const char* name) {
    const Variant v = Tv8ObjectHelper::Get<Variant>(object, name);
    // The conversions get 0 as their fallback, not the view's present value. A script that wants
    // to change one side should therefore read bounds, alter that field and assign the whole
    // object, or use the single property such as left.
    return integers ? static_cast<float>(V2Int(v, 0)) : static_cast<float>(V2Float(v, 0));
  };
  // The sides go over in one call, so the view does not pass through a half-changed rectangle. The
  // arguments may be evaluated in an unspecified order, which means script getters on the object
  // must not rely on one.
  view->SetBounds(side("left"), side("top"), side("width"), side("height"));
}

// Accepts the three forms that the declared setter offers: a Margins object, a plain object with
// some of the sides, or one value for the four sides. The tests go from the most specific form to
// the least, and the last one takes whatever is left.
void SetMarginsFrom(Tv8Context* context, TUIView* view, const Variant& value) {
  // Tested first so that a native Margins object is passed on whole instead of being read side by
  // side as a plain object.
  if (auto* margins = TTypeHelper::VariantAsObject<TUIMargins>(value)) {
    view->SetMargins(margins);
    return;
  }
  // From here on the view's own margins object is changed in place, so a script that fetched
  // view.margins earlier holds the object being edited.
  TUIMargins* own = view->GetMargins();
  if (auto* object = TTypeHelper::VariantAsObject<Tv8JsObject>(value)) {
    const Variant left = Tv8ObjectHelper::Get<Variant>(object, "left");
    const Variant top = Tv8ObjectHelper::Get<Variant>(object, "top");
    const Variant right = Tv8ObjectHelper::Get<Variant>(object, "right");
    const Variant bottom = Tv8ObjectHelper::Get<Variant>(object, "bottom");
    // Sides without a value are skipped and keep their setting: { left: 8 } changes the left
    // margin and leaves the other three alone.
    if (VarHasValue(left)) own->SetLeft(left);
    if (VarHasValue(top)) own->SetTop(top);
    if (VarHasValue(right)) own->SetRight(right);
    if (VarHasValue(bottom)) own->SetBottom(bottom);
    return;
  }
  (void)context;
  // A single value counts for the four sides, so margins = 8 sets left, top, right and bottom to
  // 8. It is passed on as a Variant because a side may be a number or a string.
  own->SetLeft(value);
  own->SetTop(value);
  own->SetRight(value);
  own->SetBottom(value);
}

// The owner of a new view: an application, or a view whose application it takes.
void OwnerOf(const Variant& owner, TApplication*& app, TUIView*& parent) {
  // The outputs are written in either case. An application leaves parent null, a view fills both,
  // and an owner that is neither leaves both null, which the caller has to expect.
  app = TTypeHelper::VariantAsObject<TApplication>(owner);
  parent = app ? nullptr : TTypeHelper::VariantAsObject<TUIView>(owner);
  // A child view belongs to the application of its parent, so a script passes one owner and not
  // two.
  if (parent) app = parent->App();
}

// Resolves the library name given to the View constructor. Names starting with a slash or
// backslash stay as written, as does an empty name; others are combined with the folder of the
// running script, so "lib/a.dll" is looked up relative to that script.
std::string LibraryPath(Tv8Context* context, const std::string& library) {
  // The test for empty must come first, because front() on an empty string is undefined behaviour.
  if (library.empty() || library.front() == '/' || library.front() == '\\') return library;
  return TPathHelper::SmartCombine(TPathJS::ScriptFolder(context), library);
}

}  // namespace

void TUIViewJS::SetParent(TUIView* view, const Variant& parent) {
  auto* parentView = TTypeHelper::VariantAsObject<TUIView>(parent);
  // Undefined and numbers end here too, as does an App, since none of them is a View. The refusal
  // is raised as an exception, so SetParent below does not see a null pointer.
  if (!parentView) RaiseScriptRefusal(kParentError);
  view->SetParent(parentView);
}

// Splits showing from answering: the promise is created here, the view is shown later by a queued
// step, and the close callback settles the promise. The two parts share the resolver, which is why
// it is held by reference count and not by the stack.
RefPtr<Tv8Promise> TUIViewJS::_show_modal(Tv8Context* context, TUIView* view, const std::vector<std::string>& buttons) {
  RefPtr<Tv8PromiseResolver> resolver = Tv8PromiseResolver::New(context);
  RefPtr<Tv8Promise> promise = resolver->GetPromise();
  // The queued step runs after this call has returned, when the script may have dropped its last
  // reference. This counted reference keeps the view alive until then, and the close callback
  // carries its own copy.
  RefPtr<TUIView> shown(view);
  // The button texts are captured by value, since the caller's vector may be gone when the step
  // runs.
  MainThreadQueue::Queue([resolver, shown, buttons] {
    TUIView* target = shown.get();
    try {
      // CloseResult is read inside the callback, because the result exists once the view has
      // closed and not when Show is called.
      target->Show(buttons, [resolver, shown] { ResolvePromise<Variant>(resolver.get(), shown->CloseResult()); });
    } catch (const std::exception& e) {
      // An error from Show has no script caller left to reach, as showModal has already returned.
      // Turning it into a rejection keeps it out of the queue and spares the script from waiting
      // on a promise that nobody settles.
      resolver->Reject(e.what());
    }
  });
  return promise;
}

// Declares the script class View member by member. A property takes a getter, a setter and its
// TypeScript line; a null setter goes with a readonly line. TypeDefine adds a further line without
// native code, as for margins, whose setter accepts more types than its getter returns, or for a
// second call form such as focus(). When a member changes, change its lambda and its type line
// together, because nothing here compares them.
void RegisterViewChain(Tv8Engine& engine) {
  using T = TUIView;
  ScriptClassOf<T>(engine, "View")
      .New<std::string, std::string, Variant>([](Tv8Context* context, const std::string& className, void* instance,
                                                 const std::string& library, const std::string& implementationClass,
                                                 const Variant& owner) -> T* {
        TApplication* app = nullptr;
        TUIView* parent = nullptr;
        // The owner is not checked here: without an application or a view both pointers stay null
        // and are passed on, whereas TopmostView refuses such an owner.
        OwnerOf(owner, app, parent);
        // The library path is resolved before construction, while the calling script's context is
        // at hand. At most one of the two kinds of owner was given, but app is filled for a parent
        // view as well.
        return New<TUIView>(context, instance, GetUIManager(&ScriptRole<TSessionCachesAndSettings>(context)),
                            LibraryPath(context, library), implementationClass, className, app, parent, false, true);
      })
      .Property<Variant>(
          "app", [](Tv8Context*, T* v) { return TTypeHelper::ObjectAsVariant(v->App()); }, nullptr, "readonly app: App")
      .Property<Variant>(
          "application", [](Tv8Context*, T* v) { return TTypeHelper::ObjectAsVariant(v->App()); }, nullptr,
          "readonly application: App")
      .Property<Variant>(
          "parent",
          [](Tv8Context*, T* v) {
            // The nearest owner wins: the parent view if there is one, else the application, else
            // null. A script can thus receive an App from this property, which the setter does not
            // accept in return.
            if (v->Parent()) return TTypeHelper::ObjectAsVariant(v->Parent());
            if (v->App()) return TTypeHelper::ObjectAsVariant(v->App());
            return Variant::Null();
          },
          [](Tv8Context*, T* v, const Variant& value) { TUIViewJS::SetParent(v, value); },
          "parent: View")
      .Property<double>(
          "hwnd", [](Tv8Context*, T* v) { return static_cast<double>(v->HWND()); }, nullptr, "readonly hwnd: number")
      .Property<Variant>(
          "children",
          [](Tv8Context*, T* v) {
            // Collects the children into a new array for the script, so sorting or shortening that
            // array does not change the view's own list. The order is that of Children().
            std::vector<Variant> items;
            for (const RefPtr<TUIView>& child : v->Children())
              items.push_back(TTypeHelper::ObjectAsVariant(child.get()));
            return VarArrayOf(items);
          },
          nullptr, "readonly children: View[]")
      .Property<std::string>(
          "name", [](Tv8Context*, T* v) { return v->GetName(); },
          [](Tv8Context*, T* v, const std::string& value) { v->SetName(value); }, "name: string")
      .Property<std::string>(
          "caption", [](Tv8Context*, T* v) { return v->GetCaption(); },
          [](Tv8Context*, T* v, const std::string& value) { v->SetCaption(value); }, "caption: string")
      .Property<int32_t>(
          "align", [](Tv8Context*, T* v) { return v->GetAlign(); },
          [](Tv8Context*, T* v, const int32_t& value) { v->SetAlign(value); }, "align: Align")
      .Property<Variant>(
          "left", [](Tv8Context*, T* v) { return v->GetLeft(); },
          [](Tv8Context*, T* v, const Variant& value) { v->SetLeft(value); }, "left: number | string")
      .Property<Variant>(
          "top", [](Tv8Context*, T* v) { return v->GetTop(); },
          [](Tv8Context*, T* v, const Variant& value) { v->SetTop(value); }, "top: number | string")
      .Property<Variant>(
          "width", [](Tv8Context*, T* v) { return v->GetWidth(); },
          [](Tv8Context*, T* v, const Variant& value) { v->SetWidth(value); }, "width: number | string")
      .Property<Variant>(
          "height", [](Tv8Context*, T* v) { return v->GetHeight(); },
          [](Tv8Context*, T* v, const Variant& value) { v->SetHeight(value); }, "height: number | string")
      .Property<Variant>(
          "bounds", [](Tv8Context* c, T* v) { return RoundedBounds(c, v, true); },
          [](Tv8Context*, T* v, const Variant& value) { SetBoundsFrom(v, value, true); }, "bounds: any")
      .Property<Variant>(
          "boundsF", [](Tv8Context* c, T* v) { return RoundedBounds(c, v, false); },
          [](Tv8Context*, T* v, const Variant& value) { SetBoundsFrom(v, value, false); },
          "boundsF: any /*bounds of floats*/")
      .Property<bool>(
          "visible", [](Tv8Context*, T* v) { return v->GetVisible(); },
          [](Tv8Context*, T* v, const bool& value) { v->SetVisible(value); }, "visible: boolean")
      .Property<bool>(
          "enabled", [](Tv8Context*, T* v) { return v->GetEnabled(); },
          [](Tv8Context*, T* v, const bool& value) { v->SetEnabled(value); }, "enabled: boolean")
      .Property<bool>(
          "border", [](Tv8Context*, T* v) { return v->GetBorder(); },
          [](Tv8Context*, T* v, const bool& value) { v->SetBorder(value); }, "border: boolean")
      .Property<Variant>(
          "margins", [](Tv8Context*, T* v) { return TTypeHelper::ObjectAsVariant(v->GetMargins()); },
          [](Tv8Context* c, T* v, const Variant& value) { SetMarginsFrom(c, v, value); }, "get margins(): Margins")
      .TypeDefine("set margins(m: Margins | MarginsIntf | number | string)")
      .Property<std::string>(
          "background", [](Tv8Context*, T* v) { return v->GetBackground(); },
          [](Tv8Context*, T* v, const std::string& value) { v->SetBackground(value); }, "background: string")
      .Property<std::string>(
          "foreground", [](Tv8Context*, T* v) { return v->GetForeground(); },
          [](Tv8Context*, T* v, const std::string& value) { v->SetForeground(value); }, "foreground: string")
      .Property<std::string>(
          "hint", [](Tv8Context*, T* v) { return v->GetHint(); },
          [](Tv8Context*, T* v, const std::string& value) { v->SetHint(value); }, "hint: string")
      .Property<Variant>(
          "font", [](Tv8Context*, T* v) { return TTypeHelper::ObjectAsVariant(v->GetFont()); },
          [](Tv8Context* c, T* v, const Variant& value) {
            RefPtr<TUIFont> font;
            // IsFontObject decides whether the value can serve as a font and fills the counted
            // reference, which keeps the font alive through SetFont. For other values the view
            // keeps its font and the script gets no error.
            if (TUIFont::IsFontObject(&ScriptRole<TSessionScriptHost>(c), value, font)) v->SetFont(font.get());
          },
          "font: Font")
      .Property<int32_t>(
          "cursor", [](Tv8Context*, T* v) { return v->GetCursor(); },
          [](Tv8Context*, T* v, const int32_t& value) { v->SetCursor(value); }, "cursor: Cursor")
      .Property<bool>(
          "tabStop", [](Tv8Context*, T* v) { return v->GetTabStop(); },
          [](Tv8Context*, T* v, const bool& value) { v->SetTabStop(value); }, "tabStop: boolean")
      .Property<int32_t>(
          "tabOrder", [](Tv8Context*, T* v) { return v->GetTabOrder(); },
          [](Tv8Context*, T* v, const int32_t& value) { v->SetTabOrder(value); }, "tabOrder: number")
      .Property<bool>(
          "disposed", [](Tv8Context*, T* v) { return v->Implementation() == nullptr; }, nullptr,
          "readonly disposed: boolean")
      .Function<void>(
          "invalidate", [](Tv8Context*, T* v) { v->Invalidate(); }, "invalidate(): void")
      .Function<Variant, TRest<std::string>>(
          "show", [](Tv8Context*, T* v, const std::vector<std::string>& buttons) { return v->Show(buttons, nullptr); },
          "show( ...buttons: string[] ): any")
      .Function<Variant, TRest<std::string>>(
          "showModal",
          [](Tv8Context* c, T* v, const std::vector<std::string>& buttons) {
            // The promise travels as a general interface, and the varJsPromise tag marks it so
            // that it is known as a promise and not as some other object.
            return Variant::FromInterface(RefPtr<IInterface>(TUIViewJS::_show_modal(c, v, buttons).get()),
                                          varJsPromise);
          },
          "showModal( ...buttons: string[] ): Promise<any>")
      .Function<void>(
          "hide", [](Tv8Context*, T* v) { v->Hide(); }, "hide(): void")
      .Function<Variant, std::string, TRest<Variant>>(
          "call",
          [](Tv8Context*, T* v, const std::string& method, const std::vector<Variant>& params) {
            return v->Call(method, params);
          },
          "call( method: string, ...params: any[]): any")
      .Function<Variant, std::string, TRest<Variant>>(
          "callAsync",
          [](Tv8Context*, T* v, const std::string& method, const std::vector<Variant>& params) {
            // The view's host and the arguments (script values) belong to the script thread:
            // the call is made there, and the promise settles with its answer.
            return ScriptThreadSteps<Variant>([&] { return v->Call(method, params); });
          },
          "callAsync( method: string, ...params: any[]): Promise<any>", kAsync)
      .Function<Variant, int32_t, int32_t, Variant>(
          "clientToParent",
          [](Tv8Context* c, T* v, const int32_t& x, const int32_t& y, const Variant& parent) {
            // The third argument is optional. When it is left out, or is not a View,
            // ClientToParent receives null in its place.
            const TUIPoint point = v->ClientToParent(TUIPoint{x, y}, TTypeHelper::VariantAsObject<TUIView>(parent));
            // The point is copied field by field into a fresh object, since TUIPoint is a native
            // structure and no script class.
            RefPtr<Tv8JsObject> object = Tv8JsObject::New(c);
            object->Set<int32_t>("x", point.x);
            object->Set<int32_t>("y", point.y);
            return TTypeHelper::ObjectAsVariant(object.get());
          },
          "clientToParent(x: number, y: number, parent?: View): any")
      .Function<Variant>(
          "screenshot", [](Tv8Context*, T* v) { return v->Screenshot(); }, "screenshot(): ArrayBuffer")
      .Function<Variant>("__designProperties",
                         [](Tv8Context* c, T* v) {
                           // The source text evaluates to a function that receives the view and
                           // returns its list of DesignProperty objects. It relies on names such
                           // as DesignPropertyValueType, DesignProperty and Align from the base
                           // script (see js_base_types.cpp), so renaming one there breaks this
                           // list when it is asked for. The member is registered without a type
                           // line, which keeps it out of the chain's declared members.
                           return DesignPropertiesOf(c, v, "__view.__DesignProperties.js", kViewDesignSource, false);
                         })
      .Function<Variant, Variant>(
          "activate",
          [](Tv8Context*, T* v, const Variant& handler) {
            // A function is stored as the handler and the setter's answer is returned. This check
            // does not refuse other values: activate(5) activates the view just as activate()
            // does.
            if (Tv8Object* function = FunctionOrNone(handler)) return v->Activate(function);
            v->Activate(v, nullptr, nullptr);
            return Variant();
          },
          "activate( handler: (e: ViewEvent)=> any ): any")
      .TypeDefine("activate(): void")
      .Function<Variant, Variant>("close", RemovingSetter(&T::Close, "close"),
                                  "close( handler: (e: ViewCloseEvent)=> boolean ): any")
      .Function<Variant, Variant>(
          "focus",
          [](Tv8Context*, T* v, const Variant& handler) {
            // The test is for a value and not for a function, so focus(5) reaches HandlerOf and is
            // refused instead of moving the focus. Without a value the other overload gives the
            // focus to the view.
            if (VarHasValue(handler)) return v->Focus(HandlerOf(handler, "focus"));
            v->Focus();
            return Variant();
          },
          "focus(handler: (e: ViewEvent)=> any): any")
      .TypeDefine("focus(): void")
      .Function<Variant, Variant>("focusLost", RemovingSetter(&T::FocusLost, "focusLost"),
                                  "focusLost(handler: (e: ViewEvent)=> any): any")
      .Function<Variant, std::string, Variant>(
          "event",
          [](Tv8Context*, T* v, const std::string& name, const Variant& handler) {
            // Follows the same contract as RemovingSetter, but cannot use it because the event
            // name is an extra argument of the setter. A refused handler raises before Event is
            // called.
            const Variant previous = v->Event(name, HandlerOf(handler, "event"));
            return VarHasValue(handler) ? previous : Variant();
          },
          "event( name: string, handler: (...params: any[])=>any ): any")
      .Function<Variant, Variant>(
          "dispose",
          [](Tv8Context*, T* v, const Variant& handler) {
            // The handler goes on as the original Variant; the function lookup serves here as a
            // test.
            if (FunctionOrNone(handler)) return v->Dispose(handler);
            v->Close(Variant(), nullptr, nullptr);
            return Variant();
          },
          "dispose( handler: (e: ViewEvent)=>any ): any")
      .TypeDefine("dispose( result: any ): void")
      .Function<Variant, Variant>("click", RemovingSetter(&T::Click, "click"),
                                  "click( handler: (e: ViewMouseEvent)=> any ): any")
      .TypeDefine("click(): void")
      .Function<Variant, Variant>("dblClick", RemovingSetter(&T::DblClick, "dblClick"),
                                  "dblClick( handler: (e: ViewMouseEvent)=> any ): any")
      .TypeDefine("dblClick(): void")
      .Function<Variant, Variant>("doubleClick", RemovingSetter(&T::DblClick, "doubleClick"),
                                  "doubleClick( handler: (e: ViewMouseEvent)=> any ): any")
      .TypeDefine("doubleClick(): void")
      .Function<Variant, Variant>("contextMenu", RemovingSetter(&T::ContextMenu, "contextMenu"),
                                  "contextMenu( handler: (e: ViewMouseEvent)=>any ): any")
      .Function<Variant, Variant>("keyDown", RemovingSetter(&T::KeyDown, "keyDown"),
                                  "keyDown( handler: (e: ViewKeyEvent)=> any ): any")
      .Function<Variant, Variant>("mouseDown", RemovingSetter(&T::MouseDown, "mouseDown"),
                                  "mouseDown( handler: (e: ViewMouseEvent)=> any ): any")
      .Function<Variant, Variant>("mouseUp", RemovingSetter(&T::MouseUp, "mouseUp"),
                                  "mouseUp( handler: (e: ViewMouseEvent)=> any ): any")
      .Function<Variant, Variant>("mouseMove", RemovingSetter(&T::MouseMove, "mouseMove"),
                                  "mouseMove( handler: (e: ViewMouseEvent)=> any ): any");
}

// Registers TopmostView as a script class derived from View, so this chain adds a constructor and
// no members of its own. The constructor has no library argument, and its owner must be an
// application.
void RegisterTopmostViewChain(Tv8Engine& engine) {
  // Looked up by name and handed to Inherits at the end, which lets scripts use the members of
  // View on a top-most view.
  TClassTemplate& parent = ScriptClass(engine, "View");
  ScriptClassOf<TUITopmostView>(engine, "TopmostView")
      .New<std::string, Variant>(
          [](Tv8Context* context, const std::string& className, void* instance, const std::string& implementationClass,
             const Variant& owner) -> TUITopmostView* {
            auto* app = TTypeHelper::VariantAsObject<TApplication>(owner);
            // A view is refused as owner as well, unlike in the View constructor, because there is
            // no parent from which the application would be taken. The check runs before New, so
            // no native object is left behind.
            if (!app) RaiseScriptRefusal(Format(kTopmostWithoutApp, {className}));
            // The empty string stands in the place of the library path and null in that of the
            // parent view. The two closing flags are the reverse of those the View constructor
            // passes.
            return New<TUITopmostView>(context, instance, GetUIManager(&ScriptRole<TSessionCachesAndSettings>(context)),
                                       std::string(), implementationClass, className, app, nullptr, true, false);
          })
      .Inherits(parent);
}

}  // namespace velmoran
