// Native test classes shown to scripts, registered on the process's engine before its first
// context: "Thing0".."Thing6" (constructors with 0 to 6 arguments), "ThingMixed" (two fixed
// arguments and a rest array), "ThingNil" (a constructor that makes no native object),
// "Stranger" (a class of another native type that inherits Thing0's script class).
// Every TThing counts itself, so tests see when the engine frees one.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "client/marshalling/class_template_of.h"
#include "client/marshalling/script_calls.h"
#include "marshalling_fixture.h"

namespace velmoran::test {

class TThing : public Tv8Object {
public:
  TThing() { ++live; }
  explicit TThing(std::string text) : name(std::move(text)) { ++live; }
  ~TThing() override { --live; }

  std::string name;               // what the constructor was given, joined by ","
  std::string class_name;         // the script class constructed
  int32_t steps = 0;              // what stepAsync's apply steps left
  static std::atomic<int32_t> live;
};

class TSubThing : public TThing {};
class TStranger : public Tv8Object {};

struct ScriptClasses {
  static TClassTemplateOf<TThing>* thing;  // "Thing0"
  static TClassTemplateOf<TStranger>* stranger;
};

class ScriptClassTest : public MarshallingTest {
protected:
  // Evaluates a script and answers its value as text ("<error: message>" on failure).
  std::string Run(const std::string& source);
  // Pumps until the script's promise bookkeeping global `done` is set; answers `result`.
  std::string Settle(const std::string& source);
};

}  // namespace velmoran::test
