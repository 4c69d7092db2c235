/*
 * Binds TApplication to the engine as the script class `__app`. A script value arrives as a
 * Variant, a helper checks it and turns it into a native pointer or refuses it, and only then is
 * the application called; the answer travels back as a script object, a date, a text or undefined.
 * The session is looked up through the context's roles during the call, so nothing is cached
 * between calls here. Members that need more than a line or two are routines of TAppJS, and
 * RegisterAppChain ties everything together.
 */
#include "client/script_api/apps/app_js.h"

#include <exception>
#include <string>
#include <vector>

#include "client/binding/async/async_steps.h"
#include "client/application/app/application.h"
#include "client/application/app/application_arguments.h"
#include "client/application/app/application_cache.h"
#include "client/application/app/applications.h"
#include "client/application/ui/ui_view.h"
#include "client/binding/engine/script_error.h"
#include "client/binding/engine/type_helper.h"
#include "client/marshalling/script_calls.h"
#include "client/marshalling/script_eval.h"
#include "client/records/contracts/record_session.h"
#include "client/records/grantees/grantee.h"
#include "client/records/list/data_records_array.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/script_api/system/storage_js.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/login_state.h"
#include "client/session/roles/script_host.h"
#include "common/base/date_time.h"
#include "common/base/format.h"
#include "common/base/var_utils.h"
#include "common/contracts/session_contract.h"

namespace velmoran {

namespace {

// Raised for a value that is neither text nor an icon object. A name that matches no icon does not
// lead here.
constexpr const char* kIconError =
    "App.Icon property accepts either icon name or Icon object. Icon object is obtained via \"await "
    "Icon.Where().SelectAsync()\" query, or created using \"new Icon()\".";
constexpr const char* kBaseError =
    "App.Base property accepts base app name, base app class or base app object. App object is obtained via \"await "
    "App.Where().SelectAsync()\" query, or created using \"new App()\".";

// The class name under which a new record gets its default values and cannot run.
constexpr const char* kGenericAppClass = "App";

// A date field as scripts see it: undefined while the record has none.
Variant DateValue(TDateTime value) { return IsNoDate(value) ? Variant() : Variant::FromDate(value); }

// Looks at the type only, so an empty text counts as text; a caller for which "" has its own
// meaning must test for it first, as _set_base does.
bool IsText(const Variant& value) { return VarTypeIsStr(value.Type()); }

// The handler that an event member was given: a script function, or nil for nothing; any
// other value is refused rather than silently removing the handler already set.
Tv8Object* HandlerOf(const Variant& value, const char* member) {
  // The member's name goes into the refusal, so a wrong value given to keyDown reads "App.keyDown
  // accepts a function as its handler."
  return OptionalScriptObject<Tv8Callable>(value, Format("App.%s accepts a function as its handler.", {std::string(member)}));
}

// The arguments of a launch: an AppArguments object, or none.
IApplicationArguments* LaunchArguments(const Variant& value, const char* member) {
  return OptionalScriptObject<TApplicationArguments>(
      value, Format("App.%s accepts an AppArguments object as its arguments.", {std::string(member)}));
}

// The application name that a script class or object stands for: the name of the
// description the module loader attached, else its own "name"; "" when neither gives one.
std::string NamedBase(Tv8JsObject* object) {
  // An object in "__desc" decides alone: its "__name" is the answer even when that is empty. The
  // object's own "name" is read only when "__desc" holds no object; for a plain script class
  // Invoice that is the built-in name of the constructor, "Invoice".
  const Variant desc = Tv8ObjectHelper::Get<Variant>(object, "__desc");
  if (auto* described = TTypeHelper::VariantAsObject<Tv8JsObject>(desc))
    return V2Str(Tv8ObjectHelper::Get<Variant>(described, "__name"));
  return V2Str(Tv8ObjectHelper::Get<Variant>(object, "name"));
}

// Blocks the script thread until AppRun returns. RunOnServerAsync makes the same request without
// holding up the engine, so a change to the arguments belongs in both.
std::string RunOnServer(Tv8Context* context, const std::string& id, const std::string& name,
                        const std::string& args, bool wait) {
  std::string result;
  ScriptRole<TSessionLoginState>(context).op()->AppRun(id, name, args, std::string(), wait, &result, nullptr);
  return result;
}

// The session is taken on the script thread, where the call starts; only the request runs on
// the pool.
TAsyncSteps<std::string> RunOnServerAsync(Tv8Context* context, const std::string& id, const std::string& name,
                                          const std::string& args, bool wait) {
  ISession* session = ScriptRole<TSessionLoginState>(context).op();
  // The texts are captured by value because the caller's references may be gone when the pool runs
  // the step. The session is captured as a plain pointer, which does not keep it alive: it has to
  // outlive the request.
  return PoolSteps<std::string>([session, id, name, args, wait] {
    std::string result;
    session->AppRun(id, name, args, std::string(), wait, &result, nullptr);
    return result;
  });
}

// The members that set a built-in event's handler and answer the previous one.
using TEventSetter = Variant (TApplication::*)(Tv8Object*);

// Unlike MouseSetterOf, this answers whatever the setter returns even when the call removes the
// handler. The member name is kept as a bare pointer for as long as the class is registered, so it
// must be a string literal.
TMethodHandler<TApplication, Variant, Variant> SetterOf(TEventSetter setter, const char* member) {
  return [setter, member](Tv8Context*, TApplication* app, const Variant& handler) {
    return (app->*setter)(HandlerOf(handler, member));
  };
}

// A mouse event's member: with a handler the setter, without one the handler goes.
TMethodHandler<TApplication, Variant, Variant> MouseSetterOf(TEventSetter setter, const char* member) {
  return [setter, member](Tv8Context*, TApplication* app, const Variant& handler) {
    // The setter runs in both cases, with nil when no handler was given; the test below decides
    // only what the script gets back. So click(f) answers the handler that f replaced, while
    // click() answers undefined, as its declaration "click(): void" says.
    const Variant previous = (app->*setter)(HandlerOf(handler, member));
    return VarHasValue(handler) ? previous : Variant();
  };
}

// A grantee of the record as the script object that shows it; nil for none.
RefPtr<TGrantee> GranteeObject(const RefPtr<IGrantee>& grantee) {
  // The record hands out an interface, while the engine needs the object behind it. A grantee
  // implemented by some other class than TGrantee comes out as nil, just like a missing one.
  return RefPtr<TGrantee>(grantee ? dynamic_cast<TGrantee*>(grantee->_obj()) : nullptr);
}

// The new owner: a grantee object, or nothing (null and undefined).
IGrantee* OwnerOf(const Variant& value) {
  return OptionalScriptObject<TGrantee>(value, "App.owner accepts a Grantee object.");
}

// Every running instance of the session, oldest first.
RefPtr<TDataRecordsArray> RunningInstances(Tv8Context* context) {
  // A new array is filled on each call, so a script that keeps it sees the instances of that
  // moment and not those started later.
  RefPtr<TDataRecordsArray> array(New<TDataRecordsArray>());
  for (const RefPtr<IApplication>& instance : ApplicationInstances(&ScriptRole<TSessionScriptHost>(context)))
    array->Append(instance ? dynamic_cast<TDataRecord*>(instance->_obj()) : nullptr);
  return array;
}

// The members that take any arguments and do nothing.
void IgnoreAll(Tv8Context*, TApplication*, const std::vector<Variant>&) {}

}  // namespace

TApplication* TAppJS::_new(Tv8Context* context, const std::string& className) {
  auto& session = ScriptRole<TSessionCachesAndSettings>(context);
  TApplication* app = New<TApplication>(&session, nullptr, className);
  // The comparison is exact: constructing "App" itself fills in the defaults, while a derived
  // class such as "Invoice", or a name like "app", skips them.
  if (className == kGenericAppClass) {
    try {
      app->InitDefaultValues();
    } catch (...) {
      // No script object owns the application yet when the defaults fail, so it must be freed here
      // before the error goes on, or it would leak.
      app->Free();
      throw;
    }
  }
  return app;
}

// Turns the callbacks of Close into a promise. Each callback holds its own reference to the
// resolver, which keeps it alive after this routine has returned, since closing may finish much
// later. Should a callback run before Close returns, the script simply receives a promise that is
// already settled.
RefPtr<Tv8Promise> TAppJS::_close(Tv8Context* context, TApplication* app) {
  RefPtr<Tv8PromiseResolver> resolver = Tv8PromiseResolver::New(context);
  RefPtr<Tv8Promise> promise = resolver->GetPromise();
  try {
    app->Close([resolver] { ResolvePromise<bool>(resolver.get(), true); },
               [resolver] { ResolvePromise<bool>(resolver.get(), false); },
               [resolver](TErrorData* error) {
                 // The local record takes the error over, so that it is released when the callback
                 // ends; only its message travels on to the script.
                 Tv8ErrorData record;
                 record.Takeover(error);
                 resolver->Reject(record.Message());
               });
  } catch (const std::exception& e) {
    // An error raised by Close itself also ends in the promise, so a script handles it in the same
    // place as one reported through the callback.
    resolver->Reject(e.what());
  }
  return promise;
}

// Text is treated as a name and anything else must be an icon object. There is no branch for null
// or undefined as in _set_base, so they are not a way to clear the icon.
void TAppJS::_set_icon(TApplication* app, const Variant& value) {
  if (IsText(value)) {
    RefPtr<IIconList> icons = app->Session()->RecordGateway().GetIcons();
    // A session without an icon list behaves like an unknown name: the result is nil, and SetIcon
    // then clears the icon.
    RefPtr<IIcon> icon = icons ? icons->GetByName(value.AsString()) : nullptr;
    app->SetIcon(icon.get());
    return;
  }
  RefPtr<IIcon> icon = TTypeHelper::VariantAsInterface<IIcon>(value);
  if (!icon) RaiseScriptRefusal(kIconError);
  app->SetIcon(icon.get());
}

void TAppJS::_set_base(TApplication* app, const Variant& value) {
  // This test has to come first, because "" is text too and would otherwise reach SetBase as a
  // name.
  if (!VarHasValue(value) || (IsText(value) && value.AsString().empty())) {
    app->SetBaseApp(nullptr);
    return;
  }
  if (IsText(value)) {
    app->SetBase(value.AsString());
    return;
  }
  // A script class or object contributes only its name, so it ends in SetBase exactly as if the
  // script had assigned that text: a class Invoice and the text "Invoice" have the same effect.
  // One that yields no name is refused rather than clearing the base.
  if (auto* object = TTypeHelper::VariantAsObject<Tv8JsObject>(value)) {
    const std::string name = NamedBase(object);
    if (name.empty()) RaiseScriptRefusal(kBaseError);
    app->SetBase(name);
    return;
  }
  // What is left must offer IApplication and is passed on as an object, without going through its
  // name. Anything else gets the same refusal as a nameless script object.
  RefPtr<IApplication> base = TTypeHelper::VariantAsInterface<IApplication>(value);
  if (!base) RaiseScriptRefusal(kBaseError);
  app->SetBaseApp(base.get());
}

// In the chain below, the template arguments of a member give its result type first and then its
// parameters, and the trailing text is its script declaration. A nil setter makes a property
// read-only. TypeDefine adds only a declaration, which is how one native function shows two call
// forms.
void RegisterAppChain(Tv8Engine& engine) {
  // The parent is looked up before the chain starts and linked by Inherits at its end, so the
  // members of `__record` are reachable from an application too.
  TClassTemplate& parent = ScriptClass(engine, "__record");
  ScriptClassOf<TApplication>(engine, "__app")
      .New([](Tv8Context* context, const std::string& className, void*) { return TAppJS::_new(context, className); })
      .Function<RefPtr<TApplication>, Variant, bool>(
          "newInstance",
          [](Tv8Context*, TApplication* app, const Variant& args, const bool& pauseDebugger) {
            // The arguments are checked before the launch begins, so a refused value starts
            // nothing.
            RefPtr<IApplication> instance = app->NewAppInstance(LaunchArguments(args, "newInstance"), pauseDebugger);
            return RefPtr<TApplication>(instance ? dynamic_cast<TApplication*>(instance->_obj()) : nullptr);
          },
          "newInstance(args: AppArguments, pauseDebuger?: boolean | false ): App")
      .Function<Variant, Variant, bool>(
          "newInstanceAsync",
          [](Tv8Context*, TApplication* app, const Variant& args, const bool& pauseDebugger) {
            // A wrong arguments value is raised by the call itself, before there is a promise that
            // could carry it.
            return app->NewAppInstanceAsync(LaunchArguments(args, "newInstanceAsync"), pauseDebugger);
          },
          "newInstanceAsync( args: AppArguments, pauseDebuger?: boolean | false ): Promise<App>")
      .Property<std::string>(
          "id", [](Tv8Context*, TApplication* app) { return app->ID(); }, nullptr, "readonly id: string")
      .Property<RefPtr<TGrantee>>(
          "creator", [](Tv8Context*, TApplication* app) { return GranteeObject(app->GetCreator()); }, nullptr,
          "readonly creator: Grantee")
      .Property<Variant>(
          "createdOn", [](Tv8Context*, TApplication* app) { return DateValue(app->GetCreationDate()); }, nullptr,
          "readonly createdOn: Date")
      .Property<RefPtr<TGrantee>>(
          "modifier", [](Tv8Context*, TApplication* app) { return GranteeObject(app->GetModifier()); }, nullptr,
          "readonly modifier: Grantee")
      .Property<Variant>(
          "modifiedOn", [](Tv8Context*, TApplication* app) { return DateValue(app->GetModificationDate()); }, nullptr,
          "readonly modifiedOn: Date")
      .Property<Variant>(
          "owner",
          [](Tv8Context*, TApplication* app) {
            // Unlike creator and modifier, the owner can be written, and the setter must be able
            // to receive null and undefined. Getter and setter share one type, hence a Variant
            // here as well.
            return TTypeHelper::ObjectAsVariant(GranteeObject(app->GetOwner()).get());
          },
          [](Tv8Context*, TApplication* app, const Variant& value) { app->SetOwner(OwnerOf(value)); }, "owner: Grantee")
      .Property<std::string>(
          "name", [](Tv8Context*, TApplication* app) { return app->GetName(); },
          [](Tv8Context*, TApplication* app, const std::string& value) { app->SetName(value); }, "name: string")
      .Property<std::string>(
          "className", [](Tv8Context*, TApplication* app) { return app->GetAppClassName(); }, nullptr,
          "readonly className: string")
      .Property<std::string>(
          "label", [](Tv8Context*, TApplication* app) { return app->GetLabel(); },
          [](Tv8Context*, TApplication* app, const std::string& value) { app->SetLabel(value); }, "label: string")
      .Property<Variant>(
          "icon",
          [](Tv8Context*, TApplication* app) {
            // Reading answers the icon's name even after an icon object was assigned; a script
            // that needs the object has to query for it.
            RefPtr<IIcon> icon = app->GetIcon();
            return icon ? Variant(icon->Name()) : Variant();
          },
          [](Tv8Context*, TApplication* app, const Variant& value) { TAppJS::_set_icon(app, value); }, "icon: string")
      .Property<Variant>(
          "base",
          [](Tv8Context*, TApplication* app) {
            // The getter answers an application object, also when the base was assigned by name.
            // Since the setter accepts more types than the getter returns, the declaration is
            // split into a get and a set half.
            RefPtr<IApplication> base = app->GetBaseApp();
            return TTypeHelper::ObjectAsVariant(base ? dynamic_cast<Tv8Object*>(base->_obj()) : nullptr);
          },
          [](Tv8Context*, TApplication* app, const Variant& value) { TAppJS::_set_base(app, value); },
          "get base(): App")
      // A set accessor carries no result type in a declaration.
      .TypeDefine("set base(b: App | string)")
      .Property<RefPtr<TApplications>>(
          "children", [](Tv8Context*, TApplication* app) { return RefPtr<TApplications>(app->Children()); }, nullptr,
          "readonly children: Apps")
      .Property<std::string>(
          "path", [](Tv8Context*, TApplication* app) { return app->CacheDir(); }, nullptr, "readonly path: string")
      .Property<Variant>(
          "views",
          [](Tv8Context*, TApplication* app) {
            std::vector<Variant> views;
            // TopmostViews is asked only when there are such views; otherwise the script gets an
            // empty array, not undefined. The array is built for this read, so changing it does
            // not touch the application's views.
            if (app->HasTopmostViews())
              for (TUIView* view : app->TopmostViews()) views.push_back(TTypeHelper::ObjectAsVariant(view));
            return VarArrayOf(views);
          },
          nullptr, "readonly views: View[]")
      .StaticProperty<RefPtr<TDataRecordsArray>>("__instances", RunningInstances, nullptr)
      .StaticFunction<std::string, std::string, std::string, std::string, bool>("__runOnServer", RunOnServer)
      .StaticFunction<std::string, std::string, std::string, std::string, bool>("__runOnServerAsync", RunOnServerAsync,
                                                                                std::string(), kAsync)
      .StaticFunction<void>(
          "resetServerAppRunners",
          [](Tv8Context* context) { ScriptRole<TSessionLoginState>(context).op()->ResetAppRunners(); },
          "resetServerAppRunners(): any")
      .Function<void, TRest<Variant>>("onServerMessage", IgnoreAll)
      .Function<void, TRest<Variant>>("onNotification", IgnoreAll)
      .Function<Variant, std::string, Variant>(
          "event",
          [](Tv8Context*, TApplication* app, const std::string& name, const Variant& handler) {
            // The event name is passed on as it is, without a check against known events. A
            // missing handler arrives as nil.
            return app->Event(name, HandlerOf(handler, "event"));
          },
          "event( name: string, handler: ()=>any ): any ")
      .Function<Variant, Variant>(
          "activate",
          [](Tv8Context*, TApplication* app, const Variant& handler) {
            // One function serves both declared forms: activate(f) hands over a handler, and
            // activate() performs the activation. Passing undefined or null counts as the second
            // form. The cast below spells out the pointer type, because a bare nullptr fits any
            // pointer parameter when an overload is chosen.
            if (VarHasValue(handler)) return app->Activate(HandlerOf(handler, "activate"));
            app->Activate(static_cast<TUIView*>(nullptr), nullptr, nullptr);
            return Variant();
          },
          "activate( handler: (e: AppEvent)=> any ): any")
      .TypeDefine("activate(): void")
      .Function<Variant, Variant>(
          "close",
          [](Tv8Context* context, TApplication* app, const Variant& handler) {
            // With a handler nothing is closed: the handler is only set. Without one the closing
            // starts, and the promise is returned as a Variant marked varJsPromise, because the
            // two forms share one result type.
            if (VarHasValue(handler)) return app->Close(HandlerOf(handler, "close"));
            return Variant::FromInterface(RefPtr<IInterface>(TAppJS::_close(context, app).get()), varJsPromise);
          },
          "close( handler: (e: AppCloseEvent)=> any ): any")
      // Promise needs its type argument in a declaration.
      .TypeDefine("close(): Promise<any>")
      .Function<Variant, Variant>("click", MouseSetterOf(&TApplication::Click, "click"),
                                  "click( handler: (e: AppMouseEvent)=> any ): any")
      .TypeDefine("click(): void")
      .Function<Variant, Variant>("dblClick", MouseSetterOf(&TApplication::DblClick, "dblClick"),
                                  "dblClick( handler: (e: AppMouseEvent)=> any ): any")
      .TypeDefine("dblClick(): void")
      .Function<Variant, Variant>("doubleClick", MouseSetterOf(&TApplication::DblClick, "doubleClick"),
                                  "doubleClick( handler: (e: AppMouseEvent)=> any ): any")
      .TypeDefine("doubleClick(): void")
      .Function<Variant, Variant>("contextMenu", SetterOf(&TApplication::ContextMenu, "contextMenu"),
                                  "contextMenu( handler: (e: AppMouseEvent)=> any ): any")
      .Function<Variant, Variant>("keyDown", SetterOf(&TApplication::KeyDown, "keyDown"),
                                  "keyDown( handler: (e: AppKeyEvent)=> any ): any")
      .Property<RefPtr<TLocalStorageJS>>(
          "localStorage",
          [](Tv8Context* context, TApplication* app) {
            // A new storage object is made on each read, with the name the application has at that
            // moment, so a changed name takes effect with the next read of the property.
            return RefPtr<TLocalStorageJS>(
                New<TLocalStorageJS>(ScriptRole<TSessionCachesAndSettings>(context), app->GetName()));
          },
          nullptr, "readonly localStorage: LocalStorage")
      .Property<RefPtr<TSessionStorageJS>>(
          "sessionStorage",
          [](Tv8Context* context, TApplication* app) {
            // Built on each read from the current name, like localStorage.
            return RefPtr<TSessionStorageJS>(
                New<TSessionStorageJS>(ScriptRole<TSessionCachesAndSettings>(context), app->GetName()));
          },
          nullptr, "readonly sessionStorage: SessionStorage")
      .Inherits(parent);
}

}  // namespace velmoran
