/*
 * Runs failing scripts through the bridge's evaluate and compile calls and checks what an error
 * report holds: text, script URL, line, source line and stack frames. A failing call returns 0,
 * and its report can be seen in call_errors_, in context_errors_ unless it was marked handled, and
 * as a text in the call context's _error field. Tests that pass their own call context own that
 * text afterwards and have to free it. The remaining tests call the record functions directly,
 * with no script running.
 */
#include <cstring>

#include "engine_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

class ErrorReportTest : public ContextTest {};

TEST_F(ErrorReportTest, ThrownErrorGoesToOnErrorOnceThenToTheContext) {
  TCallContext call = MakeCall();
  const char16_t* source = u"var a = 1;\r\nfunction inner() { throw new Error('boom'); }\r\nfunction outer() { inner(); }\r\nouter();";
  EXPECT_EQ(v8_eval_script(&call, u"/scripts/err.js", source, nullptr), 0);
  ASSERT_EQ(call_errors_.size(), 1u);
  ASSERT_EQ(context_errors_.size(), 1u);
  const SeenReport& r = call_errors_[0];
  EXPECT_EQ(r.text, u"Uncaught Error: boom");
  EXPECT_EQ(r.source_url, u"/scripts/err.js");
  EXPECT_EQ(r.line, 2);
  EXPECT_EQ(r.source_line, u"function inner() { throw new Error('boom'); }");
  // The frames: innermost first, positions counted from 1, the line without its CR.
  ASSERT_GE(r.frames.size(), 3u);
  EXPECT_EQ(r.frames[0]._frame, 0);
  EXPECT_EQ(r.frames[0]._line, 2);
  // The frame points at `new Error`, not at `throw`: `function inner() { ` fills columns 1 to 19
  // and `throw ` columns 20 to 25.
  EXPECT_EQ(r.frames[0]._column, 26);
  EXPECT_EQ(r.frame_lines[0], u"function inner() { throw new Error('boom'); }");
  EXPECT_EQ(r.frames[1]._line, 3);
  EXPECT_EQ(r.frame_lines[2], u"outer();");
  EXPECT_EQ(r.frame_urls[2], u"/scripts/err.js");
  EXPECT_EQ(context_errors_[0].text, r.text);
  // The message stays in the call context until the host frees it.
  char16_t* kept = VELMORAN_V8_RECORD_GET(&call, _error);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(std::u16string(kept), u"Uncaught Error: boom");
  v8_error_clear(kept);
}

TEST_F(ErrorReportTest, HandledErrorDoesNotReachTheContext) {
  mark_handled_ = true;
  EXPECT_FALSE(Eval(u"throw new TypeError('nope')", nullptr));
  ASSERT_EQ(call_errors_.size(), 1u);
  EXPECT_EQ(call_errors_[0].text, u"Uncaught TypeError: nope");
  EXPECT_TRUE(context_errors_.empty());
}

TEST_F(ErrorReportTest, ErrorTextInTheCallContextIsReplaced) {
  TCallContext call = MakeCall();
  EXPECT_EQ(v8_eval_script(&call, u"a.js", u"throw 1", nullptr), 0);
  // The second report would not free the first text, only put its own pointer in the field, so the
  // first one is released here.
  FreeCallError(&call);
  EXPECT_EQ(v8_eval_script(&call, u"a.js", u"throw 2", nullptr), 0);
  char16_t* kept = VELMORAN_V8_RECORD_GET(&call, _error);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(std::u16string(kept), u"Uncaught 2");
  v8_error_clear(kept);
}

// The text a call context already holds belongs to the host: a new report does not free it.
TEST_F(ErrorReportTest, TextAlreadyInTheCallContextIsLeftToTheHost) {
  // The platform's own allocator is used because v8_error_clear releases this text at the end,
  // just like one made by the bridge.
  V8Alloc alloc = VELMORAN_V8_RECORD_GET(&EngineProcess::platform, _alloc);
  auto* earlier = static_cast<char16_t*>(alloc(4 * sizeof(char16_t)));
  std::memcpy(earlier, u"old", 4 * sizeof(char16_t));
  TCallContext call = MakeCall();
  VELMORAN_V8_RECORD_SET(&call, _error, earlier);
  EXPECT_EQ(v8_eval_script(&call, u"a.js", u"throw 3", nullptr), 0);
  char16_t* kept = VELMORAN_V8_RECORD_GET(&call, _error);
  // ASSERT rather than EXPECT: if both pointers were the same block, the two clears below would
  // free it twice.
  ASSERT_NE(kept, earlier);
  EXPECT_EQ(std::u16string(kept), u"Uncaught 3");
  EXPECT_EQ(std::u16string(earlier), u"old");
  v8_error_clear(earlier);
  v8_error_clear(kept);
}

TEST_F(ErrorReportTest, CompileReportsTheSyntaxErrorWithItsLine) {
  TCallContext call = MakeCall();
  EXPECT_EQ(v8_compile(&call, u"syntax.js", u"var ok = 1;\n1+"), 0);
  ASSERT_EQ(call_errors_.size(), 1u);
  EXPECT_EQ(call_errors_[0].text, u"Uncaught SyntaxError: Unexpected end of input");
  EXPECT_EQ(call_errors_[0].line, 2);
  EXPECT_EQ(call_errors_[0].source_url, u"syntax.js");
  EXPECT_EQ(call_errors_[0].source_line, u"1+");
  v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
}

TEST_F(ErrorReportTest, CompileOfValidTextRunsNothing) {
  TCallContext call = MakeCall();
  EXPECT_EQ(v8_compile(&call, u"ok.js", u"globalThis.compiledOnly = 1"), 1);
  EXPECT_TRUE(call_errors_.empty());
  // Had the compile run the assignment, this would give "number".
  EXPECT_EQ(EvalText(u"typeof compiledOnly"), "undefined");
}

TEST_F(ErrorReportTest, ErrorDataClearFreesTheTextsAndResetsTheFields) {
  V8Alloc alloc = VELMORAN_V8_RECORD_GET(&EngineProcess::platform, _alloc);
  TErrorData data;
  // Zeroed first, so that fields not set below hold no stray pointers when the clear runs.
  std::memset(&data, 0, sizeof data);
  VELMORAN_V8_RECORD_SET(&data, _kind, int32_t{2});
  VELMORAN_V8_RECORD_SET(&data, _error, static_cast<char16_t*>(alloc(8)));
  VELMORAN_V8_RECORD_SET(&data, _source_url, static_cast<char16_t*>(alloc(8)));
  VELMORAN_V8_RECORD_SET(&data, _source_line, static_cast<char16_t*>(alloc(8)));
  VELMORAN_V8_RECORD_SET(&data, _call_stack, static_cast<Tv8StackFrameInfo*>(alloc(sizeof(Tv8StackFrameInfo))));
  VELMORAN_V8_RECORD_SET(&data, _call_stack_size, int32_t{1});
  VELMORAN_V8_RECORD_SET(&data, _line, int32_t{4});
  data._own_data = 1;
  v8_error_data_clear(&data);
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(&data, _error), nullptr);
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(&data, _call_stack), nullptr);
  // Positions are reset to -1, not 0, while the stack size goes to 0. _kind and _own_data keep
  // their values through the clear.
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(&data, _line), -1);
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(&data, _column), -1);
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(&data, _call_stack_size), 0);
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(&data, _kind), 2);
  EXPECT_EQ(data._own_data, 1);
}

TEST_F(ErrorReportTest, StackInfoOutsideScriptsHasNoFrames) {
  Tv8StackFrameInfo frames[2];
  std::memset(frames, 0, sizeof frames);
  // The array has room for two frames, but no script is on the stack, so the count is 0, and the
  // same count goes to the clear.
  EXPECT_EQ(v8_stack_info_get(isolate_, 2, frames), 0);
  v8_stack_info_clear(0, frames);
}

TEST_F(ErrorReportTest, LineLookupOfTheReportedLine) {
  // The source line of a report is found by the line lookup: a last line without a line
  // feed, and a line after a CR LF.
  struct Case {
    const char16_t* source;
    int32_t line;
    const char16_t* text;
  };
  const Case cases[] = {
      {u"\nthrow 1", 2, u"throw 1"},
      {u"1;\r\n2;\r\nthrow 3;\r\n", 3, u"throw 3;"},
      {u"throw 4", 1, u"throw 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.source));
    // Emptied for each case, since exactly one report is expected from each evaluation.
    call_errors_.clear();
    EXPECT_FALSE(Eval(c.source, nullptr));
    ASSERT_EQ(call_errors_.size(), 1u);
    EXPECT_EQ(call_errors_[0].line, c.line);
    EXPECT_EQ(call_errors_[0].source_line, c.text);
  }
}
