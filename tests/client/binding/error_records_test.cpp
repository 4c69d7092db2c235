/*
 * Checks the records that carry script errors between native code and the engine library, and the
 * exceptions raised from failed calls. No script runs here: the tests fill raw records by hand
 * through VELMORAN_V8_RECORD_SET, pass them to Tv8ErrorData, and read the result back through its
 * accessors. Ownership runs through the Tv8ErrorData tests: a takeover makes its own texts, while
 * a record filled from a stack frame only borrows them, and Clear has to respect the difference.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "client/binding/engine/call_context.h"
#include "client/binding/engine/script_error.h"

using namespace velmoran;
using namespace velmoran::v8bridge;

// A record may be neither copied nor assigned.
static_assert(!std::is_copy_constructible_v<velmoran::TCallContext>);
static_assert(!std::is_copy_assignable_v<velmoran::TCallContext>);
// A record can own its texts, so a member-by-member copy would leave two owners of one buffer.
// Takeover is the way to duplicate one.
static_assert(!std::is_copy_constructible_v<Tv8ErrorData>);

TEST(Tv8ErrorDataTest, StartsEmptyWithUnknownPosition) {
  Tv8ErrorData data;
  EXPECT_TRUE(data.IsEmpty());
  EXPECT_EQ(data.Line(), -1);
  EXPECT_EQ(data.Column(), -1);
  EXPECT_FALSE(data.OwnsData());
}

TEST(Tv8ErrorDataTest, TakeoverCopiesTextsButNotFrames) {
  std::u16string message = u"boom", url = u"app.js", line = u"throw x";
  Tv8StackFrameInfo frames[2];
  std::memset(frames, 0, sizeof frames);
  TErrorData source;
  std::memset(&source, 0, sizeof source);
  VELMORAN_V8_RECORD_SET(&source, _kind, int32_t{2});
  VELMORAN_V8_RECORD_SET(&source, _error, message.data());
  VELMORAN_V8_RECORD_SET(&source, _source_url, url.data());
  VELMORAN_V8_RECORD_SET(&source, _source_line, line.data());
  VELMORAN_V8_RECORD_SET(&source, _line, int32_t{3});
  VELMORAN_V8_RECORD_SET(&source, _column, int32_t{9});
  VELMORAN_V8_RECORD_SET(&source, _call_stack, &frames[0]);
  VELMORAN_V8_RECORD_SET(&source, _call_stack_size, int32_t{2});
  VELMORAN_V8_RECORD_SET(&source, _handled, uint8_t{1});

  Tv8ErrorData copy;
  copy.Takeover(&source);
  // The texts survive their source.
  message.assign(u"xxxx");
  // Each replacement is as long as the text it replaces, 4 and 6 characters, so it is written over
  // the same buffer. A takeover that had merely kept the pointers would now read "yyyyyy" as its
  // url.
  url.assign(u"yyyyyy");
  EXPECT_EQ(copy.Message(), "boom");
  EXPECT_EQ(copy.SourceUrl(), "app.js");
  EXPECT_EQ(copy.SourceLine(), "throw x");
  EXPECT_EQ(copy.Kind(), 2);
  EXPECT_EQ(copy.Line(), 3);
  EXPECT_EQ(copy.Column(), 9);
  EXPECT_TRUE(copy.Handled());
  EXPECT_TRUE(copy.OwnsData());
  // The source names 2 frames, yet the copy has none: the frames stay with the source, and a kept
  // pointer would dangle once they go.
  EXPECT_EQ(copy.FrameCount(), 0);
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(copy.Record(), _call_stack), nullptr);

  Tv8ErrorData second;
  second.Takeover(copy);
  copy.Clear();
  EXPECT_EQ(second.Message(), "boom");
  EXPECT_TRUE(copy.IsEmpty());

  // A null source empties the target instead of leaving the old error in it.
  second.Takeover(nullptr);
  EXPECT_TRUE(second.IsEmpty());
}

// The action handler travels with the boundary record: a receiver of the record reaches it,
// and a takeover copies it.
TEST(Tv8ErrorDataTest, ActionHandlerIsReachedThroughTheBoundaryRecord) {
  Tv8ErrorData record;
  EXPECT_EQ(ActionHandlerOf(record.Record()), nullptr) << "no handler";
  record._action_handler = Variant(std::string("handler"));
  const Variant* reached = ActionHandlerOf(record.Record());
  // The pointer leads to the member itself, not to a copy of the handler, so it is good only while
  // this record lives.
  ASSERT_EQ(reached, &record._action_handler);

  Tv8ErrorData copy;
  copy.Takeover(record.Record());
  ASSERT_NE(ActionHandlerOf(copy.Record()), nullptr);
  EXPECT_EQ(ActionHandlerOf(copy.Record()), &copy._action_handler) << "the copy's own";
  EXPECT_EQ(copy._action_handler.AsString(), "handler");
  Tv8ErrorData second;
  second.Takeover(copy);
  EXPECT_EQ(second._action_handler.AsString(), "handler");

  record.Clear();
  EXPECT_EQ(ActionHandlerOf(record.Record()), nullptr) << "cleared";
  TErrorData library;  // as the library makes its records: zeroed
  std::memset(&library, 0, sizeof library);
  EXPECT_EQ(ActionHandlerOf(&library), nullptr);
  EXPECT_EQ(ActionHandlerOf(nullptr), nullptr);
  copy.Takeover(&library);
  EXPECT_TRUE(copy._action_handler.IsEmpty()) << "a takeover of a record without one drops the old";
}

TEST(Tv8ErrorDataTest, ClearOfABorrowingRecordLeavesTheOwnerAlone) {
  std::u16string url = u"frame.js", line = u"f()";
  Tv8StackFrameInfo frame;
  std::memset(&frame, 0, sizeof frame);
  VELMORAN_V8_RECORD_SET(&frame, _line, int32_t{4});
  VELMORAN_V8_RECORD_SET(&frame, _column, int32_t{2});
  VELMORAN_V8_RECORD_SET(&frame, _source_url, url.data());
  VELMORAN_V8_RECORD_SET(&frame, _source_line, line.data());
  Tv8ErrorData data;
  data.FromFrame(frame);
  EXPECT_EQ(data.Kind(), 0);
  // The record has a url and a line and still counts as empty: a position alone, with no message
  // and kind 0, is not an error.
  EXPECT_TRUE(data.IsEmpty());
  EXPECT_EQ(data.SourceUrl(), "frame.js");
  EXPECT_EQ(data.Line(), 4);
  EXPECT_FALSE(data.OwnsData());
  // Clear may only forget the borrowed pointers here; releasing them would free memory that
  // belongs to the two strings.
  data.Clear();
  EXPECT_EQ(url, u"frame.js");
  EXPECT_EQ(line, u"f()");
  EXPECT_EQ(data.Line(), -1);
}

TEST(TCallContextTest, ErrorChecksAfterSuccessAndFailure) {
  velmoran::TCallContext call;
  EXPECT_NO_THROW(call.CheckError());
  EXPECT_NO_THROW(call.Check(1));
  call.ClearError();
  call.ClearError();
  try {
    // A result of 0 means failure. No error was recorded in the call, so the exception carries the
    // general text.
    call.Check(0);
    FAIL() << "a failed call passed";
  } catch (const Exception& e) {
    // A script's failure is the script error class, which the general exception's catch takes.
    EXPECT_STREQ(e.ClassName(), "Tv8Exception");
    EXPECT_STREQ(e.what(), "Script call failed");
  }
}

TEST(TCallContextTest, InitFillsTheBoundaryRecord) {
  velmoran::TCallContext call;
  int data = 0;
  // The isolate and context are made-up numbers, good only for comparing; nothing may follow them
  // as pointers.
  call.Init(reinterpret_cast<V8Isolate>(0x10), reinterpret_cast<V8Context>(0x20), true, nullptr, nullptr, &data);
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(call.Raw(), _isolate), reinterpret_cast<V8Isolate>(0x10));
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(call.Raw(), _context), reinterpret_cast<V8Context>(0x20));
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(call.Raw(), _async), 1);
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(call.Raw(), _call_data), &data);
  EXPECT_FALSE(call.HasError());
}

TEST(TCallContextTest, NoReturnedTextRaisesNothing) {
  EXPECT_NO_THROW(velmoran::TCallContext::RaiseText(nullptr));
}

// A refusal meant for the script: the script error class with the refusal type and the text.
TEST(Tv8ExceptionTest, ScriptRefusalsHaveTheRefusalType) {
  try {
    RaiseScriptRefusal("Cannot create Thing. Use things instead.");
    FAIL() << "nothing raised";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "Tv8Exception");
    const auto* refusal = dynamic_cast<const Tv8Exception*>(&e);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->Type(), 3);
    EXPECT_EQ(refusal->Message(), "Cannot create Thing. Use things instead.");
  }
}

TEST(Tv8ExceptionTest, TheMessageIsFormattedFromItsArguments) {
  const struct {
    int32_t type;
    const char* format;
    std::vector<Variant> args;
    const char* message;
  } cases[] = {
      {v8etTypeError, "%s expects %d arguments", {Variant("load"), Variant(2)}, "load expects 2 arguments"},
      {v8etRangeError, "index %d of %d", {Variant(7), Variant(3)}, "index 7 of 3"},
      {v8etError, "100%% plain", {}, "100% plain"},
  };
  for (const auto& c : cases) {
    // The format is applied even with an empty argument list, so a literal percent sign has to be
    // doubled: "100%% plain" gives "100% plain".
    const Tv8Exception e(c.type, c.format, c.args);
    EXPECT_STREQ(e.what(), c.message);
    EXPECT_EQ(e.Type(), c.type);
  }
  // Arguments that do not fit the format are the formatter's error.
  EXPECT_THROW(Tv8Exception(v8etError, "%d items", {Variant("many")}), EConvertError);
  // Here the second %s has no argument left, while the case above offers a text where %d wants a
  // number. Both fail inside the constructor, so no Tv8Exception comes into being.
  EXPECT_THROW(Tv8Exception(v8etError, "%s and %s", {Variant("one")}), EConvertError);
}
