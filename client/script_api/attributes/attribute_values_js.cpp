// The script classes AttributeValue, DesignPropertyValue, AttributeValues, AttributeCommand
// and Attributes.
#include "client/application/ui/attributes/ui_attribute.h"
#include "client/application/ui/attributes/ui_attribute_kinds.h"
#include "client/binding/engine/type_helper.h"
#include "client/script_api/attributes/attribute_js.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/script_text/js_class_declarations.h"
#include "client/session/roles/script_host.h"
#include "common/base/format.h"
#include "common/base/var_utils.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// A value that already lives in a script is copied, so that the new script object has a
// native object of its own.
template <class T>
T* Fresh(TSessionScriptHost& session, RefPtr<T> value) {
  // An object that has no script object yet is handed over as it is, since nothing else in the
  // script can share it.
  if (!value->js_instance()) return HandOverToScript(std::move(value));
  // The object already belongs to a script object, so `new` needs another native object to answer.
  // Assign carries the content over, and the object passed in keeps its own script object.
  RefPtr<T> copy = session.NewV8Object<T>();
  copy->Assign(value.get());
  return HandOverToScript(std::move(copy));
}

// The index of `get`, `value` and `delete` of Attributes; -1 with a name.
int32_t AttributeIndex(TUIAttributes* list, const Variant& key, std::string& name) {
  // A string is taken as a name even when it looks like a number: "0" asks for an attribute named
  // 0, not for the first one. The callers tell a lookup by name from the -1 and the string key
  // together.
  if (VarTypeIsStr(key.Type())) {
    name = key.AsString();
    return -1;
  }
  // Booleans are refused by name of their type, whatever the numeric test says about them, so
  // get(true) raises instead of being converted to an index.
  if (!VarTypeIsNumeric(key.Type()) || key.Type() == varBoolean)
    RaiseScriptRefusal("Unsupported parameter. Attribute can be accessed by index or name.");
  const int32_t index = V2Int(key, 0);
  // Valid indexes end at Count() - 1: with three attributes 2 passes and 3 is refused before the
  // list is touched. An empty list therefore refuses index 0 as well.
  if (index >= list->Count()) RaiseScriptRefusal(Format("Attribute index %d is out of bounds.", {index}));
  return index;
}

}  // namespace

// The constructor takes either one object to read or a value with its label and icon. The
// properties go straight to the native getters and setters, so nothing is cached on the script
// side. DesignPropertyValue inherits this class, so a property changed here changes there too.
void RegisterAttributeValueChain(Tv8Engine& engine) {
  ScriptClassOf<TUIAttributeValue>(engine, "AttributeValue")
      .New<Variant, std::string, std::string>(
          [](Tv8Context* context, const std::string&, void*, const Variant& value, const std::string& label,
             const std::string& icon) -> TUIAttributeValue* {
            auto& session = ScriptRole<TSessionScriptHost>(context);
            // The first argument is tried as a description just when neither label nor icon is
            // given. new AttributeValue(x, 'Yes') therefore keeps x whole as the value, even if x
            // is itself an AttributeValue. An empty label counts as no label.
            if (label.empty() && icon.empty()) {
              RefPtr<TUIAttributeValue> read;
              if (TUIAttributeValue::IsAttributeValueObject(&session, value, read))
                return Fresh(session, std::move(read));
            }
            // This is also reached when a lone argument cannot be read as an attribute value; it
            // then becomes the value, with an empty label and icon.
            RefPtr<TUIAttributeValue> made = session.NewV8Object<TUIAttributeValue>();
            made->SetValue(value);
            made->SetLabel(label);
            made->SetIcon(icon);
            return HandOverToScript(std::move(made));
          },
          "constructor( valueOrDict: any | AttributeValueIntf, label?: string, icon?: string )")
      .Property<std::string>(
          "label", [](Tv8Context*, TUIAttributeValue* v) { return v->GetLabel(); },
          [](Tv8Context*, TUIAttributeValue* v, const std::string& label) { v->SetLabel(label); }, "label: string")
      .Property<Variant>(
          "value", [](Tv8Context*, TUIAttributeValue* v) { return v->GetValue(); },
          [](Tv8Context*, TUIAttributeValue* v, const Variant& value) { v->SetValue(value); }, "value: any")
      .Property<std::string>(
          "icon", [](Tv8Context*, TUIAttributeValue* v) { return v->GetIcon(); },
          [](Tv8Context*, TUIAttributeValue* v, const std::string& icon) { v->SetIcon(icon); }, "icon: string");
}

// Adds just `identifier` to what AttributeValue offers; label, value and icon reach the script
// through the inherited template. That works because the native getters and setters of the base
// also apply to this class.
void RegisterDesignPropertyValueChain(Tv8Engine& engine) {
  // The parent is found by its script name, which must stay the same as the one
  // RegisterAttributeValueChain uses.
  TClassTemplate& parent = ScriptClass(engine, "AttributeValue");
  ScriptClassOf<TUIDesignPropertyValue>(engine, "DesignPropertyValue")
      .New<Variant, std::string, std::string, std::string>(
          [](Tv8Context* context, const std::string&, void*, const Variant& value, const std::string& label,
             const std::string& icon, const std::string& identifier) -> TUIDesignPropertyValue* {
            auto& session = ScriptRole<TSessionScriptHost>(context);
            RefPtr<TUIDesignPropertyValue> read;
            // Unlike in AttributeValue, the first argument is tried as a description whatever else
            // is passed. If it can be read, label, icon and identifier are not looked at.
            if (TUIDesignPropertyValue::IsDesignPropertyValueObject(&session, value, read))
              return Fresh(session, std::move(read));
            RefPtr<TUIDesignPropertyValue> made = session.NewV8Object<TUIDesignPropertyValue>();
            made->SetValue(value);
            made->SetLabel(label);
            made->SetIcon(icon);
            made->SetJSIdentifier(identifier);
            return HandOverToScript(std::move(made));
          },
          "constructor( valueOrDict: any | DesignPropertyValueIntf, label?: string, icon?: string, identifier?: "
          "string )")
      .Property<std::string>(
          "identifier", [](Tv8Context*, TUIDesignPropertyValue* v) { return v->GetJSIdentifier(); },
          [](Tv8Context*, TUIDesignPropertyValue* v, const std::string& id) { v->SetJSIdentifier(id); },
          "identifier: string")
      .Inherits(parent);
}

// A list of choices that scripts search by value. Its entries can be read and deleted by index but
// not assigned, since the setter of the indexed property is null.
void RegisterAttributeValuesChain(Tv8Engine& engine) {
  ScriptClassOf<TUIAttributeValues>(engine, "AttributeValues")
      .New<Variant>(
          [](Tv8Context* context, const std::string&, void*, const Variant& values) -> TUIAttributeValues* {
            auto& session = ScriptRole<TSessionScriptHost>(context);
            RefPtr<TUIAttributeValues> read;
            // An array or an existing list is read in one step here. An argument that cannot be
            // read gives an empty list rather than a refusal.
            if (TUIAttributeValues::IsAttributeValuesObject(&session, values, read))
              return Fresh(session, std::move(read));
            return HandOverToScript(session.NewV8Object<TUIAttributeValues>());
          },
          "constructor( values: AttributeValueArray | any[] )")
      .Function<Variant, Variant>(
          "append",
          [](Tv8Context* context, TUIAttributeValues* list, const Variant& value) {
            // A plain value is wrapped, so append(5) adds an entry whose value is 5 and whose
            // label and icon are left as a new object has them. The reference in `item` keeps the
            // entry alive until Add has taken it.
            RefPtr<TUIAttributeValue> item;
            if (!TUIAttributeValue::IsAttributeValueObject(&ScriptRole<TSessionScriptHost>(context), value, item)) {
              item = ScriptRole<TSessionScriptHost>(context).NewV8Object<TUIAttributeValue>();
              item->SetValue(value);
            }
            // The script receives the object that Add returns, which need not be taken for the
            // argument it passed.
            return TTypeHelper::ObjectAsVariant(list->Add(item.get()));
          },
          "append( attributeValue: AttributeValue ): AttributeValue")
      .Function<void, Variant>(
          "delete", [](Tv8Context*, TUIAttributeValues* list, const Variant& value) { list->Delete(value); },
          "delete( value: any ): void")
      .Function<Variant, Variant>(
          "get",
          [](Tv8Context*, TUIAttributeValues* list, const Variant& value) {
            // Entries are compared by value, not by label, from the front. If two entries hold the
            // same value, the first one is answered.
            for (int32_t i = 0; i < list->Count(); ++i)
              if (TVarUtils::IsSame(list->Get(i)->GetValue(), value)) return TTypeHelper::ObjectAsVariant(list->Get(i));
            // A value that is not in the list gives an empty variant, not an error, so scripts can
            // use `get` as a test.
            return Variant();
          },
          "get( value: any ): AttributeValue")
      .Function<void>(
          "clear", [](Tv8Context*, TUIAttributeValues* list) { list->Clear(); }, "clear(): void")
      .IndexedProperty<Variant>(
          [](Tv8Context*, TUIAttributeValues* list, int32_t i) { return TTypeHelper::ObjectAsVariant(list->Get(i)); },
          nullptr, [](Tv8Context*, TUIAttributeValues* list) { return list->Count(); },
          [](Tv8Context*, TUIAttributeValues* list, int32_t i) {
            // An index outside the list is ignored, so it never reaches Delete.
            if (i >= 0 && i < list->Count()) list->Delete(i);
          },
          "[Symbol.iterator](): Iterator<AttributeValue>")
      .TypeDefine("readonly length: number");
}

// A command is built from a dictionary or from separate arguments. Afterwards the script can only
// read it: each property has a null setter, so a different label or function needs a new command.
void RegisterAttributeCommandChain(Tv8Engine& engine) {
  ScriptClassOf<TUIAttributeCommand>(engine, "AttributeCommand")
      .New<Variant, std::string, std::string, Variant>(
          [](Tv8Context* context, const std::string&, void*, const Variant& labelOrDict, const std::string& icon,
             const std::string& shortcut, const Variant& command) -> TUIAttributeCommand* {
            auto& session = ScriptRole<TSessionScriptHost>(context);
            // The dictionary form is tested first and uses nothing but the dictionary; icon,
            // shortcut and command passed beside it have no effect.
            if (Tv8JsObject* dict = PlainScriptObjectOf(labelOrDict))
              return HandOverToScript(session.NewV8Object<TUIAttributeCommand>(static_cast<Tv8Object*>(nullptr), dict));
            Tv8Callable* function = ScriptFunctionOf(command);
            // In the form with separate arguments the function is required, although the
            // declaration marks it optional for the sake of the dictionary form. new
            // AttributeCommand('Save') is refused.
            if (!function)
              RaiseScriptRefusal(
                  "Cannot create AttributeCommand with these arguments. Use new AttributeCommand( labelOrDict, icon, "
                  "command ) instead.");
            return HandOverToScript(session.NewV8Object<TUIAttributeCommand>(
                static_cast<Tv8Object*>(nullptr), V2Str(labelOrDict), icon, shortcut, function));
          },
          "constructor( labelOrDict: string | AttributeCommandIntf, icon?: string, shortcut?: string, command?: "
          "()=>any )")
      .Property<std::string>(
          "name", [](Tv8Context*, TUIAttributeCommand* c) { return c->Name(); }, nullptr, "readonly name: string")
      .Property<std::string>(
          "label", [](Tv8Context*, TUIAttributeCommand* c) { return c->Label(); }, nullptr, "readonly label: string")
      .Property<std::string>(
          "icon", [](Tv8Context*, TUIAttributeCommand* c) { return c->Icon(); }, nullptr, "readonly icon: string")
      .Property<std::string>(
          "shortcut", [](Tv8Context*, TUIAttributeCommand* c) { return c->Shortcut(); }, nullptr,
          "readonly shortcut: string")
      .Property<Variant>(
          "command",
          [](Tv8Context*, TUIAttributeCommand* c) { return ScriptValueVariant(c->Command(), varJsFunction); }, nullptr,
          "readonly command: (a: any /*Attribute | __record*/)=> any");
}

// An ordered list whose entries scripts reach by index or by name. AttributeIndex sorts out the
// key for `get`, `value` and `delete`, while the indexed property checks its bounds itself.
void RegisterAttributesChain(Tv8Engine& engine) {
  ScriptClassOf<TUIAttributes>(engine, "Attributes")
      .New<Variant>(
          [](Tv8Context* context, const std::string&, void*, const Variant& attrs) -> TUIAttributes* {
            auto& session = ScriptRole<TSessionScriptHost>(context);
            RefPtr<TUIAttributes> read;
            // The same rule as in Fresh, written out because Assign is given the list through its
            // IAttributes base, which takes a cast.
            if (TUIAttributes::IsAttributesObject(&session, attrs, read)) {
              if (!read->js_instance()) return HandOverToScript(std::move(read));
              RefPtr<TUIAttributes> copy = session.NewV8Object<TUIAttributes>();
              copy->Assign(static_cast<IAttributes*>(read.get()));
              return HandOverToScript(std::move(copy));
            }
            // As with AttributeValues, an argument that cannot be read gives an empty list.
            return HandOverToScript(session.NewV8Object<TUIAttributes>());
          },
          "constructor( attrs: AttributeArray )")
      .Function<Variant, Variant>(
          "append",
          [](Tv8Context* context, TUIAttributes* list, const Variant& value) {
            RefPtr<TUIAttribute> attribute;
            // Unlike AttributeValues.append, nothing is wrapped here: a plain value has no
            // attribute to stand for it, so the call is refused and the list stays as it was.
            if (!TUIAttribute::IsAttributeObject(&ScriptRole<TSessionScriptHost>(context), value, attribute))
              RaiseScriptRefusal("Attributes.append expects an Attribute.");
            list->Add(static_cast<IAttribute*>(attribute.get()));
            return TTypeHelper::ObjectAsVariant(attribute.get());
          },
          "append( a: Attribute ): Attribute")
      .Function<void, Variant>(
          "delete",
          [](Tv8Context*, TUIAttributes* list, const Variant& key) {
            std::string name;
            // For the key 'price' this leaves index -1 and name "price", and the deletion goes by
            // name; for the key 2 the name stays empty and it goes by index.
            const int32_t index = AttributeIndex(list, key, name);
            if (index < 0 && !name.empty())
              list->Delete(name);
            else
              list->Delete(index);
          },
          "delete( index: number ): void")
      .Function<Variant, Variant>(
          "get",
          [](Tv8Context*, TUIAttributes* list, const Variant& key) {
            std::string name;
            const int32_t index = AttributeIndex(list, key, name);
            // The type of the key is tested again rather than the name, so that an empty string is
            // still looked up by name.
            RefPtr<IAttribute> a = index < 0 && VarTypeIsStr(key.Type()) ? list->Get(name) : list->Get(index);
            // The list answers an interface, while a script value needs the Tv8Object side of the
            // same object, hence the dynamic_cast. A null pointer stays null through it.
            return TTypeHelper::ObjectAsVariant(dynamic_cast<Tv8Object*>(a.get()));
          },
          "get( indexOrName: number | string ): Attribute")
      .Function<Variant, Variant>(
          "value",
          [](Tv8Context*, TUIAttributes* list, const Variant& key) {
            std::string name;
            const int32_t index = AttributeIndex(list, key, name);
            RefPtr<IAttribute> a = index < 0 && VarTypeIsStr(key.Type()) ? list->Get(name) : list->Get(index);
            // A name that finds no attribute gives an empty variant instead of a call through a
            // null pointer.
            return a ? a->GetValue() : Variant();
          },
          "value( indexOrName: number | string ): any")
      .Function<void>(
          "clear", [](Tv8Context*, TUIAttributes* list) { list->Clear(); }, "clear(): void")
      .IndexedProperty<Variant>(
          [](Tv8Context*, TUIAttributes* list, int32_t i) {
            // Reading past the end gives an empty variant, as an array in a script would give
            // undefined. `get` with an index that is too large raises instead.
            return i >= 0 && i < list->Count() ? TTypeHelper::ObjectAsVariant(list->Attribute(i)) : Variant();
          },
          [](Tv8Context* context, TUIAttributes* list, int32_t i, const Variant& value) {
            RefPtr<TUIAttribute> attribute;
            // Assignment replaces an entry and cannot make the list longer: with three attributes,
            // attrs[3] = a is refused. Both checks come before the first change, so a refusal
            // leaves the list intact.
            if (i < 0 || i >= list->Count()) RaiseScriptRefusal(Format("Attribute index %d is out of bounds.", {i}));
            if (!TUIAttribute::IsAttributeObject(&ScriptRole<TSessionScriptHost>(context), value, attribute))
              RaiseScriptRefusal("Attributes can hold only attributes.");
            if (TUIAttribute* old = list->Attribute(i)) {
              // Detach takes the old entry out of the list, and `gone` holds a reference until the
              // end of the block, so the object is not released in the middle of the call.
              RefPtr<IAttribute> gone = list->Detach(static_cast<IAttribute*>(old));
              (void)gone;
            }
            list->Add(static_cast<IAttribute*>(attribute.get()));
            // The new entry was added at the end and is moved down by swaps, which keeps the order
            // of the others. Assigning X to index 1 of A, B, C leaves A, C after Detach and A, C,
            // X after Add; one swap of 1 and 2 gives A, X, C.
            for (int32_t k = list->Count() - 1; k > i; --k) list->Swap(k - 1, k);
          },
          [](Tv8Context*, TUIAttributes* list) { return list->Count(); },
          [](Tv8Context*, TUIAttributes* list, int32_t i) {
            // As in AttributeValues, deleting an index outside the list does nothing.
            if (i >= 0 && i < list->Count()) list->Delete(i);
          })
      .TypeDefines(JSGenerate_ClassArrayManipulationMethodsTypeDefines("Attribute", {}));
}

}  // namespace velmoran
