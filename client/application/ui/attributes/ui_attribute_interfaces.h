// The interfaces of the editor attributes: the attribute (IUIAttribute, extending IAttribute)
// and its six kinds, the possible value and the design property value, the value list, the
// command and the attribute list (IUIAttributes, extending IAttributes), each with its
// identifier. Asking an object whether it is one of them is Supports<I> (dynamic_cast).
//
// Each interface has one implementing class (ui_attribute.h, ui_attribute_kinds.h,
// ui_attribute_values.h, ui_attribute_command.h), and the operations hand over the objects of
// those classes as they are: an attribute's lists, font, margins and commands, a list's parent.
//
// Threads: the thread of the script context.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/binding/engine/v8_engine.h"
#include "common/base/base_interface.h"
#include "common/base/variant.h"
#include "common/model/attributes.h"

namespace velmoran {

// Forward declarations are enough because the interfaces only name these classes in pointers and
// RefPtr. Code that works with the objects needs the headers that define them.
class Tv8Callable;
class Tv8JsObject;
class Tv8Object;
class TUIAttribute;
class TUIAttributeCommand;
class TUIAttributes;
class TUIAttributeValue;
class TUIAttributeValues;
class TUIFont;
class TUIMargins;

// {44BC8C2C-726E-4DE6-85B9-C636ED2CCC8C}
inline constexpr const char* IID_IUIAttributeValue = "{44BC8C2C-726E-4DE6-85B9-C636ED2CCC8C}";
// The base is virtual, here and in the interfaces below, so an object that implements several of
// them holds one IBaseInterface and converts to it without ambiguity. The price is that
// static_cast cannot go from a virtual base down to a derived type; that takes dynamic_cast.
class IUIAttributeValue : public virtual IBaseInterface {
public:
  virtual std::string GetLabel() const = 0;
  virtual Variant GetValue() const = 0;
  virtual void SetLabel(const std::string& value) = 0;
  virtual void SetValue(const Variant& value) = 0;
  virtual std::string GetIcon() const = 0;
  virtual void SetIcon(const std::string& value) = 0;
  virtual std::string JavascriptCode() const = 0;
};

// {44BC8C2C-726E-4DE6-85B9-C636ED2CCC9B}
inline constexpr const char* IID_IUIDesignPropertyValue = "{44BC8C2C-726E-4DE6-85B9-C636ED2CCC9B}";
// A design property value is also an IUIAttributeValue, so a test for the base interface succeeds
// for both. Code that treats the two differently must test for this one first.
class IUIDesignPropertyValue : public virtual IUIAttributeValue {
public:
  virtual std::string GetJSIdentifier() const = 0;
  virtual void SetJSIdentifier(const std::string& value) = 0;
};

// {DCC9E7CF-181B-48A4-A06A-124A091494E4}
inline constexpr const char* IID_IUIAttributeValues = "{DCC9E7CF-181B-48A4-A06A-124A091494E4}";
class IUIAttributeValues : public virtual IBaseInterface {
public:
  virtual TUIAttributeValue* Add(TUIAttributeValue* value) = 0;
  virtual TUIAttributeValue* Add(const Variant& value, const std::string& label) = 0;
  virtual void Delete(const Variant& value) = 0;
  // The argument type picks the overload: Delete(3) means the entry at index 3, while deleting the
  // possible value 3 takes Delete(Variant(3)). A plain double picks the index too, since a
  // built-in conversion is preferred to building a Variant.
  virtual void Delete(int32_t index) = 0;
  virtual void Clear() = 0;
  // The count is signed, like the index of Get and Delete, so a loop over the list should use
  // int32_t to avoid mixed comparisons.
  virtual int32_t Count() const = 0;
  virtual TUIAttributeValue* Get(int32_t index) const = 0;
  virtual bool GetReadOnly() const = 0;
  virtual void SetReadOnly(bool value) = 0;
  virtual TUIAttribute* GetParent() const = 0;
  virtual bool HaveLabels() const = 0;
  virtual bool HaveIcons() const = 0;
  virtual std::string JavascriptCode() const = 0;
};

// {DCC9E7CF-181B-48A4-A06A-0000001494E4}
inline constexpr const char* IID_IUIAttributeCommand = "{DCC9E7CF-181B-48A4-A06A-0000001494E4}";
class IUIAttributeCommand : public virtual IBaseInterface {
public:
  virtual std::string Name() const = 0;
  virtual std::string Label() const = 0;
  virtual std::string Icon() const = 0;
  // The pointer is not counted and may be null: TUIAttributeCommand returns null when it was built
  // without a function.
  virtual Tv8Callable* Command() const = 0;
  virtual std::string Shortcut() const = 0;
  // Answering may run a script function, with self as its argument, so the result can differ from
  // one call to the next and should not be kept.
  virtual bool IsEnabled(const Variant& self) = 0;
  // TUIAttributeCommand forwards this form to the one below with empty callbacks, so the result
  // and an error are both dropped. Use the other form when the outcome matters.
  virtual void Execute(const Variant& self) = 0;
  // When TUIAttributeCommand holds no function, it returns without running either callback.
  virtual void Execute(const Variant& self, TSuccessCallback<Variant> onSuccess, TErrorCallback onError) = 0;
};

// {DCC9E7CF-181B-48A4-A06A-521B091494E4}
inline constexpr const char* IID_IUIAttribute = "{DCC9E7CF-181B-48A4-A06A-521B091494E4}";
// The kinds below derive from this interface virtually, so a class can join a kind with a shared
// implementation of IUIAttribute and still have a single IUIAttribute inside.
class IUIAttribute : public virtual IAttribute {
public:
  virtual int32_t GetKind() const = 0;
  virtual Variant GetData() const = 0;
  virtual void SetData(const Variant& value) = 0;
  // A void pointer carries no type: cast it back to exactly the pointer type that was passed to
  // SetDataPtr. Storing a derived pointer and reading it as a base, or the reverse, can give a
  // wrong address, above all with virtual bases as used here.
  virtual void* GetDataPtr() const = 0;
  virtual void SetDataPtr(void* value) = 0;

  // Not const, unlike GetShowLabel, so it cannot be asked through a const attribute. The same
  // holds for GetVisible, GetEnabled, GetBackground and GetForeground, which like this one are
  // paired with a script getter.
  virtual bool GetReadOnly() = 0;
  virtual void SetReadOnly(bool value) = 0;
  virtual Tv8Callable* GetReadOnlyGetter() const = 0;
  virtual void SetReadOnlyGetter(Tv8Callable* getter) = 0;

  virtual bool GetShowLabel() const = 0;
  virtual void SetShowLabel(bool value) = 0;
  // A Variant need not hold a number, or any value, so check it before using it as a width;
  // GetWidth and GetHeight need the same care.
  virtual Variant GetLabelWidth() const = 0;
  virtual void SetLabelWidth(const Variant& value) = 0;
  virtual int32_t GetLabelAlignment() const = 0;
  virtual void SetLabelAlignment(int32_t value) = 0;
  virtual Variant GetDefaultValue() const = 0;
  virtual void SetDefaultValue(const Variant& value) = 0;

  // Not const, though the getter function beside it can be read from a const attribute;
  // GetSubAttributes differs from GetAttributes in the same way.
  virtual TUIAttributeValues* GetPossibleValues() = 0;
  virtual void SetPossibleValues(TUIAttributeValues* values) = 0;
  virtual Tv8Callable* GetPossibleValuesGetter() const = 0;
  virtual void SetPossibleValuesGetter(Tv8Callable* getter) = 0;

  virtual TUIAttributes* GetAttributes() const = 0;
  virtual void SetAttributes(TUIAttributes* list) = 0;
  virtual TUIAttributes* GetSubAttributes() = 0;
  virtual void SetSubAttributes(TUIAttributes* list) = 0;
  virtual Tv8Callable* GetSubAttributesGetter() const = 0;
  virtual void SetSubAttributesGetter(Tv8Callable* getter) = 0;

  virtual bool GetVisible() = 0;
  virtual void SetVisible(bool value) = 0;
  virtual Tv8Callable* GetVisibleGetter() const = 0;
  virtual void SetVisibleGetter(Tv8Callable* getter) = 0;
  virtual bool GetEnabled() = 0;
  virtual void SetEnabled(bool value) = 0;
  virtual Tv8Callable* GetEnabledGetter() const = 0;
  virtual void SetEnabledGetter(Tv8Callable* getter) = 0;

  virtual int32_t GetAlignment() const = 0;
  virtual void SetAlignment(int32_t value) = 0;
  // The value getter and setter are typed as Tv8Object, while the other script functions here are
  // Tv8Callable. CallGetter and CallSetter of TUIAttribute take a Tv8Callable, so the object must
  // be converted first.
  virtual Tv8Object* GetValueGetter() const = 0;
  virtual void SetValueGetter(Tv8Object* getter) = 0;
  virtual Tv8Object* GetValueSetter() const = 0;
  virtual void SetValueSetter(Tv8Object* setter) = 0;

  virtual TUIFont* GetFont() = 0;
  virtual void SetFont(TUIFont* font) = 0;
  virtual TUIMargins* GetMargins() = 0;
  virtual void SetMargins(TUIMargins* margins) = 0;

  // Handlers come back as plain pointers. A caller that runs one should hold a RefPtr during the
  // call, as TUIAttributeCommand::Execute does, because the script may replace the handler
  // meanwhile.
  virtual Tv8Callable* GetClick() const = 0;
  virtual void SetClick(Tv8Callable* handler) = 0;
  virtual Tv8Callable* GetDoubleClick() const = 0;
  virtual void SetDoubleClick(Tv8Callable* handler) = 0;
  virtual Tv8Callable* GetButtonClick() const = 0;
  virtual void SetButtonClick(Tv8Callable* handler) = 0;
  virtual Tv8Callable* GetChange() const = 0;
  virtual void SetChange(Tv8Callable* handler) = 0;
  virtual Tv8Callable* GetKeyDown() const = 0;
  virtual void SetKeyDown(Tv8Callable* handler) = 0;

  virtual std::string GetShortcut() const = 0;
  virtual void SetShortcut(const std::string& value) = 0;
  // Entries can be null, since TUIAttributeCommand::From keeps a null for an element it cannot
  // use; check each before calling it. The result is a reference, so copy the vector before
  // running commands that might lead to SetCommands.
  virtual const std::vector<RefPtr<TUIAttributeCommand>>& GetCommands() const = 0;
  // Taken by value, so the result of TUIAttributeCommand::From can be moved in without copying the
  // references.
  virtual void SetCommands(std::vector<RefPtr<TUIAttributeCommand>> commands) = 0;
  virtual TUIAttribute* GetParentAttribute() const = 0;

  virtual bool GetExpanded() const = 0;
  virtual void SetExpanded(bool value) = 0;
  virtual std::string GetFormatDisplay() const = 0;
  virtual void SetFormatDisplay(const std::string& value) = 0;
  virtual std::string GetFormatEdit() const = 0;
  virtual void SetFormatEdit(const std::string& value) = 0;
  virtual Tv8JsObject* GetOptions() const = 0;
  virtual void SetOptions(Tv8JsObject* options) = 0;

  // This setting and those down to GetGridLines are Variants, which can also hold no value, a
  // state that a bool such as GetExpanded cannot express. Converting one to bool while copying it
  // loses that difference.
  virtual void SetEditorUnderline(const Variant& value) = 0;
  virtual Variant GetEditorUnderline() const = 0;
  virtual Variant GetButtonsAlwaysVisible() const = 0;
  virtual void SetButtonsAlwaysVisible(const Variant& value) = 0;
  virtual Variant GetLabelStyled() const = 0;
  virtual void SetLabelStyled(const Variant& value) = 0;
  virtual Variant GetLabelSuffix() const = 0;
  virtual void SetLabelSuffix(const Variant& value) = 0;
  virtual Variant GetLookupButtons() const = 0;
  virtual void SetLookupButtons(const Variant& value) = 0;
  virtual Variant GetStatus() const = 0;
  virtual void SetStatus(const Variant& value) = 0;
  virtual Variant GetChangeOnTyping() const = 0;
  virtual void SetChangeOnTyping(const Variant& value) = 0;
  virtual Variant GetUndefinedText() const = 0;
  virtual void SetUndefinedText(const Variant& value) = 0;
  virtual Variant GetGridLines() const = 0;
  virtual void SetGridLines(const Variant& value) = 0;

  virtual std::string GetBackground() = 0;
  virtual void SetBackground(const std::string& value) = 0;
  virtual Tv8Callable* GetBackgroundGetter() const = 0;
  virtual void SetBackgroundGetter(Tv8Callable* getter) = 0;
  virtual std::string GetForeground() = 0;
  virtual void SetForeground(const std::string& value) = 0;
  virtual Tv8Callable* GetForegroundGetter() const = 0;
  virtual void SetForegroundGetter(Tv8Callable* getter) = 0;

  virtual std::string GetHint() const = 0;
  virtual void SetHint(const std::string& value) = 0;
  virtual Variant GetWidth() const = 0;
  virtual void SetWidth(const Variant& value) = 0;
  virtual Variant GetHeight() const = 0;
  virtual void SetHeight(const Variant& value) = 0;

  virtual void Delete() = 0;
  // Not const here, although a value and a value list give their code through a const method, so
  // generating code for an attribute needs a non-const pointer.
  virtual std::string JavascriptCode() = 0;
  virtual bool HasHandlers() = 0;
  // There is no default for recursive, here or in Collapse, so each caller has to choose.
  virtual void Expand(bool recursive) = 0;
  virtual void Collapse(bool recursive) = 0;
  virtual void Invalidate(bool invalidateChildren) = 0;
};

// {DCC9E7CF-181B-48A4-A06A-521B091494E5}
inline constexpr const char* IID_IUIAttributePanel = "{DCC9E7CF-181B-48A4-A06A-521B091494E5}";
// Border and header settings are not part of IUIAttribute; code holding a general attribute must
// ask whether it is a panel before reaching them.
class IUIAttributePanel : public virtual IUIAttribute {
public:
  virtual bool GetBorder() const = 0;
  virtual void SetBorder(bool value) = 0;
  virtual std::string GetBorderColor() const = 0;
  virtual void SetBorderColor(const std::string& value) = 0;
  virtual bool GetHeader() const = 0;
  virtual void SetHeader(bool value) = 0;
  virtual std::string GetHeaderBackground() const = 0;
  virtual void SetHeaderBackground(const std::string& value) = 0;
};

// {DCC9E7CF-181B-48A4-A06A-521B091494E6}
inline constexpr const char* IID_IUIAttributeSheet = "{DCC9E7CF-181B-48A4-A06A-521B091494E6}";
// The border colour is declared here apart from the one in the panel, with no common interface for
// the two. Code that colours both kinds has to test for each.
class IUIAttributeSheet : public virtual IUIAttribute {
public:
  virtual std::string GetBorderColor() const = 0;
  virtual void SetBorderColor(const std::string& value) = 0;
  virtual int32_t GetActivePage() const = 0;
  virtual void SetActivePage(int32_t value) = 0;
};

// {DCC9E7CF-181B-48A4-A06A-521B091494E8}
inline constexpr const char* IID_IUIAttributeSpace = "{DCC9E7CF-181B-48A4-A06A-521B091494E8}";
// Adds no operations; the type itself is the information, found by dynamic_cast.
class IUIAttributeSpace : public virtual IUIAttribute {};

// {DCC9E7CF-181B-48A4-A06A-521B091494E9}
inline constexpr const char* IID_IUIAttributeButton = "{DCC9E7CF-181B-48A4-A06A-521B091494E9}";
class IUIAttributeButton : public virtual IUIAttribute {
public:
  virtual std::string GetIcon() const = 0;
  virtual void SetIcon(const std::string& value) = 0;
};

// {DCC9E7CF-181B-48A4-A06A-521B091494EA}
inline constexpr const char* IID_IUIAttributeImage = "{DCC9E7CF-181B-48A4-A06A-521B091494EA}";
class IUIAttributeImage : public virtual IUIAttribute {
public:
  // Separate from GetKind, which an image also has from IUIAttribute; the two numbers must not be
  // exchanged.
  virtual int32_t GetImageKind() const = 0;
  virtual bool GetProportional() const = 0;
  virtual bool GetStretch() const = 0;
  virtual bool GetTransparent() const = 0;
  virtual void SetImageKind(int32_t value) = 0;
  virtual void SetProportional(bool value) = 0;
  virtual void SetStretch(bool value) = 0;
  virtual void SetTransparent(bool value) = 0;
};

// {DCC9E7CF-181B-48A4-A06A-521B091494E7}
inline constexpr const char* IID_IUIAttributeHorizontalSplit = "{DCC9E7CF-181B-48A4-A06A-521B091494E7}";
// Like the space, it adds nothing to IUIAttribute and serves to be told apart by type.
class IUIAttributeHorizontalSplit : public virtual IUIAttribute {};

// A predicate over attributes (IUIAttributes::Find).
using IUIAttributeIs = std::function<bool(IUIAttribute*)>;

// {DCC9E7CF-181B-48A4-A06A-521B091494F0}
inline constexpr const char* IID_IUIAttributes = "{DCC9E7CF-181B-48A4-A06A-521B091494F0}";
// The predicate given to Find must hold a function, as calling an empty std::function throws
// std::bad_function_call. It receives an IUIAttribute and can test for a kind with dynamic_cast,
// while the result of Find is a TUIAttribute.
class IUIAttributes : public virtual IAttributes {
public:
  virtual bool HasHandlers() = 0;
  virtual std::string JavascriptCode() = 0;
  // Depth first: each attribute, then its contained list, then its sub-attributes.
  virtual TUIAttribute* Find(const IUIAttributeIs& predicate) = 0;
};

}  // namespace velmoran
