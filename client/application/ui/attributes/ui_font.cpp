/*
 * Stores fonts, font styles and margins, reads them from script objects and writes a font back as
 * script text. The recognising functions share a native object when there is one and otherwise
 * build a new one in the session from the members of a plain script object. A font owns its style,
 * which GetStyle makes when it is first needed. Setters test a frozen flag before they store, and
 * the shared objects behind Empty have that flag set.
 */
#include "client/application/ui/attributes/ui_font.h"

#include "client/application/ui/attributes/ui_script_values.h"
#include "client/binding/engine/type_helper.h"
#include "client/session/roles/script_host.h"
#include "common/base/format.h"
#include "platform/ascii_text.h"
#include "common/base/var_utils.h"
#include "platform/exception.h"

namespace velmoran {

namespace {
const char* const kFrozen = "The shared empty %s cannot be changed.";
}

// ---- TUIFontStyle ---------------------------------------------------------------------------

void TUIFontStyle::CheckWritable() const {
  // The style has a flag of its own because callers reach it through GetStyle and set it without
  // passing through the font's check.
  if (fFrozen) throw Exception(Format(kFrozen, {std::string("font style")}));
}

void TUIFontStyle::SetBold(bool value) {
  CheckWritable();
  _bold = value;
}
void TUIFontStyle::SetItalic(bool value) {
  CheckWritable();
  _italic = value;
}
void TUIFontStyle::SetStrikeout(bool value) {
  CheckWritable();
  _strikeout = value;
}
void TUIFontStyle::SetUnderline(bool value) {
  CheckWritable();
  _underline = value;
}

// Goes through the virtual getters and setters, so styles that forward their flags are read and
// written correctly. On a frozen style the first setter raises before any flag has changed.
void TUIFontStyle::Assign(TUIFontStyle* source) {
  SetBold(source && source->GetBold());
  SetItalic(source && source->GetItalic());
  SetUnderline(source && source->GetUnderline());
  SetStrikeout(source && source->GetStrikeout());
}

bool TUIFontStyle::IsFontStyleObject(TSessionScriptHost* session, const Variant& value, RefPtr<TUIFontStyle>& style) {
  if (auto* existing = TTypeHelper::VariantAsObject<TUIFontStyle>(value)) {
    style = RefPtr<TUIFontStyle>(existing);
    return true;
  }
  Tv8JsObject* object = PlainScriptObjectOf(value);
  if (!object || !session) return false;
  const Variant bold = ScriptMember(object, "bold");
  const Variant italic = ScriptMember(object, "italic");
  const Variant underline = ScriptMember(object, "underline");
  const Variant strikethrough = ScriptMember(object, "strikethrough");
  // At least one known member must be present, so { bold: true } gives a style with the other
  // three flags off, while an empty object is refused.
  if (VarIsClear(bold) && VarIsClear(italic) && VarIsClear(underline) && VarIsClear(strikethrough)) return false;
  style = session->NewV8Object<TUIFontStyle>();
  style->SetBold(V2Bool(bold, false));
  style->SetItalic(V2Bool(italic, false));
  style->SetUnderline(V2Bool(underline, false));
  style->SetStrikeout(V2Bool(strikethrough, false));
  return true;
}

// ---- TUIFont --------------------------------------------------------------------------------

void TUIFont::CheckWritable() const {
  if (fFrozen) throw Exception(Format(kFrozen, {std::string("font")}));
}

void TUIFont::SetName(const std::string& value) {
  CheckWritable();
  _name = value;
}

void TUIFont::SetSize(int32_t value) {
  CheckWritable();
  _size = value;
}

RefPtr<TUIFontStyle> TUIFont::NewStyle() {
  return RefPtr<TUIFontStyle>(New<TUIFontStyle>(js_context(), nullptr, this));
}

// The font holds the reference. A caller that needs the style beyond a SetStyle(nullptr) or
// Assign(nullptr) must keep its own.
TUIFontStyle* TUIFont::GetStyle() {
  if (!_style) {
    _style = NewStyle();
    // Set here as well, so that a style from an overriding NewStyle is bound to the font's context
    // too.
    _style->js_context(js_context());
    // A style first made on a frozen font must refuse changes just as the font does.
    _style->fFrozen = fFrozen;
  }
  return _style.get();
}

void TUIFont::SetStyle(TUIFontStyle* style) {
  CheckWritable();
  if (!style) {
    // The next GetStyle makes a new style with every flag off.
    _style = nullptr;
    return;
  }
  if (style == _style.get()) return;
  // The flags are copied into the font's own style, so later changes to the given object do not
  // reach this font.
  GetStyle()->Assign(style);
}

void TUIFont::Assign(TUIFont* source) {
  CheckWritable();
  if (!source) {
    _name = kDefaultFontName;
    _size = kDefaultFontSize;
    _style = nullptr;
    return;
  }
  // Reads the stored fields, not the virtual getters, so a source that forwards its getters
  // elsewhere gives only what it stores itself.
  _name = source->_name;
  _size = source->_size;
  // The stored style is passed rather than GetStyle, so a source without one drops the style here
  // instead of creating one in the source.
  SetStyle(source->_style.get());
}

// Returns the members without the surrounding braces. Arial at size 12 in bold gives the quoted
// name, then size: 12, then style: { bold: true }, joined by commas.
std::string TUIFont::JavascriptProperites() {
  std::vector<std::string> members;
  const std::string name = GetName();
  // The comparison ignores case, so "tahoma" counts as the default and is left out.
  if (!name.empty() && !AsciiSameText(name, kDefaultFontName)) members.push_back("name: " + QuotedJsString(name));
  const int32_t size = GetSize();
  // Both 0 and the default 10 are left out; IsFontObject gives 10 when "size" is missing.
  if (size != 0 && size != kDefaultFontSize) members.push_back("size: " + std::to_string(size));
  // Creates the style if there was none, so StoredStyle is no longer nil after this call.
  TUIFontStyle* style = GetStyle();
  std::vector<std::string> flags;
  if (style->GetBold()) flags.emplace_back("bold: true");
  if (style->GetItalic()) flags.emplace_back("italic: true");
  if (style->GetUnderline()) flags.emplace_back("underline: true");
  if (style->GetStrikeout()) flags.emplace_back("strikethrough: true");
  if (!flags.empty()) members.push_back("style: { " + JoinTexts(flags, ", ") + " }");
  return JoinTexts(members, ", ");
}

bool TUIFont::IsFontObject(TSessionScriptHost* session, const Variant& value, RefPtr<TUIFont>& font) {
  if (auto* existing = TTypeHelper::VariantAsObject<TUIFont>(value)) {
    font = RefPtr<TUIFont>(existing);
    return true;
  }
  Tv8JsObject* object = PlainScriptObjectOf(value);
  if (!object || !session) return false;
  const Variant name = ScriptMember(object, "name");
  const Variant size = ScriptMember(object, "size");
  const Variant style = ScriptMember(object, "style");
  if (VarIsClear(name) && VarIsClear(size) && VarIsClear(style)) return false;
  font = session->NewV8Object<TUIFont>();
  font->SetName(V2Str(name));
  font->SetSize(V2Int(size, kDefaultFontSize));
  // A "style" member that is missing or not recognised does not refuse the font; its style stays
  // unset until GetStyle makes one.
  RefPtr<TUIFontStyle> fontStyle;
  // The style read from "style" becomes the font's own (shared, not copied): later changes
  // of that object reach the font.
  if (TUIFontStyle::IsFontStyleObject(session, style, fontStyle)) font->_style = fontStyle;
  return true;
}

TUIFont* TUIFont::Empty() {
  static const RefPtr<TUIFont> empty = [] {
    RefPtr<TUIFont> font(New<TUIFont>());
    // Made up front, so that later readers of the shared font do not have to create it.
    font->GetStyle();
    font->fFrozen = true;
    // Needed separately: the style was made while the font was still writable and copied that
    // state.
    font->_style->fFrozen = true;
    return font;
  }();
  return empty.get();
}

// ---- TUIMargins -----------------------------------------------------------------------------

Variant TUIMargins::SideValue(const TUISize& side) {
  // Only the answer becomes 0; the stored side stays unset.
  Variant value = side.Get();
  if (value.IsNull() || value.IsEmpty()) return Variant(int32_t{0});
  return value;
}

void TUIMargins::SetSide(TUISize& side, const Variant& value) {
  if (fFrozen) throw Exception(Format(kFrozen, {std::string("margins")}));
  side.Set(value);
}

void TUIMargins::Assign(TUIMargins* source) {
  // Tested before the frozen flag, so a null source is harmless even on the shared empty margins.
  if (!source) return;
  if (fFrozen) throw Exception(Format(kFrozen, {std::string("margins")}));
  // Copies the sizes as stored, so a side unset in the source ends up unset here rather than as 0.
  __left = source->__left;
  __top = source->__top;
  __right = source->__right;
  __bottom = source->__bottom;
}

bool TUIMargins::IsMarginsObject(TSessionScriptHost* session, const Variant& value, RefPtr<TUIMargins>& margins) {
  if (auto* existing = TTypeHelper::VariantAsObject<TUIMargins>(value)) {
    margins = RefPtr<TUIMargins>(existing);
    return true;
  }
  Tv8JsObject* object = PlainScriptObjectOf(value);
  if (!object || !session) return false;
  // Unlike fonts and styles, no member is required: an empty object gives margins with every side
  // unset.
  RefPtr<TUIMargins> result = session->NewV8Object<TUIMargins>();
  const Variant left = ScriptMember(object, "left");
  const Variant top = ScriptMember(object, "top");
  const Variant right = ScriptMember(object, "right");
  const Variant bottom = ScriptMember(object, "bottom");
  // Only sides with a value are set, so { left: 5 } leaves the other three unset, and they read as
  // 0.
  if (VarHasValue(left)) result->SetLeft(left);
  if (VarHasValue(top)) result->SetTop(top);
  if (VarHasValue(right)) result->SetRight(right);
  if (VarHasValue(bottom)) result->SetBottom(bottom);
  // Handed over last, so the caller's pointer keeps its old object if a setter raises.
  margins = std::move(result);
  return true;
}

TUIMargins* TUIMargins::Empty() {
  // Built once on the first call; the static reference keeps the object alive for the raw pointers
  // given out.
  static const RefPtr<TUIMargins> empty = [] {
    RefPtr<TUIMargins> margins(New<TUIMargins>());
    margins->fFrozen = true;
    return margins;
  }();
  return empty.get();
}

}  // namespace velmoran
