/*
 * Registers the native test classes and implements the helpers that run scripts against them.
 * Constructors store their arguments as joined text in the new object, and text() returns it, so a
 * script can check how its arguments were converted. The registration callback also fills the
 * ScriptClasses pointers. Run evaluates a source and returns its value as text; Settle builds on
 * Run to wait for asynchronous members.
 */
#include <memory>

#include "client/binding/async/async_steps.h"
#include "script_class_fixture.h"

#include <cstdio>

namespace velmoran::test {

std::atomic<int32_t> TThing::live{0};
// Both pointers stay null until the registration callback below has run.
TClassTemplateOf<TThing>* ScriptClasses::thing = nullptr;
TClassTemplateOf<TStranger>* ScriptClasses::stranger = nullptr;

namespace {

// One overload for each argument type lets Join render a mixed argument list.
std::string Text(int32_t v) { return std::to_string(v); }
std::string Text(int64_t v) { return std::to_string(v); }
// Without this overload a bool would be promoted to int and come out as "1" or "0".
std::string Text(bool v) { return v ? "true" : "false"; }
// %g drops trailing zeros and keeps six significant digits: 2.0 gives "2", 0.5 gives "0.5" and
// 1234567.0 gives "1.23457e+06".
std::string Text(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}
std::string Text(const std::string& v) { return v; }
// The brackets show where a rest array begins and ends: 1 and 2.5 give "[1,2.5]", an empty array
// "[]".
std::string Text(const std::vector<double>& v) {
  std::string out = "[";
  for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + Text(v[i]);
  return out + "]";
}

// The arguments 7, "a" and true give "7,a,true". Strings are not escaped, so one that contains a
// comma looks like two arguments.
template <class... A>
std::string Join(const A&... values) {
  const std::vector<std::string> parts{Text(values)...};
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "," : "") + parts[i];
  return out;
}

// The class name comes from the constructor callback, so one native type can serve many script
// classes and still tell which was constructed.
TThing* MakeThing(const std::string& class_name, std::string text) {
  auto* thing = New<TThing>(std::move(text));
  thing->class_name = class_name;
  return thing;
}

// A class with a constructor of the argument types A... and the method text().
template <class... A>
void RegisterArity(Tv8Engine* engine, const std::string& name) {
  // The type that New<A...> returns depends on A, so the call to Function after it needs the
  // template keyword to parse.
  engine->AddClass<TThing>(name)
      .template New<A...>(
          [](Tv8Context*, const std::string& class_name, void*, const TParam<A>&... args) -> TThing* {
            return MakeThing(class_name, Join(args...));
          },
          "constructor()")
      .template Function<std::string>("text", [](Tv8Context*, TThing* thing) { return thing->name; });
}

// No AddClass call below names this type, so unpublishedAsync produces an object without a script
// class registered here.
class TUnpublished : public Tv8Object {};

// The order inside matters: Stranger inherits from Thing0 through ScriptClasses::thing, which must
// be set by then.
[[maybe_unused]] const bool kRegistered = BindingProcess::AddRegistration([](Tv8Engine* engine) {
  ScriptClasses::thing =
      &engine->AddClass<TThing>("Thing0")
           .New<>([](Tv8Context*, const std::string& class_name, void*) { return MakeThing(class_name, ""); },
                  "constructor()")
           .Function<std::string>("text", [](Tv8Context*, TThing* thing) { return thing->name; }, "text(): string")
           .Function<std::string>("className", [](Tv8Context*, TThing* thing) { return thing->class_name; })
           .Function<std::string, int32_t, std::string>(
               "describe",
               [](Tv8Context*, TThing* thing, const int32_t& a, const std::string& b) {
                 // On a thing named "n", describe(5, 'x') gives "n|5|x"; Thing0's own constructor
                 // leaves the name empty, which gives "|5|x".
                 return thing->name + "|" + std::to_string(a) + "|" + b;
               },
               "describe(a: number, b: string): string")
           .Function<int32_t, TRest<int32_t>>("sum",
                                              [](Tv8Context*, TThing*, const std::vector<int32_t>& values) {
                                                // A call without arguments gives an empty vector and
                                                // so 0.
                                                int32_t total = 0;
                                                for (int32_t v : values) total += v;
                                                return total;
                                              })
           .Function<std::string, std::string, TRest<int32_t>>(
               "label",
               [](Tv8Context*, TThing*, const std::string& head, const std::vector<int32_t>& values) {
                 // Only the number of rest values is reported, which shows where the fixed
                 // argument ends: label('n', 4, 5) gives "n:2".
                 return head + ":" + std::to_string(values.size());
               })
           .Function<RefPtr<TThing>>("self", [](Tv8Context*, TThing* thing) { return RefPtr<TThing>(thing); })
           .Function<RefPtr<TThing>, std::string>(
               "make", [](Tv8Context*, TThing*, const std::string& name) { return RefPtr<TThing>(New<TThing>(name)); })
           .Function<int32_t>("__hidden", [](Tv8Context*, TThing*) { return 7; })
           .Function<void>("declOnly", nullptr, "declOnly(): void")
           // Asynchronous members below touch nothing but their arguments.
           .Function<int32_t, int32_t>(
               "doubleAsync",
               [](Tv8Context*, TThing*, const int32_t& a) { return PoolSteps<int32_t>([a] { return a * 2; }); },
               "doubleAsync(a: number): Promise<number>", kAsync)
           .Function<void>(
               "failAsync",
               [](Tv8Context*, TThing*) { return PoolSteps<void>([] { throw Exception("handler failed"); }); }, "",
               kAsync)
           // Takes the count as its request, adds one on the pool and stores it when it settles:
           // calls on one object that overlapped would each store the same count.
           .Function<int32_t>(
               "stepAsync",
               [](Tv8Context*, TThing* thing) {
                 // Work and Apply are separate closures that need the same number, so they share
                 // ownership of it.
                 auto count = std::make_shared<int32_t>(thing->steps);
                 TAsyncSteps<int32_t> steps;
                 // This step changes only the shared count; thing->steps is left to Apply.
                 steps.Work = [count] { ++*count; };
                 // The assignment also yields the result: starting from steps 0, the call stores 1
                 // and answers 1.
                 steps.Apply = [thing, count] { return thing->steps = *count; };
                 return steps;
               },
               "", kAsync)
           .Function<RefPtr<TUnpublished>>(
               "unpublishedAsync",
               [](Tv8Context*, TThing*) {
                 return ScriptThreadSteps<RefPtr<TUnpublished>>(
                     [] { return RefPtr<TUnpublished>(New<TUnpublished>()); });
               },
               "", kAsync);
  RegisterArity<int32_t>(engine, "Thing1");
  RegisterArity<int32_t, std::string>(engine, "Thing2");
  RegisterArity<int32_t, std::string, bool>(engine, "Thing3");
  RegisterArity<int32_t, std::string, bool, double>(engine, "Thing4");
  RegisterArity<int32_t, std::string, bool, double, int64_t>(engine, "Thing5");
  RegisterArity<int32_t, std::string, bool, double, int64_t, std::string>(engine, "Thing6");
  // Fixed arguments and the rest array are joined as separate parts: 1, 'a', 2, 3 gives
  // "1,a,[2,3]".
  RegisterArity<int32_t, std::string, TRest<double>>(engine, "ThingMixed");
  RegisterArity<TRest<double>>(engine, "ThingRest");
  // The factory spells out its return type because a bare nullptr would be deduced as
  // std::nullptr_t.
  engine->AddClass<TThing>("ThingNil")
      .New<>([](Tv8Context*, const std::string&, void*) -> TThing* { return nullptr; })
      .Function<std::string>("text", [](Tv8Context*, TThing* thing) { return thing->name; });
  // TStranger does not derive from TThing, so the inherited members meet a native object of the
  // wrong type.
  ScriptClasses::stranger = &engine->AddClass<TStranger>("Stranger")
                                 .New<>([](Tv8Context*, const std::string&, void*) { return New<TStranger>(); })
                                 .Inherits(*ScriptClasses::thing);
});

}  // namespace

// The source is passed to eval as a string literal, so it may hold several statements and the last
// one's value is returned. Its let and const names end with the eval; state meant for a later call
// belongs on globalThis.
std::string ScriptClassTest::Run(const std::string& source) {
  std::string literal = "\"";
  for (char c : source) {
    // Quotes and backslashes are escaped so that eval sees the source unchanged; a raw line break
    // would end the literal with a syntax error.
    if (c == '"' || c == '\\') literal += '\\';
    literal += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return EvalText("String(eval(" + literal + "\"))");
}

std::string ScriptClassTest::Settle(const std::string& source) {
  // The globals are reset so that an earlier call's outcome is not taken for this one's.
  Run("globalThis.done = false; globalThis.result = undefined;");
  const std::string started = Run(source);
  // A script that failed to start may never set done, so its error is returned at once instead of
  // waiting.
  if (started.rfind("<error", 0) == 0) return started;
  // Pumping stops once done reads true, so the script has to store result before it sets done.
  PumpUntil([&] { return Run("String(globalThis.done)") == "true"; });
  return Run("String(globalThis.result)");
}

}  // namespace velmoran::test
