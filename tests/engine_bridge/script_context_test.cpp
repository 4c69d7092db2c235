/*
 * Makes contexts on the isolate of EngineProcess and runs short scripts in them, to check that
 * template globals reach each context, that script globals stay separate, and that a call record
 * lacking its context fails with a text. EvalIn carries the successful evaluations: it fills a
 * TCallContext, asks for the result as UTF-8, copies it and clears what the call left. The tests
 * own the contexts, templates and object cells they create and release them at their end.
 */
#include <cstring>

#include "engine_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// A failed evaluation and a null text both come back as an empty string, so comparing with a
// non-empty text catches either, but the error text is lost.
std::string EvalIn(V8Context context, const char16_t* source) {
  const char* text = nullptr;
  TArg arg{kV8Utf8String, &text, 0, nullptr};
  TCallContext call;
  std::memset(&call, 0, sizeof call);
  VELMORAN_V8_RECORD_SET(&call, _isolate, EngineProcess::isolate);
  VELMORAN_V8_RECORD_SET(&call, _context, context);
  // The text is copied into out here because the record it came from is cleared on the next line.
  std::string out = v8_eval_script(&call, u"ctx.js", source, &arg) == 1 && text ? text : "";
  v8_value_clear(&arg);
  v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
  return out;
}

}  // namespace

TEST(ScriptContextTest, ContextsOfOneTemplateHaveItsGlobalsAndTheLibraryGlobals) {
  V8Isolate isolate = EngineProcess::isolate;
  V8ObjectTemplate global = v8_object_template_new(isolate, 0);
  int32_t seven = 7;
  TArg constant{kV8Int32, &seven, 0, nullptr};
  v8_global_add_constant(isolate, global, u"seven", &constant);
  V8Context first = v8_context_new(isolate, 1, global, nullptr, nullptr);
  V8Context second = v8_context_new(isolate, 2, global, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const char16_t* probe = u"[typeof require, typeof debugBreak, typeof DebugBreak, seven].join(',')";
  EXPECT_EQ(EvalIn(first, probe), "function,function,function,7");
  EXPECT_EQ(EvalIn(second, probe), "function,function,function,7");
  // debugBreak without a debugger does nothing.
  EXPECT_EQ(EvalIn(first, u"debugBreak(); DebugBreak(); 'went on'"), "went on");
  // Contexts are separate global scopes.
  EvalIn(first, u"globalThis.onlyHere = 1");
  // typeof on an undeclared name gives "undefined" instead of throwing, so this result differs
  // from the empty string of a failed evaluation.
  EXPECT_EQ(EvalIn(second, u"typeof onlyHere"), "undefined");
  v8_context_free(isolate, first);
  v8_context_free(isolate, second);
  v8_object_template_free(global);
}

TEST(ScriptContextTest, AContextKeepsWorkingWhileAnotherLives) {
  V8Isolate isolate = EngineProcess::isolate;
  V8Context first = v8_context_new(isolate, 1, nullptr, nullptr, nullptr);
  EXPECT_EQ(EvalIn(first, u"'a'"), "a");
  V8Context second = v8_context_new(isolate, 2, nullptr, nullptr, nullptr);
  EXPECT_EQ(EvalIn(second, u"'b'"), "b");
  EXPECT_EQ(EvalIn(first, u"'a'"), "a");
  EXPECT_EQ(EvalIn(first, u"String(require('vm') === require('vm'))"), "true");
  v8_context_free(isolate, first);
  v8_context_free(isolate, second);
}

TEST(ScriptContextTest, GlobalObjectCellIsNewEachTime) {
  V8Isolate isolate = EngineProcess::isolate;
  V8Context context = v8_context_new(isolate, 3, nullptr, nullptr, nullptr);
  ASSERT_NE(context, nullptr);
  V8Object a = v8_global_object(isolate, context);
  // The second call must give a cell of its own, which is why both are released below.
  V8Object b = v8_global_object(isolate, context);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(a, b);
  v8_class_template_free(a);
  v8_class_template_free(b);
  v8_context_free(isolate, context);
}

TEST(ScriptContextTest, EnteredContextStaysEnteredUntilLeft) {
  V8Isolate isolate = EngineProcess::isolate;
  V8Context context = v8_context_new(isolate, 4, nullptr, nullptr, nullptr);
  ASSERT_NE(context, nullptr);
  v8_context_enter(isolate, context);
  EXPECT_EQ(EvalIn(context, u"'inside'"), "inside");
  v8_context_leave(isolate, context);
  v8_context_free(isolate, context);
}

TEST(ScriptContextTest, CallsWithoutAContextFailWithAText) {
  TCallContext call;
  std::memset(&call, 0, sizeof call);
  VELMORAN_V8_RECORD_SET(&call, _isolate, EngineProcess::isolate);
  EXPECT_EQ(v8_eval_script(&call, u"x.js", u"1", nullptr), 0);
  char16_t* error = VELMORAN_V8_RECORD_GET(&call, _error);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(std::u16string(error), u"No script context given");
  v8_error_clear(error);
  // The field still holds the pointer just cleared; resetting it keeps the last v8_error_clear
  // from releasing the same text twice.
  VELMORAN_V8_RECORD_SET(&call, _error, static_cast<char16_t*>(nullptr));
  VELMORAN_V8_RECORD_SET(&call, _isolate, static_cast<V8Isolate>(nullptr));
  EXPECT_EQ(v8_compile(&call, u"x.js", u"1"), 0);
  v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
}
