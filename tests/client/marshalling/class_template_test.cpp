// Script classes over native classes: constructors of every arity and with open arrays,
// methods with missing and extra arguments, asynchronous methods, foreign receivers, late
// registrations, classes derived in script, wrapping and freeing native objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "script_class_fixture.h"

namespace velmoran::test {
namespace {

// One row of a table: a script and the text that running it must give. A script that throws gives
// its message inside "<error: ...>", so refused calls fit in the same table as successful ones.
struct ScriptCase {
  const char* name;
  const char* source;
  const char* expected;
};

// The expectation is non-fatal, so a failing row does not hide the rows after it, and the trace
// tells which row failed.
void ExpectCases(ScriptClassTest& test, const std::vector<ScriptCase>& cases,
                 const std::function<std::string(const std::string&)>& run) {
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.source), c.expected);
  }
  (void)test;
}

class ClassTemplateTest : public ScriptClassTest {
protected:
  void Expect(const std::vector<ScriptCase>& cases) {
    ExpectCases(*this, cases, [this](const std::string& source) { return Run(source); });
  }
};

// Missing arguments become the empty value of their type, so Thing3(7) reads "7,,false", while
// surplus ones are refused, unlike in plain script. An open array takes what follows the fixed
// arguments: ThingMixed(1, 'a', 2.5, 3) keeps 1 and 'a' and collects [2.5,3]. With an open array,
// giving no arguments at all is accepted, but giving only some of the fixed ones is a range error.
TEST_F(ClassTemplateTest, ConstructorsConvertTheirArguments) {
  Expect({
      {"no arguments", "new Thing0().text()", ""},
      {"one", "new Thing1(7).text()", "7"},
      {"two", "new Thing2(7, 'a').text()", "7,a"},
      {"three", "new Thing3(7, 'a', true).text()", "7,a,true"},
      {"four", "new Thing4(7, 'a', true, 1.5).text()", "7,a,true,1.5"},
      {"five", "new Thing5(7, 'a', true, 1.5, 9).text()", "7,a,true,1.5,9"},
      {"six", "new Thing6(7, 'a', true, 1.5, 9, 'z').text()", "7,a,true,1.5,9,z"},
      {"missing ones are empty", "new Thing3(7).text()", "7,,false"},
      {"one too many", "new Thing1(1, 2)", "<error: Uncaught Error: Argument count does not match constructor definition>"},
      {"wrong type", "new Thing1({})", "<error: Uncaught Error: Expected js type is Int32. Actual type is Object>"},
      {"open array", "new ThingMixed(1, 'a', 2.5, 3).text()", "1,a,[2.5,3]"},
      {"open array without rest", "new ThingMixed(1, 'a').text()", "1,a,[]"},
      {"open array empty", "new ThingMixed().text()", "0,,[]"},
      {"open array short of the fixed", "new ThingMixed(1)", "<error: Uncaught Error: Range check error>"},
      {"rest only", "new ThingRest(1, 2, 3).text()", "[1,2,3]"},
      {"class name seen by the handler", "new Thing0().className()", "Thing0"},
      {"called without new", "Thing1(5).text()", "5"},
  });
}

// Construction itself succeeds and yields an ordinary object. Only a method call, which needs the
// native object behind it, fails, and it does so with a TypeError that the script can catch.
TEST_F(ClassTemplateTest, ConstructorWithoutNativeObjectLeavesTheScriptObjectBare) {
  EXPECT_EQ(Run("typeof new ThingNil()"), "object");
  EXPECT_EQ(Run("try { new ThingNil().text(); 'called' } catch (e) { e.constructor.name }"), "TypeError");
}

// Arguments follow the same rules as in constructors: missing is empty, surplus is refused. The
// last rows cover returned objects: a native object that already has a script instance comes back
// as that very instance, so === holds, and a new one is wrapped in its registered class.
TEST_F(ClassTemplateTest, MethodsCheckTheirArguments) {
  Expect({
      {"all arguments", "new Thing0().describe(1, 'b')", "|1|b"},
      {"missing argument is empty", "new Thing0().describe(1)", "|1|"},
      {"one too many", "new Thing0().describe(1, 'b', 3)",
       "<error: Uncaught Error: Argument count does not match class function definition>"},
      {"wrong type stops before the handler", "new Thing0().describe({}, 'b')",
       "<error: Uncaught Error: Expected js type is Int32. Actual type is Object>"},
      {"open array empty", "new Thing0().sum()", "0"},
      {"open array", "new Thing0().sum(1, 2, 3)", "6"},
      {"fixed and rest", "new Thing0().label('x', 1, 2)", "x:2"},
      {"fixed only", "new Thing0().label('x')", "x:0"},
      {"hidden is callable", "new Thing0().__hidden()", "7"},
      {"hidden is not enumerable", "Object.keys(Thing0.prototype).includes('__hidden')", "false"},
      {"listed member", "Object.keys(Thing0.prototype).includes('describe')", "true"},
      {"no handler, no member", "typeof new Thing0().declOnly", "undefined"},
      {"same object back", "const t = new Thing0(); t.self() === t", "true"},
      {"new native object is wrapped", "const m = new Thing0().make('x'); (m instanceof Thing0) + ' ' + m.text()",
       "true x"},
  });
}

// Stranger inherits from Thing0 on the script side, so instanceof is true and describe is found
// through the prototype chain. Its native object is of another class, however, so the method has
// to check the native type of its receiver and cannot rely on the prototype.
TEST_F(ClassTemplateTest, ForeignReceiverIsATypeError) {
  Expect({
      {"plain object", "try { Thing0.prototype.describe.call({}, 1, 'a'); 'called' } catch (e) { e.constructor.name }",
       "TypeError"},
      {"other native class", "try { new Stranger().describe(1, 'a'); 'called' } catch (e) { e.constructor.name + ': ' + e.message }",
       "TypeError: Illegal invocation: describe must be called on a native Thing0 object"},
      {"instances of the subclass", "new Stranger() instanceof Thing0", "true"},
  });
}

TEST_F(ClassTemplateTest, AsynchronousMethods) {
  EXPECT_EQ(Settle("new Thing0().doubleAsync(21).then(v => { result = v; done = true; })"), "42");
  // Arguments are converted before any promise exists, so a wrong type throws at the call itself.
  // Had the call returned a promise, the text would be 'promise'.
  EXPECT_EQ(Run("try { new Thing0().doubleAsync({}); 'promise' } catch (e) { e.message }"),
            "Expected js type is Int32. Actual type is Object");
  EXPECT_EQ(Settle("new Thing0().failAsync().catch(e => { result = e.message; done = true; })"), "handler failed");
  ASSERT_FALSE(errors_.empty());
  EXPECT_EQ(errors_.back().kind, 2);
  EXPECT_EQ(errors_.back().message, "handler failed");
  // The call starts normally, but its result has no script class to be shown as, so the promise is
  // rejected. Both handlers set done, so an unexpected success would end the wait and show as
  // 'resolved'.
  EXPECT_EQ(Settle("new Thing0().unpublishedAsync().then(() => { result = 'resolved'; done = true; },"
                   " e => { result = e.message; done = true; })"),
            "TUnpublished class is not published to javascript environment.");
}

// Two calls on one object at once run one after another: the second takes its request after
// the first has applied its answer. Calls on two objects do not wait for each other.
TEST_F(ClassTemplateTest, AsynchronousCallsOnOneObjectAreOrdered) {
  // A repeated number here would mean that a call started from the state before the previous
  // answer. The "/0" at the end is the length property of the script function.
  EXPECT_EQ(Settle("const t = new Thing0();"
                   "Promise.all([t.stepAsync(), t.stepAsync(), t.stepAsync()])"
                   "  .then(v => { result = v.join(',') + '/' + t.stepAsync.length; done = true; })"),
            "1,2,3/0");
  // Each object counts for itself, so both first calls answer 1.
  EXPECT_EQ(Settle("const u = new Thing0(), w = new Thing0();"
                   "Promise.all([u.stepAsync(), w.stepAsync()]).then(v => { result = v.join(','); done = true; })"),
            "1,1");
}

TEST_F(ClassTemplateTest, LateRegistrationsRaiseInsteadOfReachingTheEngine) {
  Tv8Engine* engine = BindingProcess::engine;
  // Passes only if the change throws and the message contains the given part, which for a template
  // is the name of the class concerned.
  auto raises = [](const std::function<void()>& change, const std::string& part) {
    try {
      change();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
  };
  raises([&] { ScriptClasses::thing->Function<int32_t>("late", [](Tv8Context*, TThing*) { return 1; }); }, "Thing0");
  raises([&] { ScriptClasses::stranger->Inherits(*ScriptClasses::thing); }, "Stranger");
  raises([&] { engine->ExportClasses(); }, "Cannot export classes to JS after Context is created.");
  // Thing0 already has a constructor, so even an empty handler is refused as a second one.
  raises([&] { ScriptClasses::thing->New<>(nullptr); }, "Exposed object can have only one constructor");
  // A template made now is still open: it gets members and makes objects.
  auto& fresh = engine->AddClass<TThing>("Fresh")
                    .New<>([](Tv8Context*, const std::string&, void*) { return New<TThing>("fresh"); })
                    .Function<std::string>("text", [](Tv8Context*, TThing* thing) { return thing->name; });
  RefPtr<TThing> obj(New<TThing>("wrapped"));
  // Making the first object closes the template. V8 does not allow a function template to change
  // once it has been instantiated, so the binding has to refuse the later Function call itself.
  fresh.NewV8AndWrap(context_.get(), obj.get(), false, true);
  EXPECT_EQ(obj->Call0(u"text").AsString(), "wrapped");
  raises([&] { fresh.Function<int32_t>("later", [](Tv8Context*, TThing*) { return 1; }); }, "Fresh");
  // The engine is static and shared, so the class is taken out again. Fresh is a second template
  // over TThing and would otherwise stay listed beside Thing0.
  engine->RemoveClass("Fresh");
  EXPECT_EQ(engine->GetClass("Fresh"), nullptr);
}

TEST_F(ClassTemplateTest, ScriptClassesDerivedFromNativeOnes) {
  Tv8Engine* engine = BindingProcess::engine;
  // The registration takes the parent's name, the new name and the constructor; an empty parent
  // name stands for Thing0 itself. MyThing is put on globalThis so that sources evaluated later
  // can name it.
  EXPECT_EQ(Run("class MyThing extends Thing0 { hello() { return 'hi ' + this.className(); } }"
                "globalThis.MyThing = MyThing;"
                "__register_class_derived_from_Thing0('', 'MyThing', MyThing); new MyThing().hello()"),
            "hi MyThing");
  TClassTemplate* derived = engine->GetClass("MyThing");
  ASSERT_NE(derived, nullptr);
  EXPECT_EQ(derived->Parent(), ScriptClasses::thing);
  // MyThing stands over the same native class, yet the look-up by native type must keep answering
  // Thing0, or plain TThing objects would turn into MyThing in script.
  EXPECT_EQ(engine->GetClass(typeid(TThing)), ScriptClasses::thing);
  // A class made in script brings its own constructor, so no V8 template is held for it.
  EXPECT_EQ(derived->V8Template(), nullptr);

  // A native object shown as the script class.
  RefPtr<TThing> obj(New<TThing>("native"));
  // This object was not made by a constructor handler, so its class name is set by hand. It comes
  // back through className() in "hi N", while "native" comes from text(): script and native
  // methods work on the same object.
  obj->class_name = "N";
  derived->NewV8AndWrap(context_.get(), obj.get(), false, true);
  auto show = Eval<RefPtr<Tv8Function>>(context_.get(), root_ + "show.js",
                                        "(o) => (o instanceof MyThing) + ' ' + o.hello() + ' ' + o.text()");
  EXPECT_EQ((show->CallAsFunction<std::string, RefPtr<TThing>>(nullptr, obj, nullptr, nullptr)), "true hi N native");

  // With a named parent and a data object.
  EXPECT_EQ(Run("class Second extends MyThing {}"
                "__register_class_derived_from_Thing0('MyThing', 'Second', Second, new Thing1(3)); 'ok'"),
            "ok");
  TClassTemplate* second = engine->GetClass("Second");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Parent(), derived);
  EXPECT_NE(dynamic_cast<TThing*>(second->JsClassDataClass()), nullptr);
  EXPECT_EQ(Run("try { __register_class_derived_from_Thing0('', '', MyThing); 'ok' } catch (e) { e.message }"),
            "A derived class needs a name");
  // The child goes before its parent, so no listed class is left pointing to a removed one.
  engine->RemoveClass("Second");
  engine->RemoveClass("MyThing");
}

// Several derived classes leave the engine in one call; the native class they derive from stays.
TEST_F(ClassTemplateTest, DerivedClassesAreRemovedTogether) {
  Tv8Engine* engine = BindingProcess::engine;
  EXPECT_EQ(Run("class First extends Thing0 {} class Other extends First {}"
                "__register_class_derived_from_Thing0('', 'First', First);"
                "__register_class_derived_from_Thing0('First', 'Other', Other); 'ok'"),
            "ok");
  ASSERT_NE(engine->GetClass("First"), nullptr);
  ASSERT_NE(engine->GetClass("Other"), nullptr);
  const size_t before = engine->Classes().size();
  // The unknown name is skipped without an error, so the list shrinks by two, not three.
  engine->RemoveClasses({"Other", "First", "NoSuchClass"});
  EXPECT_EQ(engine->GetClass("First"), nullptr);
  EXPECT_EQ(engine->GetClass("Other"), nullptr);
  EXPECT_EQ(engine->GetClass(typeid(TThing)), ScriptClasses::thing);
  EXPECT_EQ(engine->Classes().size(), before - 2);
  // The look-ups by name could answer null while the list still held the entries, so the list
  // itself is searched too.
  EXPECT_EQ(std::count_if(engine->Classes().begin(), engine->Classes().end(),
                          [](const auto& tmpl) { return tmpl->Name() == "First" || tmpl->Name() == "Other"; }),
            0);
}

// Two templates of one native class: the look-ups by native class answer the first one
// listed, then the second once the first is removed, then none.
class TTwice : public Tv8Object {};
// Never registered itself, so its objects can be shown only through a template of TTwice.
class TTwiceChild : public TTwice {};

TEST_F(ClassTemplateTest, LookUpByNativeClassFollowsTheListAfterARemoval) {
  Tv8Engine* engine = BindingProcess::engine;
  TClassTemplate* first = &engine->AddClass<TTwice>("TwiceFirst");
  TClassTemplate* second = &engine->AddClass<TTwice>("TwiceSecond");
  RefPtr<TTwiceChild> child(New<TTwiceChild>());
  // The steps build on each other and must stay in this order. Each template is compared only
  // while it is still listed, so nothing depends on a removed one still existing.
  const struct {
    const char* removed;
    TClassTemplate* expected;
  } steps[] = {{nullptr, first}, {"TwiceFirst", second}, {"TwiceSecond", nullptr}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.removed ? step.removed : "both listed");
    if (step.removed) engine->RemoveClass(step.removed);
    EXPECT_EQ(engine->GetClass(typeid(TTwice)), step.expected);
    // An object of an unlisted subclass falls back to its nearest listed base class.
    EXPECT_EQ(engine->GetClassOf(child.get()), step.expected);
  }
}

TEST_F(ClassTemplateTest, WrappedObjectsAreReadBackAndFreedByTheEngine) {
  // The collector is a global only when V8 exposes it. Otherwise it is fetched from a new context,
  // which has it if the flag was set after this one was made. The answer is then the type of what
  // was found, hence the two accepted texts below.
  const std::string gc = Run("typeof gc === 'function' ? 'ok' : (globalThis.gc = require('vm').runInNewContext('gc'), typeof gc)");
  ASSERT_TRUE(gc == "ok" || gc == "function") << gc;
  const int32_t before = TThing::live;
  {
    RefPtr<TThing> obj(New<TThing>("held"));
    // The context must be set first: the object finds its class template, and gets its script
    // instance, through it.
    obj->js_context(context_.get());
    // Never shown before: its class template is looked up and an instance made on demand.
    EXPECT_TRUE(Tv8ObjectHelper::FunctionExists(obj.get(), "text"));
    EXPECT_FALSE(Tv8ObjectHelper::FunctionExists(obj.get(), "nothing"));
    EXPECT_EQ(obj->js_class_template(), ScriptClasses::thing);
    EXPECT_EQ(obj->Call0(u"text").AsString(), "held");
    EXPECT_EQ(Tv8ObjectHelper::Call<std::string>(obj.get(), "text"), "held");
    EXPECT_EQ(obj->RefCount(), 2);  // ours and the script instance's
  }
  // Our reference is gone with the block, but the script instance still holds the object, so it
  // must be alive until the collector runs.
  EXPECT_EQ(TThing::live, before + 1);
  // Collection is repeated while pumping because the release of a native object may follow the
  // collection in a later task, so a single pass need not be enough.
  PumpUntil([&] {
    Run("gc(); 0");
    return TThing::live == before;
  });
  EXPECT_EQ(TThing::live, before);
}

TEST_F(ClassTemplateTest, SubclassObjectsTakeTheNearestRegisteredClass) {
  RefPtr<TThing> obj(New<TSubThing>());
  EXPECT_EQ(context_->GetClassTemplate(obj.get(), nullptr), ScriptClasses::thing);
  // Held as a plain Tv8Object pointer, so finding Stranger shows that the run-time type decides,
  // not the static one.
  RefPtr<Tv8Object> stranger(New<TStranger>());
  EXPECT_EQ(context_->GetClassTemplate(stranger.get(), nullptr), ScriptClasses::stranger);
  RefPtr<Tv8Object> plain(New<Tv8Object>());
  // No class is registered for a bare Tv8Object, so the second argument is the answer, and null
  // when that is null.
  EXPECT_EQ(context_->GetClassTemplate(plain.get(), ScriptClasses::thing), ScriptClasses::thing);
  EXPECT_EQ(context_->GetClassTemplate(plain.get(), nullptr), nullptr);
}

}  // namespace
}  // namespace velmoran::test

namespace velmoran::test {
namespace {

TEST_F(ClassTemplateTest, PropertyWriteGivesANeverShownObjectItsInstance) {
  RefPtr<TThing> obj(New<TThing>("w"));
  obj->js_context(context_.get());
  // The write needs a script object to hold the property, so it makes the instance first. The same
  // instance must be used when the object is later passed to script; with a second one, o.note
  // would be undefined.
  Tv8ObjectHelper::Set<std::string>(obj.get(), "note", "written");
  ASSERT_NE(obj->js_instance(), nullptr);
  auto read = Eval<RefPtr<Tv8Function>>(context_.get(), root_ + "read.js", "(o) => o.note + ' ' + o.text()");
  EXPECT_EQ((read->CallAsFunction<std::string, RefPtr<TThing>>(nullptr, obj, nullptr, nullptr)), "written w");
  // An object that no script class shows still fails clearly.
  RefPtr<Tv8Object> plain(New<Tv8Object>());
  // With a context present, the write gets as far as the class look-up, and the message names the
  // unpublished class.
  plain->js_context(context_.get());
  try {
    Tv8ObjectHelper::Set<std::string>(plain.get(), "note", "x");
    ADD_FAILURE() << "no error";
  } catch (const EAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "Tv8Object class is not published to javascript environment.");
  }
}

}  // namespace
}  // namespace velmoran::test
