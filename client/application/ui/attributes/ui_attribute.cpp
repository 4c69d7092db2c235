/*
 * Keeps the state of editor attributes and of the lists that nest them, and announces changes
 * through DoChange. The setters here compare, store and announce; where a script getter stands in
 * for a property, the reader runs it and, except for the value, keeps the answer in the field. An
 * attribute unlinks an old list before letting go of it, as lists point back without a reference.
 * Modified marks climb from a list to those above it.
 */
#include "client/application/ui/attributes/ui_attribute.h"

#include <utility>

#include "client/application/ui/attributes/ui_script_values.h"
#include "client/binding/engine/type_helper.h"
#include "client/marshalling/script_calls.h"
#include "client/records/contracts/class_field_object.h"
#include "client/session/roles/script_host.h"
#include "common/base/var_utils.h"
#include "common/model/class_fields.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// Answers whether the change deserves a notice, not whether something was stored. A value that
// compares the same but has another Variant type replaces the field silently; with the same type
// the field stays untouched.
bool ReplaceVariant(Variant& field, const Variant& value) {
  if (!TVarUtils::IsNotSame(field, value) && field.Type() == value.Type()) return false;
  if (!TVarUtils::IsNotSame(field, value)) {
    field = value;
    return false;
  }
  field = value;
  return true;
}

}  // namespace

// Leaves the binding untouched when the value is no field object. Otherwise it is reset first, so
// that nothing of an earlier field survives; without a class field just the name is filled in.
bool BindAttributeField(const Variant& value, TAttributeFieldBinding& binding) {
  const auto* object = TTypeHelper::VariantAsObject<IClassFieldObject>(value);
  if (!object) return false;
  binding = TAttributeFieldBinding();
  binding.name = object->FieldName();
  if (TClassField* field = object->Field()) {
    binding.hasField = true;
    binding.label = field->GetLabel();
    binding.defaultValue = field->GetDefaultValue();
    binding.displayWidth = field->GetDisplayWidth();
    binding.displayHeight = field->GetDisplayHeight();
    binding.formatDisplay = field->GetFormatDisplay();
    binding.formatEdit = field->GetFormatEdit();
    binding.dataType = field->GetDataType();
    binding.size = field->GetSize();
  }
  return true;
}

// ---- TUIAttribute -----------------------------------------------------------------------------

TUIAttribute::TUIAttribute(TSessionBase* session) { js_context(session ? session->_js_context : nullptr); }

TUIAttribute::TUIAttribute(const std::string& name, const Variant& value, TFieldDataType type)
    : TAttribute(name, value, type) {}

TUIAttribute::~TUIAttribute() { ClearLinks(); }

// The lists can outlive the attribute when someone else holds them; cutting the plain pointers
// back keeps them from referring to a destroyed parent.
void TUIAttribute::ClearLinks() noexcept {
  if (fAttributes) fAttributes->SetParentAttribute(nullptr);
  if (fSubAttributes) fSubAttributes->SetParentAttribute(nullptr);
  if (fPossibleValues) fPossibleValues->SetParent(nullptr);
}

TAttribute* TUIAttribute::NewEmpty() const { return New<TUIAttribute>(); }

RefPtr<TUIAttribute> TUIAttribute::NewOfKind(TSessionScriptHost* session) const {
  return session->NewV8Object<TUIAttribute>();
}

Variant TUIAttribute::AskGetter(Tv8Callable* getter) { return CallGetter(getter, static_cast<Tv8Object*>(this)); }

// The getter's answer is not stored, unlike that of GetReadOnly, so removing the getter brings
// back the value last stored.
Variant TUIAttribute::GetValue() {
  if (fValueGetter) return AskGetter(ScriptFunctionOrRaise(fValueGetter.get(), kValueGetterNoFunctionText));
  return TAttribute::GetValue();
}

// The value is stored and the list marked modified before the setter, the listeners and the change
// handler run, so script called from here finds the new value in place. With a value getter the
// comparison is against its answer: writing what it already returns stores nothing and calls no
// setter.
void TUIAttribute::SetValue(const Variant& value) {
  // Keeps the attribute alive to the end, as the scripts and listeners called below may drop the
  // last outside reference.
  RefPtr<TUIAttribute> self(this);
  const Variant current = GetValue();
  if (!TVarUtils::IsNotSame(current, value)) return;
  // A setter that is no function refuses the write before anything changed.
  RefPtr<Tv8Object> setterObject = fValueSetter;
  Tv8Callable* setter = setterObject ? ScriptFunctionOrRaise(setterObject.get(), kValueSetterNoFunctionText) : nullptr;
  StoreValue(value);
  // Only an attribute of type dtSpec takes its type from the written value.
  if (GetType() == dtSpec) StoreType(TypeFromVariant(value));
  if (TAttributes* list = ParentList()) list->IsModified(true);
  if (setter) CallSetter(setter, static_cast<Tv8Object*>(this), value, nullptr, nullptr);
  DoChange(acValue, nullptr);
  if (fChange) {
    // Held in a local because the handler may set another one while it runs.
    RefPtr<Tv8Callable> change = fChange;
    CallSetter(change.get(), static_cast<Tv8Object*>(this), value, nullptr, nullptr);
  }
}

void TUIAttribute::StoreShownLabel(const std::string& label, bool show) {
  StoreLabel(label);
  fShowLabel = show;
}

void TUIAttribute::StoreAttributes(TUIAttributes* list) {
  if (list == fAttributes.get()) return;
  if (fAttributes) fAttributes->SetParentAttribute(nullptr);
  fAttributes = RefPtr<TUIAttributes>(list);
  if (list) list->SetParentAttribute(this);
}

RefPtr<TUIAttributes> TUIAttribute::NewAttributesOf(const std::vector<RefPtr<TUIAttribute>>& attributes) {
  TSessionScriptHost* session = ScriptSessionOf(js_context());
  VELMORAN_ASSERT(session != nullptr, "Cannot create V8Object without JSContext!");
  return session->NewV8Object<TUIAttributes>(attributes);
}

// The answer overwrites fReadOnly, so the field keeps the last answer once the getter is removed.
// GetVisible, GetEnabled, GetBackground and GetForeground work the same way.
bool TUIAttribute::GetReadOnly() {
  if (fReadOnlyGetter) fReadOnly = V2Bool(AskGetter(fReadOnlyGetter.get()), false);
  return fReadOnly;
}

// The getter goes first, since the next read would otherwise overwrite the value set here. The
// comparison is with the last kept answer: if the getter last said true, SetReadOnly(true) drops
// it and announces nothing.
void TUIAttribute::SetReadOnly(bool value) {
  SetReadOnlyGetter(nullptr);
  if (Replace(fReadOnly, value)) DoChange(acReadOnly, nullptr);
}

bool TUIAttribute::GetVisible() {
  if (fVisibleGetter) fVisible = V2Bool(AskGetter(fVisibleGetter.get()), false);
  return fVisible;
}

void TUIAttribute::SetVisible(bool value) {
  SetVisibleGetter(nullptr);
  if (Replace(fVisible, value)) DoChange(acVisible, nullptr);
}

bool TUIAttribute::GetEnabled() {
  if (fEnabledGetter) fEnabled = V2Bool(AskGetter(fEnabledGetter.get()), false);
  return fEnabled;
}

void TUIAttribute::SetEnabled(bool value) {
  SetEnabledGetter(nullptr);
  if (Replace(fEnabled, value)) DoChange(acEnabled, nullptr);
}

void TUIAttribute::SetShowLabel(bool value) {
  if (Replace(fShowLabel, value)) DoChange(acLabel, nullptr);
}

void TUIAttribute::SetLabelWidth(const Variant& value) {
  if (ReplaceVariant(fLabelWidth, value)) DoChange(acSize, nullptr);
}

void TUIAttribute::SetLabelAlignment(int32_t value) {
  if (Replace(fLabelAlignment, value)) DoChange(acLabel, nullptr);
}

void TUIAttribute::SetLabelSuffix(const Variant& value) {
  if (ReplaceVariant(fLabelSuffix, value)) DoChange(acLabel, nullptr);
}

void TUIAttribute::SetLabelStyled(const Variant& value) {
  if (ReplaceVariant(fLabelStyled, value)) DoChange(acLabel, nullptr);
}

// Runs the getter at each read and keeps its answer, even nil, as the current list. The returned
// pointer carries no reference and a later read can replace the list, so a caller that keeps it
// needs a reference of its own.
TUIAttributeValues* TUIAttribute::GetPossibleValues() {
  if (fPossibleValuesGetter) {
    RefPtr<TUIAttributeValues> values = TUIAttributeValues::CallValuesGetter(fPossibleValuesGetter.get(), this);
    if (fPossibleValues && fPossibleValues != values) fPossibleValues->SetParent(nullptr);
    fPossibleValues = values;
    if (fPossibleValues) fPossibleValues->SetParent(this);
  }
  return fPossibleValues.get();
}

// The getter is dropped even when the list is the one already held, a case that ends without a
// notice. A new list is linked to this attribute before its values are checked against the name
// and type.
void TUIAttribute::SetPossibleValues(TUIAttributeValues* values) {
  SetPossibleValuesGetter(nullptr);
  if (values == fPossibleValues.get()) return;
  if (fPossibleValues) fPossibleValues->SetParent(nullptr);
  fPossibleValues = RefPtr<TUIAttributeValues>(values);
  if (values) {
    values->SetParent(this);
    values->CheckValuesType(GetName(), GetType());
  }
  DoChange(acPossibleValues, nullptr);
}

void TUIAttribute::SetAttributes(TUIAttributes* list) {
  if (list == fAttributes.get()) return;
  if (fAttributes) fAttributes->SetParentAttribute(nullptr);
  fAttributes = RefPtr<TUIAttributes>(list);
  if (list) list->SetParentAttribute(this);
  DoChange(acAttributes, nullptr);
}

// A getter that answers with a script array yields a new list each time, so each read then swaps
// fSubAttributes. The old list is unlinked only if it is not the one just returned.
TUIAttributes* TUIAttribute::GetSubAttributes() {
  if (fSubAttributesGetter) {
    RefPtr<TUIAttributes> list = TUIAttributes::CallAttributesGetter(fSubAttributesGetter.get(), this);
    if (fSubAttributes && fSubAttributes != list) fSubAttributes->SetParentAttribute(nullptr);
    fSubAttributes = list;
    if (fSubAttributes) fSubAttributes->SetParentAttribute(this);
  }
  return fSubAttributes.get();
}

void TUIAttribute::SetSubAttributes(TUIAttributes* list) {
  SetSubAttributesGetter(nullptr);
  if (list == fSubAttributes.get()) return;
  if (fSubAttributes) fSubAttributes->SetParentAttribute(nullptr);
  fSubAttributes = RefPtr<TUIAttributes>(list);
  if (list) list->SetParentAttribute(this);
  DoChange(acSubAttributes, nullptr);
}

void TUIAttribute::SetAlignment(int32_t value) {
  if (Replace(fAlignment, value)) DoChange(acAlignment, nullptr);
}

// Created at the first request without a notice, so the caller gets a font even after
// SetFont(nullptr). Assign looks at the field instead, to tell whether the source has one.
TUIFont* TUIAttribute::GetFont() {
  if (!fFont) fFont = RefPtr<TUIFont>(New<TUIFont>());
  return fFont.get();
}

void TUIAttribute::SetFont(TUIFont* font) {
  if (font == fFont.get()) return;
  fFont = RefPtr<TUIFont>(font);
  DoChange(acFont, nullptr);
}

TUIMargins* TUIAttribute::GetMargins() {
  if (!fMargins) fMargins = RefPtr<TUIMargins>(New<TUIMargins>());
  return fMargins.get();
}

void TUIAttribute::SetMargins(TUIMargins* margins) {
  if (margins == fMargins.get()) return;
  fMargins = RefPtr<TUIMargins>(margins);
  DoChange(acMargins, nullptr);
}

TUIAttribute* TUIAttribute::GetParentAttribute() const {
  TAttributes* list = ParentList();
  if (!list) return nullptr;
  return dynamic_cast<TUIAttribute*>(list->GetParent().get());
}

// Counts the attributes above this one: 0 in a top list, 1 for a child of such an attribute, 2 for
// a grandchild.
int32_t TUIAttribute::Level() const {
  int32_t level = 0;
  // A list cannot hold its own ancestor for long, but a bound keeps a cycle from hanging.
  for (const TUIAttribute* a = GetParentAttribute(); a && level < 1000; a = a->GetParentAttribute()) ++level;
  return level;
}

void TUIAttribute::SetExpanded(bool value) {
  if (Replace(fExpanded, value)) DoChange(acExpanded, nullptr);
}

void TUIAttribute::SetEditorUnderline(const Variant& value) {
  if (ReplaceVariant(fEditorUnderline, value)) DoChange(acEditorUnderline, nullptr);
}
void TUIAttribute::SetButtonsAlwaysVisible(const Variant& value) {
  if (ReplaceVariant(fButtonsAlwaysVisible, value)) DoChange(acButtons, nullptr);
}
void TUIAttribute::SetLookupButtons(const Variant& value) {
  if (ReplaceVariant(fLookupButtons, value)) DoChange(acButtons, nullptr);
}
void TUIAttribute::SetStatus(const Variant& value) {
  if (ReplaceVariant(fStatus, value)) DoChange(acLabel, nullptr);
}
void TUIAttribute::SetUndefinedText(const Variant& value) {
  if (ReplaceVariant(fUndefinedText, value)) DoChange(acUndefinedText, nullptr);
}
void TUIAttribute::SetGridLines(const Variant& value) {
  if (ReplaceVariant(fGridLines, value)) DoChange(acBackground, nullptr);
}

std::string TUIAttribute::GetBackground() {
  if (fBackgroundGetter) fBackground = V2Str(AskGetter(fBackgroundGetter.get()));
  return fBackground;
}

void TUIAttribute::SetBackground(const std::string& value) {
  SetBackgroundGetter(nullptr);
  if (Replace(fBackground, value)) DoChange(acBackground, nullptr);
}

std::string TUIAttribute::GetForeground() {
  if (fForegroundGetter) fForeground = V2Str(AskGetter(fForegroundGetter.get()));
  return fForeground;
}

void TUIAttribute::SetForeground(const std::string& value) {
  SetForegroundGetter(nullptr);
  if (Replace(fForeground, value)) DoChange(acForeground, nullptr);
}

void TUIAttribute::SetHint(const std::string& value) {
  if (Replace(fHint, value)) DoChange(acHint, nullptr);
}
void TUIAttribute::SetWidth(const Variant& value) {
  if (ReplaceVariant(fWidth, value)) DoChange(acSize, nullptr);
}
void TUIAttribute::SetHeight(const Variant& value) {
  if (ReplaceVariant(fHeight, value)) DoChange(acSize, nullptr);
}

void TUIAttribute::Delete() {
  if (TAttributes* list = ParentList()) list->Delete(static_cast<IAttribute*>(this));
}

// Looks at stored fields and runs no getter. Sub-attributes that a getter would supply need no
// look, since the getter itself already counts as a handler.
bool TUIAttribute::HasHandlers() {
  if (fReadOnlyGetter || fVisibleGetter || fEnabledGetter || fPossibleValuesGetter || fSubAttributesGetter ||
      fValueGetter || fValueSetter || fClick || fDoubleClick || fButtonClick || fKeyDown || fChange ||
      !fCommands.empty() || fBackgroundGetter || fForegroundGetter)
    return true;
  return (fAttributes && fAttributes->HasHandlers()) || (fSubAttributes && fSubAttributes->HasHandlers());
}

// Walks the sub-attributes last stored, without asking their getter, and leaves the contained list
// alone. Each attribute announces the change itself, and only if it was collapsed before.
void TUIAttribute::Expand(bool recursive) {
  SetExpanded(true);
  if (recursive && fSubAttributes)
    for (int32_t i = 0; i < fSubAttributes->Count(); ++i)
      if (TUIAttribute* a = fSubAttributes->Attribute(i)) a->Expand(true);
}

void TUIAttribute::Collapse(bool recursive) {
  SetExpanded(false);
  if (recursive && fSubAttributes)
    for (int32_t i = 0; i < fSubAttributes->Count(); ++i)
      if (TUIAttribute* a = fSubAttributes->Attribute(i)) a->Collapse(true);
}

// Announces value, visible and enabled whether or not they changed, so that listeners can read
// again what script getters may now answer differently. Children come from the stored lists; the
// sub-attributes getter is not run.
void TUIAttribute::Invalidate(bool invalidateChildren) {
  RefPtr<TUIAttribute> self(this);
  DoChange(acValue, nullptr);
  DoChange(acVisible, nullptr);
  DoChange(acEnabled, nullptr);
  if (!invalidateChildren) return;
  for (TUIAttributes* list : {fAttributes.get(), fSubAttributes.get()}) {
    if (!list) continue;
    RefPtr<TUIAttributes> hold(list);
    for (int32_t i = 0; i < list->Count(); ++i)
      if (TUIAttribute* a = list->Attribute(i)) a->Invalidate(true);
  }
}

// Writes fields directly, as the setters would announce changes and drop getters. Script
// functions, fDataPtr and the options are shared with the source, while lists, values, font,
// margins and commands become new objects, so editing the copy's font leaves the source's alone.
// fKind is not touched.
void TUIAttribute::Assign(IAttribute* source) {
  TAttribute::Assign(source);
  auto* from = source ? dynamic_cast<TUIAttribute*>(source->_obj()) : nullptr;
  // A source that is no TUIAttribute gives just the base part. Self-assignment has to stop here,
  // as the steps below clear the lists, font and commands before copying them.
  if (!from || from == this) return;
  fData = from->fData;
  fDataPtr = from->fDataPtr;
  fReadOnly = from->fReadOnly;
  SetReadOnlyGetter(from->fReadOnlyGetter.get());
  fVisible = from->fVisible;
  SetVisibleGetter(from->fVisibleGetter.get());
  fEnabled = from->fEnabled;
  SetEnabledGetter(from->fEnabledGetter.get());
  fShowLabel = from->fShowLabel;
  fLabelAlignment = from->fLabelAlignment;
  fLabelWidth = from->fLabelWidth;
  fLabelSuffix = from->fLabelSuffix;
  fLabelStyled = from->fLabelStyled;
  fExpanded = from->fExpanded;
  fDefaultValue = from->fDefaultValue;
  if (fPossibleValues) fPossibleValues->SetParent(nullptr);
  fPossibleValues = nullptr;
  if (from->fPossibleValues) {
    fPossibleValues = RefPtr<TUIAttributeValues>(New<TUIAttributeValues>());
    fPossibleValues->js_context(js_context());
    fPossibleValues->SetParent(this);
    fPossibleValues->Assign(from->fPossibleValues.get());
  }
  SetPossibleValuesGetter(from->fPossibleValuesGetter.get());
  // Replaces one of the two lists by a copy; a source without that list leaves nil here, not the
  // old one.
  auto copyList = [this](RefPtr<TUIAttributes>& mine, TUIAttributes* theirs) {
    if (mine) mine->SetParentAttribute(nullptr);
    mine = nullptr;
    if (!theirs) return;
    mine = RefPtr<TUIAttributes>(New<TUIAttributes>());
    mine->js_context(js_context());
    mine->SetParentAttribute(this);
    mine->Assign(static_cast<IAttributes*>(theirs));
  };
  copyList(fAttributes, from->fAttributes.get());
  copyList(fSubAttributes, from->fSubAttributes.get());
  SetSubAttributesGetter(from->fSubAttributesGetter.get());
  SetValueGetter(from->fValueGetter.get());
  SetValueSetter(from->fValueSetter.get());
  SetClick(from->fClick.get());
  SetDoubleClick(from->fDoubleClick.get());
  SetButtonClick(from->fButtonClick.get());
  SetKeyDown(from->fKeyDown.get());
  SetChange(from->fChange.get());
  fShortcut = from->fShortcut;
  fFont = nullptr;
  if (from->fFont) {
    fFont = RefPtr<TUIFont>(New<TUIFont>());
    fFont->Assign(from->fFont.get());
  }
  fMargins = nullptr;
  if (from->fMargins) {
    fMargins = RefPtr<TUIMargins>(New<TUIMargins>());
    fMargins->Assign(from->fMargins.get());
  }
  fCommands.clear();
  for (const RefPtr<TUIAttributeCommand>& command : from->fCommands) {
    RefPtr<TUIAttributeCommand> copy(New<TUIAttributeCommand>());
    // An empty slot in the source becomes a blank command, so that positions in both vectors
    // match.
    if (command) copy->Assign(command.get());
    fCommands.push_back(copy);
  }
  fBackground = from->fBackground;
  SetBackgroundGetter(from->fBackgroundGetter.get());
  fForeground = from->fForeground;
  SetForegroundGetter(from->fForegroundGetter.get());
  fHint = from->fHint;
  fWidth = from->fWidth;
  fHeight = from->fHeight;
  fAlignment = from->fAlignment;
  fFormatDisplay = from->fFormatDisplay;
  fFormatEdit = from->fFormatEdit;
  fStatus = from->fStatus;
  fUndefinedText = from->fUndefinedText;
  fChangeOnTyping = from->fChangeOnTyping;
  fLookupButtons = from->fLookupButtons;
  fButtonsAlwaysVisible = from->fButtonsAlwaysVisible;
  fEditorUnderline = from->fEditorUnderline;
  fGridLines = from->fGridLines;
  SetOptions(from->fOptions.get());
}

void TUIAttribute::CallClick(Tv8Callable* handler, Tv8Object* event, TSuccessCallback<Variant> onSuccess,
                             TErrorCallback onError) {
  CallClick(handler, static_cast<Tv8Object*>(this), event, std::move(onSuccess), std::move(onError));
}

// On false the output is nil, not what the caller had in it. An IUIAttribute implemented by
// another class than TUIAttribute is refused too.
bool TUIAttribute::IsAttributeObjectExplicit(const Variant& value, RefPtr<TUIAttribute>& attribute) {
  const RefPtr<IUIAttribute> found = TTypeHelper::VariantAsInterface<IUIAttribute>(value);
  attribute = RefPtr<TUIAttribute>(found ? dynamic_cast<TUIAttribute*>(found->_obj()) : nullptr);
  return attribute != nullptr;
}

// ---- TUIAttributes ----------------------------------------------------------------------------

TUIAttributes::TUIAttributes(TSessionBase* session) { js_context(session ? session->_js_context : nullptr); }

TUIAttributes::TUIAttributes(const std::vector<RefPtr<TUIAttribute>>& attributes) {
  for (const RefPtr<TUIAttribute>& attribute : attributes) Add(attribute.get());
}

TUIAttributes::TUIAttributes(TSessionBase* session, const std::vector<RefPtr<TUIAttribute>>& attributes)
    : TUIAttributes(session) {
  for (const RefPtr<TUIAttribute>& attribute : attributes) Add(attribute.get());
}

// A true mark climbs: for a list inside an attribute of a second list, this one is marked, then
// the second, and so on to the top. A false one stays here, so clearing a list leaves those above
// it marked.
void TUIAttributes::IsModified(bool flag) {
  TAttributes::IsModified(flag);
  if (!flag) return;
  if (TUIAttribute* parent = ParentAttribute())
    if (TAttributes* above = parent->ParentList()) above->IsModified(true);
}

bool TUIAttributes::HasHandlers() {
  for (int32_t i = 0; i < Count(); ++i)
    if (TUIAttribute* a = Attribute(i); a && a->HasHandlers()) return true;
  return false;
}

// Searches depth first: the element itself, then its contained list, then its sub-attributes, then
// the next element. Sub-attributes are read through GetSubAttributes, so a search can run script
// getters, which HasHandlers does not.
TUIAttribute* TUIAttributes::Find(const IUIAttributeIs& predicate) {
  for (int32_t i = 0; i < Count(); ++i) {
    TUIAttribute* a = Attribute(i);
    if (!a) continue;
    if (predicate(a)) return a;
    if (TUIAttributes* contained = a->GetAttributes())
      if (TUIAttribute* found = contained->Find(predicate)) return found;
    if (TUIAttributes* sub = a->GetSubAttributes())
      if (TUIAttribute* found = sub->Find(predicate)) return found;
  }
  return nullptr;
}

std::string TUIAttributes::JavascriptCode() {
  std::vector<std::string> items;
  for (int32_t i = 0; i < Count(); ++i)
    if (TUIAttribute* a = Attribute(i)) items.push_back(a->JavascriptCode());
  return ListScriptText(items, ParentAttribute());
}

bool TUIAttributes::IsAttributesObjectExplicit(const Variant& value, RefPtr<TUIAttributes>& list) {
  const RefPtr<IUIAttributes> found = TTypeHelper::VariantAsInterface<IUIAttributes>(value);
  list = RefPtr<TUIAttributes>(found ? dynamic_cast<TUIAttributes*>(found->_obj()) : nullptr);
  return list != nullptr;
}

// Elements that are neither attributes nor field objects are skipped, so positions can shift: an
// attribute, a number and a field object give a list of two. An empty array gives an empty list
// and true. An existing list is accepted without a session; only building a new one needs it.
bool TUIAttributes::IsAttributesObject(TSessionScriptHost* session, const Variant& value, RefPtr<TUIAttributes>& list) {
  if (IsAttributesObjectExplicit(value, list)) return true;
  if (!value.IsArray() || !session) return false;
  RefPtr<TUIAttributes> result = session->NewV8Object<TUIAttributes>();
  for (size_t i = 0; i < value.ArrayCount(); ++i) {
    const Variant element = value.Element(i);
    RefPtr<TUIAttribute> attribute;
    if (TUIAttribute::IsAttributeObject(session, element, attribute)) {
      result->Add(static_cast<IAttribute*>(attribute.get()));
      continue;
    }
    TAttributeFieldBinding field;
    if (!BindAttributeField(element, field)) continue;
    // A field object without a class field is bound as dtVarString. The context is set by hand on
    // the next line, since New is not told the session.
    RefPtr<TUIAttribute> bound(New<TUIAttribute>(field.name, Variant(), field.hasField ? field.dataType : dtVarString));
    bound->js_context(session->_js_context);
    bound->SetLabel(field.label);
    bound->SetDefaultValue(Variant(V2Str(field.defaultValue)));
    // The field's size serves as the width: size 40 gives width 40, while 0 leaves it unset.
    if (field.size > 0) bound->SetWidth(Variant(field.size));
    result->Add(static_cast<IAttribute*>(bound.get()));
  }
  list = std::move(result);
  return true;
}

bool TUIAttributes::IsAttributesObject(TSessionScriptHost* session, const Variant& value, RefPtr<IUIAttributes>& list) {
  return RecogniseAsInterface<TUIAttributes>(&IsAttributesObject, session, value, list);
}

RefPtr<TUIAttributes> TUIAttributes::CallAttributesGetter(Tv8Callable* getter, Tv8Object* self) {
  return CallListGetter<TUIAttributes>(&IsAttributesObject, getter, self, kAttributesGetterPromiseText);
}

RefPtr<TUIAttributes> TUIAttributes::CallAttributesGetter(Tv8Callable* getter, IBaseInterface* self) {
  return CallAttributesGetter(getter, ScriptObjectBehind(self));
}

RefPtr<TUIAttributes> TUIAttributes::CallAttributesGetter(Tv8Callable* getter, const Variant& self) {
  return CallListGetter<TUIAttributes>(&IsAttributesObject, getter, self, kAttributesGetterPromiseText);
}

// Items are indented by 2 plus 2 per level of the parent, the closing bracket by 2 less: a parent
// at level 1 gives 4 and 2, no parent 2 and 0. Since indent is at least 2, the subtraction cannot
// wrap. Only an item's first line is padded, so a multi-line item must bring its own indentation
// for the rest.
std::string ListScriptText(const std::vector<std::string>& items, TUIAttribute* parent) {
  if (items.empty()) return std::string();
  const size_t indent = 2 + (parent ? 2 * static_cast<size_t>(parent->Level()) : 0);
  const std::string pad(indent, ' ');
  std::string out = "[\r\n";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", \r\n";
    out += pad + items[i];
  }
  out += "\r\n" + std::string(indent - 2, ' ') + "]";
  return out;
}

}  // namespace velmoran
