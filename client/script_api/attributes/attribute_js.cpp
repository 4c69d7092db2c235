// The script classes Attribute and its six kinds.
#include "client/script_api/attributes/attribute_js.h"

#include "client/application/events/attribute_event_objects.h"
#include "client/application/ui/attributes/ui_attribute.h"
#include "client/application/ui/attributes/ui_attribute_kinds.h"
#include "client/binding/engine/type_helper.h"
#include "client/marshalling/script_calls.h"
#include "client/marshalling/script_eval.h"
#include "client/script_api/attributes/design_properties.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/session/roles/script_host.h"
#include "common/base/var_utils.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

using TAttr = TUIAttribute;

// The tag varJsFunction marks the value as a function, where ScriptObjectVariant wraps its
// argument as an ordinary object.
Variant FunctionVariant(Tv8Callable* function) { return ScriptValueVariant(function, varJsFunction); }
// A null pointer becomes an explicit Variant::Null(). LabelGet differs here: it returns an empty
// Variant() when there is nothing to show.
Variant ScriptObjectVariant(Tv8Object* object) {
  return object ? TTypeHelper::ObjectAsVariant(object) : Variant::Null();
}

// Label-style properties: the label while it is shown; writing a string shows it.
Variant LabelGet(Tv8Context*, TAttr* a) { return a->GetShowLabel() ? Variant(a->GetLabel()) : Variant(); }
// The type of the value alone decides whether the label shows. An empty text is still a string, so
// it shows an empty label. The number 5 hides the label, although its text is stored by SetLabel
// all the same, and LabelGet then returns an empty Variant and not that text.
void LabelSet(Tv8Context*, TAttr* a, const Variant& value) {
  a->SetShowLabel(VarTypeIsStr(value.Type()));
  a->SetLabel(V2Str(value));
}

// A getter-function property: the function or null; a function stores, anything else clears.
#define VELMORAN_GETTER_FUNCTION(NAME, GET, SET, DESC)                                                  \
  Property<Variant>(                                                                                    \
      NAME, [](Tv8Context*, TAttr* a) { return FunctionVariant(a->GET()); },                            \
      [](Tv8Context*, TAttr* a, const Variant& value) { a->SET(ScriptFunctionOf(value)); }, DESC)

// A property holding any script object: the object or null; a script object stores, any
// other value clears.
#define VELMORAN_SCRIPT_OBJECT(NAME, GET, SET, DESC)                                                    \
  Property<Variant>(                                                                                    \
      NAME, [](Tv8Context*, TAttr* a) { return ScriptObjectVariant(a->GET()); },                        \
      [](Tv8Context*, TAttr* a, const Variant& value) { a->SET(TTypeHelper::VariantAsV8Object(value)); }, DESC)

// A handler member that fires the handler when called without a function.
Variant ClickMember(Tv8Context* context, TAttr* a, const Variant& handler, bool dbl, bool button) {
  // The two flags choose one of three handler slots: `button` wins over `dbl`, and with both false
  // the plain click is meant. The chain below passes (false, false) for click, (true, false) for
  // dblClick and doubleClick, and (false, true) for buttonClick.
  Tv8Callable* current = button ? a->GetButtonClick() : dbl ? a->GetDoubleClick() : a->GetClick();
  // A function as the argument means "install" and doesn't fire anything. Any other value, a
  // missing one included, goes on to fire the current handler.
  if (Tv8Callable* function = ScriptFunctionOf(handler)) {
    // The old handler is wrapped before the setter runs, because `current` is a bare pointer to
    // what the slot holds and the setter replaces just that.
    Variant previous = current ? FunctionVariant(current) : Variant();
    if (button) a->SetButtonClick(function);
    else if (dbl) a->SetDoubleClick(function);
    else a->SetClick(function);
    // The script gets the handler it has replaced, so it can call it from the new one or put it
    // back later. If the slot was empty, the result is an empty Variant.
    return previous;
  }
  // Firing an empty slot does nothing, and no event object is made for it.
  if (!current) return Variant();
  // The event's targets are taken back out of it once the handler is done, whichever way.
  RefPtr<Tv8JsAttributeEvent> event;
  // Each event is filled through its own type, as Button and Init belong to different classes, and
  // is then kept through their common base so that one CallClick serves both.
  if (button) {
    RefPtr<Tv8JsAttributeButtonClickEvent> click = context->NewEvent<Tv8JsAttributeButtonClickEvent>();
    click->Target(a);
    // Here the argument is known not to be a function, so it is read as the button's name:
    // buttonClick("clear") fires the handler with an event whose button is "clear".
    click->Button(V2Str(handler));
    event = RefPtr<Tv8JsAttributeEvent>(click.get());
  } else {
    RefPtr<Tv8JsAttributeMouseEvent> mouse = context->NewEvent<Tv8JsAttributeMouseEvent>();
    mouse->Target(a);
    // A click fired from script brings no mouse data with it, so Init gets only zeros and false.
    mouse->Init(0, 0, false, false, false, false, false, false);
    event = RefPtr<Tv8JsAttributeEvent>(mouse.get());
  }
  // The handler may install another one on the same attribute while it runs, which empties the
  // slot of this function. The extra reference keeps the function alive until this method returns.
  RefPtr<Tv8Callable> hold(current);
  // Both callbacks capture the event by its RefPtr, so it lives until one of them has cleared it,
  // even if that happens after this method has returned. Clearing in only one of them would leave
  // the attribute referenced by the event on the other way out.
  a->CallClick(
      hold.get(), event.get(), [event](const Variant&) { event->Clear(); }, [event](TErrorData*) { event->Clear(); });
  // The handler's own result isn't passed on to the script that fired it.
  return Variant();
}

// Unlike ClickMember this never fires a handler. Every call stores, so an argument that is no
// function clears the slot: keyDown() without an argument removes the key handler and returns the
// one that was set.
Variant SwapHandler(TAttr* a, const Variant& handler, bool keyDown) {
  Tv8Callable* current = keyDown ? a->GetKeyDown() : a->GetChange();
  // Wrapped while the attribute still holds the handler, since the setter below replaces it.
  Variant previous = current ? FunctionVariant(current) : Variant();
  if (keyDown) a->SetKeyDown(ScriptFunctionOf(handler));
  else a->SetChange(ScriptFunctionOf(handler));
  return previous;
}

// Serves both the `subattributes` property and the second argument of the Attribute constructor.
// The value is final: one that can't be read as a list of attributes clears the current list and
// doesn't keep it. SetChildren does the opposite.
void SetSubattributes(Tv8Context* context, TAttr* a, const Variant& value) {
  // The getter function is dropped whatever the value is, so that a list set here isn't left side
  // by side with a function that was to supply one.
  a->SetSubAttributesGetter(nullptr);
  RefPtr<TUIAttributes> list;
  if (TUIAttributes::IsAttributesObject(&ScriptRole<TSessionScriptHost>(context), value, list))
    a->SetSubAttributes(list.get());
  else a->SetSubAttributes(nullptr);
}

// The value can take three forms. A Margins object is set as a whole, a plain script object
// changes only the sides it names, and any other value goes to all four sides. So margins = 8 sets
// left, top, right and bottom to 8, while margins = { left: 4 } sets the left side to 4 and keeps
// the other three.
void SetMargins(Tv8Context* context, TAttr* a, const Variant& value) {
  if (auto* margins = TTypeHelper::VariantAsObject<TUIMargins>(value)) {
    a->SetMargins(margins);
    return;
  }
  // The sides are written into this object in place and SetMargins isn't called afterwards. This
  // works only as long as GetMargins returns the attribute's own object and never null.
  TUIMargins* m = a->GetMargins();
  if (Tv8JsObject* dict = PlainScriptObjectOf(value)) {
    RefPtr<TUIMargins> read;
    // All four members are read before the first side is written, so no script code that runs
    // during the reading can see margins that are half changed.
    const Variant left = ScriptMember(dict, "left"), top = ScriptMember(dict, "top"),
                  right = ScriptMember(dict, "right"), bottom = ScriptMember(dict, "bottom");
    // A member without a value is skipped, which is what keeps the sides that the dictionary
    // doesn't mention. Without these tests { left: 4 } would overwrite the other three with empty
    // values.
    if (VarHasValue(left)) m->SetLeft(left);
    if (VarHasValue(top)) m->SetTop(top);
    if (VarHasValue(right)) m->SetRight(right);
    if (VarHasValue(bottom)) m->SetBottom(bottom);
  } else {
    // No VarHasValue test guards this branch, so a null or undefined value is passed to all four
    // setters as it is.
    m->SetLeft(value);
    m->SetTop(value);
    m->SetRight(value);
    m->SetBottom(value);
  }
  (void)context;
}

// Reads the dictionary for a kind, or makes an empty attribute of it. The caller hands the
// object to the script only once it is done with it.
template <class T>
RefPtr<T> ReadOrNew(Tv8Context* context, const Variant& dict, int32_t kind, const char* refusal) {
  // There are three ways out: the attribute just read, a new T that has copied what was read, or
  // an empty T. A non-null `refusal` replaces the last of these with a script error.
  auto& session = ScriptRole<TSessionScriptHost>(context);
  RefPtr<TUIAttribute> read;
  // `kind` is what a dictionary is read as when it names no kind itself. The object that comes
  // back may therefore be of another class than T, and the cast below has to check it.
  if (TUIAttribute::IsAttributeObject(&session, dict, read, kind)) {
    // js_instance() tells whether a script object already stands for this native one. Such an
    // attribute must not be returned from a constructor, or two script objects would share it.
    // That is why new Attribute(existing) ends in the copy below and gives a separate object.
    if (auto* result = dynamic_cast<T*>(read.get()); result && !read->js_instance()) return RefPtr<T>(result);
    // Already a script's object, or the dictionary named another kind through "kind": this
    // class's new object takes its state.
    RefPtr<T> made = session.NewV8Object<T>();
    // Assign takes its source through the interface IAttribute, so the source needn't be a T. If
    // new AttributeButton(...) is given a dictionary that names a different kind, the result is
    // still a button, filled from the attribute that was read.
    made->Assign(static_cast<IAttribute*>(read.get()));
    return made;
  }
  // Reached when the value can't be read as an attribute. RaiseScriptRefusal is relied on not to
  // return, so the last line runs only for classes that pass null as `refusal`, and their
  // constructors start with an empty object.
  if (refusal) RaiseScriptRefusal(refusal);
  return session.NewV8Object<T>();
}

// For the children given to a constructor. A missing or unreadable value changes nothing, so
// children that came from the dictionary stay. This is the difference from SetSubattributes, which
// clears in the same case.
void SetChildren(Tv8Context* context, TAttr* a, const Variant& value) {
  if (!VarHasValue(value)) return;
  RefPtr<TUIAttributes> list;
  if (TUIAttributes::IsAttributesObject(&ScriptRole<TSessionScriptHost>(context), value, list))
    a->SetAttributes(list.get());
}

}  // namespace

// The six kinds end their chains with Inherits on this class, so a member changed here changes for
// them too. A nullptr setter makes a property read-only, and TypeDefine adds a declaration only,
// mostly where a setter or a second call form takes other types. `children` reads the same list as
// `subattributes`, not the one behind `attributes`. `type` keeps the low eight bits of the number
// it is given: 259 & 0xFF is stored as 3.
void RegisterAttributeChain(Tv8Engine& engine) {
  ScriptClassOf<TAttr>(engine, "Attribute")
      .New<Variant, Variant>(
          [](Tv8Context* context, const std::string&, void*, const Variant& dict, const Variant& sub) -> TAttr* {
            // Every kind derives from TUIAttribute, so the cast in ReadOrNew succeeds whatever
            // kind the dictionary names. The attribute read from it is then returned as it is,
            // without the copy that a narrower class would make.
            RefPtr<TAttr> a =
                ReadOrNew<TAttr>(context, dict, akField, "new Attribute(...) cannot be called with these arguments.");
            // The test is needed because SetSubattributes clears the list and its getter for an
            // unreadable value. Without it, new Attribute(dict) with no second argument would lose
            // the subattributes that the dictionary had set.
            if (VarHasValue(sub)) SetSubattributes(context, a.get(), sub);
            // Comes last because the reference is moved out: `a` is empty afterwards and must not
            // be used again.
            return HandOverToScript(std::move(a));
          },
          "constructor( dict: AttributeIntf, subattributes?: Attributes | AttributeArray )")
      .Property<int32_t>(
          "kind", [](Tv8Context*, TAttr* a) { return a->GetKind(); }, nullptr, "readonly kind: AttributeKind")
      .Property<Variant>(
          "name", [](Tv8Context*, TAttr* a) { return Variant(a->GetName()); },
          [](Tv8Context*, TAttr* a, const Variant& value) {
            // The value is first tried as a field script object. Only the field's name is used
            // here, so assigning a field to `name` leaves the label, formats and data type of the
            // attribute as they were. Any other value is turned into text.
            TAttributeFieldBinding field;
            a->SetName(BindAttributeField(value, field) ? field.name : V2Str(value));
          },
          "name: string | __field")
      .Property<Variant>("label", &LabelGet, &LabelSet, "label: string")
      .Property<Variant>(
          "labelWidth", [](Tv8Context*, TAttr* a) { return a->GetLabelWidth(); },
          [](Tv8Context*, TAttr* a, const Variant& v) { a->SetLabelWidth(v); }, "labelWidth: number | string")
      .Property<int32_t>(
          "labelAlignment", [](Tv8Context*, TAttr* a) { return a->GetLabelAlignment(); },
          [](Tv8Context*, TAttr* a, const int32_t& v) { a->SetLabelAlignment(v); }, "labelAlignment: Alignment")
      .Property<Variant>(
          "labelSuffix", [](Tv8Context*, TAttr* a) { return a->GetLabelSuffix(); },
          [](Tv8Context*, TAttr* a, const Variant& v) { a->SetLabelSuffix(v); }, "labelSuffix: string")
      .Property<Variant>(
          "labelStyled", [](Tv8Context*, TAttr* a) { return a->GetLabelStyled(); },
          [](Tv8Context*, TAttr* a, const Variant& v) { a->SetLabelStyled(v); }, "labelStyled: boolean")
      .Property<Variant>(
          "status", [](Tv8Context*, TAttr* a) { return a->GetStatus(); },
          [](Tv8Context*, TAttr* a, const Variant& v) { a->SetStatus(v); }, "status: boolean")
      .Property<Variant>(
          "editorUnderline", [](Tv8Context*, TAttr* a) { return a->GetEditorUnderline(); },
          [](Tv8Context*, TAttr* a, const Variant& v) { a->SetEditorUnderline(v); }, "editorUnderlines: boolean")
      .Property<Variant>(
          "undefinedText", [](Tv8Context*, TAttr* a) { return a->GetUndefinedText(); },
          [](Tv8Context*, TAttr* a, const Variant& v) { a->SetUndefinedText(v); }, "undefinedText: string")
      .Property<Variant>(
          "buttonsAlwaysVisible", [](Tv8Context*, TAttr* a) { return a->GetButtonsAlwaysVisible(); },
          [](Tv8Context*, TAttr* a, const Variant& v) { a->SetButtonsAlwaysVisible(v); },
          "buttonsAlwaysVisible: boolean")
      .Property<Variant>(
          "changeOnTyping", [](Tv8Context*, TAttr* a) { return a->GetChangeOnTyping(); },
          [](Tv8Context*, TAttr* a, const Variant& v) { a->SetChangeOnTyping(v); }, "changeOnTyping: boolean")
      .Property<std::string>(
          "hint", [](Tv8Context*, TAttr* a) { return a->GetHint(); },
          [](Tv8Context*, TAttr* a, const std::string& v) { a->SetHint(v); }, "hint: string")
      .Property<int32_t>(
          "type", [](Tv8Context*, TAttr* a) { return static_cast<int32_t>(a->GetType()); },
          [](Tv8Context*, TAttr* a, const int32_t& v) { a->SetType(static_cast<TFieldDataType>(v & 0xFF)); },
          "type: AttributeValueType")
      .Property<Variant>(
          "width", [](Tv8Context*, TAttr* a) { return a->GetWidth(); },
          [](Tv8Context*, TAttr* a, const Variant& v) { a->SetWidth(v); }, "width: number | string")
      .Property<Variant>(
          "height", [](Tv8Context*, TAttr* a) { return a->GetHeight(); },
          [](Tv8Context*, TAttr* a, const Variant& v) { a->SetHeight(v); }, "height: number | string")
      .Property<Variant>(
          "margins", [](Tv8Context*, TAttr* a) { return TTypeHelper::ObjectAsVariant(a->GetMargins()); }, &SetMargins,
          "get margins(): Margins")
      .TypeDefine("set margins(m: Margins | MarginsIntf | number | string)")
      .Property<Variant>(
          "value", [](Tv8Context*, TAttr* a) { return a->GetValue(); },
          [](Tv8Context*, TAttr* a, const Variant& v) { a->SetValue(v); }, "value: any")
      .VELMORAN_SCRIPT_OBJECT("getValue", GetValueGetter, SetValueGetter,
                              "getValue: (a: any /*Attribute | __record*/)=>any")
      .VELMORAN_SCRIPT_OBJECT("setValue", GetValueSetter, SetValueSetter,
                              "setValue: (a: any /*Attribute | __record*/, value: any)=>any")
      .Property<Variant>(
          "oldValue", [](Tv8Context*, TAttr* a) { return a->GetOldValue(); },
          [](Tv8Context*, TAttr* a, const Variant& v) { a->SetOldValue(v); }, "oldValue: any")
      .Property<Variant>(
          "defaultValue", [](Tv8Context*, TAttr* a) { return a->GetDefaultValue(); },
          [](Tv8Context*, TAttr* a, const Variant& v) { a->SetDefaultValue(v); }, "defaultValue: any")
      .Property<Variant>(
          "values", [](Tv8Context*, TAttr* a) { return TTypeHelper::ObjectAsVariant(a->GetPossibleValues()); },
          [](Tv8Context* context, TAttr* a, const Variant& v) {
            // Follows the same rule as SetSubattributes: the function behind `getValues` is
            // dropped first, and a value that can't be read as a list of values clears the list
            // too.
            RefPtr<TUIAttributeValues> list;
            a->SetPossibleValuesGetter(nullptr);
            if (TUIAttributeValues::IsAttributeValuesObject(&ScriptRole<TSessionScriptHost>(context), v, list))
              a->SetPossibleValues(list.get());
            else
              a->SetPossibleValues(nullptr);
          },
          "get values(): AttributeValues")
      .TypeDefine("set values(m: AttributeValueArray | any[] )")
      .VELMORAN_GETTER_FUNCTION("getValues", GetPossibleValuesGetter, SetPossibleValuesGetter,
                                "getValues: (a: any /*Attribute | __record*/)=>AttributeValues")
      .Property<Variant>(
          "attributes", [](Tv8Context*, TAttr* a) { return TTypeHelper::ObjectAsVariant(a->GetAttributes()); },
          [](Tv8Context*, TAttr* a, const Variant& v) {
            a->SetAttributes(TTypeHelper::VariantAsObject<TUIAttributes>(v));
          },
          "get attributes(): Attributes")
      .TypeDefine("set attributes(m: Attributes | AttributeArray)")
      .Property<Variant>(
          "subattributes", [](Tv8Context*, TAttr* a) { return TTypeHelper::ObjectAsVariant(a->GetSubAttributes()); },
          &SetSubattributes, "get subattributes(): Attributes")
      .TypeDefine("set subattributes(m: Attributes | AttributeArray)")
      .VELMORAN_GETTER_FUNCTION("getSubattributes", GetSubAttributesGetter, SetSubAttributesGetter,
                                "getSubattributes: (a: any /*Attribute|__record*/)=>Attributes")
      .Property<bool>(
          "readOnly", [](Tv8Context*, TAttr* a) { return a->GetReadOnly(); },
          [](Tv8Context*, TAttr* a, const bool& v) { a->SetReadOnly(v); }, "readOnly: boolean")
      .VELMORAN_GETTER_FUNCTION("getReadOnly", GetReadOnlyGetter, SetReadOnlyGetter,
                                "getReadOnly: (a: any /*Attribute | __record*/)=>boolean")
      .Property<bool>(
          "visible", [](Tv8Context*, TAttr* a) { return a->GetVisible(); },
          [](Tv8Context*, TAttr* a, const bool& v) { a->SetVisible(v); }, "visible: boolean")
      .VELMORAN_GETTER_FUNCTION("getVisible", GetVisibleGetter, SetVisibleGetter,
                                "getVisible: (a: any /*Attribute | __record*/)=>boolean")
      .Property<bool>(
          "enabled", [](Tv8Context*, TAttr* a) { return a->GetEnabled(); },
          [](Tv8Context*, TAttr* a, const bool& v) { a->SetEnabled(v); }, "enabled: boolean")
      .VELMORAN_GETTER_FUNCTION("getEnabled", GetEnabledGetter, SetEnabledGetter,
                                "getEnabled: (a: any /*Attribute | __record*/)=>boolean")
      .Property<bool>(
          "expanded", [](Tv8Context*, TAttr* a) { return a->GetExpanded(); },
          [](Tv8Context*, TAttr* a, const bool& v) { a->SetExpanded(v); }, "expanded: boolean")
      .Property<std::string>(
          "background", [](Tv8Context*, TAttr* a) { return a->GetBackground(); },
          [](Tv8Context*, TAttr* a, const std::string& v) { a->SetBackground(v); }, "background: string")
      .VELMORAN_GETTER_FUNCTION("getBackground", GetBackgroundGetter, SetBackgroundGetter,
                                "getBackground: (a: any /*Attribute | __record*/)=>string")
      .Property<std::string>(
          "foreground", [](Tv8Context*, TAttr* a) { return a->GetForeground(); },
          [](Tv8Context*, TAttr* a, const std::string& v) { a->SetForeground(v); }, "foreground: string")
      .VELMORAN_GETTER_FUNCTION("getForeground", GetForegroundGetter, SetForegroundGetter,
                                "getForeground: (a: any /*Attribute | __record*/)=>string")
      .Property<int32_t>(
          "alignment", [](Tv8Context*, TAttr* a) { return a->GetAlignment(); },
          [](Tv8Context*, TAttr* a, const int32_t& v) { a->SetAlignment(v); }, "alignment: Alignment")
      .Property<Variant>(
          "font", [](Tv8Context*, TAttr* a) { return TTypeHelper::ObjectAsVariant(a->GetFont()); },
          [](Tv8Context* context, TAttr* a, const Variant& v) {
            // An unreadable value is ignored and the current font stays, whereas `values` and
            // `subattributes` are cleared in that case.
            RefPtr<TUIFont> font;
            if (TUIFont::IsFontObject(&ScriptRole<TSessionScriptHost>(context), v, font)) a->SetFont(font.get());
          },
          "font: Font")
      .Property<std::string>(
          "formatDisplay", [](Tv8Context*, TAttr* a) { return a->GetFormatDisplay(); },
          [](Tv8Context*, TAttr* a, const std::string& v) { a->SetFormatDisplay(v); }, "formatDisplay: string")
      .Property<std::string>(
          "formatEdit", [](Tv8Context*, TAttr* a) { return a->GetFormatEdit(); },
          [](Tv8Context*, TAttr* a, const std::string& v) { a->SetFormatEdit(v); }, "formatEdit: string")
      .Function<void>(
          "delete", [](Tv8Context*, TAttr* a) { a->Delete(); }, "delete(): void")
      .Property<Variant>(
          "parent", [](Tv8Context*, TAttr* a) { return TTypeHelper::ObjectAsVariant(a->GetParentAttribute()); },
          nullptr, "readonly parent: Attribute")
      .Property<Variant>(
          "children", [](Tv8Context*, TAttr* a) { return TTypeHelper::ObjectAsVariant(a->GetSubAttributes()); },
          nullptr, "readonly children: Attributes")
      .Function<void, bool>(
          "invalidate", [](Tv8Context*, TAttr* a, const bool& children) { a->Invalidate(children); },
          "invalidate( withChildren?: boolean ): void")
      .Function<Variant, Variant>(
          "click", [](Tv8Context* c, TAttr* a, const Variant& h) { return ClickMember(c, a, h, false, false); },
          "click( handler: (e: AttributeMouseEvent)=> any ): any")
      .TypeDefine("click(): void")
      .Function<Variant, Variant>(
          "dblClick", [](Tv8Context* c, TAttr* a, const Variant& h) { return ClickMember(c, a, h, true, false); },
          "dblClick( handler: (e: AttributeMouseEvent)=> any ): any")
      .TypeDefine("dblClick(): void")
      .Function<Variant, Variant>(
          "doubleClick", [](Tv8Context* c, TAttr* a, const Variant& h) { return ClickMember(c, a, h, true, false); },
          "doubleClick( handler: (e: AttributeMouseEvent)=> any ): any")
      .TypeDefine("doubleClick(): void")
      .Function<Variant, Variant>(
          "buttonClick", [](Tv8Context* c, TAttr* a, const Variant& h) { return ClickMember(c, a, h, false, true); },
          "buttonClick( handler: (e: AttributeMouseEvent)=> any ): any")
      .TypeDefine("buttonClick( button: string ): void")
      .Function<Variant, Variant>(
          "keyDown", [](Tv8Context*, TAttr* a, const Variant& h) { return SwapHandler(a, h, true); },
          "keyDown( handler: (e: AttributeKeyEvent)=> any): any")
      .Function<Variant, Variant>(
          "change", [](Tv8Context*, TAttr* a, const Variant& h) { return SwapHandler(a, h, false); },
          "change( handler: (attr: any, value: any)=>any ): any")
      .Property<Variant>(
          "commands",
          [](Tv8Context*, TAttr* a) {
            // The array is made anew on each read, so a script that adds to it or sorts it doesn't
            // change the attribute's own list. The elements do stand for the attribute's command
            // objects themselves.
            std::vector<Variant> items;
            for (const auto& command : a->GetCommands()) items.push_back(TTypeHelper::ObjectAsVariant(command.get()));
            return VarArrayOf(items);
          },
          nullptr, "readonly commands: AttributeCommand[]")
      .Property<Variant>(
          "data", [](Tv8Context*, TAttr* a) { return a->GetData(); },
          [](Tv8Context*, TAttr* a, const Variant& v) { a->SetData(v); }, "data: any")
      .Function<Variant>("__designProperties",
                         [](Tv8Context* c, TAttr* a) {
                           // AttributePanel, AttributeSheet, AttributeButton and AttributeImage
                           // register this member again with a script name of their own.
                           // AttributeSpace repeats it with the name used here, and
                           // AttributeHorizontalSplit doesn't register it, so it inherits this
                           // one.
                           return DesignPropertiesOf(c, a, "__attribute.__DesignProperties.js",
                                                     AttributeDesignSource(a), false);
                         });
}

// `caption` goes through LabelGet and LabelSet and so is the inherited label under another name:
// after panel.caption = "Main" the panel's `label` reads "Main" as well, and a value that is no
// string hides both.
void RegisterAttributePanelChain(Tv8Engine& engine) {
  using T = TUIAttributePanel;
  // The class is looked up by name and kept by reference for Inherits at the end of the chain, so
  // the engine must know Attribute before this function runs. The same holds for the other kinds.
  TClassTemplate& parent = ScriptClass(engine, "Attribute");
  ScriptClassOf<T>(engine, "AttributePanel")
      .New<Variant, Variant>(
          [](Tv8Context* context, const std::string&, void*, const Variant& dict, const Variant& attrs) -> T* {
            // No refusal text is passed, so an argument that can't be read as an attribute gives
            // an empty panel and no error.
            RefPtr<T> a = ReadOrNew<T>(context, dict, akPanel, nullptr);
            // Runs after the dictionary has been read, so a list in the second argument is set
            // last and wins over children named there. Without a second argument those children
            // stay.
            SetChildren(context, a.get(), attrs);
            return HandOverToScript(std::move(a));
          },
          "constructor( dict: AttributePanelIntf, attributes?: Attributes | AttributeArray )")
      .Property<Variant>("caption", [](Tv8Context* c, T* a) { return LabelGet(c, a); },
                         [](Tv8Context* c, T* a, const Variant& v) { LabelSet(c, a, v); }, "caption: string")
      .Property<bool>(
          "header", [](Tv8Context*, T* a) { return a->GetHeader(); },
          [](Tv8Context*, T* a, const bool& v) { a->SetHeader(v); }, "header: boolean")
      .Property<std::string>(
          "headerBackground", [](Tv8Context*, T* a) { return a->GetHeaderBackground(); },
          [](Tv8Context*, T* a, const std::string& v) { a->SetHeaderBackground(v); }, "headerBackground: string")
      .Property<bool>(
          "border", [](Tv8Context*, T* a) { return a->GetBorder(); },
          [](Tv8Context*, T* a, const bool& v) { a->SetBorder(v); }, "border: boolean")
      .Property<std::string>(
          "borderColor", [](Tv8Context*, T* a) { return a->GetBorderColor(); },
          [](Tv8Context*, T* a, const std::string& v) { a->SetBorderColor(v); }, "borderColor: string")
      .Property<Variant>(
          "gridLines", [](Tv8Context*, T* a) { return a->GetGridLines(); },
          [](Tv8Context*, T* a, const Variant& v) { a->SetGridLines(v); }, "gridLines: boolean")
      .Function<Variant>("__designProperties",
                         [](Tv8Context* c, T* a) {
                           return DesignPropertiesOf(c, a, "__attributePanel.__DesignProperties.js",
                                                     AttributeDesignSource(a), false);
                         })
      .Inherits(parent);
}

// The class adds no members to those of Attribute. Its constructor differs from the others because
// the first argument may be either a dictionary or the list of children, and the type of the value
// decides between the two.
void RegisterAttributeHorizontalSplitChain(Tv8Engine& engine) {
  using T = TUIAttributeHorizontalSplit;
  TClassTemplate& parent = ScriptClass(engine, "Attribute");
  ScriptClassOf<T>(engine, "AttributeHorizontalSplit")
      .New<Variant, Variant>(
          [](Tv8Context* context, const std::string&, void*, const Variant& first, const Variant& attrs) -> T* {
            auto& session = ScriptRole<TSessionScriptHost>(context);
            RefPtr<T> a;
            // An existing split is sent the same way as a dictionary, so that ReadOrNew copies it.
            // On the other path it would be tried as a list of children.
            if (PlainScriptObjectOf(first) || TTypeHelper::VariantAsObject<TUIAttributeHorizontalSplit>(first)) {
              a = ReadOrNew<T>(context, first, akHorizontalSplit, nullptr);
            } else {
              // The argument is taken for the children of a new, empty split. If it is missing or
              // can't be read as a list, SetChildren does nothing and the split stays empty.
              a = session.NewV8Object<T>();
              SetChildren(context, a.get(), first);
            }
            // Applied on both paths and after them, so with new AttributeHorizontalSplit(listA,
            // listB) the list set last is listB.
            SetChildren(context, a.get(), attrs);
            return HandOverToScript(std::move(a));
          },
          "constructor( attributesOrDict: AttributeHorizontalSplitIntf | Attributes | AttributeArray, attributes?: "
          "Attributes | AttributeArray )")
      .Inherits(parent);
}

// The pages of a sheet are its attributes under another name: `pages` and the inherited
// `attributes` both read GetAttributes, and the active page is an index into that list.
void RegisterAttributeSheetChain(Tv8Engine& engine) {
  using T = TUIAttributeSheet;
  TClassTemplate& parent = ScriptClass(engine, "Attribute");
  ScriptClassOf<T>(engine, "AttributeSheet")
      .New<Variant, Variant>(
          [](Tv8Context* context, const std::string&, void*, const Variant& dict, const Variant& pages) -> T* {
            RefPtr<T> a = ReadOrNew<T>(context, dict, akSheet, nullptr);
            // As for a panel, pages in the second argument are set after those of the dictionary,
            // and a missing argument keeps the latter.
            SetChildren(context, a.get(), pages);
            return HandOverToScript(std::move(a));
          },
          "constructor( dict: AttributeSheetIntf, sheetPages?: Attributes | AttributeArray )")
      .Property<Variant>(
          "pages", [](Tv8Context*, T* a) { return TTypeHelper::ObjectAsVariant(a->GetAttributes()); },
          [](Tv8Context*, T* a, const Variant& v) { a->SetAttributes(TTypeHelper::VariantAsObject<TUIAttributes>(v)); },
          "get pages(): Attributes")
      .TypeDefine("set pages(m: Attributes | AttributeArray)")
      .Property<Variant>(
          "activePage",
          [](Tv8Context*, T* a) {
            TUIAttributes* pages = a->GetAttributes();
            const int32_t i = a->GetActivePage();
            // The index is checked on each read because the setter of `activePageIndex` passes on
            // any number without comparing it with the list, which may also be null or change
            // later. With three pages, index 2 gives the third page, while 3 and -1 give an empty
            // Variant.
            return pages && i >= 0 && i < pages->Count() ? TTypeHelper::ObjectAsVariant(pages->Attribute(i)) : Variant();
          },
          nullptr, "readonly activePage: Attribute")
      .Property<int32_t>(
          "activePageIndex", [](Tv8Context*, T* a) { return a->GetActivePage(); },
          [](Tv8Context*, T* a, const int32_t& v) { a->SetActivePage(v); }, "activePageIndex: number")
      .Property<Variant>(
          "gridLines", [](Tv8Context*, T* a) { return a->GetGridLines(); },
          [](Tv8Context*, T* a, const Variant& v) { a->SetGridLines(v); }, "gridLines: boolean")
      .Function<Variant>("__designProperties",
                         [](Tv8Context* c, T* a) {
                           return DesignPropertiesOf(c, a, "__attributeSheet.__DesignProperties.js",
                                                     AttributeDesignSource(a), false);
                         })
      .Inherits(parent);
}

// `text` is the inherited label once more, so writing a string to it also shows the label, and
// writing anything else hides it.
void RegisterAttributeSpaceChain(Tv8Engine& engine) {
  using T = TUIAttributeSpace;
  TClassTemplate& parent = ScriptClass(engine, "Attribute");
  ScriptClassOf<T>(engine, "AttributeSpace")
      .New<Variant>(
          [](Tv8Context* context, const std::string&, void*, const Variant& dict) -> T* {
            // Nothing is set after the reading, so the reference goes straight on to the script.
            // As no refusal text is passed, a call without a usable dictionary, which the
            // declaration allows, gives an empty space.
            return HandOverToScript(ReadOrNew<T>(context, dict, akSpace, nullptr));
          },
          "constructor( dict?: AttributeSpaceIntf )")
      .Property<Variant>("text", [](Tv8Context* c, T* a) { return LabelGet(c, a); },
                         [](Tv8Context* c, T* a, const Variant& v) { LabelSet(c, a, v); }, "text: string")
      .Function<Variant>("__designProperties",
                         [](Tv8Context* c, T* a) {
                           return DesignPropertiesOf(c, a, "__attribute.__DesignProperties.js",
                                                     AttributeDesignSource(a), false);
                         })
      .Inherits(parent);
}

// `caption` shares its state with the inherited `label`, and so its rule that a value other than a
// string hides it. `icon` is a plain string property without such a rule.
void RegisterAttributeButtonChain(Tv8Engine& engine) {
  using T = TUIAttributeButton;
  TClassTemplate& parent = ScriptClass(engine, "Attribute");
  ScriptClassOf<T>(engine, "AttributeButton")
      .New<Variant>(
          [](Tv8Context* context, const std::string&, void*, const Variant& dict) -> T* {
            // An argument that can't be read gives an empty button, since no refusal text is
            // passed.
            return HandOverToScript(ReadOrNew<T>(context, dict, akButton, nullptr));
          },
          "constructor( dict: AttributeButtonIntf )")
      .Property<std::string>(
          "icon", [](Tv8Context*, T* a) { return a->GetIcon(); },
          [](Tv8Context*, T* a, const std::string& v) { a->SetIcon(v); }, "icon: string")
      .Property<Variant>("caption", [](Tv8Context* c, T* a) { return LabelGet(c, a); },
                         [](Tv8Context* c, T* a, const Variant& v) { LabelSet(c, a, v); }, "caption: string")
      .Function<Variant>("__designProperties",
                         [](Tv8Context* c, T* a) {
                           return DesignPropertiesOf(c, a, "__attributeButton.__DesignProperties.js",
                                                     AttributeDesignSource(a), false);
                         })
      .Inherits(parent);
}

// `image` reads and writes the inherited `value`, so a change to either one shows in both.
void RegisterAttributeImageChain(Tv8Engine& engine) {
  using T = TUIAttributeImage;
  TClassTemplate& parent = ScriptClass(engine, "Attribute");
  ScriptClassOf<T>(engine, "AttributeImage")
      .New<Variant>(
          [](Tv8Context* context, const std::string&, void*, const Variant& dict) -> T* {
            // Of the six kinds only this one passes a refusal text, so an argument that can't be
            // read raises a script error and doesn't give an empty image. The error is raised
            // inside ReadOrNew, before anything has been handed to the script.
            return HandOverToScript(
                ReadOrNew<T>(context, dict, akImage, "new AttributeImage(...) cannot be called with these arguments."));
          },
          "constructor( dict: AttributeImageIntf )")
      .Property<Variant>(
          "image", [](Tv8Context*, T* a) { return a->GetValue(); },
          [](Tv8Context*, T* a, const Variant& v) { a->SetValue(v); }, "image: any")
      .Property<int32_t>(
          "imageKind", [](Tv8Context*, T* a) { return a->GetImageKind(); },
          [](Tv8Context*, T* a, const int32_t& v) { a->SetImageKind(v); }, "imageKind: ImageKind")
      .Property<bool>(
          "proportional", [](Tv8Context*, T* a) { return a->GetProportional(); },
          [](Tv8Context*, T* a, const bool& v) { a->SetProportional(v); }, "proportional: boolean")
      .Property<bool>(
          "stretch", [](Tv8Context*, T* a) { return a->GetStretch(); },
          [](Tv8Context*, T* a, const bool& v) { a->SetStretch(v); }, "stretch: boolean")
      .Property<bool>(
          "transparent", [](Tv8Context*, T* a) { return a->GetTransparent(); },
          [](Tv8Context*, T* a, const bool& v) { a->SetTransparent(v); }, "transparent: boolean")
      .Function<Variant>("__designProperties",
                         [](Tv8Context* c, T* a) {
                           return DesignPropertiesOf(c, a, "__attributeImage.__DesignProperties.js",
                                                     AttributeDesignSource(a), false);
                         })
      .Inherits(parent);
}

}  // namespace velmoran
