// The attribute model with a script engine: the calls of an attribute's script functions and
// of the list getters (with an object, an interface or a Variant as receiver), the
// attributes layout of a class, its records and lists, the recognisers of values
// and lists in their object and interface forms, the kinds and lists made of attributes in
// the session, the value getter and setter that keep any script object, a font that shares
// the style object it was read with, the interface Variant of views, and the folder of
// temporary classes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app_engine_fixture.h"
#include "client/application/ui/attributes/attributes_layout.h"
#include "client/application/ui/attributes/ui_attribute.h"
#include "client/application/ui/attributes/ui_attribute_kinds.h"
#include "client/application/ui/attributes/ui_attribute_values.h"
#include "client/application/ui/ui_view.h"
#include "client/binding/engine/type_helper.h"
#include "client/marshalling/script_calls.h"
#include "client/records/classes/data_class.h"
#include "client/records/core/data_record.h"
#include "client/records/list/data_records.h"
#include "client/session/script_objects/temporary_data_class.h"
#include "common/services/environment.h"

namespace velmoran::testing {
namespace {

// The attribute classes are registered by attribute_classes_test.cpp, in the same executable.
class AttributeMembers : public AppEngineTest {
protected:
  void SetUp() override {
    AppEngineTest::SetUp();
    // A recorder: notes its receiver and arguments by name ("none" for no receiver) and
    // answers 7.
    Eval<bool>(
        "globalThis.seen = [];"
        "globalThis.target = new Attribute({ name: 't' });"
        "globalThis.ev = { kind: 'event' };"
        "globalThis.name = (v) => v === target ? 'target' : v === ev ? 'event' : "
        "  (v === undefined || v === globalThis) ? 'none' : v;"
        "globalThis.rec = function (...args) { seen.push([name(this), ...args.map(name)]); return 7; };"
        "globalThis.later = async function () { return 1; }; true");
    fTarget = RefPtr<TUIAttribute>(TTypeHelper::VariantAsObject<TUIAttribute>(Eval<Variant>("target")));
    fTargetVariant = Eval<Variant>("target");
    fEvent = Eval<RefPtr<Tv8JsObject>>("ev");
    fRecorder = Eval<RefPtr<Tv8Callable>>("rec");
  }
  void TearDown() override {
    fRecorder = nullptr;
    fEvent = nullptr;
    fTargetVariant = Variant();
    fTarget = nullptr;
    AppEngineTest::TearDown();
  }
  std::string Seen() { return Eval<std::string>("JSON.stringify(seen)"); }
  std::string Outcome(const std::string& expression) {
    return Eval<std::string>("(() => { try { return JSON.stringify(" + expression +
                             "); } catch (e) { return 'Error: ' + (e.message ?? e); } })()");
  }

  RefPtr<TUIAttribute> fTarget;
  Variant fTargetVariant;
  RefPtr<Tv8JsObject> fEvent;
  RefPtr<Tv8Callable> fRecorder;
};

// Getters answer at once with the receiver as this and as their argument: an object, the
// script object behind an interface, or the script object a Variant holds (none for a Variant
// without one, also for a strict getter, while the Variant is still the argument).
TEST_F(AttributeMembers, GettersTakeTheObjectOrTheVariantsScriptObject) {
  RefPtr<Tv8Callable> strict = Eval<RefPtr<Tv8Callable>>(
      "(function (arg) { 'use strict'; seen.push([name(this), name(arg)]); return 7; })");
  const struct {
    const char* what;
    std::function<Variant()> call;
    const char* seen;
  } cases[] = {
      {"object", [&] { return TUIAttribute::CallGetter(fRecorder.get(), static_cast<Tv8Object*>(fTarget.get())); },
       R"([["target","target"]])"},
      {"interface",
       [&] { return TUIAttribute::CallGetter(fRecorder.get(), static_cast<IUIAttribute*>(fTarget.get())); },
       R"([["target","target"]])"},
      {"Variant of the object", [&] { return TUIAttribute::CallGetter(fRecorder.get(), fTargetVariant); },
       R"([["target","target"]])"},
      {"Variant without script object", [&] { return TUIAttribute::CallGetter(fRecorder.get(), Variant(5)); },
       R"([["none",5]])"},
      {"Variant without script object, strict getter",
       [&] { return TUIAttribute::CallGetter(strict.get(), Variant(5)); }, R"([["none",5]])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Eval<bool>("seen.length = 0; true");
    EXPECT_EQ(c.call().AsInteger(), 7);
    EXPECT_EQ(Seen(), c.seen);
  }
  RefPtr<Tv8Callable> promising = Eval<RefPtr<Tv8Callable>>("later");
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { TUIAttribute::CallGetter(promising.get(), static_cast<Tv8Object*>(fTarget.get())); },
           [&] { TUIAttribute::CallGetter(promising.get(), static_cast<IUIAttribute*>(fTarget.get())); },
           [&] { TUIAttribute::CallGetter(promising.get(), fTargetVariant); }}) {
    try {
      call();
      ADD_FAILURE() << "a promise was taken";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), "Value getter cannot return a promise.");
    }
  }
}

// The list getters answer at once with the receiver as this and as their argument, an
// object, the script object behind an interface, or a Variant as it is: one without a script
// object is the receiver too (the strict getters here see this === 5, not undefined nor a
// Number object), and convert what they answer.
TEST_F(AttributeMembers, ListGettersTakeTheObjectOrTheVariantsScriptObject) {
  Eval<bool>(
      "globalThis.receiver = function (self) { 'use strict'; return typeof self === 'object' && self !== null &&"
      "  self !== target && self !== ev ? 'an object' : name(self); };"
      "globalThis.valuesOf = function (arg) { 'use strict'; seen.push([receiver(this), name(arg)]);"
      "  return ['a', 5, { value: 1, label: 'one' }]; };"
      "globalThis.attributesOf = function (arg) { 'use strict'; seen.push([receiver(this), name(arg)]);"
      "  return [{ name: 'x' }, 7]; };"
      "true");
  RefPtr<Tv8Callable> values = Eval<RefPtr<Tv8Callable>>("valuesOf");
  RefPtr<Tv8Callable> attributes = Eval<RefPtr<Tv8Callable>>("attributesOf");
  auto* self = static_cast<Tv8Object*>(fTarget.get());
  auto* intf = static_cast<IUIAttribute*>(fTarget.get());
  const Variant plain = Eval<Variant>("ev");
  const auto valueCount = [](const RefPtr<TUIAttributeValues>& list) { return list ? list->Count() : -1; };
  const auto attributeCount = [](const RefPtr<TUIAttributes>& list) { return list ? list->Count() : -1; };
  const struct {
    const char* what;
    std::function<int32_t()> call;  // the count of the list answered, -1 for none
    int32_t count;
    const char* seen;
  } cases[] = {
      {"values, object", [&] { return valueCount(TUIAttributeValues::CallValuesGetter(values.get(), self)); }, 2,
       R"([["target","target"]])"},
      {"values, interface", [&] { return valueCount(TUIAttributeValues::CallValuesGetter(values.get(), intf)); }, 2,
       R"([["target","target"]])"},
      {"values, Variant of the object",
       [&] { return valueCount(TUIAttributeValues::CallValuesGetter(values.get(), fTargetVariant)); }, 2,
       R"([["target","target"]])"},
      {"values, Variant of a plain object",
       [&] { return valueCount(TUIAttributeValues::CallValuesGetter(values.get(), plain)); }, 2,
       R"([["event","event"]])"},
      {"values, Variant without script object",
       [&] { return valueCount(TUIAttributeValues::CallValuesGetter(values.get(), Variant(5))); }, 2,
       R"([[5,5]])"},
      {"values, Variant of a text",
       [&] { return valueCount(TUIAttributeValues::CallValuesGetter(values.get(), Variant("five"))); }, 2,
       R"([["five","five"]])"},
      {"values, empty Variant",
       [&] { return valueCount(TUIAttributeValues::CallValuesGetter(values.get(), Variant())); }, 2,
       R"([["none","none"]])"},
      {"values, an answer that does not convert",
       [&] { return valueCount(TUIAttributeValues::CallValuesGetter(fRecorder.get(), fTargetVariant)); }, -1,
       R"([["target","target"]])"},
      {"attributes, object",
       [&] { return attributeCount(TUIAttributes::CallAttributesGetter(attributes.get(), self)); }, 1,
       R"([["target","target"]])"},
      {"attributes, interface",
       [&] { return attributeCount(TUIAttributes::CallAttributesGetter(attributes.get(), intf)); }, 1,
       R"([["target","target"]])"},
      {"attributes, Variant of the object",
       [&] { return attributeCount(TUIAttributes::CallAttributesGetter(attributes.get(), fTargetVariant)); }, 1,
       R"([["target","target"]])"},
      {"attributes, Variant of a plain object",
       [&] { return attributeCount(TUIAttributes::CallAttributesGetter(attributes.get(), plain)); }, 1,
       R"([["event","event"]])"},
      {"attributes, Variant without script object",
       [&] { return attributeCount(TUIAttributes::CallAttributesGetter(attributes.get(), Variant(5))); }, 1,
       R"([[5,5]])"},
      {"attributes, an answer that does not convert",
       [&] { return attributeCount(TUIAttributes::CallAttributesGetter(fRecorder.get(), fTargetVariant)); }, -1,
       R"([["target","target"]])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Eval<bool>("seen.length = 0; true");
    EXPECT_EQ(c.call(), c.count);
    EXPECT_EQ(Seen(), c.seen);
  }
  RefPtr<Tv8Callable> promising = Eval<RefPtr<Tv8Callable>>("later");
  const struct {
    std::function<void()> call;
    const char* message;
  } refused[] = {
      {[&] { TUIAttributeValues::CallValuesGetter(promising.get(), self); },
       "AttributeValues getter cannot return a promise."},
      {[&] { TUIAttributeValues::CallValuesGetter(promising.get(), intf); },
       "AttributeValues getter cannot return a promise."},
      {[&] { TUIAttributeValues::CallValuesGetter(promising.get(), fTargetVariant); },
       "AttributeValues getter cannot return a promise."},
      {[&] { TUIAttributeValues::CallValuesGetter(promising.get(), Variant(5)); },
       "AttributeValues getter cannot return a promise."},
      {[&] { TUIAttributes::CallAttributesGetter(promising.get(), self); }, "Attributes getter cannot return a promise."},
      {[&] { TUIAttributes::CallAttributesGetter(promising.get(), intf); }, "Attributes getter cannot return a promise."},
      {[&] { TUIAttributes::CallAttributesGetter(promising.get(), fTargetVariant); },
       "Attributes getter cannot return a promise."},
  };
  for (const auto& c : refused) {
    try {
      c.call();
      ADD_FAILURE() << "a promise was taken";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// The recognisers of values, value lists and attribute lists answer the same in their object
// and their interface forms: an existing object as it is, a script value converted, anything
// else false with no result.
TEST_F(AttributeMembers, RecognisersHaveAnObjectAndAnInterfaceForm) {
  TSessionScriptHost* host = &session().ScriptHost();
  RefPtr<TUIAttributeValues> values;
  ASSERT_TRUE(TUIAttributeValues::IsAttributeValuesObject(host, Eval<Variant>("['a', 5, { value: 1, label: 'one' }]"),
                                                          values));
  RefPtr<TUIAttributes> attributes;
  ASSERT_TRUE(TUIAttributes::IsAttributesObject(host, Eval<Variant>("[{ name: 'x' }, 7]"), attributes));
  const RefPtr<TUIAttributeValue> value(values->Get(1));
  const struct {
    const char* what;
    Variant value;
    IBaseInterface* same;  // the existing object answered, else null
    const char* text;      // what the result reads as: label or value, count; null: false
  } cases[] = {
      {"a text", Variant("a"), nullptr, "value a"},
      {"a plain object with a value", Eval<Variant>("({ value: 2, label: 'two' })"), nullptr, "value 2"},
      {"a plain object without a value", Eval<Variant>("({ label: 'two' })"), nullptr, nullptr},
      {"a number", Variant(5), nullptr, nullptr},
      {"an existing value", TTypeHelper::ObjectAsVariant(value.get()), static_cast<IUIAttributeValue*>(value.get()),
       "value 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RefPtr<TUIAttributeValue> object;
    RefPtr<IUIAttributeValue> intf;
    EXPECT_EQ(TUIAttributeValue::IsAttributeValueObject(host, c.value, object), c.text != nullptr);
    EXPECT_EQ(TUIAttributeValue::IsAttributeValueObject(host, c.value, intf), c.text != nullptr);
    if (!c.text) {
      EXPECT_EQ(intf, nullptr);
      continue;
    }
    ASSERT_NE(intf, nullptr);
    EXPECT_EQ("value " + V2Str(intf->GetValue()), c.text);
    EXPECT_EQ("value " + V2Str(object->GetValue()), c.text);
    if (c.same) {
      EXPECT_EQ(static_cast<IBaseInterface*>(intf.get()), c.same);
      EXPECT_EQ(static_cast<IBaseInterface*>(static_cast<IUIAttributeValue*>(object.get())), c.same);
    }
  }
  const struct {
    const char* what;
    Variant value;
    IBaseInterface* same;
    int32_t count;  // -1: false
  } lists[] = {
      {"a script array", Eval<Variant>("['a', 5, { value: 1, label: 'one' }]"), nullptr, 2},
      {"an empty script array", Eval<Variant>("[]"), nullptr, 0},
      {"an existing list", TTypeHelper::ObjectAsVariant(values.get()), static_cast<IUIAttributeValues*>(values.get()),
       2},
      {"a text", Variant("a"), nullptr, -1},
  };
  for (const auto& c : lists) {
    SCOPED_TRACE(c.what);
    RefPtr<TUIAttributeValues> object;
    RefPtr<IUIAttributeValues> intf;
    EXPECT_EQ(TUIAttributeValues::IsAttributeValuesObject(host, c.value, object), c.count >= 0);
    EXPECT_EQ(TUIAttributeValues::IsAttributeValuesObject(host, c.value, intf), c.count >= 0);
    EXPECT_EQ(intf ? intf->Count() : -1, c.count);
    EXPECT_EQ(object ? object->Count() : -1, c.count);
    if (c.same) EXPECT_EQ(static_cast<IBaseInterface*>(intf.get()), c.same);
  }
  const struct {
    const char* what;
    Variant value;
    IBaseInterface* same;
    int32_t count;  // -1: false
  } attributeLists[] = {
      {"a script array", Eval<Variant>("[{ name: 'x' }, 7, { name: 'y' }]"), nullptr, 2},
      {"an existing list", TTypeHelper::ObjectAsVariant(attributes.get()),
       static_cast<IUIAttributes*>(attributes.get()), 1},
      {"a number", Variant(5), nullptr, -1},
  };
  for (const auto& c : attributeLists) {
    SCOPED_TRACE(c.what);
    RefPtr<TUIAttributes> object;
    RefPtr<IUIAttributes> intf;
    EXPECT_EQ(TUIAttributes::IsAttributesObject(host, c.value, object), c.count >= 0);
    EXPECT_EQ(TUIAttributes::IsAttributesObject(host, c.value, intf), c.count >= 0);
    EXPECT_EQ(intf ? intf->Count() : -1, c.count);
    EXPECT_EQ(object ? object->Count() : -1, c.count);
    if (c.same) EXPECT_EQ(static_cast<IBaseInterface*>(intf.get()), c.same);
  }
}

// Setters and handlers report to their callbacks; the interface forms call as the object forms
// do with the script object behind the interface; the Variant forms hand the Variant itself
// first.
TEST_F(AttributeMembers, SettersAndHandlersTakeTheirReceiverAndReportTheEnd) {
  Tv8Object* self = fTarget.get();
  auto* intf = static_cast<IUIAttribute*>(fTarget.get());
  const struct {
    const char* what;
    std::function<void(TSuccessCallback<Variant>, TErrorCallback)> call;
    const char* seen;
  } cases[] = {
      {"setter, object",
       [&](auto ok, auto failed) { TUIAttribute::CallSetter(fRecorder.get(), self, Variant(3), ok, failed); },
       R"([["target","target",3]])"},
      {"setter, interface",
       [&](auto ok, auto failed) { TUIAttribute::CallSetter(fRecorder.get(), intf, Variant(3), ok, failed); },
       R"([["target","target",3]])"},
      {"setter, Variant",
       [&](auto ok, auto failed) { TUIAttribute::CallSetter(fRecorder.get(), fTargetVariant, Variant(3), ok, failed); },
       R"([["target","target",3]])"},
      {"click, object",
       [&](auto ok, auto failed) { TUIAttribute::CallClick(fRecorder.get(), self, fEvent.get(), ok, failed); },
       R"([["target","event"]])"},
      {"click, interface",
       [&](auto ok, auto failed) { TUIAttribute::CallClick(fRecorder.get(), intf, fEvent.get(), ok, failed); },
       R"([["target","event"]])"},
      {"click, Variant",
       [&](auto ok, auto failed) {
         TUIAttribute::CallClick(fRecorder.get(), fTargetVariant, fEvent.get(), ok, failed);
       },
       R"([["target","target","event"]])"},
      {"key down",
       [&](auto ok, auto failed) { TUIAttribute::CallKeyDown(fRecorder.get(), self, fEvent.get(), ok, failed); },
       R"([["target","event"]])"},
      {"key down, interface",
       [&](auto ok, auto failed) { TUIAttribute::CallKeyDown(fRecorder.get(), intf, fEvent.get(), ok, failed); },
       R"([["target","event"]])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Eval<bool>("seen.length = 0; true");
    int ended = 0;
    Variant result;
    c.call(
        [&](const Variant& value) {
          ++ended;
          result = value;
        },
        [&](TErrorData*) { ended += 100; });
    EXPECT_TRUE(PumpUntil([&] { return ended != 0; }));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(result.AsInteger(), 7);
    EXPECT_EQ(Seen(), c.seen);
  }
  // A handler that throws while it is called: the error callback hears it, and the call
  // raises the engine's error too.
  RefPtr<Tv8Callable> failing = Eval<RefPtr<Tv8Callable>>("(function () { throw new Error('no'); })");
  int ended = 0;
  const TSuccessCallback<Variant> succeeded = [&](const Variant&) { ended = 1; };
  const TErrorCallback failed = [&](TErrorData*) { ended = 2; };
  EXPECT_THROW(TUIAttribute::CallKeyDown(failing.get(), self, fEvent.get(), succeeded, failed), std::exception);
  EXPECT_EQ(ended, 2);
}

// The array forms of sheets, splits and lists: a new list of the session holding the
// attributes in order, with the kind as its parent.
TEST_F(AttributeMembers, KindsAndListsMadeOfAttributesInTheSession) {
  RefPtr<TUIAttribute> a(New<TUIAttribute>("a", Variant(), dtVarString));
  RefPtr<TUIAttribute> b(New<TUIAttribute>("b", Variant(), dtVarString));
  const std::vector<RefPtr<TUIAttribute>> both{a, b};
  RefPtr<TUIAttributeSheet> sheet = session().ScriptHost().NewV8Object<TUIAttributeSheet>(both);
  RefPtr<TUIAttributeHorizontalSplit> split = session().ScriptHost().NewV8Object<TUIAttributeHorizontalSplit>(both);
  RefPtr<TUIAttributes> list = session().ScriptHost().NewV8Object<TUIAttributes>(both);
  const struct {
    const char* what;
    TUIAttributes* list;
    TUIAttribute* parent;
  } cases[] = {{"sheet", sheet->GetAttributes(), sheet.get()},
               {"split", split->GetAttributes(), split.get()},
               {"list", list.get(), nullptr}};
  EXPECT_EQ(sheet->GetKind(), akSheet);
  EXPECT_EQ(sheet->GetActivePage(), 0);
  EXPECT_EQ(split->GetKind(), akHorizontalSplit);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.list, nullptr);
    EXPECT_EQ(c.list->js_context(), context());
    ASSERT_EQ(c.list->Count(), 2);
    EXPECT_EQ(c.list->Attribute(0)->GetName(), "a");
    EXPECT_EQ(c.list->Attribute(1)->GetName(), "b");
    EXPECT_EQ(c.list->ParentAttribute(), c.parent);
  }
}

// getValue and setValue keep any script object (a function or not); reading or writing the
// value then needs it to be a function. Only values that are no script object clear them;
// the other getter functions keep functions only.
TEST_F(AttributeMembers, ValueGetterAndSetterKeepAnyScriptObject) {
  const char* const cases[][2] = {
      {"(a => { const o = { x: 1 }; a.getValue = o; a.setValue = o; return [a.getValue === o, a.setValue === o]; })"
       "(new Attribute({ name: 'g' }))",
       "[true,true]"},
      {"(a => { const other = new Attribute({ name: 'other' }); a.setValue = other; return a.setValue.name; })"
       "(new Attribute({ name: 'g' }))",
       "\"other\""},
      {"(a => { a.getValue = {}; return a.value; })(new Attribute({ name: 'g' }))",
       "Error: Attribute's value getter is not a function."},
      {"(a => { a.setValue = {}; a.value = 1; return a.value; })(new Attribute({ name: 'g' }))",
       "Error: Attribute's value setter is not a function."},
      {"(a => { a.getValue = () => 1; a.getValue = 5; a.setValue = {}; a.setValue = 'x'; return [a.getValue, "
       "a.setValue]; })(new Attribute({ name: 'g' }))",
       "[null,null]"},
      {"(a => { a.getValue = {}; a.getValue = null; a.setValue = {}; a.setValue = undefined; return [a.getValue, "
       "a.setValue]; })(new Attribute({ name: 'g' }))",
       "[null,null]"},
      {"(a => { a.getValue = () => 'f'; return a.value; })(new Attribute({ name: 'g' }))", "\"f\""},
      {"(a => { a.getVisible = {}; a.getReadOnly = {}; return [a.getVisible, a.getReadOnly]; })"
       "(new Attribute({ name: 'g' }))",
       "[null,null]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(Outcome(c[0]), c[1]);
  }
  // Only functions have a text to write: objects as value getter and setter leave the script
  // text as it is without them.
  const RefPtr<TUIAttribute> withObjects(TTypeHelper::VariantAsObject<TUIAttribute>(
      Eval<Variant>("(a => { a.getValue = {}; a.setValue = {}; return a; })(new Attribute({ name: 'w' }))")));
  const RefPtr<TUIAttribute> without(
      TTypeHelper::VariantAsObject<TUIAttribute>(Eval<Variant>("new Attribute({ name: 'w' })")));
  ASSERT_NE(withObjects, nullptr);
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(withObjects->JavascriptCode(), without->JavascriptCode());
}

// A write through a setter that is no function is refused before anything changed: the
// value, the modified flags of the lists around it and the change codes stay as they were.
TEST_F(AttributeMembers, ARefusedValueWriteChangesNothing) {
  RefPtr<TUIAttribute> panel(New<TUIAttribute>("panel", Variant(), dtSpec));
  RefPtr<TUIAttribute> attribute(
      TTypeHelper::VariantAsObject<TUIAttribute>(Eval<Variant>("new Attribute({ name: 'a' })")));
  ASSERT_NE(attribute, nullptr);
  attribute->SetValue(Variant("old"));
  RefPtr<TUIAttributes> top(New<TUIAttributes>(std::vector<RefPtr<TUIAttribute>>{panel}));
  RefPtr<TUIAttributes> inner(New<TUIAttributes>(std::vector<RefPtr<TUIAttribute>>{attribute}));
  panel->SetSubAttributes(inner.get());
  top->IsModified(false);
  inner->IsModified(false);
  std::vector<int32_t> codes;
  attribute->OnChange(this, [&codes](IAttribute*, int32_t code, IAttribute*) { codes.push_back(code); });
  attribute->SetValueSetter(Eval<RefPtr<Tv8JsObject>>("({ notAFunction: true })").get());

  try {
    attribute->SetValue(Variant("new"));
    ADD_FAILURE() << "the write was not refused";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Attribute's value setter is not a function.");
  }
  EXPECT_EQ(attribute->GetValue(), Variant("old"));
  EXPECT_EQ(attribute->GetType(), dtVarString);
  EXPECT_FALSE(inner->IsModified());
  EXPECT_FALSE(top->IsModified());
  EXPECT_TRUE(codes.empty());

  // An equal value is no write: nothing to refuse.
  EXPECT_NO_THROW(attribute->SetValue(Variant("old")));
  // With a function the same write goes through and marks both lists.
  attribute->SetValueSetter(Eval<RefPtr<Tv8Callable>>("(() => {})").get());
  attribute->SetValue(Variant("new"));
  EXPECT_EQ(attribute->GetValue(), Variant("new"));
  EXPECT_TRUE(inner->IsModified());
  EXPECT_TRUE(top->IsModified());
  EXPECT_EQ(codes, std::vector<int32_t>{acValue});
  attribute->OnChange(this, nullptr);
}

// A font read from a plain object takes the style object of its "style" member as its own;
// writing a font's style and the Font constructor copy the flags.
TEST_F(AttributeMembers, AFontReadFromAnObjectSharesItsStyle) {
  const char* const cases[][2] = {
      {"(() => { const s = new FontStyle(true, false, false, false); const a = new Attribute({ name: 'f', font: { "
       "name: 'Arial', style: s } }); s.italic = true; return [a.font.style === s, a.font.style.italic, "
       "a.font.name]; })()",
       "[true,true,\"Arial\"]"},
      {"(a => [a.font.style.bold, a.font.style.italic, a.font.size])(new Attribute({ name: 'f', font: { style: { "
       "bold: true } } }))",
       "[true,false,10]"},
      {"(() => { const s = new FontStyle(); const a = new Attribute({ name: 'f', font: { size: 12 } }); "
       "a.font.style = s; s.bold = true; return [a.font.style === s, a.font.style.bold]; })()",
       "[false,false]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(Outcome(c[0]), c[1]);
  }
}

// The attributes layout of the class's script object as an attribute list, for the class, its
// records and its lists: nil without a script object and for a layout that is no list (a
// script array is not converted here).
TEST_F(AttributeMembers, TheAttributesLayoutIsTheListOfTheClassesScriptObject) {
  TDataClass* app = session().AppClass();
  RefPtr<TDataRecord> record(New<TDataRecord>(&session().RecordGateway(), AsDataClassInterface(app), nullptr));
  RefPtr<TDataRecords> records(New<TDataRecords>(&session().RecordGateway(), AsDataClassInterface(app)));
  // The list each answers (the same object for all three), else nil.
  const auto layouts = [&] {
    return std::vector<IUIAttributes*>{AttributesLayout(app).get(), AttributesLayout(record.get()).get(),
                                       AttributesLayout(records.get()).get()};
  };
  const std::vector<IUIAttributes*> none{nullptr, nullptr, nullptr};
  EXPECT_EQ(layouts(), none) << "no script object";
  EXPECT_EQ(AttributesLayout(static_cast<TDataClass*>(nullptr)), nullptr);
  Eval<bool>(
      "globalThis.layout = new Attributes([{ name: 'x' }]);"
      "globalThis.Application__Class = class extends __class { get attributesLayout() { return layout; } };"
      "globalThis.appClass = new Application__Class(\"SYS$APP\", \"Application\"); true");
  ASSERT_NE(app->ScriptClassObject(), nullptr);
  const RefPtr<IUIAttributes> list = TTypeHelper::VariantAsInterface<IUIAttributes>(Eval<Variant>("layout"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(layouts(), (std::vector<IUIAttributes*>{list.get(), list.get(), list.get()}));
  EXPECT_EQ(list->Count(), 1);
  Eval<bool>("globalThis.layout = [{ name: 'x' }]; true");
  EXPECT_EQ(layouts(), none) << "a script array";
  app->UninitClass();
  EXPECT_EQ(layouts(), none) << "the script object let go";
}

TEST_F(AttributeMembers, InterfacesBecomeUnknownInterfaceValues) {
  IInterface* intf = static_cast<IBaseInterface*>(fTarget.get());
  const Variant value = TUIView::InterfaceAsVariant(intf);
  EXPECT_EQ(value.Type(), varUnknown);
  EXPECT_EQ(value.Interface().get(), intf);
  EXPECT_TRUE(TUIView::InterfaceAsVariant(nullptr).IsEmpty());
}

TEST_F(AttributeMembers, TemporaryClassesHaveAFolderBelowTheClasses) {
  EXPECT_EQ(TTemporaryDataClass::TemporaryClassRootDir(), Environment().ClassRootDir() + "/Temporary");
}

}  // namespace
}  // namespace velmoran::testing
