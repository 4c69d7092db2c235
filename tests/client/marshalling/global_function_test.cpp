/*
 * Checks native functions that are registered on the engine and called by scripts as globals:
 * conversion of arguments and results, missing arguments, the open array at the end, and errors
 * thrown by a handler. Most calls are judged by the text they return. sendMessage returns nothing,
 * so its handler stores what it received in g_last, and the test reads that after each call. The
 * remaining tests look at the engine's registry and at the moment from which it takes no more
 * functions.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/marshalling/global_function_template.h"
#include "member_fixture.h"

using namespace velmoran;
using namespace velmoran::test;
using ::testing::HasSubstr;

namespace {

// What the open-array function last received.
struct TLastCall {
  Variant target;
  std::string mode;
  std::vector<Variant> rest;
};
// Replaced as a whole by each call that reaches the handler; a call refused earlier leaves the
// previous contents standing.
TLastCall g_last;

// Marks an empty variant visibly, so that it can't pass for an empty string in a comparison.
std::string Describe(const Variant& v) { return v.IsEmpty() ? std::string("<empty>") : v.AsString(); }

// The first template argument is the result type, the others are the script's arguments in order.
// TRest<Variant> comes last and reaches the handler as a vector.
[[maybe_unused]] const bool kGlobals = BindingProcess::AddRegistration([](Tv8Engine* engine) {
  engine
      ->Function<std::string>("hello", [](Tv8Context*) { return std::string("hello"); }, "declare function hello(): string")
      .Function<double, double>("half", [](Tv8Context*, const double& x) { return x / 2; },
                                "declare function half(x: number): number")
      .Function<std::string, std::string, int32_t, bool>(
          "repeat",
          [](Tv8Context*, const std::string& text, const int32_t& times, const bool& upper) {
            std::string out;
            // With upper set, each round adds one "X" instead of the text, so repeat('ab', 2,
            // true) gives "XX" and proves that the flag arrived. Zero or negative times give an
            // empty text.
            for (int32_t i = 0; i < times; ++i) out += upper ? "X" : text;
            return out;
          },
          "declare function repeat(text: string, times: number, upper: boolean): string")
      .Function<void, Variant, std::string, TRest<Variant>>(
          "sendMessage",
          [](Tv8Context*, const Variant& target, const std::string& mode, const std::vector<Variant>& rest) {
            g_last = TLastCall{target, mode, rest};
          },
          "declare function sendMessage(target: any, mode: string, ...params: any[]): void")
      .Function<std::string>("fails", [](Tv8Context*) -> std::string { throw Exception("nothing to do"); }, "")
      .Function<int32_t>("absent", nullptr, "declare function absent(): number");
});

class GlobalFunctionTest : public MemberTest {};

TEST_F(GlobalFunctionTest, TypedArgumentsAndResults) {
  // Leaving out the arguments altogether is allowed: half() runs with x as 0. One too many, as in
  // hello(1), is refused.
  ExpectScripts({
      {"hello()", "hello"},
      {"half(5)", "2.5"},
      {"half()", "0"},
      {"repeat('ab', 3, false)", "ababab"},
      {"repeat('ab', 2, true)", "XX"},
      {"try { hello(1); } catch (e) { e.message }", "Argument count does not match function definition"},
      {"try { repeat('a', 'b', true); } catch (e) { e.message }", "Expected js type is Int32. Actual type is String"},
      {"try { fails(); } catch (e) { (e instanceof Error) + ' ' + e.message }", "true nothing to do"},
      {"typeof absent", "undefined"},
      {"Object.keys(globalThis).includes('absent')", "false"},
  });
  // The failing scripts catch their errors themselves, so nothing may have been reported to the
  // context.
  EXPECT_TRUE(errors_.empty());
}

TEST_F(GlobalFunctionTest, OpenArrayCollectsTheRestInOrder) {
  // The trailing 'sent' gives Text a value to compare and shows that the call returned without
  // raising.
  EXPECT_EQ(Text("sendMessage('user', 'info', 1, 'two'); 'sent'"), "sent");
  EXPECT_EQ(Describe(g_last.target), "user");
  EXPECT_EQ(g_last.mode, "info");
  ASSERT_EQ(g_last.rest.size(), 2u);
  EXPECT_EQ(Describe(g_last.rest[0]), "1");
  EXPECT_EQ(Describe(g_last.rest[1]), "two");

  EXPECT_EQ(Text("sendMessage('user', 'info'); 'sent'"), "sent");
  EXPECT_EQ(g_last.mode, "info");
  // The previous call left two values here, so an empty vector shows that the rest is built anew
  // for each call.
  EXPECT_TRUE(g_last.rest.empty());

  EXPECT_EQ(Text("sendMessage(); 'sent'"), "sent");
  EXPECT_TRUE(g_last.target.IsEmpty());
  EXPECT_EQ(g_last.mode, "");
  EXPECT_TRUE(g_last.rest.empty());

  // One of the two fixed arguments is an error, although none at all was accepted just above.
  EXPECT_EQ(Text("try { sendMessage('user'); } catch (e) { e.message }"), "Range check error");
}

TEST_F(GlobalFunctionTest, RegistryKeepsEveryFunctionWithItsDeclaration) {
  Tv8Engine* engine = BindingProcess::engine;
  // The registry knows the function, yet a script sees typeof absent as "undefined".
  ASSERT_NE(engine->GetFunction("absent"), nullptr) << "a function without a handler is kept for its declaration";
  EXPECT_EQ(engine->GetFunction("absent")->Desc(), "declare function absent(): number");
  ASSERT_NE(engine->GetFunction("half"), nullptr);
  EXPECT_EQ(engine->GetFunction("half")->Desc(), "declare function half(x: number): number");
  EXPECT_EQ(engine->GetFunction("missing"), nullptr);
}

TEST_F(GlobalFunctionTest, NoGlobalFunctionOnceAContextExists) {
  // The fixture's context already exists when the test body runs, so this registration has to
  // throw.
  EXPECT_THAT(
      [] {
        BindingProcess::engine->Function<int32_t>("late", [](Tv8Context*) { return 1; }, "declare function late(): number");
      },
      ::testing::ThrowsMessage<Exception>(HasSubstr("after Context is created")));
  // A refused function must leave no trace, neither in the registry nor as a script global.
  EXPECT_EQ(BindingProcess::engine->GetFunction("late"), nullptr);
  EXPECT_EQ(Text("typeof late"), "undefined");
}

}  // namespace
