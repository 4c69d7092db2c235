// The TypeScript texts of a class template: the class declaration and the interface of its
// instance properties.
#include <gtest/gtest.h>

#include <string>

#include "script_class_fixture.h"

namespace velmoran::test {
namespace {

// Fits the callback New<> takes but makes no object. The tests here only read the texts and
// queries of the templates, so no instance is ever wanted.
TThing* NoThing(Tv8Context*, const std::string&, void*) { return nullptr; }

// Registers three classes under different names for the one native type TThing, with Margins as
// the parent of the other two, so that every test starts from the same templates.
class TypeDeclarationTest : public ScriptClassTest {
protected:
  void SetUp() override {
    ScriptClassTest::SetUp();
    Tv8Engine* engine = BindingProcess::engine;
    // The empty descriptions of "hidden" and "quiet" are deliberate: both members are registered
    // and can be counted and listed, but a generated declaration leaves them out.
    margins_ = &engine->AddClass<TThing>("Margins")
                    .New<>(&NoThing, "constructor(session: Session)")
                    .PropertyDescription("left", "left: number")
                    .PropertyDescription("hidden", "")
                    .StaticFunctionDescription("create", "static create(): Margins")
                    .FunctionDescription("reset", "reset(): void")
                    .FunctionDescription("quiet", "")
                    .TypeDefine("readonly length: number");
    // Covers a getter, a readonly property and plain ones. "valid" is declared as isValid, which
    // shows that the generated texts take the name from the description and not from the
    // registration.
    panel_ = &engine->AddClass<TThing>("Panel")
                  .New<>(&NoThing, "constructor()")
                  .Inherits(*margins_)
                  .PropertyDescription("margins", "get margins(): Margins")
                  .PropertyDescription("valid", "readonly isValid: boolean")
                  .PropertyDescription("name", "name: string")
                  .PropertyDescription("skip", "skip: number");
    frame_ = &engine->AddClass<TThing>("Frame").New<>(&NoThing, "class Frame<T> implements Base").Inherits(*margins_);
  }
  void TearDown() override {
    // The engine is shared by the tests, and the next SetUp adds these names again, so they are
    // removed here, before the base fixture is torn down.
    for (const char* name : {"Margins", "Panel", "Frame"}) BindingProcess::engine->RemoveClass(name);
    ScriptClassTest::TearDown();
  }

  // Borrowed pointers to templates registered with the engine, taken from the reference the call
  // chain returns. They must not be used once TearDown has removed the classes.
  TClassTemplateOf<TThing>* margins_ = nullptr;
  TClassTemplateOf<TThing>* panel_ = nullptr;
  TClassTemplateOf<TThing>* frame_ = nullptr;
};

TEST_F(TypeDeclarationTest, ClassDeclaration) {
  const std::string body =
      "Margins {\r\n  constructor(session: Session);\r\n  left: number;\r\n  static create(): Margins;\r\n"
      "  reset(): void;\r\n  readonly length: number;\r\n}\r\n";
  // With both flags set, declare wins and the word export does not appear. The body is the same in
  // all four cases.
  struct Case {
    bool is_export, declare;
    std::string prefix;
  } cases[] = {{false, false, "class "}, {true, false, "export class "}, {false, true, "declare class "},
               {true, true, "declare class "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(margins_->GenerateTypeDeclaration(c.is_export, c.declare), c.prefix + body);
  }
  // Inherited members are not repeated: Panel lists its own four properties and names Margins only
  // in the extends clause.
  EXPECT_EQ(panel_->GenerateTypeDeclaration(false, false),
            "class Panel extends Margins {\r\n  constructor();\r\n  get margins(): Margins;\r\n"
            "  readonly isValid: boolean;\r\n  name: string;\r\n  skip: number;\r\n}\r\n");
  // A declaration that is no constructor replaces the class head.
  EXPECT_EQ(frame_->GenerateTypeDeclaration(true, false), "export class Frame<T> implements Base extends Margins {\r\n}\r\n");
}

// A class with indexed access is indexed by number like an array, with the type its iterator
// yields (any without one); a class that declares an index signature itself gets no second.
TEST_F(TypeDeclarationTest, IndexedAccessDeclaresANumericIndexSignature) {
  Tv8Engine* engine = BindingProcess::engine;
  // The callbacks return fixed values because nothing is indexed here; registering them is what
  // gives the class its indexed access.
  auto get = [](Tv8Context*, TThing*, int32_t) { return 1; };
  auto length = [](Tv8Context*, TThing*) { return 1; };
  engine->AddClass<TThing>("Rows")
      .New<>(&NoThing, "constructor()")
      .IndexedProperty<int32_t>(get, nullptr, length, nullptr)
      .TypeDefine("[Symbol.iterator](): Iterator<Row>");
  engine->AddClass<TThing>("Bag").New<>(&NoThing, "constructor()").IndexedProperty<int32_t>(get, nullptr, length, nullptr);
  // The iterator is declared through the last argument of IndexedProperty here, and through
  // TypeDefine for Rows. DeclaresIterator recognises both.
  engine->AddClass<TThing>("Keyed")
      .New<>(&NoThing, "constructor()")
      .IndexedProperty<int32_t>(get, nullptr, length, nullptr, "[Symbol.iterator](): Iterator<number>")
      .TypeDefine("[key: string | number]: any");
  // Whether the declaration promises an iterator decides whether the context's prelude gives
  // the class one.
  struct Case {
    const char* name;
    std::string expected;
    bool iterable;
  } cases[] = {
      {"Rows", "class Rows {\r\n  constructor();\r\n  [index: number]: Row;\r\n  [Symbol.iterator](): Iterator<Row>;\r\n}\r\n",
       true},
      {"Bag", "class Bag {\r\n  constructor();\r\n  [index: number]: any;\r\n}\r\n", false},
      {"Keyed",
       "class Keyed {\r\n  constructor();\r\n  [Symbol.iterator](): Iterator<number>;\r\n  [key: string | number]: any;\r\n}\r\n",
       true},
  };
  for (const Case& c : cases) {
    const TClassTemplate* tmpl = engine->GetClass(c.name);
    ASSERT_NE(tmpl, nullptr) << c.name;
    EXPECT_EQ(tmpl->GenerateTypeDeclaration(false, false), c.expected) << c.name;
    EXPECT_EQ(tmpl->DeclaresIterator(), c.iterable) << c.name;
  }
  // TearDown knows only the fixture's three classes, so the ones added here are removed by the
  // test itself.
  for (const char* name : {"Rows", "Bag", "Keyed"}) engine->RemoveClass(name);
}

TEST_F(TypeDeclarationTest, InterfaceDeclaration) {
  // The first list drops own members by their declaration text, the second adds members, and the
  // third names what to omit from the parent, with a quote inside a name doubled. The last flag
  // leaves out the readonly isValid, while the getter margins stays.
  EXPECT_EQ(panel_->GenerateInterfaceDeclaration({"skip: number"}, {"extra?: number"}, {"left", "it's"}, false, true,
                                                 true),
            "declare interface PanelIntf extends Omit<MarginsIntf, 'left' | 'it''s'> {\r\n  margins?: Margins;\r\n"
            "  name?: string;\r\n  extra?: number;\r\n}\r\n");
  // With both flags set an interface is exported, whereas a class is declared. With nothing to
  // omit, the parent is extended directly, without Omit.
  EXPECT_EQ(panel_->GenerateInterfaceDeclaration({}, {}, {}, true, true, false),
            "export interface PanelIntf extends MarginsIntf {\r\n  margins?: Margins;\r\n  isValid?: boolean;\r\n"
            "  name?: string;\r\n  skip?: number;\r\n}\r\n");
  // Margins has no parent, so the omitted name "x" has no effect and no extends clause is written.
  // The length from TypeDefine is no registered property and does not appear either.
  EXPECT_EQ(margins_->GenerateInterfaceDeclaration({}, {}, {"x"}, false, false, false),
            "interface MarginsIntf {\r\n  left?: number;\r\n}\r\n");
}

TEST_F(TypeDeclarationTest, DescriptionsAndQueries) {
  margins_->FunctionDescription("reset", "reset(all: boolean): void");
  EXPECT_EQ(margins_->GetFunction("reset")->Desc(), "reset(all: boolean): void");
  EXPECT_EQ(margins_->Functions().size(), 2u);  // replaced, not appended
  EXPECT_EQ(margins_->GetStaticFunction("create")->Desc(), "static create(): Margins");
  EXPECT_EQ(margins_->GetProperty("missing"), nullptr);
  EXPECT_EQ(panel_->Parent(), margins_);
  // Unlike the declaration, this text also lists members with an empty description, by bare name:
  // "quiet()" for a function, "hidden" for a property. The TypeDefine text is absent.
  EXPECT_EQ(margins_->ToString(),
            "class Margins{\nconstructor(session: Session)\nstatic create(): Margins\nreset(all: boolean): void\nquiet()\n"
            "left: number\nhidden\n");
  EXPECT_FALSE(margins_->Sealable(false).IsSealable());
}

}  // namespace
}  // namespace velmoran::test
