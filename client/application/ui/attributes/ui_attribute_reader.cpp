// The dictionary reader of attributes: a plain script object such as
// { name: 'city', label: 'City', width: '20ch', values: [ 'Bern', 'Basel' ] } becomes an
// attribute of the session's script context. Members are stored into the fields directly:
// reading raises no change codes and calls no setter or handler of the new attribute.
#include "client/application/ui/attributes/ui_attribute.h"
#include "client/application/ui/attributes/ui_attribute_kinds.h"
#include "client/application/ui/attributes/ui_script_values.h"
#include "client/binding/engine/type_helper.h"
#include "client/session/roles/script_host.h"
#include "common/base/var_utils.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// Means "member not given". A member written as false or 0 is given, so it isn't overridden by the
// defaults of a bound field.
bool Undefined(const Variant& value) { return value.IsEmpty(); }
// Booleans are ruled out by name so that a member such as margins: true isn't taken for the number
// 1.
bool IsNumber(const Variant& value) { return VarTypeIsNumeric(value.Type()) && value.Type() != varBoolean; }

// The members of which at least one makes a script object an attribute dictionary. A sheet's
// script text names its active page "activePage", which tells as well: a sheet written
// without name or caption reads back with its active page.
const char* const kTellingMembers[] = {
    "name",      "caption",  "text",          "label",         "labelWidth", "labelAlignment", "hint",
    "type",      "readOnly", "visible",       "enabled",       "alignment",  "background",     "foreground",
    "value",     "values",   "getValue",      "setValue",      "attributes", "subattributes",  "click",
    "doubleClick", "dblClick", "buttonClick", "keyDown",       "change",     "font",           "margins",
    "activePageIndex", "pages", "border",     "borderColor",   "header",     "headerBackground", "options",
    "activePage"};

}  // namespace

// Turns a script value into an attribute. The result is assigned only on the paths that return
// true; when Read returns false or throws, the caller's reference is as it was before.
struct TUIAttributeReader {
  static bool Read(TSessionScriptHost* session, const Variant& value, RefPtr<TUIAttribute>& result, int32_t kind);
};

bool TUIAttribute::IsAttributeObject(TSessionScriptHost* session, const Variant& value, RefPtr<TUIAttribute>& attribute,
                                     int32_t kind) {
  return TUIAttributeReader::Read(session, value, attribute, kind);
}

bool TUIAttributeReader::Read(TSessionScriptHost* session, const Variant& value, RefPtr<TUIAttribute>& result,
                              int32_t kind) {
  // A value that already is an attribute is shared, not copied. The kind akField accepts an
  // attribute of any kind; another kind must match exactly, so a button where a panel is asked for
  // gives false and isn't tried as a dictionary.
  if (auto* existing = TTypeHelper::VariantAsObject<TUIAttribute>(value)) {
    if (kind == akField || existing->GetKind() == kind) {
      result = RefPtr<TUIAttribute>(existing);
      return true;
    }
    return false;
  }
  Tv8JsObject* dict = PlainScriptObjectOf(value);
  if (!dict || !session) return false;
  auto member = [dict](const char* name) { return ScriptMember(dict, name); };

  // One telling member is enough. An object such as { kind: 1, width: 5 } is refused, since
  // neither member is in the list.
  bool telling = false;
  for (const char* name : kTellingMembers)
    if (!Undefined(member(name))) {
      telling = true;
      break;
    }
  if (!telling) return false;

  const Variant kindValue = member("kind");
  // A numeric kind member overrides the kind the caller asked for; one that isn't a number is
  // ignored.
  int32_t cls = kind;
  if (IsNumber(kindValue)) {
    const double number = V2Float(kindValue, -1);
    // Fractions are refused as well as numbers out of range: 2.5 differs from its whole part 2 and
    // throws, as do -1 and 7. The range is tested first, so a huge number is never cast.
    if (number < 0 || number > 6 || number != static_cast<double>(static_cast<int32_t>(number)))
      throw Exception(kInvalidKindText);
    cls = static_cast<int32_t>(number);
  }
  RefPtr<TUIAttribute> a = NewAttributeOfKind(session, cls);
  // Reached when the dictionary has no numeric kind and the caller's own number has no class.
  if (!a) throw Exception(kInvalidKindText);

  // The members held in non-const variables are those that the bound field or a kind-specific
  // member may still fill in or replace before they are stored.
  Variant name = member("name");
  Variant label = member("label");
  Variant type = member("type");
  Variant defaultValue = member("defaultValue");
  Variant width = member("width");
  Variant height = member("height");
  Variant formatDisplay = member("formatDisplay");
  Variant formatEdit = member("formatEdit");
  const Variant format = member("format");
  const Variant plainValue = member("value");
  const Variant values = member("values");

  const Variant getValue = member("getValue");  // holds the handle the getter points into
  Tv8Callable* valueGetter = ScriptFunctionOf(getValue);
  // A function in getValue wins; a function in value serves as the getter only when getValue holds
  // none.
  if (!valueGetter) valueGetter = ScriptFunctionOf(plainValue);
  RefPtr<TUIAttributeValues> possible;
  // The result is not tested: possible stays null if values is no list of values, and the code
  // below checks for that.
  TUIAttributeValues::IsAttributeValuesObject(session, values, possible);

  TAttributeFieldBinding field;
  // A bound field fills the gaps. What the dictionary states itself is kept, apart from the name,
  // which is replaced by the field's name.
  if (BindAttributeField(name, field)) {
    name = Variant(field.name);
    // Both a missing label and label: true ask for the field's label. With label: false the label
    // stays hidden.
    if (Undefined(label) || (VarIsBool(label, true) && V2Bool(label, false))) label = Variant(field.label);
    if (Undefined(defaultValue)) defaultValue = Variant(V2Str(field.defaultValue));
    if (Undefined(width) && !field.displayWidth.empty()) width = Variant(field.displayWidth);
    if (Undefined(height) && !field.displayHeight.empty()) height = Variant(field.displayHeight);
    if (Undefined(type)) type = Variant(static_cast<int32_t>(field.hasField ? field.dataType : dtVarString));
    // A general format also keeps out the field's format. Otherwise the field's format would win
    // below, where format is only the fallback.
    if (!VarHasValue(formatDisplay) && !VarHasValue(format) && !field.formatDisplay.empty())
      formatDisplay = Variant(field.formatDisplay);
    if (!VarHasValue(formatEdit) && !VarHasValue(format) && !field.formatEdit.empty())
      formatEdit = Variant(field.formatEdit);
  } else if (Undefined(type)) {
    // Without a bound field or a type member the type is inferred. { value: 5 } takes it from 5; {
    // values: ['Bern', 'Basel'] } takes it from the first entry, 'Bern'. A function in value says
    // nothing about the type, so it also leads to the possible values. If there are none, the type
    // stays open and becomes dtVarString when it is stored.
    if (valueGetter || Undefined(plainValue)) {
      if (possible && possible->Count() > 0) type = Variant(static_cast<int32_t>(TypeFromVariant(possible->Get(0)->GetValue())));
    } else {
      type = Variant(static_cast<int32_t>(TypeFromVariant(plainValue)));
    }
  }

  TUIAttribute& t = *a;
  t.StoreName(V2Str(name));
  t.StoreType(static_cast<TFieldDataType>(V2Int(type, dtVarString)));
  t.fData = member("data");
  // A function in value is not stored as the value; it was considered as the getter above.
  if (!ScriptFunctionOf(plainValue)) t.StoreValue(plainValue);
  // A type of dtSpec is a request to take the type from the value, so it is replaced by the
  // value's actual type.
  if (t.GetType() == dtSpec) t.StoreType(TypeFromVariant(plainValue));
  t.SetValueGetter(valueGetter);
  t.SetValueSetter(ScriptFunctionOf(member("setValue")));
  t.fDefaultValue = defaultValue;
  t.fEditorUnderline = member("editorUnderline");
  t.fStatus = member("status");
  t.fUndefinedText = member("undefinedText");
  t.fChangeOnTyping = member("changeOnTyping");
  t.fLookupButtons = member("lookupButtons");
  t.fButtonsAlwaysVisible = member("buttonsAlwaysVisible");
  t.fGridLines = member("gridLines");
  t.fPossibleValues = possible;
  // The list was put into the field directly, so its link back to the attribute has to be made
  // here. The same holds for the contained and the subordinate lists below.
  if (possible) possible->SetParent(a.get());
  // values may be a list or a function. The list was handled above; a function becomes the getter
  // that supplies the values.
  t.SetPossibleValuesGetter(ScriptFunctionOf(values));
  RefPtr<TUIAttributes> list;
  if (TUIAttributes::IsAttributesObject(session, member("attributes"), list)) {
    t.fAttributes = list;
    list->SetParentAttribute(a.get());
  }
  const Variant sub = member("subattributes");
  RefPtr<TUIAttributes> subList;
  if (TUIAttributes::IsAttributesObject(session, sub, subList)) {
    t.fSubAttributes = subList;
    subList->SetParentAttribute(a.get());
  }
  t.SetSubAttributesGetter(ScriptFunctionOf(sub));
  // Reads a switch that may be a constant or a function. The fallback applies when the member is
  // missing; a function is held in the getter slot, which the script text prefers to the constant.
  auto flag = [&](const char* memberName, bool& target, RefPtr<Tv8Callable>& getterSlot, bool fallback) {
    const Variant v = member(memberName);
    target = V2Bool(v, fallback);
    if (Tv8Callable* f = ScriptFunctionOf(v)) HoldScriptValue(getterSlot, f);
  };
  flag("readOnly", t.fReadOnly, t.fReadOnlyGetter, false);
  flag("visible", t.fVisible, t.fVisibleGetter, true);
  flag("enabled", t.fEnabled, t.fEnabledGetter, true);
  t.fExpanded = V2Bool(member("expanded"), false);
  t.fWidth = width;
  t.fHeight = height;

  // caption on a panel or button, and text on a space, replace the label, and with it a label
  // taken from a bound field. Without them the plain label member still counts.
  if (cls == akPanel || cls == akButton) {
    if (const Variant caption = member("caption"); VarHasValue(caption)) label = Variant(V2Str(caption));
  } else if (cls == akSpace) {
    if (const Variant text = member("text"); VarHasValue(text)) label = Variant(V2Str(text));
  }
  const bool labelIsBool = VarIsBool(label, true);
  // label: 'City' is shown and stored, label: false is hidden, and a missing label is hidden too.
  // A boolean only switches the display and is never stored as text.
  t.fShowLabel = labelIsBool ? V2Bool(label, false) : VarTypeIsStr(label.Type());
  if (!labelIsBool) t.StoreLabel(V2Str(label));

  t.fLabelWidth = member("labelWidth");
  // -1 means that no alignment was given; the text writer leaves the member out for it.
  t.fLabelAlignment = V2Int(member("labelAlignment"), -1);
  t.fLabelSuffix = member("labelSuffix");
  t.fLabelStyled = member("labelStyled");
  t.fHint = V2Str(member("hint"));
  t.fAlignment = V2Int(member("alignment"), -1);
  // Unlike the switches above, a colour given as a function leaves the constant colour untouched.
  auto colour = [&](const char* memberName, std::string& target, RefPtr<Tv8Callable>& getterSlot) {
    const Variant v = member(memberName);
    if (Tv8Callable* f = ScriptFunctionOf(v)) HoldScriptValue(getterSlot, f);
    else target = V2Str(v);
  };
  colour("background", t.fBackground, t.fBackgroundGetter);
  colour("foreground", t.fForeground, t.fForegroundGetter);
  t.SetClick(ScriptFunctionOf(member("click")));
  Variant doubleClick = member("doubleClick");
  // dblClick is an alias that counts only if doubleClick is missing.
  if (Undefined(doubleClick)) doubleClick = member("dblClick");
  t.SetDoubleClick(ScriptFunctionOf(doubleClick));
  t.SetButtonClick(ScriptFunctionOf(member("buttonClick")));
  t.SetKeyDown(ScriptFunctionOf(member("keyDown")));
  t.SetChange(ScriptFunctionOf(member("change")));
  t.fFormatDisplay = V2Str(VarHasValue(formatDisplay) ? formatDisplay : format);
  t.fFormatEdit = V2Str(VarHasValue(formatEdit) ? formatEdit : format);
  if (const Variant options = member("options"); VarHasValue(options))
    if (auto* object = TTypeHelper::VariantAsObject<Tv8JsObject>(options)) t.SetOptions(object);

  if (auto* sheet = dynamic_cast<TUIAttributeSheet*>(a.get())) {
    RefPtr<TUIAttributes> pages;
    if (TUIAttributes::IsAttributesObject(session, member("pages"), pages)) {
      // pages takes precedence over attributes on a sheet. The list being replaced is detached
      // first, so that it doesn't go on naming this sheet as its parent.
      if (t.fAttributes) t.fAttributes->SetParentAttribute(nullptr);
      t.fAttributes = pages;
      pages->SetParentAttribute(a.get());
    }
    Variant active = member("activePageIndex");
    if (Undefined(active)) active = member("activePage");  // what the writer writes
    if (IsNumber(active)) {
      sheet->SetActivePage(V2Int(active, 0));
    } else if (auto* page = TTypeHelper::VariantAsObject<TUIAttribute>(active); page && t.fAttributes) {
      // The active page may also be given as the page object itself. It is looked up by identity,
      // so only an object that is in the list is found; for another one the index keeps its
      // initial 0.
      for (int32_t i = 0; i < t.fAttributes->Count(); ++i)
        if (t.fAttributes->Attribute(i) == page) {
          sheet->SetActivePage(i);
          break;
        }
    }
    sheet->SetBorderColor(V2Str(member("borderColor")));
  } else if (auto* panel = dynamic_cast<TUIAttributePanel*>(a.get())) {
    // A missing border or header reads as true, which is why the writer mentions them only when
    // they are false.
    panel->SetBorder(V2Bool(member("border"), true));
    panel->SetBorderColor(V2Str(member("borderColor")));
    panel->SetHeader(V2Bool(member("header"), true));
    panel->SetHeaderBackground(V2Str(member("headerBackground")));
  }

  RefPtr<TUIFont> font;
  if (TUIFont::IsFontObject(session, member("font"), font)) t.fFont = font;
  const Variant margins = member("margins");
  RefPtr<TUIMargins> marginsObject;
  if (TUIMargins::IsMarginsObject(session, margins, marginsObject)) {
    t.fMargins = marginsObject;
  } else if (IsNumber(margins) || (VarTypeIsStr(margins.Type()) && VarHasValue(margins))) {
    // A number, or a size text such as '10%' that the writer gives for four equal sides.
    const Variant side = IsNumber(margins) ? Variant(V2Int(margins, 0)) : margins;
    // One value stands for four sides: margins: 5 gives 5 on each side. A number passes through
    // V2Int, while a text keeps its unit.
    TUIMargins* m = t.GetMargins();
    m->SetLeft(side);
    m->SetTop(side);
    m->SetRight(side);
    m->SetBottom(side);
  }

  if (auto* button = dynamic_cast<TUIAttributeButton*>(a.get())) {
    t.fShortcut = V2Str(member("shortcut"));
    button->SetIcon(V2Str(member("icon")));
  } else if (auto* image = dynamic_cast<TUIAttributeImage*>(a.get())) {
    // A missing imageKind becomes ikIcon, the same default the class itself starts with.
    image->SetImageKind(V2Int(member("imageKind"), ikIcon));
    image->SetProportional(V2Bool(member("proportional"), false));
    image->SetStretch(V2Bool(member("stretch"), false));
    image->SetTransparent(V2Bool(member("transparent"), false));
    // The writer gives the picture as image, so that member is used when value supplied nothing.
    if (!VarHasValue(a->GetValue())) a->StoreValue(member("image"));
  }

  // The commands get the attribute they belong to, so it has to exist by now. Handing over the
  // result comes last: an exception in any earlier step leaves the caller without a half-read
  // attribute.
  t.fCommands = TUIAttributeCommand::From(session, a.get(), member("commands"));
  result = std::move(a);
  return true;
}

}  // namespace velmoran
