/*
 * Lists the script classes of the user-interface group as data for the registry and supplies the
 * type texts that do not come from a member chain. A row ties a script name to its base class, a
 * native type and the function that registers its members. Some rows also carry a declaration
 * function, which is handed a class template but ignores it where it is defined here, because the
 * text is fixed.
 */
#include "client/script_api/ui/ui_rows.h"

#include "client/application/ui/attributes/ui_font.h"
#include "client/script_api/chain/interface_declarations.h"
#include "client/script_api/ui/font_js.h"
#include "client/application/ui/navigation/ui_navigation.h"
#include "client/application/ui/ui_manager.h"
#include "client/application/ui/ui_view.h"
#include "client/script_api/ui/navigation_js.h"
#include "client/script_api/ui/ui_js.h"
#include "client/script_api/ui/view_js.h"

namespace velmoran {

namespace {

// Describes the plain object a script may assign to a view's margins. The sides are optional
// because SetMarginsFrom in view_js.cpp changes just those that have a value.
std::string MarginsDeclaration(const TClassTemplate&) {
  return FixedInterface({"declare interface MarginsIntf {", "  left?: number | string | 0;",
                         "  top?: number | string | 0;", "  right?: number | string | 0;",
                         "  bottom?: number | string | 0;"});
}

std::string FontDeclaration(const TClassTemplate&) {
  return FixedInterface({"declare interface FontIntf {", "  name?: string;", "  size?: number;",
                         "  style?: FontStyle | FontStyleIntf;"});
}

// The cursor codes are the host's own: plain numbers for scripts.
std::string CursorDeclaration(const TClassTemplate&) { return "declare type Cursor = number;\r\n\r\n"; }

}  // namespace

// TopmostView names View as its base, and its chain asks the engine for that class by name, so
// keep the View row ahead of it and the two spellings equal.
std::vector<TScriptClassRow> UIClassRows() {
  return {
      {"UI", "", &kNative<TUIManager>, &RegisterUIChain, &CursorDeclaration},
      {"UISession", "", &kNative<TUISession>, &RegisterUISessionChain},
      {"UINavigation", "", &kNative<TUINavigation>, &RegisterUINavigationChain},
      {"UINavigationNode", "", &kNative<TUINavigationNode>, &RegisterUINavigationNodeChain},
      {"UINavigationNodes", "", &kNative<TUINavigationNodes>, &RegisterUINavigationNodesChain},
      {"UIMainView", "", &kNative<TUIMainView>, &RegisterUIMainViewChain},
      {"UIToolbar", "", &kNative<TUIToolbar>, &RegisterUIToolbarChain},
      {"UIMainMenu", "", &kNative<TUIMainMenu>, &RegisterUIMainMenuChain},
      {"UIMessages", "", &kNative<TUIMessages>, &RegisterUIMessagesChain},
      {"UIStatus", "", &kNative<TUIStatusBar>, &RegisterUIStatusChain},
      {"View", "", &kNative<TUIView>, &RegisterViewChain},
      {"TopmostView", "View", &kNative<TUITopmostView>, &RegisterTopmostViewChain},
      {"Margins", "", &kNative<TUIMargins>, &RegisterMarginsChain, &MarginsDeclaration},
      {"Font", "", &kNative<TUIFont>, &RegisterFontChain, &FontDeclaration},
      {"FontStyle", "", &kNative<TUIFontStyle>, &RegisterFontStyleChain, &PlainGeneratedInterface},
  };
}

}  // namespace velmoran
