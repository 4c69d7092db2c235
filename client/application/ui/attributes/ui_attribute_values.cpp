/*
 * Turns script values into native attribute values and lists, keeps those lists, and writes both
 * back as script source text. The recognising functions first look for a native object behind the
 * Variant and share it; failing that, they build a new one from a plain script object, a text or
 * an array. Edits through Add, Delete and Clear end in Changed, which tells the parent attribute,
 * while Assign and the array conversion push items into the list directly. The script text of a
 * list is put together from the text of its items, which rests on JsValueText.
 */
#include "client/application/ui/attributes/ui_attribute_values.h"

#include <charconv>
#include <cmath>

#include "client/application/ui/attributes/ui_attribute.h"
#include "client/application/ui/attributes/ui_script_values.h"
#include "client/binding/engine/type_helper.h"
#include "client/session/roles/script_host.h"
#include "common/base/date_time.h"
#include "common/base/format.h"
#include "common/base/var_utils.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// Gives the shortest digits that read back as the same double, so 0.1 comes out as "0.1". NaN and
// the infinities are handled first because to_chars spells them "nan" and "inf", which are not
// script numbers.
std::string NumberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Catches negative zero too, which compares equal to 0 and would otherwise come out as "-0".
  if (value == 0) return "0";
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
  if (error != std::errc()) return "0";
  std::string text(buffer, end);
  // Script numbers write large and small exponents as "1e+21" and "1e-7".
  const size_t e = text.find('e');
  // The plus goes in only where a digit directly follows the e; an exponent that already has its
  // sign stays as it is.
  if (e != std::string::npos && e + 1 < text.size() && text[e + 1] != '-' && text[e + 1] != '+')
    text.insert(e + 1, "+");
  return text;
}

}  // namespace

std::string JsValueText(const Variant& value) {
  const uint16_t type = value.Type();
  if (type == varEmpty) return "undefined";
  if (type == varNull) return "null";
  if (type == varDate) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(value.AsDate(), year, month, day);
    DecodeTime(value.AsDate(), hour, minute, second, msec);
    // Script months count from 0, hence month - 1: 5 March 2024 at midnight gives new Date(2024,
    // 2, 5), and at 14:30 it gives new Date(2024, 2, 5, 14, 30, 0).
    if (hour || minute || second)
      return Format("new Date(%d, %d, %d, %d, %d, %d)", {year, month - 1, day, hour, minute, second});
    return Format("new Date(%d, %d, %d)", {year, month - 1, day});
  }
  if (VarTypeIsStr(type)) return QuotedJsString(value.AsString());
  if (type == varBoolean) return value.AsBoolean() ? "true" : "false";
  // Currency is named beside the numeric test so that it keeps its fraction; the last line would
  // give it as a whole number.
  if (VarTypeIsNumeric(type) || type == varCurrency) return NumberText(V2Float(value, 0));
  return std::to_string(V2Int(value, 0));
}

// ---- TUIAttributeValue ------------------------------------------------------------------------

TUIAttributeValue::TUIAttributeValue(TSessionBase* session, const Variant& value, const std::string& label,
                                     const std::string& icon)
    : Tv8Object(session) {
  // A plain script object wins over the label and icon arguments, which are then ignored. Its
  // value is stored as text, so a number in "value" is later written quoted, whereas
  // IsAttributeValueObject keeps the member's own type.
  if (Tv8JsObject* object = PlainScriptObjectOf(value)) {
    fValue = Variant(V2Str(ScriptMember(object, "value")));
    fLabel = V2Str(ScriptMember(object, "label"));
    fIcon = V2Str(ScriptMember(object, "icon"));
    return;
  }
  fValue = value;
  fLabel = label;
  fIcon = icon;
}

// A null source leaves this value unchanged. The script context is not taken over, so a copying
// caller sets it separately.
void TUIAttributeValue::Assign(TUIAttributeValue* source) {
  if (!source) return;
  fValue = source->fValue;
  fLabel = source->fLabel;
  fIcon = source->fIcon;
}

std::string TUIAttributeValue::JavascriptCode() const {
  return "new AttributeValue( " + JsValueText(fValue) + ", " + QuotedJsString(fLabel) + ", " + QuotedJsString(fIcon) +
         " )";
}

// Tries three forms in turn: a native value, a plain script object, a text. On false, result is
// left untouched. A bare number is not recognised; it has to come as the "value" member of an
// object.
bool TUIAttributeValue::IsAttributeValueObject(TSessionScriptHost* session, const Variant& value,
                                               RefPtr<TUIAttributeValue>& result) {
  // The native object is shared, not copied, so changes made through result reach the original.
  if (auto* existing = TTypeHelper::VariantAsObject<TUIAttributeValue>(value)) {
    result = RefPtr<TUIAttributeValue>(existing);
    return true;
  }
  if (Tv8JsObject* object = PlainScriptObjectOf(value)) {
    const Variant member = ScriptMember(object, "value");
    // Refused before anything is created: an object without a usable "value" is not an attribute
    // value, and a new one needs a session to belong to.
    if (VarIsClear(member) || !session) return false;
    result = session->NewV8Object<TUIAttributeValue>();
    result->SetValue(member);
    result->SetLabel(V2Str(ScriptMember(object, "label")));
    result->SetIcon(V2Str(ScriptMember(object, "icon")));
    return true;
  }
  // A text becomes the value itself, with label and icon left empty. Unlike the object form, it
  // also works without a session, giving a value with no script context.
  if (VarTypeIsStr(value.Type())) {
    result = session ? session->NewV8Object<TUIAttributeValue>() : RefPtr<TUIAttributeValue>(New<TUIAttributeValue>());
    result->SetValue(value);
    return true;
  }
  return false;
}

bool TUIAttributeValue::IsAttributeValueObject(TSessionScriptHost* session, const Variant& value,
                                               RefPtr<IUIAttributeValue>& result) {
  // The parameter type of the helper selects the object form of the overload, so both forms accept
  // the same values.
  return RecogniseAsInterface<TUIAttributeValue>(&IsAttributeValueObject, session, value, result);
}

// ---- TUIDesignPropertyValue -------------------------------------------------------------------

void TUIDesignPropertyValue::Assign(TUIAttributeValue* source) {
  TUIAttributeValue::Assign(source);
  // A source that is a plain attribute value has no identifier to give, so this one keeps its own.
  // A null source passes the cast as null and changes nothing.
  if (auto* design = dynamic_cast<TUIDesignPropertyValue*>(source)) fJSIdentifier = design->fJSIdentifier;
}

// Stricter than the base form: both "value" and "label" must be present, and a text alone is
// refused. Icon and identifier are optional.
bool TUIDesignPropertyValue::IsDesignPropertyValueObject(TSessionScriptHost* session, const Variant& value,
                                                         RefPtr<TUIDesignPropertyValue>& result) {
  if (auto* existing = TTypeHelper::VariantAsObject<TUIDesignPropertyValue>(value)) {
    result = RefPtr<TUIDesignPropertyValue>(existing);
    return true;
  }
  Tv8JsObject* object = PlainScriptObjectOf(value);
  if (!object || !session) return false;
  const Variant member = ScriptMember(object, "value");
  const Variant label = ScriptMember(object, "label");
  if (VarIsClear(member) || VarIsClear(label)) return false;
  result = session->NewV8Object<TUIDesignPropertyValue>();
  result->SetValue(member);
  result->SetLabel(V2Str(label));
  result->SetIcon(V2Str(ScriptMember(object, "icon")));
  result->SetJSIdentifier(V2Str(ScriptMember(object, "identifier")));
  return true;
}

// ---- TUIAttributeValues -----------------------------------------------------------------------

void TUIAttributeValues::Changed() {
  // A list without a parent, such as one just built from a script array, changes silently.
  if (fParent) fParent->DoChange(acPossibleValues, nullptr);
}

TUIAttributeValue* TUIAttributeValues::Add(TUIAttributeValue* value) {
  RefPtr<TUIAttributeValue> keep(value);  // a refused new value goes with it
  // Tested before the null check, so a read-only list gives the read-only message even for a null
  // value.
  if (fReadOnly) throw Exception(kValuesReadOnlyText);
  if (!value) throw Exception("Cannot add new value: no AttributeValue given");
  // The list takes its own reference here, which keeps the returned pointer valid after keep is
  // released, for as long as the item stays in the list.
  fList.emplace_back(value);
  Changed();
  return value;
}

// The item is created before the read-only test in the other Add; if that raises, the local
// reference frees it.
TUIAttributeValue* TUIAttributeValues::Add(const Variant& value, const std::string& label) {
  TSessionScriptHost* session = ScriptSessionOf(js_context());
  RefPtr<TUIAttributeValue> item =
      session ? session->NewV8Object<TUIAttributeValue>() : RefPtr<TUIAttributeValue>(New<TUIAttributeValue>());
  item->SetValue(value);
  item->SetLabel(label);
  return Add(item.get());
}

// Removes only the first match: deleting 2 from 1, 2, 2 leaves 1, 2. Without a match nothing
// happens and the parent is not told. A plain int32_t argument selects the overload by index, so a
// number meant as a value must be passed as a Variant.
void TUIAttributeValues::Delete(const Variant& value) {
  for (size_t i = 0; i < fList.size(); ++i)
    if (TVarUtils::IsSame(fList[i]->GetValue(), value)) {
      fList.erase(fList.begin() + static_cast<std::ptrdiff_t>(i));
      Changed();
      return;
    }
}

void TUIAttributeValues::Delete(int32_t index) {
  // With three items, 0 to 2 are valid. A bad index raises here, while Get answers it with null.
  if (index < 0 || index >= Count()) throw Exception(Format("List index out of bounds (%d)", {index}));
  fList.erase(fList.begin() + index);
  Changed();
}

void TUIAttributeValues::Clear() {
  fList.clear();
  Changed();
}

TUIAttributeValue* TUIAttributeValues::Get(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return fList[static_cast<size_t>(index)].get();
}

bool TUIAttributeValues::HaveLabels() const {
  for (const auto& value : fList)
    if (!value->GetLabel().empty()) return true;
  return false;
}

bool TUIAttributeValues::HaveIcons() const {
  for (const auto& value : fList)
    if (!value->GetIcon().empty()) return true;
  return false;
}

void TUIAttributeValues::Assign(TUIAttributeValues* source) {
  // Without this test, Clear would empty the very list that is about to be copied.
  if (source == this) return;
  Clear();
  // A null source leaves an empty list whose read-only state is unchanged.
  if (!source) return;
  for (const auto& value : source->fList) {
    // The copy is made in the source item's own kind, as a plain attribute value would lose the
    // script identifier. The virtual Assign below then fills in the fields of that kind.
    RefPtr<TUIAttributeValue> copy(dynamic_cast<TUIDesignPropertyValue*>(value.get())
                                       ? static_cast<TUIAttributeValue*>(New<TUIDesignPropertyValue>())
                                       : New<TUIAttributeValue>());
    // Copies belong to the script context of this list, not to that of the source.
    copy->js_context(js_context());
    copy->Assign(value.get());
    fList.push_back(copy);
  }
  // Items go straight into fList rather than through Add, so a read-only list can still be
  // assigned to; the source's state is taken over last.
  fReadOnly = source->fReadOnly;
}

void TUIAttributeValues::CheckValuesType(const std::string& attributeName, TFieldDataType dataType) const {
  for (const auto& value : fList) {
    const Variant v = value->GetValue();
    // Null and unassigned values fit every data type.
    if (v.IsNull() || v.IsEmpty()) continue;
    const TFieldDataType actual = TypeFromVariant(v);
    // The types must be identical; no conversion is tried. The message names the item by its
    // label, which may be empty.
    if (actual != dataType)
      throw Exception(Format(
          "AttributeValue `%s` type is invalid. Attribute `%s` expects type `%s`, actual AttributeValue type is `%s`.",
          {value->GetLabel(), attributeName, TDataClassField::DataTypeToStr(dataType),
           TDataClassField::DataTypeToStr(actual)}));
  }
}

std::string TUIAttributeValues::JavascriptCode() const {
  std::vector<std::string> items;
  for (const auto& value : fList) items.push_back(value->JavascriptCode());
  return ListScriptText(items, fParent);
}

bool TUIAttributeValues::IsAttributeValuesObject(TSessionScriptHost* session, const Variant& value,
                                                 RefPtr<TUIAttributeValues>& result) {
  if (auto* existing = TTypeHelper::VariantAsObject<TUIAttributeValues>(value)) {
    result = RefPtr<TUIAttributeValues>(existing);
    return true;
  }
  if (!value.IsArray() || !session) return false;
  RefPtr<TUIAttributeValues> list = session->NewV8Object<TUIAttributeValues>();
  for (size_t i = 0; i < value.ArrayCount(); ++i) {
    RefPtr<TUIAttributeValue> item;
    // Elements that do not convert are skipped without an error, so the list can be shorter than
    // the array: "a", 5, { value: 7 } gives two items, "a" and 7. Native values in the array are
    // shared with the new list. An empty array gives an empty list and still counts as recognised.
    if (TUIAttributeValue::IsAttributeValueObject(session, value.Element(i), item)) list->fList.push_back(item);
  }
  result = std::move(list);
  return true;
}

bool TUIAttributeValues::IsAttributeValuesObject(TSessionScriptHost* session, const Variant& value,
                                                 RefPtr<IUIAttributeValues>& result) {
  return RecogniseAsInterface<TUIAttributeValues>(&IsAttributeValuesObject, session, value, result);
}

// The getter's answer goes through IsAttributeValuesObject, so a script may return either a native
// list or an array.
RefPtr<TUIAttributeValues> TUIAttributeValues::CallValuesGetter(Tv8Callable* getter, Tv8Object* self) {
  return CallListGetter<TUIAttributeValues>(&IsAttributeValuesObject, getter, self, kValuesGetterPromiseText);
}

RefPtr<TUIAttributeValues> TUIAttributeValues::CallValuesGetter(Tv8Callable* getter, IBaseInterface* self) {
  return CallValuesGetter(getter, ScriptObjectBehind(self));
}

RefPtr<TUIAttributeValues> TUIAttributeValues::CallValuesGetter(Tv8Callable* getter, const Variant& self) {
  return CallListGetter<TUIAttributeValues>(&IsAttributeValuesObject, getter, self, kValuesGetterPromiseText);
}

}  // namespace velmoran
