// One engine for the whole test process (the library is set up once per process), made on
// the test's main thread, which is also the main thread of the main-thread queue. Each test
// gets its own context over a fresh applications root.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/binding/engine/v8_context.h"
#include "client/binding/engine/v8_engine.h"

namespace velmoran::test {

struct BindingProcess {
  // Registers script classes and global functions on the process's engine before its first
  // context, as the program does; call it from a static initialiser of a test file. The
  // classes are exported after the last registration.
  static bool AddRegistration(std::function<void(Tv8Engine*)> registration);
  static std::vector<std::function<void(Tv8Engine*)>>& Registrations();

  static Tv8Engine* engine;
  static int32_t first_context_id;
  static int32_t second_context_id;
};

// What an error report delivered to the context's callback carried.
struct SeenError {
  int32_t kind = -1;
  std::string message;
  int32_t line = 0;
  int32_t column = 0;
  int32_t frames = 0;
};

class BindingTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file below the test's folder (folders made as needed); answers its path.
  std::string WriteFile(const std::string& relative, const std::string& text);
  // Evaluates the source and answers its value as text ("<error: message>" when it failed).
  std::string EvalText(const std::string& source, const std::string& name = "");
  // Pumps and drains the main thread's queue until the condition holds (bounded).
  template <class Cond>
  void PumpUntil(Cond cond) {
    for (int i = 0; i < 5000 && !cond(); ++i) Pump();
  }
  void Pump();

  std::string dir_;    // the test's folder
  std::string root_;   // the applications root inside it, with a trailing "/"
  std::unique_ptr<Tv8Context> context_;
  std::vector<SeenError> errors_;
  // The engine call context_ is made with (set before SetUp to watch the switches).
  Tv8Context::TMakeWeakCall fMakeWeak = &v8bridge::v8_object_make_weak;
  // The member access context_ is made with (none here; the value conversion's tests set it
  // before SetUp).
  TScriptMemberAccess fMemberAccess;
};

}  // namespace velmoran::test
