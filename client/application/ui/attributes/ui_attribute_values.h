// The possible values of an attribute (a choice list with labels and icons) and the values
// of design properties, which also carry the script identifier that names them.
//
// TUIAttributeValues keeps its parent attribute without a reference (the attribute clears
// the link before it goes) and announces changes as code 15 on it.
//
// Threads: the thread of the script context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/application/ui/attributes/ui_attribute_interfaces.h"
#include "client/binding/handles/script_handles.h"
#include "common/base/types.h"
#include "common/base/v8_object.h"
#include "common/base/variant.h"

namespace velmoran {

class TSessionScriptHost;
class TUIAttribute;

// A value as script text: dates as new Date(...), texts quoted, booleans, numbers as
// script numbers, undefined and null as such; anything else as its whole number.
std::string JsValueText(const Variant& value);

class TUIAttributeValue : public Tv8Object, public virtual IUIAttributeValue {
public:
  TUIAttributeValue() = default;
  explicit TUIAttributeValue(TSessionBase* session) : Tv8Object(session) {}
  // A plain script object gives value, label and icon from its members; else as given.
  TUIAttributeValue(TSessionBase* session, const Variant& value, const std::string& label, const std::string& icon);
  // The same without a script context.
  TUIAttributeValue(const Variant& value, const std::string& label, const std::string& icon)
      : TUIAttributeValue(nullptr, value, label, icon) {}

  std::string GetLabel() const override { return fLabel; }
  Variant GetValue() const override { return fValue; }
  std::string GetIcon() const override { return fIcon; }
  void SetLabel(const std::string& value) override { fLabel = value; }
  void SetValue(const Variant& value) override { fValue = value; }
  void SetIcon(const std::string& value) override { fIcon = value; }
  virtual void Assign(TUIAttributeValue* source);
  std::string JavascriptCode() const override;

  // An existing value as it is; a plain script object with a "value" member or a text as a
  // new value of the session; false for anything else. An object form and an interface form.
  static bool IsAttributeValueObject(TSessionScriptHost* session, const Variant& value,
                                     RefPtr<TUIAttributeValue>& result);
  static bool IsAttributeValueObject(TSessionScriptHost* session, const Variant& value,
                                     RefPtr<IUIAttributeValue>& result);

private:
  Variant fValue;
  std::string fLabel;
  std::string fIcon;
};

class TUIDesignPropertyValue : public TUIAttributeValue, public virtual IUIDesignPropertyValue {
public:
  TUIDesignPropertyValue() = default;
  explicit TUIDesignPropertyValue(TSessionBase* session) : TUIAttributeValue(session) {}
  TUIDesignPropertyValue(TSessionBase* session, const Variant& value, const std::string& label,
                         const std::string& icon, const std::string& jsIdentifier)
      : TUIAttributeValue(session, value, label, icon), fJSIdentifier(jsIdentifier) {}
  // The same without a script context.
  TUIDesignPropertyValue(const Variant& value, const std::string& label, const std::string& icon,
                         const std::string& jsIdentifier)
      : TUIDesignPropertyValue(nullptr, value, label, icon, jsIdentifier) {}

  std::string GetJSIdentifier() const override { return fJSIdentifier; }
  void SetJSIdentifier(const std::string& value) override { fJSIdentifier = value; }
  void Assign(TUIAttributeValue* source) override;

  static bool IsDesignPropertyValueObject(TSessionScriptHost* session, const Variant& value,
                                          RefPtr<TUIDesignPropertyValue>& result);

private:
  std::string fJSIdentifier;
};

inline constexpr const char* kValuesReadOnlyText = "Cannot add new value, AttributeValues list is in ReadOnly state";

class TUIAttributeValues : public Tv8Object, public virtual IUIAttributeValues {
public:
  TUIAttributeValues() = default;
  explicit TUIAttributeValues(TSessionBase* session) : Tv8Object(session) {}

  TUIAttributeValue* Add(TUIAttributeValue* value) override;
  // A new value of the list's session.
  TUIAttributeValue* Add(const Variant& value, const std::string& label) override;
  void Delete(const Variant& value) override;
  void Delete(int32_t index) override;
  void Clear() override;
  int32_t Count() const override { return static_cast<int32_t>(fList.size()); }
  TUIAttributeValue* Get(int32_t index) const override;
  bool GetReadOnly() const override { return fReadOnly; }
  void SetReadOnly(bool value) override { fReadOnly = value; }
  TUIAttribute* GetParent() const override { return fParent; }
  void SetParent(TUIAttribute* parent) { fParent = parent; }
  bool HaveLabels() const override;
  bool HaveIcons() const override;
  void Assign(TUIAttributeValues* source);
  // Raises at the first value (not null or unassigned) of another data type.
  void CheckValuesType(const std::string& attributeName, TFieldDataType dataType) const;
  std::string JavascriptCode() const override;

  // An existing list as it is; a script array as a new list of the session holding the
  // elements that convert to values; false for anything else. An object form and an
  // interface form.
  static bool IsAttributeValuesObject(TSessionScriptHost* session, const Variant& value,
                                      RefPtr<TUIAttributeValues>& result);
  static bool IsAttributeValuesObject(TSessionScriptHost* session, const Variant& value,
                                      RefPtr<IUIAttributeValues>& result);
  // Calls the getter with this as receiver and argument and converts its answer; nil when
  // it does not convert, a promise raises. this as an object, as an interface (the script
  // object behind it), or as a Variant, which reaches the getter as it is, a number or a
  // text as well.
  static RefPtr<TUIAttributeValues> CallValuesGetter(Tv8Callable* getter, Tv8Object* self);
  static RefPtr<TUIAttributeValues> CallValuesGetter(Tv8Callable* getter, IBaseInterface* self);
  static RefPtr<TUIAttributeValues> CallValuesGetter(Tv8Callable* getter, const Variant& self);

private:
  void Changed();

  TUIAttribute* fParent = nullptr;  // not counted
  std::vector<RefPtr<TUIAttributeValue>> fList;
  bool fReadOnly = false;
};

}  // namespace velmoran
