#include "client/script_api/ui/ui_rows.h"

#include "client/application/ui/attributes/ui_font.h"
#include "client/script_api/chain/interface_declarations.h"
#include "client/script_api/ui/font_js.h"

namespace velmoran {

namespace {

std::string MarginsDeclaration(const TClassTemplate&) {
  return FixedInterface({"declare interface MarginsIntf {", "  left?: number | string | 0;",
                         "  top?: number | string | 0;", "  right?: number | string | 0;",
                         "  bottom?: number | string | 0;"});
}

std::string FontDeclaration(const TClassTemplate&) {
  return FixedInterface({"declare interface FontIntf {", "  name?: string;", "  size?: number;",
                         "  style?: FontStyle | FontStyleIntf;"});
}

}  // namespace

std::vector<TScriptClassRow> UIClassRows() {
  return {
      {"UI", "", kStandIn, nullptr},
      {"UISession", "", kStandIn, nullptr},
      {"UINavigation", "", kStandIn, nullptr},
      {"UINavigationNode", "", kStandIn, nullptr},
      {"UINavigationNodes", "", kStandIn, nullptr},
      {"UIMainView", "", kStandIn, nullptr},
      {"UIToolbar", "", kStandIn, nullptr},
      {"UIMainMenu", "", kStandIn, nullptr},
      {"UIMessages", "", kStandIn, nullptr},
      {"UIStatus", "", kStandIn, nullptr},
      {"View", "", kStandIn, nullptr},
      {"TopmostView", "View", kStandIn, nullptr},
      {"Margins", "", &kNative<TUIMargins>, &RegisterMarginsChain, &MarginsDeclaration},
      {"Font", "", &kNative<TUIFont>, &RegisterFontChain, &FontDeclaration},
      {"FontStyle", "", &kNative<TUIFontStyle>, &RegisterFontStyleChain, &PlainGeneratedInterface},
  };
}

}  // namespace velmoran
