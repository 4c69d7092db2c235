// Editor attributes: one element of a headless editor layout (a field bound to a value, or
// through the kinds a panel, a sheet of pages, a space, a button, an image or a horizontal
// split), and TUIAttributes, the nesting list of them. Nothing is drawn: an attribute keeps
// its state, asks script functions that stand in for parts of it, calls script handlers and
// announces every change as a numbered code to the handlers registered with OnChange:
//
//   2 label settings and status   4 value (also Invalidate, the image kind)
//   10 visible   11 read-only   12 background, grid lines and the kinds' colours and flags
//   13 foreground   14 hint   15 possible values   16 contained list   17 sub-attributes
//   18 alignment   19 enabled   20 font   21 label width, width, height   22 margins
//   23 button icon   25 expanded   26 editor underline   27 lookup and side buttons
//   28 undefined text
//
// The interfaces of the attribute, its kinds and lists are in ui_attribute_interfaces.h. A
// setter notifies only when the value changes. Reading a dictionary
// (IsAttributeObject, ui_attribute_reader.cpp) and Assign notify nothing. The script text
// that rebuilds an attribute is JavascriptCode (ui_attribute_text.cpp).
//
// Ownership: an attribute holds its script functions, font, margins, value list and both
// lists; the lists point back to it without a reference, and it clears those links when it
// goes.
//
// Threads: the thread of the script context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/application/ui/attributes/ui_attribute_command.h"
#include "client/application/ui/attributes/ui_attribute_interfaces.h"
#include "client/application/ui/attributes/ui_attribute_values.h"
#include "client/application/ui/attributes/ui_font.h"
#include "client/application/ui/attributes/ui_script_values.h"
#include "client/binding/handles/script_handles.h"
#include "common/model/attributes.h"

namespace velmoran {

class TSessionScriptHost;
class TUIAttributes;

enum TUIAttributeKind : int32_t {
  akField = 0,
  akPanel = 1,
  akSheet = 2,
  akSpace = 3,
  akButton = 4,
  akImage = 5,
  akHorizontalSplit = 6,
};

enum TUIAttributeChangeCode : int32_t {
  acVisible = 10,
  acReadOnly = 11,
  acBackground = 12,
  acForeground = 13,
  acHint = 14,
  acPossibleValues = 15,
  acAttributes = 16,
  acSubAttributes = 17,
  acAlignment = 18,
  acEnabled = 19,
  acFont = 20,
  acSize = 21,
  acMargins = 22,
  acIcon = 23,
  acExpanded = 25,
  acEditorUnderline = 26,
  acButtons = 27,
  acUndefinedText = 28,
};

inline constexpr const char* kValueGetterPromiseText = "Value getter cannot return a promise.";
inline constexpr const char* kAttributesGetterPromiseText = "Attributes getter cannot return a promise.";
inline constexpr const char* kValuesGetterPromiseText = "AttributeValues getter cannot return a promise.";
inline constexpr const char* kInvalidKindText = "Attribute's 'kind' property type is invalid.";
inline constexpr const char* kValueGetterNoFunctionText = "Attribute's value getter is not a function.";
inline constexpr const char* kValueSetterNoFunctionText = "Attribute's value setter is not a function.";

// What a data-class field script object tells an attribute bound to it.
struct TAttributeFieldBinding {
  std::string name;
  bool hasField = false;  // false: the field object has no class field
  std::string label;
  Variant defaultValue;
  std::string displayWidth;
  std::string displayHeight;
  std::string formatDisplay;
  std::string formatEdit;
  TFieldDataType dataType = dtVarString;
  int32_t size = 0;
};
// Answers whether the value is a data-class field script object (IClassFieldObject, the
// script interface's `__field`), filling the binding from it: the field's name, label,
// default value, display sizes, data type and formats.
bool BindAttributeField(const Variant& value, TAttributeFieldBinding& binding);

class TUIAttribute : public TAttribute, public virtual IUIAttribute {
public:
  TUIAttribute() = default;
  explicit TUIAttribute(TSessionBase* session);
  TUIAttribute(const std::string& name, const Variant& value, TFieldDataType type);
  ~TUIAttribute() override;

  TAttribute* NewEmpty() const override;
  // A new attribute of this one's class in the session (for the dictionary reader).
  virtual RefPtr<TUIAttribute> NewOfKind(TSessionScriptHost* session) const;

  // TAttribute
  Variant GetValue() override;
  void SetValue(const Variant& value) override;
  void Assign(IAttribute* source) override;

  int32_t GetKind() const override { return fKind; }
  Variant GetData() const override { return fData; }
  void SetData(const Variant& value) override { fData = value; }
  void* GetDataPtr() const override { return fDataPtr; }
  void SetDataPtr(void* value) override { fDataPtr = value; }

  bool GetReadOnly() override;
  void SetReadOnly(bool value) override;
  Tv8Callable* GetReadOnlyGetter() const override { return fReadOnlyGetter.get(); }
  void SetReadOnlyGetter(Tv8Callable* getter) override { HoldScriptValue(fReadOnlyGetter, getter); }
  bool GetVisible() override;
  void SetVisible(bool value) override;
  Tv8Callable* GetVisibleGetter() const override { return fVisibleGetter.get(); }
  void SetVisibleGetter(Tv8Callable* getter) override { HoldScriptValue(fVisibleGetter, getter); }
  bool GetEnabled() override;
  void SetEnabled(bool value) override;
  Tv8Callable* GetEnabledGetter() const override { return fEnabledGetter.get(); }
  void SetEnabledGetter(Tv8Callable* getter) override { HoldScriptValue(fEnabledGetter, getter); }

  bool GetShowLabel() const override { return fShowLabel; }
  void SetShowLabel(bool value) override;
  Variant GetLabelWidth() const override { return fLabelWidth; }
  void SetLabelWidth(const Variant& value) override;
  int32_t GetLabelAlignment() const override { return fLabelAlignment; }
  void SetLabelAlignment(int32_t value) override;
  Variant GetLabelSuffix() const override { return fLabelSuffix; }
  void SetLabelSuffix(const Variant& value) override;
  Variant GetLabelStyled() const override { return fLabelStyled; }
  void SetLabelStyled(const Variant& value) override;
  Variant GetDefaultValue() const override { return fDefaultValue; }
  void SetDefaultValue(const Variant& value) override { fDefaultValue = value; }

  TUIAttributeValues* GetPossibleValues() override;
  void SetPossibleValues(TUIAttributeValues* values) override;
  Tv8Callable* GetPossibleValuesGetter() const override { return fPossibleValuesGetter.get(); }
  void SetPossibleValuesGetter(Tv8Callable* getter) override { HoldScriptValue(fPossibleValuesGetter, getter); }

  TUIAttributes* GetAttributes() const override { return fAttributes.get(); }
  void SetAttributes(TUIAttributes* list) override;
  TUIAttributes* GetSubAttributes() override;
  void SetSubAttributes(TUIAttributes* list) override;
  Tv8Callable* GetSubAttributesGetter() const override { return fSubAttributesGetter.get(); }
  void SetSubAttributesGetter(Tv8Callable* getter) override { HoldScriptValue(fSubAttributesGetter, getter); }

  int32_t GetAlignment() const override { return fAlignment; }
  void SetAlignment(int32_t value) override;
  // The value getter and setter may be any script object; one that is no function raises
  // when the value is read or written.
  Tv8Object* GetValueGetter() const override { return fValueGetter.get(); }
  void SetValueGetter(Tv8Object* getter) override { HoldScriptValue(fValueGetter, getter); }
  Tv8Object* GetValueSetter() const override { return fValueSetter.get(); }
  void SetValueSetter(Tv8Object* setter) override { HoldScriptValue(fValueSetter, setter); }

  TUIFont* GetFont() override;
  void SetFont(TUIFont* font) override;
  TUIMargins* GetMargins() override;
  void SetMargins(TUIMargins* margins) override;

  Tv8Callable* GetClick() const override { return fClick.get(); }
  void SetClick(Tv8Callable* f) override { HoldScriptValue(fClick, f); }
  Tv8Callable* GetDoubleClick() const override { return fDoubleClick.get(); }
  void SetDoubleClick(Tv8Callable* f) override { HoldScriptValue(fDoubleClick, f); }
  Tv8Callable* GetButtonClick() const override { return fButtonClick.get(); }
  void SetButtonClick(Tv8Callable* f) override { HoldScriptValue(fButtonClick, f); }
  Tv8Callable* GetChange() const override { return fChange.get(); }
  void SetChange(Tv8Callable* f) override { HoldScriptValue(fChange, f); }
  Tv8Callable* GetKeyDown() const override { return fKeyDown.get(); }
  void SetKeyDown(Tv8Callable* f) override { HoldScriptValue(fKeyDown, f); }

  std::string GetShortcut() const override { return fShortcut; }
  void SetShortcut(const std::string& value) override { fShortcut = value; }
  const std::vector<RefPtr<TUIAttributeCommand>>& GetCommands() const override { return fCommands; }
  void SetCommands(std::vector<RefPtr<TUIAttributeCommand>> commands) override { fCommands = std::move(commands); }
  // The attribute owning the list that holds this one; nil at the top.
  TUIAttribute* GetParentAttribute() const override;
  int32_t Level() const;

  bool GetExpanded() const override { return fExpanded; }
  void SetExpanded(bool value) override;
  std::string GetFormatDisplay() const override { return fFormatDisplay; }
  void SetFormatDisplay(const std::string& value) override { fFormatDisplay = value; }
  std::string GetFormatEdit() const override { return fFormatEdit; }
  void SetFormatEdit(const std::string& value) override { fFormatEdit = value; }
  Tv8JsObject* GetOptions() const override { return fOptions.get(); }
  void SetOptions(Tv8JsObject* options) override { HoldScriptValue(fOptions, options); }

  void SetEditorUnderline(const Variant& value) override;
  Variant GetEditorUnderline() const override { return fEditorUnderline; }
  Variant GetButtonsAlwaysVisible() const override { return fButtonsAlwaysVisible; }
  void SetButtonsAlwaysVisible(const Variant& value) override;
  Variant GetLookupButtons() const override { return fLookupButtons; }
  void SetLookupButtons(const Variant& value) override;
  Variant GetStatus() const override { return fStatus; }
  void SetStatus(const Variant& value) override;
  Variant GetChangeOnTyping() const override { return fChangeOnTyping; }
  void SetChangeOnTyping(const Variant& value) override { fChangeOnTyping = value; }
  Variant GetUndefinedText() const override { return fUndefinedText; }
  void SetUndefinedText(const Variant& value) override;
  Variant GetGridLines() const override { return fGridLines; }
  void SetGridLines(const Variant& value) override;

  std::string GetBackground() override;
  void SetBackground(const std::string& value) override;
  Tv8Callable* GetBackgroundGetter() const override { return fBackgroundGetter.get(); }
  void SetBackgroundGetter(Tv8Callable* getter) override { HoldScriptValue(fBackgroundGetter, getter); }
  std::string GetForeground() override;
  void SetForeground(const std::string& value) override;
  Tv8Callable* GetForegroundGetter() const override { return fForegroundGetter.get(); }
  void SetForegroundGetter(Tv8Callable* getter) override { HoldScriptValue(fForegroundGetter, getter); }

  std::string GetHint() const override { return fHint; }
  void SetHint(const std::string& value) override;
  Variant GetWidth() const override { return fWidth; }
  void SetWidth(const Variant& value) override;
  Variant GetHeight() const override { return fHeight; }
  void SetHeight(const Variant& value) override;

  void Delete() override;
  bool HasHandlers() override;
  void Expand(bool recursive) override;
  void Collapse(bool recursive) override;
  void Invalidate(bool invalidateChildren) override;

  // The members of a script object literal that rebuilds the attribute, and the whole
  // constructor call (the kinds add their members and choose their constructor).
  virtual std::string JavascriptProperites();
  std::string JavascriptCode() override;

  // Calls a click handler with this as receiver and the event; the callbacks hear the end.
  void CallClick(Tv8Callable* handler, Tv8Object* event, TSuccessCallback<Variant> onSuccess, TErrorCallback onError);

  // Calling the script functions of an attribute (ui_attribute_calls.cpp). The object form
  // runs the function with the object's script instance as `this`; the interface form with
  // the script object behind the interface, as the object form does with it (an interface
  // of no script object: no receiver); the Variant form with the script object the Variant
  // holds (none: no receiver) and hands the Variant itself as the first argument. Getters
  // answer synchronously and refuse a promise ("Value getter cannot return a promise."); the
  // others report to the callbacks (none: synchronous).
  static Variant CallGetter(Tv8Callable* getter, Tv8Object* self);
  static Variant CallGetter(Tv8Callable* getter, IBaseInterface* self);
  static Variant CallGetter(Tv8Callable* getter, const Variant& self);
  // Arguments: the object, interface or Variant, and the value.
  static void CallSetter(Tv8Callable* setter, Tv8Object* self, const Variant& value,
                         TSuccessCallback<Variant> onSuccess, TErrorCallback onError);
  static void CallSetter(Tv8Callable* setter, IBaseInterface* self, const Variant& value,
                         TSuccessCallback<Variant> onSuccess, TErrorCallback onError);
  static void CallSetter(Tv8Callable* setter, const Variant& self, const Variant& value,
                         TSuccessCallback<Variant> onSuccess, TErrorCallback onError);
  // Arguments: the event (the object and interface forms), or the Variant and the event.
  static void CallClick(Tv8Callable* handler, Tv8Object* self, Tv8Object* event, TSuccessCallback<Variant> onSuccess,
                        TErrorCallback onError);
  static void CallClick(Tv8Callable* handler, IBaseInterface* self, Tv8Object* event,
                        TSuccessCallback<Variant> onSuccess, TErrorCallback onError);
  static void CallClick(Tv8Callable* handler, const Variant& self, Tv8Object* event,
                        TSuccessCallback<Variant> onSuccess, TErrorCallback onError);
  // Argument: the event.
  static void CallKeyDown(Tv8Callable* handler, Tv8Object* self, Tv8Object* event,
                          TSuccessCallback<Variant> onSuccess, TErrorCallback onError);
  static void CallKeyDown(Tv8Callable* handler, IBaseInterface* self, Tv8Object* event,
                          TSuccessCallback<Variant> onSuccess, TErrorCallback onError);

  // The value when it holds an IUIAttribute, as an object or an interface reference (no
  // conversion).
  static bool IsAttributeObjectExplicit(const Variant& value, RefPtr<TUIAttribute>& attribute);
  // The dictionary reader: an attribute of the kind class (or derived) as it is; a plain
  // script object that describes an attribute as a new one of the session, of the class
  // its "kind" names or else of `kind`; else false.
  static bool IsAttributeObject(TSessionScriptHost* session, const Variant& value, RefPtr<TUIAttribute>& attribute,
                                int32_t kind = akField);

protected:
  // A setter's step: stores the value when it differs from the field; whether it did (the
  // setter then announces the change).
  template <class V>
  static bool Replace(V& field, const V& value) {
    if (field == value) return false;
    field = value;
    return true;
  }
  // Stores without notices (the dictionary reader and the kinds' constructors).
  void StoreShownLabel(const std::string& label, bool show);
  // The contained list, linked to this attribute as its parent, without notices.
  void StoreAttributes(TUIAttributes* list);
  // A new list in the session of this attribute's script context holding the attributes
  // in order; the attribute must belong to a script context.
  RefPtr<TUIAttributes> NewAttributesOf(const std::vector<RefPtr<TUIAttribute>>& attributes);
  int32_t fKind = akField;

private:
  friend struct TUIAttributeReader;
  void ClearLinks() noexcept;
  // The value of a getter function converted by the caller; none: the stored value.
  Variant AskGetter(Tv8Callable* getter);

  Variant fData;
  void* fDataPtr = nullptr;
  bool fReadOnly = false;
  RefPtr<Tv8Callable> fReadOnlyGetter;
  bool fVisible = true;
  RefPtr<Tv8Callable> fVisibleGetter;
  bool fEnabled = true;
  RefPtr<Tv8Callable> fEnabledGetter;
  bool fShowLabel = true;
  int32_t fLabelAlignment = -1;
  Variant fLabelWidth;
  Variant fLabelSuffix;
  Variant fLabelStyled;
  bool fExpanded = false;
  Variant fDefaultValue;
  RefPtr<TUIAttributeValues> fPossibleValues;
  RefPtr<Tv8Callable> fPossibleValuesGetter;
  RefPtr<TUIAttributes> fAttributes;
  RefPtr<TUIAttributes> fSubAttributes;
  RefPtr<Tv8Callable> fSubAttributesGetter;
  RefPtr<Tv8Object> fValueGetter;
  RefPtr<Tv8Object> fValueSetter;
  RefPtr<Tv8Callable> fClick;
  RefPtr<Tv8Callable> fDoubleClick;
  RefPtr<Tv8Callable> fButtonClick;
  RefPtr<Tv8Callable> fKeyDown;
  RefPtr<Tv8Callable> fChange;
  std::string fShortcut;
  RefPtr<TUIFont> fFont;
  RefPtr<TUIMargins> fMargins;
  std::vector<RefPtr<TUIAttributeCommand>> fCommands;
  std::string fBackground;
  RefPtr<Tv8Callable> fBackgroundGetter;
  std::string fForeground;
  RefPtr<Tv8Callable> fForegroundGetter;
  std::string fHint;
  Variant fWidth;
  Variant fHeight;
  int32_t fAlignment = -1;
  std::string fFormatDisplay;
  std::string fFormatEdit;
  Variant fStatus;
  Variant fUndefinedText;
  Variant fChangeOnTyping;
  Variant fLookupButtons;
  Variant fButtonsAlwaysVisible;
  Variant fEditorUnderline;
  Variant fGridLines;
  RefPtr<Tv8JsObject> fOptions;
};

class TUIAttributes : public TAttributes, public virtual IUIAttributes {
public:
  TUIAttributes() = default;
  explicit TUIAttributes(TSessionBase* session);
  // A list holding the attributes in order (Add of each).
  explicit TUIAttributes(const std::vector<RefPtr<TUIAttribute>>& attributes);
  TUIAttributes(TSessionBase* session, const std::vector<RefPtr<TUIAttribute>>& attributes);

  TUIAttribute* Attribute(int32_t index) { return dynamic_cast<TUIAttribute*>(Get(index).get()); }
  TUIAttribute* ParentAttribute() { return dynamic_cast<TUIAttribute*>(GetParent().get()); }
  void IsModified(bool flag) override;
  using TAttributes::IsModified;
  bool HasHandlers() override;
  TUIAttribute* Find(const IUIAttributeIs& predicate) override;
  std::string JavascriptCode() override;

  // An existing list as it is; a script array as a new list of the session holding the
  // elements that read as attributes or are field objects; false for anything else. An
  // object form and an interface form.
  static bool IsAttributesObject(TSessionScriptHost* session, const Variant& value, RefPtr<TUIAttributes>& list);
  static bool IsAttributesObject(TSessionScriptHost* session, const Variant& value, RefPtr<IUIAttributes>& list);
  // The value when it holds an IUIAttributes (no conversion).
  static bool IsAttributesObjectExplicit(const Variant& value, RefPtr<TUIAttributes>& list);
  // Calls the getter with this as receiver and argument and converts its answer; nil when
  // it does not convert, a promise raises. this as an object, as an interface (the script
  // object behind it), or as a Variant, which reaches the getter as it is, a number or a
  // text as well.
  static RefPtr<TUIAttributes> CallAttributesGetter(Tv8Callable* getter, Tv8Object* self);
  static RefPtr<TUIAttributes> CallAttributesGetter(Tv8Callable* getter, IBaseInterface* self);
  static RefPtr<TUIAttributes> CallAttributesGetter(Tv8Callable* getter, const Variant& self);

protected:
  TAttribute* NewItem() const override { return New<TUIAttribute>(); }
};

// The script text of a list (values or attributes) at the parent's level: "[", the items
// indented, "]"; empty without items.
std::string ListScriptText(const std::vector<std::string>& items, TUIAttribute* parent);

}  // namespace velmoran
