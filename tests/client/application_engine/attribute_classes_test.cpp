// The attribute, font and margins script classes over the attribute model: the dictionary
// reader's edge cases, the members, the handlers and the design properties.
#include <gtest/gtest.h>

#include <string>

#include "app_engine_fixture.h"
#include "client/application/ui/attributes/ui_attribute.h"
#include "client/application/ui/attributes/ui_attribute_kinds.h"
#include "client/binding/engine/type_helper.h"
#include "client/script_api/attributes/attribute_js.h"
#include "client/script_api/ui/font_js.h"
#include "script_class_rows.h"

namespace velmoran::testing {
namespace {

// The initialiser runs before the tests start and hands in the registration; the value itself is
// never read, hence maybe_unused. It serves the whole executable, and the fixture in
// attribute_members_test.cpp depends on these classes too, so dropping a name here can break tests
// there.
[[maybe_unused]] const bool kRegistered = AddAppEngineRegistration([](Tv8Engine* engine) {
  RegisterScriptClassRows(
      *engine, {"AttributeValue", "DesignPropertyValue", "AttributeValues", "Attribute", "AttributePanel",
                "AttributeHorizontalSplit", "AttributeSheet", "AttributeSpace", "AttributeButton", "AttributeImage",
                "Attributes", "AttributeCommand", "Margins", "Font", "FontStyle"});
});

class AttributeClasses : public AppEngineTest {
protected:
  // Answers the JSON text of the expression, or "Error: " and the message if it throws. Strings
  // therefore come back in quotes, and undefined inside an array becomes null. A bare undefined
  // has no JSON text, which is why some rows compare with `=== undefined` themselves. The
  // expression becomes a function argument, so statements have to be wrapped in an arrow function
  // that is called in place.
  std::string Outcome(const std::string& expression) {
    return Eval<std::string>("(() => { try { return JSON.stringify(" + expression +
                             "); } catch (e) { return 'Error: ' + (e.message ?? e); } })()");
  }
  // The attribute that the expression answers (nil for anything else).
  RefPtr<TUIAttribute> AttributeOf(const std::string& expression) {
    return RefPtr<TUIAttribute>(TTypeHelper::VariantAsObject<TUIAttribute>(Eval<Variant>(expression)));
  }
  // Taking a pointer to pairs lets tables of any length share this loop, with the length passed
  // separately. The trace names the failing expression, and the remaining rows still run.
  void Expect(const char* const (*cases)[2], size_t count) {
    for (size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(cases[i][0]);
      EXPECT_EQ(Outcome(cases[i][0]), cases[i][1]);
    }
  }
};

TEST_F(AttributeClasses, TheDictionaryReader) {
  // A kind alone is too little to build an attribute, while a kind with a caption is enough, and
  // the caption becomes the label. A label of true is shown but empty, and false hides it so that
  // it reads undefined. The type follows a plain value (5 gives 2) and is otherwise 13, also when
  // only `values` is given. With both a `getValue` and a function as `value`, `getValue` wins.
  const char* const cases[][2] = {
      {"new Attribute({ kind: 1 }).kind", "Error: new Attribute(...) cannot be called with these arguments."},
      {"(p => [p.kind, p.label])(new Attribute({ kind: 1, caption: 'Address' }))", "[1,\"Address\"]"},
      {"new Attribute({ kind: 7, name: 'x' })", "Error: Attribute's 'kind' property type is invalid."},
      {"new AttributePanel({ kind: '1', name: 'x' }).kind", "1"},
      {"new AttributePanel({ name: 'p' }).kind", "1"},
      {"(a => [a.kind, a.type, a.value, a.label])(new Attribute({ name: 'a' }))", "[0,13,null,null]"},
      {"new Attribute({ name: 'a', label: 'A' }).label", "\"A\""},
      {"new Attribute({ name: 'a', label: true }).label", "\"\""},
      {"new Attribute({ name: 'a', label: false }).label === undefined", "true"},
      {"new Attribute({ name: 'n', value: 5 }).type", "2"},
      {"new Attribute({ name: 'c', values: ['x', 'y'] }).type", "13"},
      {"new Attribute({ getValue: () => 'f1', value: () => 'f2' }).value", "\"f1\""},
      {"(a => a.dblClick(() => 1) === a.doubleClick(() => 2))(new Attribute({ name: 'd', doubleClick: () => 0, "
       "dblClick: () => 9 }))",
       "false"},
      {"(m => [m.left, m.top, m.right, m.bottom])(new Attribute({ name: 'x', margins: 4 }).margins)", "[4,4,4,4]"},
      {"(m => [m.left, m.top])(new Attribute({ name: 'x', margins: { left: 2 } }).margins)", "[2,0]"},
      {"(() => { const a = new Attribute({ name: 'a' }), b = new Attribute({ name: 'b' }); "
       "return new AttributeSheet({ kind: 2, pages: [a, b], activePageIndex: b }).activePageIndex; })()",
       "1"},
      {"(i => [i.imageKind, i.image])(new AttributeImage({ kind: 5, name: 'logo', imageKind: 2, image: "
       "'C:\\\\img\\\\a.png' }))",
       "[2,\"C:\\\\img\\\\a.png\"]"},
      {"new AttributeImage(5)", "Error: new AttributeImage(...) cannot be called with these arguments."},
      {"new Attribute({ name: 'x', commands: [{ label: 'Print' }] })",
       "Error: AttributeCommand.command property must be a function!"},
      {"new Attribute({ name: 'x', commands: [{}, 3] }).commands.length", "2"},
      {"new AttributeValues(['a', 5, { value: 1, label: 'one' }]).length", "2"},
      {"new Attributes([{ name: 'a' }, 7]).length", "1"},
      {"new Attributes([1, 2]).length", "0"},
  };
  // Lists of values and of attributes skip entries they cannot convert instead of failing: `['a',
  // 5, { value: 1, label: 'one' }]` keeps two values because a bare number is dropped, and `[1,
  // 2]` gives an empty attribute list. A command list differs, as `[{}, 3]` keeps its length of 2.
  Expect(cases, std::size(cases));
}

TEST_F(AttributeClasses, MembersAndHandlers) {
  // Calling a handler member with a function installs it and answers the previous one; calling it
  // without a function fires it. Assigning margins changes only the sides that are named: after 4
  // on every side, `{ left: 1 }` leaves top at 4, whereas the dictionary reader starts the unnamed
  // sides at 0.
  const char* const cases[][2] = {
      {"new AttributeValue(5).value", "5"},
      {"(v => [v.value, v.label])(new AttributeValue({ value: 1, label: 'one' }))", "[1,\"one\"]"},
      {"(v => [v.value, v.label])(new AttributeValue(5, 'five'))", "[5,\"five\"]"},
      {"new AttributeValues(['a']).get('zz') === undefined", "true"},
      {"(a => { a.label = 5; return a.label === undefined; })(new Attribute({ name: 'l', label: 'L' }))", "true"},
      {"(a => { const seen = []; a.click(e => seen.push(e.target === a)); a.click(); return seen; })(new "
       "Attribute({ name: 'c' }))",
       "[true]"},
      {"(a => { a.margins = 4; a.margins = { left: 1 }; const m = a.margins; return [m.left, m.top]; })(new "
       "Attribute({ name: 'm' }))",
       "[1,4]"},
      {"(a => { const old = a.keyDown(() => 2); return [typeof old, typeof a.keyDown(undefined)]; })(new Attribute({ "
       "name: 'k', keyDown: () => 1 }))",
       "[\"function\",\"function\"]"},
      {"new AttributeCommand('Go')", "Error: Cannot create AttributeCommand with these arguments. Use new "
                                     "AttributeCommand( labelOrDict, icon, command ) instead."},
      {"(c => [c.label, c.icon, c.shortcut, typeof c.command])(new AttributeCommand('Go', 'run', 'F5', () => 1))",
       "[\"Go\",\"run\",\"F5\",\"function\"]"},
      {"(l => [l.get('b').name, l.value(0), l.length])(new Attributes([{ name: 'a', value: 1 }, { name: 'b' }]))",
       "[\"b\",1,2]"},
      {"new Attributes([]).get(3)", "Error: Attribute index 3 is out of bounds."},
      {"new Attributes([]).get(true)", "Error: Unsupported parameter. Attribute can be accessed by index or name."},
      {"(m => [m.left, m.top, m.right, m.bottom])(new Margins())", "[0,0,0,0]"},
      {"(m => [m.left, m.top, m.right])(new Margins(4, '10%'))", "[4,\"10%\",0]"},
      {"(() => { const s = new FontStyle(true, false, false, false); const f = new Font('Arial', 12, 'red', s); "
       "s.bold = false; return [f.name, f.size, f.style.bold, f.style === s]; })()",
       "[\"Arial\",12,true,false]"},
      {"new Attribute({ name: 'a' }).__designProperties()", "[]"},
  };
  // Two rows are easy to misread. A single AttributeValue may be made from the number 5, although
  // a list drops a bare 5. The Font constructor copies the style flags, so clearing `s.bold`
  // afterwards leaves the font bold.
  Expect(cases, std::size(cases));
  // A number written as the label hides it and is kept as its text; the script text writes the
  // label as hidden.
  const RefPtr<TUIAttribute> numbered =
      AttributeOf("(a => { a.label = 5; return a; })(new Attribute({ name: 'l', label: 'L' }))");
  ASSERT_NE(numbered, nullptr);
  EXPECT_FALSE(numbered->GetShowLabel());
  EXPECT_EQ(numbered->GetLabel(), "5");
  // The written text carries only the hidden state, so an attribute rebuilt from it is hidden too
  // but no longer has the "5".
  EXPECT_EQ(numbered->JavascriptCode(), "new Attribute( { name: 'l', label: false } )");
  // A click without a function fires the handler installed before, once, with the attribute.
  Eval<std::string>("globalThis.clickSeen = []; globalThis.clicked = new Attribute({ name: 'c' });"
             "clicked.click(e => clickSeen.push(e.target === clicked)); clicked.click();");
  // The results sit on globalThis because every Eval and Outcome is a script of its own and shares
  // nothing else. On a timeout the message shows what had arrived.
  EXPECT_TRUE(PumpUntil([&] { return Outcome("clickSeen") == "[true]"; })) << Outcome("clickSeen");
  // A text argument fires the handler and reaches it as the event's `button`.
  Eval<std::string>("globalThis.buttonSeen = []; clicked.buttonClick(e => buttonSeen.push(e.button)); "
             "clicked.buttonClick('ok');");
  EXPECT_TRUE(PumpUntil([&] { return Outcome("buttonSeen") == "[\"ok\"]"; })) << Outcome("buttonSeen");
  // An event that a handler keeps loses its target once the handler is done (no value for
  // scripts any more); its other members stay: a mouse event's position and buttons, a button click's button name.
  Eval<std::string>("globalThis.kept = []; globalThis.keeper = new Attribute({ name: 'k' });"
                    "keeper.dblClick(e => { kept.push([e, e.target === keeper]); });"
                    "keeper.buttonClick(e => { kept.push([e, e.target === keeper]); }); keeper.dblClick();"
                    "keeper.buttonClick('cancel');");
  // `during` was recorded inside the handler, while `e.target` is read again afterwards. The
  // missing button is replaced by "-" because JSON would write undefined as null. The nulls in the
  // second entry are the x, left and shift that a button click event does not have.
  const std::string keptNow = "kept.map(([e, during]) => [during, e.target == null, e.x, e.left, e.shift, "
                              "e.button === undefined ? '-' : e.button])";
  EXPECT_TRUE(PumpUntil([&] {
    return Outcome(keptNow) == R"([[true,true,0,false,false,"-"],[true,true,null,null,null,"cancel"]])";
  })) << Outcome(keptNow);
}

TEST_F(AttributeClasses, DesignPropertiesInDeveloperMode) {
  // The globals are defined before the first `__designProperties()` call. DesignProperty turns its
  // five positional arguments into an attribute dictionary and uses the name as the label too,
  // which is why the properties can be read back by `name` below.
  Eval<std::string>(
      "globalThis.DesignPropertyValueType = class { static get String() { return 13; } static get Boolean() { "
      "return 1; } static get Integer() { return 2; } static get Object() { return 20; } };"
      "globalThis.ImageKind = { Icon: 4 };"
      "globalThis.DesignProperty = class extends Attribute { constructor(name, type, value, defaultValue, values) "
      "{ super({ name, label: name, type, value, defaultValue, values }); } };");
  // The flag is on only while the two texts are gathered and is off again before they are
  // compared. Without it, the plain attribute in MembersAndHandlers answers an empty list.
  session().developer = true;
  const std::string names = Outcome("new AttributeButton({ caption: 'Go' }).__designProperties().map(p => p.name)");
  const std::string font = Outcome("(f => { const p = f.__designProperties(); return [p.map(e => e.name), "
                                   "p[0].values[0].label]; })(new Font('Arial', 12))");
  session().developer = false;
  EXPECT_EQ(names,
            R"(["name","caption","hint","icon","shortcut","visible","enabled","width","height","margins","font"])");
  // The raw string needs the delimiter x because the text itself contains a closing parenthesis
  // followed by a quote, which would end a plain raw string early.
  EXPECT_EQ(font, R"x([["name","size","style"],"Default(Parent Font)"])x");
}

// A sheet's script text reads back with its active page, also when nothing else of the sheet
// is written.
TEST_F(AttributeClasses, ASheetsTextKeepsItsActivePage) {
  // The first sheet has no name, so its pages and active page are all there is to write; the
  // second shows that a name makes no difference.
  for (const char* const sheet : {"new AttributeSheet({ pages: [{ name: 'a' }, { name: 'b' }] })",
                                  "new AttributeSheet({ name: 's', pages: [{ name: 'a' }, { name: 'b' }] })"}) {
    SCOPED_TRACE(sheet);
    // The page is set to 1 because a new sheet starts at 0: a text that left the active page out
    // would read back as 0 and go unnoticed.
    const RefPtr<TUIAttribute> written =
        AttributeOf(std::string("(s => { s.activePageIndex = 1; return s; })(") + sheet + ")");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(Outcome("(" + written->JavascriptCode() + ").activePageIndex"), "1");
  }
  // The dictionary also takes the page number under the key `activePage`.
  EXPECT_EQ(Outcome("new AttributeSheet({ activePage: 1, pages: [{ name: 'a' }, { name: 'b' }] }).activePageIndex"),
            "1");
}

// The script text that rebuilds an object is the native side's: scripts see no member that
// writes it.
TEST_F(AttributeClasses, ScriptsSeeNoScriptTextMember) {
  for (const char* const object :
       {"new Attribute({ name: 'a' })", "new AttributeValue(5)", "new AttributeValues(['a'])",
        "new Attributes([{ name: 'a' }])", "new Font('Arial', 12)"}) {
    SCOPED_TRACE(object);
    // `typeof` applies to the whole member access and binds tighter than `===`, so the row is true
    // only if the created object has no such member. The native JavascriptCode() used in the tests
    // above is unaffected.
    EXPECT_EQ(Outcome(std::string("typeof ") + object + ".__javascriptCode === 'undefined'"), "true");
  }
}

// Getters answer synchronously: a promise is refused as it is returned, neither awaited nor
// settled, and no other script work runs in the middle of the getter.
TEST_F(AttributeClasses, GettersThatReturnAPromiseAreRefusedUnawaited) {
  // Each refusal is paired with a plain function that works, so the rows tell a refused promise
  // from a refused getter, and the message names the kind of getter. The promise that never
  // settles would leave the test waiting if it were awaited. In the last row `ran` is returned in
  // the same synchronous stretch, so it could be true only if the engine had run queued promise
  // work inside the getter.
  const char* const cases[][2] = {
      {"new Attribute({ name: 'v', value: () => 5 }).value", "5"},
      {"new Attribute({ name: 'v', value: async () => 5 }).value", "Error: Value getter cannot return a promise."},
      {"new Attribute({ name: 'v', value: () => new Promise(() => {}) }).value",
       "Error: Value getter cannot return a promise."},
      {"new Attribute({ name: 'v', values: () => ['a', 'b'] }).values.length", "2"},
      {"new Attribute({ name: 'v', values: async () => ['a', 'b'] }).values",
       "Error: AttributeValues getter cannot return a promise."},
      {"new Attribute({ name: 'v', subattributes: () => [{ name: 's' }] }).subattributes.length", "1"},
      {"new Attribute({ name: 'v', subattributes: async () => [{ name: 's' }] }).subattributes",
       "Error: Attributes getter cannot return a promise."},
      // Work queued before the getter is still waiting when the refusal is seen.
      {"(() => { let ran = false; Promise.resolve().then(() => { ran = true; }); "
       "try { new Attribute({ name: 'v', value: async () => 1 }).value; } catch (e) {} return ran; })()",
       "false"},
  };
  Expect(cases, std::size(cases));
}

}  // namespace
}  // namespace velmoran::testing
