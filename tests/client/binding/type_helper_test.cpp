/*
 * Pins the numeric codes that tie native C++ types, Variant type numbers and byte sizes together.
 * The static_asserts stop the build when the code of a native type changes, while the tests check
 * the conversions that take a run-time number: code to size, Variant type to code, and code back
 * to Variant type. Those last two are not inverses of each other, so each has its own table. The
 * remaining tests cover objects: which ones pass the script-object check, and what a Variant gives
 * back when asked for an object or an interface.
 */
#include <gtest/gtest.h>

#include "client/binding/engine/type_helper.h"

using namespace velmoran;

// The codes of the native types a value record carries.
static_assert(V8TypeOf<bool>() == 1 && V8TypeOf<int8_t>() == 2 && V8TypeOf<uint8_t>() == 3);
static_assert(V8TypeOf<int16_t>() == 4 && V8TypeOf<uint16_t>() == 5 && V8TypeOf<int32_t>() == 6);
static_assert(V8TypeOf<uint32_t>() == 7 && V8TypeOf<int64_t>() == 8 && V8TypeOf<uint64_t>() == 9);
static_assert(V8TypeOf<float>() == 10 && V8TypeOf<double>() == 11);
static_assert(V8TypeOf<const char16_t*>() == 101 && V8TypeOf<const char*>() == 102);
static_assert(V8TypeOf<std::u16string>() == 201 && V8TypeOf<std::string>() == 202);
static_assert(V8TypeOf<RefPtr<Tv8Object>>() == 301 && V8TypeOf<RefPtr<Tv8JsObject>>() == 302);
static_assert(V8TypeOf<RefPtr<Tv8ClassConstructor>>() == 303 && V8TypeOf<RefPtr<IInvokable>>() == 304);
static_assert(V8TypeOf<RefPtr<Tv8Promise>>() == 305 && V8TypeOf<RefPtr<Tv8PromiseResolver>>() == 306);
// Two handle types share 307, so the code alone does not tell them apart.
static_assert(V8TypeOf<RefPtr<Tv8Function>>() == 307 && V8TypeOf<RefPtr<Tv8Callable>>() == 307);
static_assert(V8TypeOf<RefPtr<Tv8ModuleNamespace>>() == 308 && V8TypeOf<RefPtr<TV8Array>>() == 600);
static_assert(V8TypeOf<Variant>() == 501);
// A vector gets the same code as a static array of its element, so neither the container nor the
// length can be read from the code. For int32_t that is 0x100000 + 6.
static_assert(V8TypeOf<std::vector<int32_t>>() == 0x100006 && V8TypeOf<std::vector<std::string>>() == 0x100000 + 202);

// Characters count as 16-bit integers, enumerations as 32-bit ones; bool stays Boolean.
enum class TColourKind { ckRed, ckGreen };
// The underlying type is uint8_t, whose own code is 3; the expected 6 shows that the underlying
// type is ignored.
enum TPlainKind : uint8_t { pkOne, pkTwo };
static_assert(V8TypeOf<char>() == 4 && V8TypeOf<char8_t>() == 4 && V8TypeOf<char16_t>() == 4);
static_assert(V8TypeOf<TColourKind>() == 6 && V8TypeOf<TPlainKind>() == 6 && V8TypeOf<bool>() == 1);
// Static arrays: 0x100000 plus the code of the element.
static_assert(V8TypeOf<std::array<double, 3>>() == 0x100000 + 11 && V8TypeOf<int16_t[4]>() == 0x100004);
// The const of the element does not count: uint8_t is 3, hence 0x100003. An enumeration element is
// first taken as 6.
static_assert(V8TypeOf<const uint8_t[2]>() == 0x100003 && V8TypeOf<std::array<TColourKind, 2>>() == 0x100006);
// An array of char16_t is an array of 16-bit integers (4), not the text code 101 that a pointer to
// const char16_t has.
static_assert(V8TypeOf<char16_t[8]>() == 0x100004 && V8TypeOf<std::array<bool, 1>>() == 0x100001);

namespace {
// A handle subclass counts as a plain native object.
class Tv8Special : public Tv8JsObject {
public:
  using Tv8JsObject::Tv8JsObject;
};
// The code of the base class is not inherited: Tv8JsObject itself is 302.
static_assert(V8TypeOf<RefPtr<Tv8Special>>() == 301);
}  // namespace

// The type helper answers the code of a native type beside that of a Variant type number.
static_assert(TTypeHelper::GetV8Type<std::string>() == 202 && TTypeHelper::GetV8Type<std::vector<int32_t>>() == 0x100006);
static_assert(TTypeHelper::GetV8Type<RefPtr<Tv8Special>>() == 301 && TTypeHelper::GetV8Type<bool>() == 1);

// The form of the call picks the meaning: a template argument names a native type, a function
// argument is a Variant type number. So GetV8Type(8) is 201, although 8 is also the code of
// int64_t.
TEST(TypeHelperTest, CodesOfNativeTypesAndOfVariantTypes) {
  EXPECT_EQ(TTypeHelper::GetV8Type<std::string>(), 202);
  EXPECT_EQ(TTypeHelper::GetV8Type<std::vector<int32_t>>(), 0x100006);
  EXPECT_EQ(TTypeHelper::GetV8Type<RefPtr<Tv8JsObject>>(), 302);
  EXPECT_EQ(TTypeHelper::GetV8Type(8), 201) << "a Variant type number still takes the number form";
  EXPECT_EQ(TTypeHelper::GetV8Type(uint16_t{256}), 202);
}

TEST(TypeHelperTest, TypeSizes) {
  // Size 0 stands for codes without a fixed size as well as for unknown ones such as 999. An array
  // code answers the size of one element: 0x10000B is 0x100000 + 11, a double, so 8; element 13
  // has no size, so 0x10000D gives 0.
  const std::pair<int32_t, int32_t> cases[] = {
      {1, 1},   {2, 1},   {3, 1},   {600, 1},  {601, 1},  {602, 1},  {4, 2},   {5, 2},   {101, 2}, {201, 2},
      {6, 4},   {7, 4},   {10, 4},  {8, 8},    {9, 8},    {11, 8},   {12, 8},  {301, 8}, {302, 8}, {305, 8},
      {306, 8}, {307, 8}, {308, 8}, {0, 0},    {102, 0},  {202, 0},  {303, 0}, {304, 0}, {501, 0}, {999, 0},
      {0x100006, 4}, {0x10000B, 8}, {0x100003, 1}, {0x10000D, 0},
  };
  for (auto [code, size] : cases) EXPECT_EQ(TTypeHelper::GetTypeSize(code), size) << code;
}

TEST(TypeHelperTest, VariantTypesToCodes) {
  // Several Variant types fall on one code, as 8, 72, 74 and 258 do on 201. With 0x2000 added, a
  // type is an array of the rest: 0x2003 holds type 3, code 6, and becomes 0x100006. 0x200C and
  // 0x2011 are exceptions with codes of their own, 600 and 601.
  const std::pair<uint16_t, int32_t> cases[] = {
      {0, 0},        {1, 0},        {2, 4},        {3, 6},        {4, 10},       {5, 11},       {6, 11},
      {7, 12},       {8, 201},      {72, 201},     {74, 201},     {258, 201},    {9, 301},      {13, 301},
      {73, 301},     {11, 1},       {16, 2},       {17, 3},       {18, 5},       {19, 7},       {20, 8},
      {21, 9},       {256, 202},    {512, 302},    {513, 303},    {514, 305},    {515, 306},    {516, 307},
      {517, 308},    {518, 600},    {0x200C, 600}, {0x2011, 601}, {0x2003, 0x100006}, {0x2005, 0x10000B},
      {10, 0},       {12, 0},
  };
  for (auto [type, code] : cases) EXPECT_EQ(TTypeHelper::GetV8Type(type), code) << type;
  // Both steps chained: 0x2003 becomes 0x100006, whose element takes 4 bytes.
  EXPECT_EQ(TTypeHelper::GetTypeSize(TTypeHelper::GetV8Type(0x2003)), 4);
}

TEST(TypeHelperTest, CodesToVariantTypes) {
  // Going back does not restore the type one came from: 256 gives 202, but 202 gives 258, and 518
  // gives 600, which returns as 0x200C. Codes without a Variant type answer 0.
  const std::pair<int32_t, uint16_t> cases[] = {
      {1, 11},   {2, 16},   {3, 17},   {4, 2},     {5, 18},     {6, 3},      {7, 19},      {8, 20},
      {9, 21},   {10, 4},   {11, 5},   {12, 7},    {201, 258},  {202, 258},  {301, 13},    {304, 13},
      {302, 512}, {303, 513}, {305, 514}, {306, 515}, {307, 516}, {308, 517}, {600, 0x200C}, {601, 0x2011},
      {602, 0x2011}, {0x100006, 0x2003}, {0, 0}, {101, 0}, {102, 0}, {501, 0},
  };
  for (auto [code, type] : cases) EXPECT_EQ(TTypeHelper::GetVariantType(code), type) << code;
}

TEST(TypeHelperTest, OnlyScriptObjectsPassTheObjectCheck) {
  TObject plain;
  try {
    TTypeHelper::InheritsAssert(&plain);
    // FAIL leaves the test at once, so a check that lets the plain object through is not followed
    // by the rest.
    FAIL() << "a plain object passed";
  } catch (const EAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "Only Tv8Object objects are supported");
  }
  // Held by a raw pointer, so the test has to free it itself at the end.
  Tv8Object* script = New<Tv8Object>();
  EXPECT_NO_THROW(TTypeHelper::InheritsAssert(script));
  // Null passes: the check is about the class of an object, not its presence.
  EXPECT_NO_THROW(TTypeHelper::InheritsAssert(nullptr));
  script->Free();
}

TEST(TypeHelperTest, VariantsAsObjectsAndInterfaces) {
  RefPtr<Tv8Object> obj(New<Tv8Object>());
  const Variant unknown = Variant::FromInterface(RefPtr<IInterface>(obj.get()), varUnknown);
  EXPECT_EQ(TTypeHelper::VariantAsObject<Tv8Object>(unknown), obj.get());
  // Asking for a class the object does not have answers null instead of a wrong cast.
  EXPECT_EQ(TTypeHelper::VariantAsObject<Tv8JsObject>(unknown), nullptr);
  EXPECT_EQ(TTypeHelper::VariantAsInterface<IInvokable>(unknown).get(), static_cast<IInvokable*>(obj.get()));
  const Variant as_array = Variant::FromInterface(RefPtr<IInterface>(obj.get()), varJsArray);
  // The same object under varJsArray is not found: the Variant's type number decides, not what it
  // points to.
  EXPECT_EQ(TTypeHelper::VariantAsObject<Tv8Object>(as_array), nullptr);
  EXPECT_EQ(TTypeHelper::VariantAsObject<Tv8Object>(Variant(5)), nullptr);
  Tv8Object* out = nullptr;
  EXPECT_TRUE(TTypeHelper::VariantIsObject(unknown, out));
  EXPECT_EQ(out, obj.get());
  // The form without the object answers the same.
  const struct {
    const char* what;
    Variant value;
    bool isObject;
    bool isHandle;
  } cases[] = {
      {"interface", unknown, true, false},
      {"object reference", Variant::FromObject(obj.get()), true, false},
      {"array handle", as_array, false, false},
      {"number", Variant(5), false, false},
      {"empty", Variant(), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TTypeHelper::VariantIsObject<Tv8Object>(c.value), c.isObject) << c.what;
    EXPECT_EQ(TTypeHelper::VariantIsObject<Tv8JsObject>(c.value), c.isHandle) << c.what;
    Tv8Object* found = nullptr;
    EXPECT_EQ(TTypeHelper::VariantIsObject(c.value, found), c.isObject) << c.what;
  }
  // A copy of a handle Variant holds one more reference, a cleared one drops it.
  const int32_t before = obj->RefCount();
  {
    Variant copy = unknown;
    // Compared with the count taken just before, since the Variants above may hold references too.
    EXPECT_EQ(obj->RefCount(), before + 1);
  }
  EXPECT_EQ(obj->RefCount(), before);
}
