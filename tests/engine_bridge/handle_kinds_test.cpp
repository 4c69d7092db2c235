// The boundary's handle kinds are distinct types: a call with an isolate, a context or a value
// in the wrong place does not compile. And a host written in C uses the same header.
#include <type_traits>

#include "c_host.h"
#include "engine_fixture.h"

using namespace velmoran::test;

namespace {

template <class Fn, class... Args>
constexpr bool kAccepts = std::is_invocable_v<Fn, Args...>;

// The right order compiles; swapped handles are refused.
static_assert(kAccepts<decltype(&v8_context_free), V8Isolate, V8Context>);
static_assert(!kAccepts<decltype(&v8_context_free), V8Context, V8Isolate>);
static_assert(!kAccepts<decltype(&v8_array_new), V8Context, V8Isolate, int32_t>);
static_assert(kAccepts<decltype(&v8_value_get), V8Isolate, V8Context, void*, V8Value, TArg*>);
static_assert(!kAccepts<decltype(&v8_value_get), V8Isolate, V8Value, void*, V8Context, TArg*>);
static_assert(!kAccepts<decltype(&v8_object_get_type), V8Isolate, V8Object, V8Context, const char16_t*>);
static_assert(!kAccepts<decltype(&v8_constructor_call), TCallContext*, V8Object, TArg*, int32_t, TArg* const*>);
static_assert(!kAccepts<decltype(&v8_promise_resolve), V8Isolate, V8Context, V8Object, TArg*, uint8_t>);
static_assert(!kAccepts<decltype(&v8_global_add_class), V8Isolate, V8ObjectTemplate, const char16_t*,
                        V8FunctionTemplate>);
// The exports that free any kind of cell take each of them.
static_assert(kAccepts<decltype(&v8_class_template_free), V8Object>);
static_assert(kAccepts<decltype(&v8_class_template_free), V8PromiseResolver>);
static_assert(kAccepts<decltype(&v8_class_template_free), V8ClassConstructor>);

// Every handle kind is one pointer wide, as the boundary's records and arguments need.
static_assert(sizeof(V8Isolate) == 8 && sizeof(V8Context) == 8 && sizeof(V8Value) == 8 &&
              sizeof(V8Object) == 8 && sizeof(V8FunctionCallbackInfo) == 8 && sizeof(V8InspectorClient) == 8);

}  // namespace

TEST_F(ContextTest, HostWrittenInCCallsTheExports) {
  EXPECT_EQ(CHostEvaluate(isolate_, context_, u"6 * 7"), 42);
  EXPECT_EQ(CHostEvaluate(isolate_, context_, u"'not a number'"), -1);  // reported as a mismatch
  EXPECT_EQ(CHostObjectRoundTrip(isolate_, context_, 1234), 1234);
  EXPECT_EQ(CHostObjectRoundTrip(isolate_, nullptr, 1), -1);
}
