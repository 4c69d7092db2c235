// Helpers of the member template tests: the outcome of a script promise, and the names a
// script sees on an object.
#pragma once

#include <initializer_list>
#include <string>

#include "support/binding_fixture.h"

namespace velmoran::test {

// A script and the text of the value it must give.
struct ScriptCase {
  const char* script;
  const char* expected;
};

class MemberTest : public BindingTest {
protected:
  // Evaluates the script (globals persist from one script to the next; a `const` does not)
  // and answers its value converted to a string, or "<error: message>".
  std::string Text(const std::string& script) {
    std::string quoted = "'";
    for (char c : script) {
      if (c == '\\' || c == '\'') quoted += '\\';
      quoted += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return EvalText("String((0, eval)(" + quoted + "'))");
  }
  // Evaluates the scripts in order; each one's value must be (or, with `contains`, contain)
  // the expected text.
  void ExpectScripts(std::initializer_list<ScriptCase> cases, bool contains = false) {
    for (const ScriptCase& c : cases) {
      const std::string value = Text(c.script);
      if (contains)
        EXPECT_NE(value.find(c.expected), std::string::npos) << c.script << " gave " << value;
      else
        EXPECT_EQ(value, c.expected) << c.script;
    }
  }
  // Evaluates an expression that yields a promise (or a value) and pumps until it settled:
  // "resolved: <value>", "rejected: <message>", or "<error: message>" when the expression
  // itself threw.
  std::string Settle(const std::string& expression) {
    const std::string started = Text(
        "globalThis.settled = undefined; Promise.resolve(" + expression +
        ").then((v) => { globalThis.settled = 'resolved: ' + String(v); },"
        " (e) => { globalThis.settled = 'rejected: ' + (e instanceof Error ? e.message : String(e)); }); 'started'");
    if (started != "started") return started;
    std::string out;
    PumpUntil([&] {
      out = Text("globalThis.settled");
      return out != "undefined";
    });
    return out;
  }
};

}  // namespace velmoran::test
