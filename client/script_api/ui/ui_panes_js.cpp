// The script classes of the panes that the UI object hands out: the main view, the toolbar,
// the main menu, the messages pane and the status bar.
#include "client/application/ui/ui_manager.h"
#include "client/binding/engine/script_error.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/script_api/ui/navigation_js.h"
#include "client/session/roles/script_host.h"
#include "common/base/var_utils.h"

namespace velmoran {

namespace {

// The members of a pane with a visibility flag: show, hide and visible.
template <class T>
TClassTemplateOf<T>& VisibleMembers(TClassTemplateOf<T>& tmpl) {
  // The three members share one flag, so show() equals visible = true and hide() equals visible =
  // false. The "template" keyword is required because the type of tmpl depends on T. The returned
  // reference lets a caller go on adding members.
  return tmpl.template Function<void>("show", [](Tv8Context*, T* pane) { pane->Visible(true); }, "show(): void")
      .template Function<void>("hide", [](Tv8Context*, T* pane) { pane->Visible(false); }, "hide(): void")
      .template Property<bool>(
          "visible", [](Tv8Context*, T* pane) { return pane->Visible(); },
          [](Tv8Context*, T* pane, const bool& value) { pane->Visible(value); }, "visible: boolean");
}

// A message of that kind to the session's error routine, with up to 5 frames of the script's
// call stack for warnings and errors.
TMethodHandler<TUIMessages, void, Variant, Variant> MessageOf(int32_t kind) {
  // The kind is copied into the lambda, which is called long after MessageOf has returned.
  return [kind](Tv8Context* context, TUIMessages*, const Variant& text, const Variant& clickHandler) {
    constexpr int32_t kStackDepth = 5;
    // The pane itself is not used: the message goes to the script host of the calling context.
    // Text without a value becomes "", and the click handler is passed on as it came, also when it
    // was omitted.
    ScriptRole<TSessionScriptHost>(context).Error(kind, V2Str(text, std::string()), clickHandler, kStackDepth);
  };
}

}  // namespace

// Has locking but no visibility members, which is why VisibleMembers is not applied here.
void RegisterUIMainViewChain(Tv8Engine& engine) {
  using T = TUIMainView;
  ScriptClassOf<T>(engine, "UIMainView")
      .New<>([](Tv8Context*, const std::string&, void*) -> T* {
        RaiseScriptRefusal("Cannot create UIMainView on its own. Use ui.view instead.");
      })
      .Function<void>("lock", [](Tv8Context*, T* view) { view->LockUI(); }, "lock(): void")
      .Function<void>("unlock", [](Tv8Context*, T* view) { view->UnlockUI(); }, "unlock(): void");
}

void RegisterUIToolbarChain(Tv8Engine& engine) {
  // Kept as a reference so that VisibleMembers extends this same class and can deduce the pane
  // type from it.
  auto& tmpl = ScriptClassOf<TUIToolbar>(engine, "UIToolbar").New<>([](Tv8Context*, const std::string&, void*) -> TUIToolbar* {
    RaiseScriptRefusal("Cannot create UIToolbar on its own. Use ui.Toolbar instead.");
  });
  VisibleMembers(tmpl);
}

void RegisterUIMainMenuChain(Tv8Engine& engine) {
  auto& tmpl =
      ScriptClassOf<TUIMainMenu>(engine, "UIMainMenu").New<>([](Tv8Context*, const std::string&, void*) -> TUIMainMenu* {
        RaiseScriptRefusal("Cannot create UIMainMenu on its own. Use ui.mainMenu instead.");
      });
  VisibleMembers(tmpl);
}

void RegisterUIMessagesChain(Tv8Engine& engine) {
  auto& tmpl =
      ScriptClassOf<TUIMessages>(engine, "UIMessages").New<>([](Tv8Context*, const std::string&, void*) -> TUIMessages* {
        RaiseScriptRefusal("Cannot create UIMessages on its own. Use ui.messages instead.");
      });
  // The kinds 0, 1 and 2 stand for information, warning and error. They are the only difference
  // between the three members, so a change to MessageOf affects them together.
  VisibleMembers(tmpl)
      .template Function<void, Variant, Variant>("addInfo", MessageOf(0),
                                                 "addInfo(text: any, clickHandler?: ()=>any): void")
      .template Function<void, Variant, Variant>("addWarning", MessageOf(1),
                                                 "addWarning(text: any, clickHandler?: ()=>any): void")
      .template Function<void, Variant, Variant>("addError", MessageOf(2),
                                                 "addError(text: any, clickHandler?: ()=>any): void");
}

void RegisterUIStatusChain(Tv8Engine& engine) {
  auto& tmpl =
      ScriptClassOf<TUIStatusBar>(engine, "UIStatus").New<>([](Tv8Context*, const std::string&, void*) -> TUIStatusBar* {
        RaiseScriptRefusal("Cannot create UIStatus on its own. Use ui.status instead.");
      });
  // "text" is a method and not a property: a script can set the status but gets no value back. The
  // visibility members are added to the same class afterwards.
  tmpl.Function<void, std::string>(
      "text", [](Tv8Context*, TUIStatusBar* bar, const std::string& text) { bar->Status(text); },
      "text( status: string ): void");
  VisibleMembers(tmpl);
}

}  // namespace velmoran
