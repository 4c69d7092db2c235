// The script text that rebuilds an attribute: the members of its dictionary
// (JavascriptProperites) and the constructor call of its class (JavascriptCode). Texts that
// end up in the script are always quoted (single-quoted strings or template literals), and
// numbers are written as script numbers, so that evaluating the text rebuilds exactly the
// attribute and nothing else.
#include <cmath>

#include "client/application/ui/attributes/ui_attribute.h"
#include "client/application/ui/attributes/ui_attribute_kinds.h"
#include "client/application/ui/attributes/ui_script_values.h"
#include "common/base/var_utils.h"
#include "platform/ascii_text.h"

namespace velmoran {

namespace {

// A size: a non-empty text quoted, a number other than 0 as a script number, else empty.
std::string SizeText(const Variant& value) {
  // '20ch' comes out quoted and 20 as a bare number. A text '0' is still a text and is kept, while
  // the number 0 counts as no size.
  if (VarTypeIsStr(value.Type())) {
    const std::string text = value.AsString();
    return text.empty() ? std::string() : QuotedJsString(text);
  }
  if (VarTypeIsNumeric(value.Type()) && value.Type() != varBoolean) {
    const double number = V2Float(value, 0);
    // Infinity and NaN are dropped along with 0, so the caller leaves the member out.
    if (number != 0 && std::isfinite(number)) return JsValueText(Variant(number));
  }
  return std::string();
}

// A margin side: a non-empty text quoted, a number other than 0 as a script number, else 0.
std::string MarginText(const Variant& value) {
  // Never empty, so the four sides can be compared as texts and written side by side.
  const std::string text = SizeText(value);
  return text.empty() ? "0" : text;
}

// Several internal types share one script name: dtLargeint and dtNumeric are written as Integer,
// dtFloat as Double. For a type without a name null is returned and no type member is written; the
// reader then infers the type or falls back to dtVarString.
const char* TypeMember(TFieldDataType type) {
  switch (type) {
    case dtBoolean: return "type: AttributeValueType.Boolean";
    case dtInteger: case dtLargeint: case dtNumeric: return "type: AttributeValueType.Integer";
    case dtCurrency: return "type: AttributeValueType.Currency";
    case dtFloat: case dtDouble: return "type: AttributeValueType.Double";
    case dtDate: return "type: AttributeValueType.Date";
    case dtTime: return "type: AttributeValueType.Time";
    case dtDateTime: return "type: AttributeValueType.DateTime";
    case dtPassword: return "type: AttributeValueType.Password";
    case dtHyperLink: return "type: AttributeValueType.HyperLink";
    case dtMemo: return "type: AttributeValueType.Memo";
    case dtRichText: return "type: AttributeValueType.RichText";
    case dtImage: return "type: AttributeValueType.Image";
    case dtObject: return "type: AttributeValueType.Object";
    default: return nullptr;
  }
}

// Null for other numbers, such as the -1 the reader stores for a missing alignment, so that the
// member is left out.
const char* AlignmentName(int32_t alignment) {
  switch (alignment) {
    case 0: return "Alignment.Left";
    case 1: return "Alignment.Right";
    case 2: return "Alignment.Center";
    default: return nullptr;
  }
}

// These settings have three states. False is written, since it differs from "not set"; a value
// that isn't a boolean counts as not set and adds nothing.
void AddBoolean(std::vector<std::string>& members, const char* name, const Variant& value) {
  if (value.Type() == varBoolean) members.push_back(std::string(name) + ": " + (value.AsBoolean() ? "true" : "false"));
}

bool NotEmpty(TUIAttributes* list) { return list && list->Count() > 0; }

// A colour unless it is empty or the default (letter case does not count).
void AddColour(std::vector<std::string>& members, const char* name, const std::string& colour,
               std::initializer_list<const char*> defaults) {
  if (colour.empty()) return;
  // With the default BtnShadow, a colour of 'btnshadow' is left out too.
  for (const char* d : defaults)
    if (AsciiSameText(colour, d)) return;
  members.push_back(std::string(name) + ": " + QuotedJsString(colour));
}

// A text of blanks alone has to return early: there is no first character to count from. After
// that check the search from the end is sure to find one.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The three constructor forms of the attributes that contain others.
std::string ContainerCode(const char* className, const std::string& members, TUIAttributes* contained,
                          TUIAttributes* sub) {
  // With nothing contained the call is new AttributePanel( { ... } ). Contained attributes
  // normally follow as a second argument. If there are subattributes as well, the contained list
  // moves into the dictionary as its attributes member, so that both lists are named there.
  const std::string open = std::string("new ") + className + "( { " + members + " }";
  if (!NotEmpty(contained)) return open + " )";
  if (NotEmpty(sub)) return std::string("new ") + className + "( { " + members + ", attributes: " +
                            contained->JavascriptCode() + " } )";
  return open + ", " + contained->JavascriptCode() + " )";
}

// The forms of the leaves: no members, no dictionary.
std::string LeafCode(const char* className, const std::string& members) {
  // Without members the call has no argument, as in new AttributeSpace().
  if (Trimmed(members).empty()) return std::string("new ") + className + "()";
  return std::string("new ") + className + "( { " + members + " } )";
}

}  // namespace

// Builds the members shared by all kinds, in a fixed order, without the enclosing braces. The
// derived versions call this one and append their own members, and the JavascriptCode methods put
// the braces around the result. Settings at their default are mostly left out, since the reader
// restores them; a constant value is not written here, only a getter function.
std::string TUIAttribute::JavascriptProperites() {
  std::vector<std::string> m;
  if (!GetName().empty()) m.push_back("name: " + QuotedJsString(GetName()));
  const std::string label = GetLabel();
  switch (fKind) {
    // A field always states its label. For a bound field a missing label would make the reader
    // take over the field's label, so a hidden one must be written as label: false.
    case akField: m.push_back(fShowLabel ? "label: " + QuotedJsLiterals(label) : std::string("label: false")); break;
    case akPanel:
    case akButton:
      if (!label.empty()) m.push_back("caption: " + QuotedJsLiterals(label));
      break;
    case akSpace:
      if (!label.empty()) m.push_back("text: " + QuotedJsLiterals(label));
      break;
    default: break;
  }
  // Two tests are needed: a label width of 0 has a value but gives no size text, and an empty text
  // must not leave a bare "labelWidth: " behind.
  if (VarHasValue(fLabelWidth))
    if (const std::string size = SizeText(fLabelWidth); !size.empty()) m.push_back("labelWidth: " + size);
  if (VarHasValue(fLabelSuffix)) m.push_back("labelSuffix: " + QuotedJsString(V2Str(fLabelSuffix)));
  AddBoolean(m, "labelStyled", fLabelStyled);
  if (const char* type = TypeMember(GetType())) m.emplace_back(type);
  // A text is written as a quoted literal; other values go through JsValueText, so that a number
  // reads back as a number and not as a text.
  if (VarHasValue(fDefaultValue))
    m.push_back("defaultValue: " + (VarTypeIsStr(fDefaultValue.Type()) ? QuotedJsLiterals(fDefaultValue.AsString())
                                                                         : JsValueText(fDefaultValue)));
  AddBoolean(m, "editorUnderline", fEditorUnderline);
  AddBoolean(m, "status", fStatus);
  AddBoolean(m, "buttonsAlwaysVisible", fButtonsAlwaysVisible);
  AddBoolean(m, "changeOnTyping", fChangeOnTyping);
  AddBoolean(m, "gridLines", fGridLines);
  if (VarHasValue(fUndefinedText)) m.push_back("undefinedText: " + QuotedJsString(V2Str(fUndefinedText)));
  if (!fFormatDisplay.empty()) m.push_back("formatDisplay: " + QuotedJsString(fFormatDisplay));
  if (!fFormatEdit.empty()) m.push_back("formatEdit: " + QuotedJsString(fFormatEdit));
  // A getter function takes the place of the constant. Only the value that differs from the
  // reader's fallback is written: visible: false, enabled: false, readOnly: true.
  if (fVisibleGetter) m.push_back("visible: " + ScriptFunctionSource(fVisibleGetter.get()));
  else if (!fVisible) m.emplace_back("visible: false");
  if (fEnabledGetter) m.push_back("enabled: " + ScriptFunctionSource(fEnabledGetter.get()));
  else if (!fEnabled) m.emplace_back("enabled: false");
  if (fReadOnlyGetter) m.push_back("readOnly: " + ScriptFunctionSource(fReadOnlyGetter.get()));
  else if (fReadOnly) m.emplace_back("readOnly: true");
  if (!fHint.empty()) m.push_back("hint: " + QuotedJsLiterals(fHint));
  if (const char* a = AlignmentName(fAlignment)) m.push_back(std::string("alignment: ") + a);
  // A centred label (2) is written too, as Alignment.Center: left out, the rebuilt attribute
  // would lose its label's alignment.
  if (const char* a = AlignmentName(fLabelAlignment)) m.push_back(std::string("labelAlignment: ") + a);
  // As with the switches, a colour function is written in place of the constant colour, under the
  // same member name. The reader tells the two apart by whether the member is a function.
  if (fBackgroundGetter) m.push_back("background: " + ScriptFunctionSource(fBackgroundGetter.get()));
  else AddColour(m, "background", fBackground, {"Transparent"});
  if (fForegroundGetter) m.push_back("foreground: " + ScriptFunctionSource(fForegroundGetter.get()));
  else AddColour(m, "foreground", fForeground, {"WindowText"});
  if (VarHasValue(fWidth))
    if (const std::string size = SizeText(fWidth); !size.empty()) m.push_back("width: " + size);
  if (VarHasValue(fHeight))
    if (const std::string size = SizeText(fHeight); !size.empty()) m.push_back("height: " + size);
  {
    TUIMargins* margins = GetMargins();
    const std::string left = MarginText(margins->GetLeft()), top = MarginText(margins->GetTop()),
                      right = MarginText(margins->GetRight()), bottom = MarginText(margins->GetBottom());
    // Four zero sides write nothing. The sides are compared as texts, so a quoted '0' doesn't
    // match the number 0.
    if (left == "0" && top == "0" && right == "0" && bottom == "0") {
    } else if (left == top && top == right && right == bottom) {
      // Four sides of 5 become margins: 5, which the reader spreads over all sides again.
      m.push_back("margins: " + left);
    } else {
      // As soon as one side differs, all four are written: left 5 with the others 0 gives { left:
      // 5, top: 0, right: 0, bottom: 0 }.
      m.push_back("margins: { left: " + left + ", top: " + top + ", right: " + right + ", bottom: " + bottom + " }");
    }
  }
  // Records whether a subattributes member was really written. A list that yields no text doesn't
  // count, and then expanded is left out as well.
  bool hasSub = false;
  if (fSubAttributesGetter) {
    m.push_back("subattributes: " + ScriptFunctionSource(fSubAttributesGetter.get()));
    hasSub = true;
  } else if (fSubAttributes) {
    if (const std::string text = fSubAttributes->JavascriptCode(); !text.empty()) {
      m.push_back("subattributes: " + text);
      hasSub = true;
    }
  }
  if (hasSub && fExpanded) m.emplace_back("expanded: true");
  // The font gives only its members, so the braces are added here; a font with nothing to state is
  // left out.
  if (const std::string font = GetFont()->JavascriptProperites(); !font.empty()) m.push_back("font: { " + font + " }");
  // A function that supplies the values is written in place of a stored list, since both share the
  // member name values.
  if (fPossibleValuesGetter) m.push_back("values: " + ScriptFunctionSource(fPossibleValuesGetter.get()));
  else if (fPossibleValues)
    if (const std::string text = fPossibleValues->JavascriptCode(); !text.empty()) m.push_back("values: " + text);
  // Only functions have a source text to write.
  if (auto* getter = dynamic_cast<Tv8Callable*>(fValueGetter.get()))
    m.push_back("value: " + ScriptFunctionSource(getter));
  // The cast gives null for an empty slot and for a handler that is not a script function, and
  // then no member is written. The getter above goes under value, where the reader accepts a
  // function as the getter.
  if (auto* setter = dynamic_cast<Tv8Callable*>(fValueSetter.get()))
    m.push_back("setValue: " + ScriptFunctionSource(setter));
  return JoinTexts(m, ", ");
}

// No form for an empty dictionary is needed: a field writes at least its label member.
std::string TUIAttribute::JavascriptCode() { return "new Attribute( { " + JavascriptProperites() + " } )"; }

// The panel's own members are placed after the shared ones. The shared text is added only if it
// isn't empty, because an empty entry would leave a stray separator in the joined text.
std::string TUIAttributePanel::JavascriptProperites() {
  std::vector<std::string> m;
  if (!fBorder) m.emplace_back("border: false");
  AddColour(m, "borderColor", fBorderColor, {"BtnShadow", "DarkGrey"});
  if (!fHeader) m.emplace_back("header: false");
  AddColour(m, "headerBackground", fHeaderBackground, {"BtnFace", "LightGrey"});
  std::vector<std::string> all;
  if (const std::string base = TUIAttribute::JavascriptProperites(); !base.empty()) all.push_back(base);
  all.insert(all.end(), m.begin(), m.end());
  return JoinTexts(all, ", ");
}

std::string TUIAttributePanel::JavascriptCode() {
  return ContainerCode("AttributePanel", JavascriptProperites(), GetAttributes(), GetSubAttributes());
}

std::string TUIAttributeSheet::JavascriptProperites() {
  std::vector<std::string> all;
  if (const std::string base = TUIAttribute::JavascriptProperites(); !base.empty()) all.push_back(base);
  // Page 0 is the reader's default and is left out. The member is named activePage, which the
  // reader looks up when activePageIndex is missing.
  if (fActivePage > 0) all.push_back("activePage: " + std::to_string(fActivePage));
  AddColour(all, "borderColor", fBorderColor, {"BtnShadow", "DarkGrey"});
  return JoinTexts(all, ", ");
}

std::string TUIAttributeSheet::JavascriptCode() {
  // The pages are the contained list, so they are passed to the constructor like the contents of a
  // panel.
  return ContainerCode("AttributeSheet", JavascriptProperites(), GetAttributes(), GetSubAttributes());
}

// A space has no members of its own; its label is written as text by the shared part.
std::string TUIAttributeSpace::JavascriptCode() { return LeafCode("AttributeSpace", JavascriptProperites()); }

std::string TUIAttributeButton::JavascriptProperites() {
  std::vector<std::string> all;
  if (const std::string base = TUIAttribute::JavascriptProperites(); !base.empty()) all.push_back(base);
  if (!fIcon.empty()) all.push_back("icon: " + QuotedJsString(fIcon));
  // The shortcut is written for buttons only, just as the reader reads it for buttons only.
  if (!GetShortcut().empty()) all.push_back("shortcut: " + QuotedJsString(GetShortcut()));
  return JoinTexts(all, ", ");
}

std::string TUIAttributeButton::JavascriptCode() { return LeafCode("AttributeButton", JavascriptProperites()); }

std::string TUIAttributeImage::JavascriptProperites() {
  // Indexed by the image kind, so the order must follow TUIImageKind: 0 is Binary, 4 is Icon.
  static const char* const kKinds[] = {"ImageKind.Binary", "ImageKind.Base64", "ImageKind.File", "ImageKind.Url",
                                       "ImageKind.Icon"};
  std::vector<std::string> all;
  if (const std::string base = TUIAttribute::JavascriptProperites(); !base.empty()) all.push_back(base);
  // SetImageKind stores any number it is given, so the range is tested before the table is
  // indexed; outside 0 to 4 neither the kind nor the image is written.
  if (fImageKind >= 0 && fImageKind <= 4) all.push_back(std::string("imageKind: ") + kKinds[fImageKind]);
  const Variant image = GetValue();
  // Binary data has no text form here: for ikBinary only the kind is written, not the image.
  if (VarHasValue(image) && fImageKind != ikBinary && fImageKind >= 0 && fImageKind <= 4) {
    std::string text = V2Str(image);
    // Backslashes in a file path become forward slashes, so pics\a.png is written as pics/a.png.
    // This changes the local copy, not the stored value, and the other kinds are left as they are.
    if (fImageKind == ikFile)
      for (char& c : text)
        if (c == '\\') c = '/';
    all.push_back("image: " + QuotedJsString(text));
  }
  if (fProportional) all.emplace_back("proportional: true");
  if (fStretch) all.emplace_back("stretch: true");
  if (fTransparent) all.emplace_back("transparent: true");
  return JoinTexts(all, ", ");
}

std::string TUIAttributeImage::JavascriptCode() { return LeafCode("AttributeImage", JavascriptProperites()); }

std::string TUIAttributeHorizontalSplit::JavascriptCode() {
  const std::string members = JavascriptProperites();
  TUIAttributes* contained = GetAttributes();
  // A split without members passes its sides as the only argument, with no empty dictionary before
  // them; without sides either, the call has no argument. With members it takes the same forms as
  // a panel or sheet.
  if (Trimmed(members).empty())
    return NotEmpty(contained) ? "new AttributeHorizontalSplit( " + contained->JavascriptCode() + " )"
                               : std::string("new AttributeHorizontalSplit()");
  return ContainerCode("AttributeHorizontalSplit", members, contained, GetSubAttributes());
}

}  // namespace velmoran
