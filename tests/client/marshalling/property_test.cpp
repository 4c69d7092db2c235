/*
 * Registers two native classes, Gauge and Impostor, with the process's engine, then runs scripts
 * against them and compares the script's text with the native state. Scripts reach a TGauge
 * through the accessors registered here. The tests reach the same object through g_last_gauge,
 * which the script constructor fills and TearDown clears. The static property's value lives in
 * g_limit, which outlives a test, so a test that changes it has to put it back. Later tests check
 * the generated type declaration and that members added too late are refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "client/marshalling/property_templates.h"
#include "client/marshalling/static_function_template.h"
#include "member_fixture.h"

using namespace velmoran;
using namespace velmoran::test;
using ::testing::HasSubstr;

namespace {

class TGauge : public Tv8Object {
public:
  // The starting value 7 is what the first script reads back, before any assignment.
  int32_t level = 7;
  std::string label = "gauge";
  RefPtr<TGauge> child;  // made on the first read, without a script instance
};

// Another native class whose script class inherits Gauge's members.
class TImpostor : public Tv8Object {};

// The gauge that a script made last (cleared after every test).
RefPtr<TGauge> g_last_gauge;
// The static property's native value.
int32_t g_limit = 100;

// The constant exists so that its initializer hands the callback over during static
// initialization; nothing reads its value.
[[maybe_unused]] const bool kGauge = BindingProcess::AddRegistration([](Tv8Engine* engine) {
  engine->AddClass<TGauge>("Gauge")
      .New(
          [](Tv8Context*, const std::string&, void*) {
            // The global holds a reference as well, so a test can inspect the native gauge after
            // the script that made it has returned.
            g_last_gauge = New<TGauge>();
            return g_last_gauge.get();
          },
          "constructor()")
      .Property<int32_t>(
          "level", [](Tv8Context*, TGauge* g) { return g->level; },
          [](Tv8Context*, TGauge* g, const int32_t& v) { g->level = v; }, "level: number")
      .Property<std::string>(
          "label", [](Tv8Context*, TGauge* g) { return g->label; }, nullptr, "readonly label: string")
      .Property<std::string>("__tag", [](Tv8Context*, TGauge*) { return std::string("hidden"); }, nullptr)
      .Property<RefPtr<TGauge>>(
          "child",
          [](Tv8Context* context, TGauge* g) {
            // Later reads return the same native child. Making a new one each time would break the
            // test that compares g.child with an earlier read by ===.
            if (!g->child) {
              g->child = New<TGauge>();
              // This child does not come from the script constructor, so it gets its context here,
              // before the getter hands it out.
              g->child->js_context(context);
              // A constructed gauge is labelled "gauge", so this label proves that the script
              // received the child and not its parent.
              g->child->label = "child";
            }
            return g->child;
          },
          nullptr, "readonly child: Gauge")
      .Property<int32_t>(
          "broken", [](Tv8Context*, TGauge*) -> int32_t { throw Exception("the needle fell off"); },
          [](Tv8Context*, TGauge*, const int32_t&) { throw Exception("the dial is stuck"); })
      .StaticProperty<std::string>("rootDir", [](Tv8Context*) { return std::string("/srv/apps"); }, nullptr,
                                   "static readonly rootDir: string")
      .StaticProperty<int32_t>(
          "limit", [](Tv8Context*) { return g_limit; }, [](Tv8Context*, const int32_t& v) { g_limit = v; },
          "static limit: number")
      .Const<std::string>("delimiter", ":")
      .Const<int32_t>("answer", 42)
      .Const<bool>("metric", true)
      .StaticFunction<int32_t>("count", [](Tv8Context*) { return 1; }, "static count(): number")
      .TypeDefine("static readonly delimiter: string");
  // Gauge has to be registered first, because Inherits dereferences what GetClass finds under that
  // name.
  engine->AddClass<TImpostor>("Impostor")
      .New([](Tv8Context*, const std::string&, void*) { return New<TImpostor>(); }, "constructor()")
      .Inherits(*engine->GetClass("Gauge"));
});

class PropertyTest : public MemberTest {
protected:
  void TearDown() override {
    // The reference goes before the base class tears down, so the global keeps no gauge alive
    // beyond that point.
    g_last_gauge = nullptr;
    MemberTest::TearDown();
  }
};

TEST_F(PropertyTest, ReadOnlyAndReadWriteProperties) {
  // The entries build on each other: g from the first script is used by the later ones, so their
  // order matters. __tag can be read but is missing from Object.keys, while broken is listed
  // although reading it throws.
  ExpectScripts({
      {"g = new Gauge(); g.level", "7"},
      {"g.level = 12; g.level", "12"},
      {"g.label", "gauge"},
      {"g.__tag", "hidden"},
      {"Object.keys(g).sort().join(',')", "broken,child,label,level"},
      {"try { g.broken } catch (e) { (e instanceof Error) + ' ' + e.message }", "true the needle fell off"},
      {"try { g.broken = 1; 'no error' } catch (e) { e.message }", "the dial is stuck"},
  });
  ASSERT_TRUE(g_last_gauge);
  // The 12 assigned by the script has to arrive in the native field, not just in the script
  // object.
  EXPECT_EQ(g_last_gauge->level, 12);
  // Without a setter no handler runs: the native value stays.
  Text("g.label = 'other'");
  EXPECT_EQ(g_last_gauge->label, "gauge");
}

TEST_F(PropertyTest, WrongTypedAssignmentFailsAndLeavesTheValue) {
  // Level is set to 3 first, so that a refused write can be told from the default 7 and from a
  // number's empty value 0.
  EXPECT_EQ(Text("g = new Gauge(); g.level = 3; g.level"), "3");
  struct Case {
    const char* assignment;
    const char* message;
  };
  // Two of the messages stop before the actual type, since the check below looks only for a
  // substring; the {} case also pins the type as Object.
  const Case cases[] = {
      {"g.level = 'high'", "Expected js type is Int32. Actual type is "},
      {"g.level = {}", "Expected js type is Int32. Actual type is Object"},
      {"Gauge.limit = 'many'", "Expected js type is Int32. Actual type is "},
  };
  for (const Case& c : cases) {
    // An assignment that does not throw yields 'no error', which lacks the expected text and so
    // fails the check.
    EXPECT_THAT(Text(std::string("try { ") + c.assignment + "; 'no error' } catch (e) { e.message }"),
                HasSubstr(c.message))
        << c.assignment;
  }
  EXPECT_EQ(g_last_gauge->level, 3);
  EXPECT_EQ(g_limit, 100);
  EXPECT_EQ(Text("g.level + ' ' + Gauge.limit"), "3 100");
}

// An Impostor passes instanceof because its script class inherits from Gauge, but its native
// object is no TGauge. Getter and setter must both refuse it before a handler treats it as one.
TEST_F(PropertyTest, InheritedPropertyOnAnotherNativeClassIsRefused) {
  ExpectScripts({
      {"i = new Impostor(); i instanceof Gauge", "true"},
      {"try { i.level } catch (e) { e.message }", "Illegal invocation: level needs a native Gauge object"},
      {"try { i.level = 1; 'no error' } catch (e) { e.message }", "Illegal invocation: level needs a native Gauge object"},
  });
}

TEST_F(PropertyTest, ObjectValuedPropertyWrapsOnceAndKeepsItsScriptObject) {
  EXPECT_EQ(Text("g = new Gauge(); c = g.child; (c instanceof Gauge) + ' ' + c.label"), "true child");
  // Both reads must give the identical script object, not two wrappers around one native child.
  EXPECT_EQ(Text("g.child === c"), "true");
  // The 5 is written through c and read through g.child, so both names must lead to the same
  // native level.
  EXPECT_EQ(Text("c.level = 5; g.child.level"), "5");
}

TEST_F(PropertyTest, StaticPropertiesAndConstants) {
  // The key filter drops count, so the comparison concerns the constants alone. The last entry
  // overwrites delimiter, so it has to come after the one that reads ":".
  ExpectScripts({
      {"Gauge.rootDir", "/srv/apps"},
      {"Gauge.limit = 250; Gauge.limit", "250"},
      {"Object.keys(Gauge).includes('rootDir') || Object.keys(Gauge).includes('limit')", "false"},
      {"Gauge.delimiter + ' ' + Gauge.answer + ' ' + Gauge.metric", ": 42 true"},
      {"typeof Gauge.answer", "number"},
      // Constants are plain data properties: listed, and writable at run time.
      {"Object.keys(Gauge).filter((k) => k !== 'count').sort().join(',')", "answer,delimiter,metric"},
      {"Gauge.delimiter = ';'; Gauge.delimiter", ";"},
  });
  EXPECT_EQ(g_limit, 250);
  // TearDown does not reset this global, and the wrong-typed assignment test expects to find 100.
  g_limit = 100;
}

TEST_F(PropertyTest, MembersAppearInTheTypeDeclaration) {
  TClassTemplate* gauge = BindingProcess::engine->GetClass("Gauge");
  ASSERT_NE(gauge, nullptr);
  EXPECT_TRUE(gauge->IsSealable());
  // Lines are grouped by kind, not by order of registration: level is registered before rootDir
  // but printed after it. Members registered without declaration text, such as broken, __tag and
  // the constants, add no line; the delimiter line comes from TypeDefine.
  EXPECT_EQ(gauge->GenerateTypeDeclaration(false, true),
            "declare class Gauge {\r\n"
            "  constructor();\r\n"
            "  static readonly rootDir: string;\r\n"
            "  static limit: number;\r\n"
            "  level: number;\r\n"
            "  readonly label: string;\r\n"
            "  readonly child: Gauge;\r\n"
            "  static count(): number;\r\n"
            "  static readonly delimiter: string;\r\n"
            "}\r\n");
  ASSERT_NE(gauge->GetProperty("level"), nullptr);
  EXPECT_EQ(gauge->GetStaticProperty("rootDir")->Desc(), "static readonly rootDir: string");
  EXPECT_EQ(gauge->GetProperty("constant"), nullptr);
}

}  // namespace

namespace {

// Every data and static member registered once a context may have made the class raises,
// naming the class, and never reaches the engine.
TEST_F(PropertyTest, LateMembersAreRefusedNamingTheClass) {
  // The typed lookup is needed because the registration calls below take handlers that receive a
  // TGauge.
  TClassTemplateOf<TGauge>* gauge = BindingProcess::engine->GetClass<TGauge>("Gauge");
  ASSERT_NE(gauge, nullptr);
  // The counts are taken before the attempts, so the checks at the end hold however many members
  // Gauge has.
  const size_t properties = gauge->Properties().size();
  const size_t statics = gauge->StaticProperties().size();
  const size_t functions = gauge->StaticFunctions().size();
  struct Case {
    const char* name;
    std::function<void()> add;
  };
  // Each attempt is wrapped in a function, so that nothing is registered until the matcher calls
  // it.
  const Case cases[] = {
      {"property", [&] { gauge->Property<int32_t>("late", [](Tv8Context*, TGauge*) { return 1; }, nullptr); }},
      {"static property", [&] { gauge->StaticProperty<int32_t>("late", [](Tv8Context*) { return 1; }, nullptr); }},
      {"static function", [&] { gauge->StaticFunction<int32_t>("late", [](Tv8Context*) { return 1; }); }},
      {"named access",
       [&] { gauge->NamedProperty<int32_t>([](Tv8Context*, TGauge*, const std::string&) { return 1; }, nullptr, nullptr); }},
      {"indexed access",
       [&] {
         gauge->IndexedProperty<int32_t>([](Tv8Context*, TGauge*, int32_t) { return 1; }, nullptr,
                                         [](Tv8Context*, TGauge*) { return 1; }, nullptr);
       }},
      {"constant", [&] { gauge->Const<int32_t>("late", 1); }},
  };
  for (const Case& c : cases) {
    // The matcher calls add itself and requires an Exception whose message contains the class
    // name.
    EXPECT_THAT(c.add, ::testing::ThrowsMessage<Exception>(HasSubstr("Gauge"))) << c.name;
  }
  // Equal counts show that a refused member left no entry behind in the native lists.
  EXPECT_EQ(gauge->Properties().size(), properties);
  EXPECT_EQ(gauge->StaticProperties().size(), statics);
  EXPECT_EQ(gauge->StaticFunctions().size(), functions);
  EXPECT_TRUE(gauge->NamedProperties().empty());
  EXPECT_TRUE(gauge->IndexedProperties().empty());
  EXPECT_TRUE(gauge->IsSealable());
  // The script side is checked too: neither the class nor a new instance may have gained a member
  // called late.
  EXPECT_EQ(Text("typeof Gauge.late + ' ' + typeof new Gauge().late"), "undefined undefined");
}

}  // namespace
