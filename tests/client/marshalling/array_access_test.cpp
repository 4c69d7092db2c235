/*
 * Reads elements of script arrays and writes properties of script objects through typed templates,
 * where the C++ type chosen for Get or Set picks the conversion. The tests get their script
 * handles by running a short source through the fixture. An absent element gives the empty value
 * of the type, while a present one of the wrong kind raises the general exception. An error thrown
 * by script arrives as Tv8Exception and is also recorded in the fixture's errors_.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "evaluator_fixture.h"

using namespace velmoran;
using namespace velmoran::test;
using ::testing::HasSubstr;

using ArrayAccessTest = EvaluatorTest;

TEST_F(ArrayAccessTest, ElementsByIndex) {
  // The gap between the two commas is a hole at index 3 that still counts, hence a length of 5.
  auto array = Script<TV8Array>("[5, 'x', null, , () => 1]");
  ASSERT_EQ(array->Count(), 5u);
  struct Case {
    int32_t index;
    int32_t number;
  };
  // Present numbers, then everything that is no element: null, a hole, the length, past it,
  // a negative index.
  const Case cases[] = {{0, 5}, {2, 0}, {3, 0}, {5, 0}, {9, 0}, {-1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(array->Get<int32_t>(c.index), c.number);
    // As a number, an absent element looks like a real 0; the Variant type tells them apart.
    EXPECT_EQ(array->Get<Variant>(c.index).Type(), c.index == 0 ? varInteger : varEmpty);
  }
  EXPECT_EQ(array->Get<std::string>(1), "x");
  RefPtr<Tv8Function> f = array->Get<RefPtr<Tv8Function>>(4);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->RefCount(), 1) << "the caller holds the only reference";
  EXPECT_EQ((f->CallAsFunction<int32_t>(nullptr, nullptr, nullptr)), 1);
}

TEST_F(ArrayAccessTest, ElementOfTheWrongKindRaises) {
  auto array = Script<TV8Array>("[5]");
  try {
    array->Get<RefPtr<IInvokable>>(0);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    // The handler would accept derived exceptions as well, so the exact class is compared.
    EXPECT_STREQ(e.ClassName(), "Exception") << "a conversion text is the general exception";
    EXPECT_EQ(std::string(e.what()), "Expected js type is Object. Actual type is Int32");
  }
  EXPECT_FALSE(array->Get<RefPtr<IInvokable>>(1)) << "no element: nil";
}

TEST_F(ArrayAccessTest, TypedPropertyWrite) {
  auto obj = Script<Tv8JsObject>(R"(({
    set guarded(v) { throw new Error('read only'); },
  }))");
  obj->Set<int32_t>("n", 12);
  obj->Set<std::string>("s", "text");
  Tv8ObjectHelper::Set<Variant>(obj.get(), "v", Variant(1.5));
  auto describe = Script<Tv8Function>("((o) => o.n + '|' + o.s + '|' + o.v)");
  EXPECT_EQ((describe->CallAsFunction<std::string, RefPtr<Tv8JsObject>>(nullptr, obj, nullptr, nullptr)),
            "12|text|1.5");

  try {
    obj->Set<int32_t>("guarded", 1);
    FAIL() << "no exception";
  } catch (const Tv8Exception& e) {
    EXPECT_THAT(e.what(), HasSubstr("read only"));
  }
  // A count of one also shows that the three earlier writes reported nothing.
  ASSERT_EQ(errors_.size(), 1u) << "the context's callback saw the setter's error";
  EXPECT_THAT(errors_[0].message, HasSubstr("read only"));

  // A native object that has no script context cannot be written to.
  RefPtr<Tv8Object> bare(New<Tv8Object>());
  try {
    Tv8ObjectHelper::Set<int32_t>(bare.get(), "n", 1);
    FAIL() << "no exception";
  } catch (const EAssertionFailed& e) {
    EXPECT_THAT(e.what(), HasSubstr("instance does not have JS equivalent"));
  }
}
