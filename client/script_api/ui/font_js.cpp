/*
 * Binds three native value classes to script: margins, fonts and font styles. Each constructor
 * creates its object through the session's script host, fills it with setters and hands the
 * reference over to script. Properties forward straight to the native getters and setters, so the
 * native object holds all the state, and a font refers to its style as an object of its own. The
 * three registrations share no state with each other.
 */
#include "client/script_api/ui/font_js.h"

#include "client/application/ui/attributes/ui_font.h"
#include "client/application/ui/attributes/ui_script_values.h"
#include "client/binding/engine/type_helper.h"
#include "client/script_api/attributes/attribute_js.h"
#include "client/script_api/attributes/design_properties.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/script_host.h"
#include "common/base/var_utils.h"

namespace velmoran {

void RegisterMarginsChain(Tv8Engine& engine) {
  using T = TUIMargins;
  // Sides stay variants from end to end, because each may be a number or text. Nothing is
  // converted here, so a text reaches the setter as text.
  ScriptClassOf<T>(engine, "Margins")
      .New<Variant, Variant, Variant, Variant>(
          [](Tv8Context* context, const std::string&, void*, const Variant& left, const Variant& top,
             const Variant& right, const Variant& bottom) -> T* {
            // Null and empty sides become the integer 0, so a left side of 5 with the other three
            // empty gives 5, 0, 0, 0. This holds for the constructor only: the property setters
            // pass on what they get, null included.
            auto zeroOr = [](const Variant& v) { return VarIsNullOrEmpty(v) ? Variant(int32_t{0}) : v; };
            // The RefPtr owns the object while the setters run, so an exception in one of them
            // releases it. HandOverToScript takes that reference by move, and m must not be used
            // afterwards.
            RefPtr<T> m = ScriptRole<TSessionScriptHost>(context).NewV8Object<T>();
            m->SetLeft(zeroOr(left));
            m->SetTop(zeroOr(top));
            m->SetRight(zeroOr(right));
            m->SetBottom(zeroOr(bottom));
            return HandOverToScript(std::move(m));
          },
          "constructor( left: number | string, top: number | string, right: number | string, bottom: number | "
          "string ) ")
      .Function<Variant>("__designProperties",
                         [](Tv8Context* c, T* m) {
                           // Each class passes its own script name together with its own source; a
                           // registration copied from this one has to change both.
                           return DesignPropertiesOf(c, m, "__view.margins.__DesignProperties.js",
                                                     MarginsDesignSource(), true);
                         })
      .Property<Variant>(
          "bottom", [](Tv8Context*, T* m) { return m->GetBottom(); },
          [](Tv8Context*, T* m, const Variant& v) { m->SetBottom(v); }, "bottom: number | string")
      .Property<Variant>(
          "right", [](Tv8Context*, T* m) { return m->GetRight(); },
          [](Tv8Context*, T* m, const Variant& v) { m->SetRight(v); }, "right: number | string")
      .Property<Variant>(
          "top", [](Tv8Context*, T* m) { return m->GetTop(); },
          [](Tv8Context*, T* m, const Variant& v) { m->SetTop(v); }, "top: number | string")
      .Property<Variant>(
          "left", [](Tv8Context*, T* m) { return m->GetLeft(); },
          [](Tv8Context*, T* m, const Variant& v) { m->SetLeft(v); }, "left: number | string");
}

void RegisterFontChain(Tv8Engine& engine) {
  using T = TUIFont;
  ScriptClassOf<T>(engine, "Font")
      .New<std::string, Variant, Variant, Variant>(
          [](Tv8Context* context, const std::string&, void*, const std::string& name, const Variant& size,
             const Variant&, const Variant& style) -> T* {
            // ScriptRole yields a host that is used without a test, so constructing a font needs a
            // context that has the session role.
            RefPtr<T> font = ScriptRole<TSessionScriptHost>(context).NewV8Object<T>();
            font->SetName(name);
            // A missing size falls back to kDefaultFontSize. The size property has no such
            // fallback, since its setter already receives an int32_t.
            font->SetSize(V2Int(size, kDefaultFontSize));
            // A value that holds no FontStyle gives null here, so the font is created without a
            // style and no error is raised.
            font->SetStyle(TTypeHelper::VariantAsObject<TUIFontStyle>(style));
            return HandOverToScript(std::move(font));
          },
          "constructor( name: string, size: number, color: string, style: FontStyle )")
      .Function<Variant>("__designProperties",
                         [](Tv8Context* c, T* f) {
                           // Unlike ScriptRole, this lookup may give null, and the list of font
                           // names is then empty. The source is built on every call, so it carries
                           // the fonts known at that moment.
                           auto* session = FindScriptRole<TSessionCachesAndSettings>(c);
                           return DesignPropertiesOf(c, f, "__view.font.__DesignProperties.js",
                                                     FontDesignSource(session ? session->AvailableFonts()
                                                                              : std::vector<std::string>()),
                                                     true);
                         })
      .Property<std::string>(
          "name", [](Tv8Context*, T* f) { return f->GetName(); },
          [](Tv8Context*, T* f, const std::string& v) { f->SetName(v); }, "name: string")
      .Property<int32_t>(
          "size", [](Tv8Context*, T* f) { return f->GetSize(); },
          [](Tv8Context*, T* f, const int32_t& v) { f->SetSize(v); }, "size: number")
      .Property<Variant>(
          "style", [](Tv8Context*, T* f) { return TTypeHelper::ObjectAsVariant(f->GetStyle()); },
          [](Tv8Context* context, T* f, const Variant& v) {
            // IsFontStyleObject both tests the value and fills style, and the RefPtr keeps that
            // object alive until the font has taken it. Whatever fails the test clears the font's
            // style without an error, so assigning null or a number removes it.
            RefPtr<TUIFontStyle> style;
            if (TUIFontStyle::IsFontStyleObject(&ScriptRole<TSessionScriptHost>(context), v, style))
              f->SetStyle(style.get());
            else
              f->SetStyle(nullptr);
          },
          "style: FontStyle ");
}

void RegisterFontStyleChain(Tv8Engine& engine) {
  using T = TUIFontStyle;
  // The four flags are typed bool, so conversion is done before the constructor body runs, and no
  // value needs a default as the margins do.
  ScriptClassOf<T>(engine, "FontStyle")
      .New<bool, bool, bool, bool>(
          [](Tv8Context* context, const std::string&, void*, const bool& bold, const bool& italic,
             const bool& underline, const bool& strikethrough) -> T* {
            RefPtr<T> style = ScriptRole<TSessionScriptHost>(context).NewV8Object<T>();
            style->SetBold(bold);
            style->SetItalic(italic);
            style->SetUnderline(underline);
            // Script says strikethrough where the native class says Strikeout. The property below
            // maps the names the same way, so constructor and property reach the same flag.
            style->SetStrikeout(strikethrough);
            return HandOverToScript(std::move(style));
          },
          "constructor( bold: boolean, italic: boolean, underline: boolean, strikethrough: boolean )")
      .Function<Variant>("__designProperties",
                         [](Tv8Context* c, T* s) {
                           return DesignPropertiesOf(c, s, "__view.font.style.__DesignProperties.js",
                                                     FontStyleDesignSource(), true);
                         })
      .Property<bool>(
          "strikethrough", [](Tv8Context*, T* s) { return s->GetStrikeout(); },
          [](Tv8Context*, T* s, const bool& v) { s->SetStrikeout(v); }, "strikethrough: boolean")
      .Property<bool>(
          "underline", [](Tv8Context*, T* s) { return s->GetUnderline(); },
          [](Tv8Context*, T* s, const bool& v) { s->SetUnderline(v); }, "underline: boolean")
      .Property<bool>(
          "italic", [](Tv8Context*, T* s) { return s->GetItalic(); },
          [](Tv8Context*, T* s, const bool& v) { s->SetItalic(v); }, "italic: boolean")
      .Property<bool>(
          "bold", [](Tv8Context*, T* s) { return s->GetBold(); },
          [](Tv8Context*, T* s, const bool& v) { s->SetBold(v); }, "bold: boolean");
}

}  // namespace velmoran
