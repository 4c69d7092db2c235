/*
 * Publishes a script class with static methods and calls them from scripts, checking argument
 * conversion, results, failures and asynchronous completion. A global's initializer registers a
 * callback that builds the class on the engine; its handlers receive the context first and then
 * the typed arguments. Synchronous handlers return their value directly, while those marked kAsync
 * return steps whose outcome settles a promise. Two atomics carry what the handlers did back to
 * the tests, because some of that work runs on pool threads.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include "client/binding/async/async_steps.h"
#include "client/marshalling/class_template_of.h"
#include "client/marshalling/static_function_template.h"
#include "client/marshalling/member_fixture.h"

using namespace velmoran;
using namespace velmoran::test;
using ::testing::HasSubstr;

namespace {

// The class whose statics are under test; its instances carry nothing.
class TCalc : public Tv8Object {};
// A native class that is never published: a value of it cannot cross into a script.
class TUnpublished : public Tv8Object {};

// Raised by both touch and touchAsync and never reset, so a test has to compare it with a value
// read before its own call.
std::atomic<int> g_touches{0};
// The thread that ran the asynchronous handler; read once its promise has settled. Atomic:
// the test starts a second call while the first may still be running on another thread.
std::atomic<std::thread::id> g_exec_thread;

// The variable exists for its initializer, which makes the registration before the tests start;
// the attribute stops the warning that it is unused.
[[maybe_unused]] const bool kCalc = BindingProcess::AddRegistration([](Tv8Engine* engine) {
  // Template arguments name the result first and the parameters after it, so add, with three
  // int32_t, takes two. TRest gathers the remaining arguments into the handler's vector. The last
  // text is the script-side declaration, which __secret and fail leave out; ghost has one but no
  // handler.
  engine->AddClass<TCalc>("Calc")
      .New([](Tv8Context*, const std::string&, void*) { return New<TCalc>(); }, "constructor()")
      .StaticFunction<int32_t, int32_t, int32_t>(
          "add", [](Tv8Context*, const int32_t& a, const int32_t& b) { return a + b; },
          "static add(a: number, b: number): number")
      .StaticFunction<std::string, std::string, bool>(
          "shout",
          [](Tv8Context*, const std::string& text, const bool& loud) {
            std::string out = text;
            // toupper is undefined for negative values other than EOF, so each byte passes through
            // unsigned char first.
            if (loud)
              for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return out + (loud ? "!" : "");
          },
          "static shout(text: string, loud: boolean): string")
      .StaticFunction<void>("touch", [](Tv8Context*) { ++g_touches; }, "static touch(): void")
      .StaticFunction<std::string, std::string, TRest<std::string>>(
          "join",
          [](Tv8Context*, const std::string& separator, const std::vector<std::string>& parts) {
            std::string out;
            // The separator precedes each part except the first, where i is 0: "-" with a, b and c
            // gives a-b-c, and an empty list leaves just the brackets.
            for (size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
            return "[" + out + "]";
          },
          "static join(separator: string, ...parts: string[]): string")
      .StaticFunction<int32_t>("__secret", [](Tv8Context*) { return 42; })
      .StaticFunction<int32_t>("ghost", nullptr, "static ghost(): number")
      .StaticFunction<std::string>("fail", [](Tv8Context*) -> std::string { throw Exception("the calculator broke"); })
      // Asynchronous statics: their work runs on the task pool and touches only what it
      // captured (and, for execAsync, the note of its own thread).
      .StaticFunction<int32_t, std::string, TRest<std::string>>(
          "execAsync",
          [](Tv8Context*, const std::string& program, const std::vector<std::string>& args) {
            // Captures two numbers instead of the references, because the work runs later, when
            // the handler has already returned. For 'ls' with two further arguments the result is
            // 2 * 10 + 2 = 22.
            return PoolSteps<int32_t>([size = program.size(), count = args.size()] {
              // Stored before the result is returned, and so before the promise can resolve: a
              // test that has waited for the promise can read it.
              g_exec_thread = std::this_thread::get_id();
              return static_cast<int32_t>(size * 10 + count);
            });
          },
          "static execAsync(program: string, ...args: string[]): Promise<number>", kAsync)
      .StaticFunction<std::string, std::string>(
          "failAsync",
          [](Tv8Context*, const std::string& why) {
            // The text is copied into the lambda, since the parameter is a reference and the throw
            // happens later. The return type is spelled out because there is no return statement
            // to deduce it from.
            return PoolSteps<std::string>([why]() -> std::string { throw Exception(why); });
          },
          "static failAsync(why: string): Promise<string>", kAsync)
      .StaticFunction<void>(
          "touchAsync", [](Tv8Context*) { return PoolSteps<void>([] { ++g_touches; }); },
          "static touchAsync(): Promise<void>", kAsync)
      .StaticFunction<RefPtr<TUnpublished>>(
          "orphanAsync",
          [](Tv8Context*) {
            // The step itself succeeds. The failure arises afterwards, when its result has to be
            // converted for the promise.
            return ScriptThreadSteps<RefPtr<TUnpublished>>([] { return RefPtr<TUnpublished>(New<TUnpublished>()); });
          },
          "static orphanAsync(): Promise<any>", kAsync);
});

class StaticFunctionTest : public MemberTest {};

// Missing arguments are filled with the empty value of their type, so add(2) is 2 + 0 and join()
// gets an empty separator and no parts. Surplus arguments are an error instead, as the next test
// shows.
TEST_F(StaticFunctionTest, TypedArgumentsAndResults) {
  ExpectScripts({
      {"Calc.add(2, 3)", "5"},
      {"Calc.add(2)", "2"},  // a missing argument arrives empty
      {"Calc.add()", "0"},
      {"Calc.shout('hey', true)", "HEY!"},
      {"Calc.shout('hey', false)", "hey"},
      {"typeof Calc.touch()", "undefined"},
      {"Calc.join('-', 'a', 'b', 'c')", "[a-b-c]"},
      {"Calc.join('-')", "[]"},
      {"Calc.join()", "[]"},
      {"Calc.__secret()", "42"},
  });
}

TEST_F(StaticFunctionTest, FailuresBecomeScriptErrors) {
  struct Case {
    const char* script;
    const char* message;
  };
  // The count is checked as well as each type. The last join row puts the object in the rest
  // arguments, so those are converted with the same check as the named ones.
  const Case cases[] = {
      {"Calc.add(1, 2, 3)", "Argument count does not match function definition"},
      {"Calc.add(1, 'x')", "Expected js type is Int32. Actual type is "},
      {"Calc.shout({}, true)", "Expected js type is UTF8 String. Actual type is Object"},
      {"Calc.join('-', 'a', {})", "Expected js type is UTF8 String. Actual type is Object"},
      {"Calc.fail()", "the calculator broke"},
  };
  for (const Case& c : cases) {
    // The script catches its own error and returns text. The leading "true " proves a real Error
    // object, and a call that does not throw yields 'no error', which cannot match.
    const std::string caught =
        Text(std::string("try { ") + c.script + "; 'no error' } catch (e) { (e instanceof Error) + ' ' + e.message }");
    EXPECT_THAT(caught, HasSubstr(std::string("true ") + c.message)) << c.script;
  }
  EXPECT_TRUE(errors_.empty()) << "a synchronous failure is thrown, not reported";
}

TEST_F(StaticFunctionTest, HiddenAndHandlerlessStatics) {
  // Hidden means not enumerable: Object.keys skips __secret, yet it stays an own property of the
  // class and can be called by name.
  EXPECT_EQ(Text("Object.keys(Calc).includes('__secret')"), "false");
  EXPECT_EQ(Text("Object.getOwnPropertyNames(Calc).includes('__secret')"), "true");
  EXPECT_EQ(Text("Object.getOwnPropertyDescriptor(Calc, 'add').enumerable"), "true");
  // Registered without a handler: on the class all the same; a call raises a script error.
  EXPECT_EQ(Text("typeof Calc.ghost"), "function");
  EXPECT_EQ(Text("(() => { try { Calc.ghost(); return 'called'; } catch (e) { return (e instanceof Error) + ' ' + "
                 "e.message; } })()"),
            "true The static method Calc.ghost has no native handler");
  // The native side is checked too: ghost keeps its declaration text although it has no handler to
  // run.
  TClassTemplate* calc = BindingProcess::engine->GetClass("Calc");
  ASSERT_NE(calc, nullptr);
  ASSERT_NE(calc->GetStaticFunction("ghost"), nullptr);
  EXPECT_EQ(calc->GetStaticFunction("ghost")->Desc(), "static ghost(): number");
}

TEST_F(StaticFunctionTest, AsynchronousStaticRunsOnThePoolAndResolves) {
  // Back to the id that stands for no thread, so that a different value later proves the work ran
  // during this test.
  g_exec_thread = std::thread::id();
  EXPECT_EQ(Text("p = Calc.execAsync('ls', '-l', '/'); (p instanceof Promise) + ' ' + typeof settled"),
            "true undefined")
      << "the promise is returned at once";
  EXPECT_EQ(Settle("Calc.execAsync('ls', '-l', '/')"), "resolved: 22");
  // The first check shows that the work ran at all, the second that it did not run on the thread
  // of the test.
  EXPECT_NE(g_exec_thread.load(), std::thread::id());
  EXPECT_NE(g_exec_thread.load(), std::this_thread::get_id());

  const int before = g_touches.load();
  EXPECT_EQ(Settle("Calc.touchAsync()"), "resolved: undefined");
  EXPECT_EQ(g_touches.load(), before + 1);
  EXPECT_TRUE(errors_.empty());
}

// There are three ways to fail. Work that throws rejects the promise and is reported; a result
// that cannot be converted rejects it too; a wrong argument type or count throws in the call
// itself.
TEST_F(StaticFunctionTest, AsynchronousFailuresRejectAndNothingStaysPending) {
  EXPECT_EQ(Settle("Calc.failAsync('disk full')"), "rejected: disk full");
  ASSERT_EQ(errors_.size(), 1u) << "a failed handler is reported as well";
  EXPECT_EQ(errors_[0].kind, 2);
  EXPECT_EQ(errors_[0].message, "disk full");

  // The result cannot cross into the script: the promise is rejected, not left pending.
  EXPECT_THAT(Settle("Calc.orphanAsync()"), HasSubstr("rejected: "));

  // A conversion error throws at once: no promise is made.
  EXPECT_THAT(Settle("Calc.failAsync({})"), HasSubstr("Error: Expected js type is UTF8 String"));
  // A plain try block catches this, which it could not do with a rejected promise that nobody
  // awaits.
  EXPECT_EQ(Text("try { Calc.failAsync(1, 2); 'no error' } catch (e) { e.message }"),
            "Argument count does not match function definition");
}

}  // namespace
