// The native side of script errors: Tv8Exception, a script's own error that the engine
// has reported, and a refusal meant for the script; Tv8ErrorData, the library's error
// record with texts that it may own; Tv8StackFrames, the frames the library fills for a
// stack walk, freed with it.
//
// Threads: all of it runs on the thread of the script context it belongs to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/format.h"
#include "common/base/v8_object.h"
#include "common/base/variant.h"
#include "engine_bridge/v8_api.h"
#include "platform/exception.h"

namespace velmoran {

// The script error types that a native error is thrown into a script as.
enum Tv8ErrorType : int32_t {
  v8etError = 0,
  v8etRangeError = 1,
  v8etReferenceError = 2,
  v8etSyntaxError = 3,
  v8etTypeError = 4,
};

// The kinds of a script error record.
enum Tv8ErrorKind : int32_t { v8ekInformation = 0, v8ekWarning = 1, v8ekError = 2 };

// A failure of script code, with the script error type to raise when it travels back into
// a script.
// Raised in place of the general exception for a script's own error that the engine has
// already handed to the error callbacks, so that a caller such as a timer's tells it from a
// native failure and does not report it twice; catch of Exception still catches it.
class Tv8Exception : public Exception {
public:
  Tv8Exception(int32_t type, std::string message) : Exception(std::move(message)), _type(type) {}
  // The message filled from the format and its arguments (Format); EConvertError when they
  // do not fit.
  Tv8Exception(int32_t type, std::string_view format, const std::vector<Variant>& args)
      : Tv8Exception(type, Format(format, args)) {}
  const char* ClassName() const noexcept override { return "Tv8Exception"; }
  int32_t Type() const noexcept { return _type; }

private:
  int32_t _type;
};

// The type code of a refusal meant for the script: a member given what it does not accept,
// or a class that scripts may not construct.
inline constexpr int32_t kScriptRefusalType = 3;

// Raises a refusal meant for the script: Tv8Exception of the refusal type with the text.
[[noreturn]] void RaiseScriptRefusal(std::string message);

// A text of the library (zero-terminated UTF-16, may be null) as UTF-8.
std::string ScriptText(const char16_t* text);

// One script error record. A record filled by the library borrows its texts; Takeover
// makes a record with texts of its own that outlive the source. The action handler (a
// script function given with a message) is kept beside the boundary record, and the
// record's 24 bytes reserved for it hold the address of that Variant, so that whoever
// receives the boundary record (an error callback) reaches the handler through
// ActionHandlerOf. The library zeroes those bytes in every record it makes and reads them
// nowhere. Records are neither copied nor moved: Takeover is the copy.
class Tv8ErrorData {
public:
  Tv8ErrorData() noexcept;
  ~Tv8ErrorData();
  Tv8ErrorData(const Tv8ErrorData&) = delete;
  Tv8ErrorData& operator=(const Tv8ErrorData&) = delete;

  // Frees owned texts, drops the action handler and zeroes the record (line and column -1).
  void Clear() noexcept;
  // True when there is no message or it is empty.
  bool IsEmpty() const noexcept;
  // Clears, then copies kind, texts (as own copies), line, column, handled flag and the
  // action handler of the source (ActionHandlerOf); the source's frames are not taken over.
  // Null: only Clear.
  void Takeover(const TErrorData* source);
  void Takeover(const Tv8ErrorData& source) { Takeover(&source.fRecord); }
  // The record of one stack frame: kind 0, no message, the frame's script, source line,
  // line and column, borrowing the frame's texts.
  // A named conversion from Tv8StackFrameInfo in place of an implicit one: the record borrows
  // the frame's texts, which a silent conversion would hide at the call.
  void FromFrame(const v8bridge::Tv8StackFrameInfo& frame) noexcept;

  TErrorData* Record() noexcept { return &fRecord; }
  const TErrorData* Record() const noexcept { return &fRecord; }
  int32_t Kind() const noexcept;
  int32_t Line() const noexcept;
  int32_t Column() const noexcept;
  bool Handled() const noexcept;
  bool OwnsData() const noexcept;
  int32_t FrameCount() const noexcept;
  std::string Message() const;
  std::string SourceUrl() const;
  std::string SourceLine() const;

  Variant _action_handler;

private:
  TErrorData fRecord;
  std::u16string fError, fSourceUrl, fSourceLine;  // the texts of an owning record
};

// The action handler of the Tv8ErrorData whose boundary record this is; nil for a record
// without one (its reserved bytes zero, as in every record the library makes, or its handler
// empty) and for nil. The handler lives as long as the record, that is, for the callback
// that received it: a receiver that keeps it takes the record over (Takeover).
const Variant* ActionHandlerOf(const TErrorData* data) noexcept;

// Up to a number of frames of the running script's stack; the texts belong to the library
// and are freed with the frames.
// The library's frame records (Tv8StackFrameInfo) are zeroed and freed here for the whole
// array, one v8_stack_info_clear for all entries, in place of a set-up and clean-up per record.
class Tv8StackFrames {
public:
  Tv8StackFrames() = default;
  Tv8StackFrames(v8bridge::V8Isolate isolate, int32_t max_frames);
  ~Tv8StackFrames();
  Tv8StackFrames(const Tv8StackFrames&) = delete;
  Tv8StackFrames& operator=(const Tv8StackFrames&) = delete;

  int32_t Count() const noexcept { return static_cast<int32_t>(fFrames.size()); }
  v8bridge::Tv8StackFrameInfo* Data() noexcept { return fFrames.data(); }
  const v8bridge::Tv8StackFrameInfo& operator[](size_t i) const { return fFrames.at(i); }

private:
  std::vector<v8bridge::Tv8StackFrameInfo> fFrames;
};

}  // namespace velmoran
