/*
 * Builds an error record from a V8 trap, message, exception or plain text and hands it to host
 * callbacks. Apart from ReportToCallback, which calls its callback directly, each entry point
 * fills a local Report and passes it to Deliver. Deliver tries the call's own callback first and
 * goes on to the context's unless the record comes back marked handled. The record holds bare
 * pointers into the Report, so its texts and frames are valid only while the callbacks run.
 */
#include "engine_bridge/error_report.h"

#include <cstring>
#include <vector>

#include "engine_bridge/context_record.h"
#include "engine_bridge/handle_cell.h"
#include "engine_bridge/heap_text.h"
#include "engine_bridge/host_call.h"

namespace velmoran::v8bridge {

namespace {

// Limits the stacks captured here at report time; a trace that a message or an error already
// carries is taken whole.
constexpr int kReportFrames = 5;

// Text of any value as UTF-16: strings are copied as they are, others go through ToString, so
// undefined gives "undefined". An empty handle, or a conversion that fails, gives an empty text.
std::u16string StringOf(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  if (value.IsEmpty()) return {};
  v8::Local<v8::String> s;
  if (value->IsString()) {
    s = value.As<v8::String>();
  } else {
    // ToString can run script code, such as an object's own toString, and that code can throw; the
    // trap keeps the exception from reaching the caller.
    v8::TryCatch trap(isolate);
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    if (context.IsEmpty() || !value->ToString(context).ToLocal(&s)) return {};
  }
  // Sized to exactly Length() units, which is why the write below must not add a terminator; the
  // string keeps its own, so data() can be read as terminated text.
  std::u16string out(static_cast<size_t>(s->Length()), u'\0');
  if (!out.empty())
    s->Write(isolate, reinterpret_cast<uint16_t*>(out.data()), 0, s->Length(), v8::String::NO_NULL_TERMINATION);
  return out;
}

// The texts of one frame, kept alive while the report's callbacks run.
struct FrameTexts {
  std::u16string source_line;
  std::u16string source_url;
  std::u16string source;
};

// What Deliver turns into a record; -1 stands for an unknown line or column. The frames point into
// the strings of texts, so after AddFrames the report must not be copied nor texts resized.
struct Report {
  std::u16string text;
  std::u16string source_url;
  std::u16string source_line;
  // Separates an empty text from none: when set, the host gets a pointer even to an empty URL,
  // otherwise null. has_line_text does the same for the source line.
  bool has_url = false;
  bool has_line_text = false;
  int32_t line = -1;
  int32_t column = -1;
  std::vector<FrameTexts> texts;
  std::vector<Tv8StackFrameInfo> frames;
};

// Fills texts and frames in parallel, index 0 being the innermost frame. A negative max means no
// limit; an empty trace leaves both vectors empty.
void AddFrames(v8::Isolate* isolate, v8::Local<v8::StackTrace> trace, int max, Report& report) {
  if (trace.IsEmpty()) return;
  int count = trace->GetFrameCount();
  if (max >= 0 && count > max) count = max;
  report.texts.resize(static_cast<size_t>(count));
  report.frames.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    v8::Local<v8::StackFrame> frame = trace->GetFrame(isolate, static_cast<uint32_t>(i));
    FrameTexts& t = report.texts[static_cast<size_t>(i)];
    t.source_url = StringOf(isolate, frame->GetScriptNameOrSourceURL());
    t.source = StringOf(isolate, frame->GetScriptSource());
    // Cut out of the source copied just above, so that copy has to come first; a frame without
    // source gets an empty line.
    t.source_line = LineOf(t.source, frame->GetLineNumber());
    Tv8StackFrameInfo& f = report.frames[static_cast<size_t>(i)];
    std::memset(&f, 0, sizeof f);
    VELMORAN_V8_RECORD_SET(&f, _frame, int32_t{i});
    VELMORAN_V8_RECORD_SET(&f, _line, int32_t{frame->GetLineNumber()});
    VELMORAN_V8_RECORD_SET(&f, _column, int32_t{frame->GetColumn()});
  }
  // Pointers are set once the vector no longer moves.
  for (size_t i = 0; i < report.frames.size(); ++i) {
    // A short string keeps its characters inside the string object, so a pointer taken before the
    // vector reached its final size could dangle.
    VELMORAN_V8_RECORD_SET(&report.frames[i], _source_line, report.texts[i].source_line.data());
    VELMORAN_V8_RECORD_SET(&report.frames[i], _source_url, report.texts[i].source_url.data());
    VELMORAN_V8_RECORD_SET(&report.frames[i], _source, report.texts[i].source.data());
  }
}

// The place of a report is that of its innermost frame (nothing when it has none), with the
// column counted from 1, or from 0 as in an engine message.
void PlaceAtInnermostFrame(Report& report, bool column_from_zero) {
  if (report.frames.empty()) return;
  report.has_url = report.has_line_text = true;
  report.source_url = report.texts[0].source_url;
  report.source_line = report.texts[0].source_line;
  report.line = VELMORAN_V8_RECORD_GET(&report.frames[0], _line);
  // Frame columns count from 1: column 7 is reported as 6 when counting from zero, otherwise as 7.
  report.column = VELMORAN_V8_RECORD_GET(&report.frames[0], _column) - (column_from_zero ? 1 : 0);
}

// A resource name that is absent gives an empty URL for a caught exception, and its string
// form ("undefined") for a message made from a rejection.
void FromMessage(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Message> message,
                 Report& report, bool empty_url_when_none) {
  report.text = StringOf(isolate, message->Get());
  v8::Local<v8::String> line_text;
  if (!context.IsEmpty() && message->GetSourceLine(context).ToLocal(&line_text))
    report.source_line = StringOf(isolate, line_text);
  // Set even when no line was found, so the host then gets an empty text, not null.
  report.has_line_text = true;
  report.line = context.IsEmpty() ? -1 : message->GetLineNumber(context).FromMaybe(-1);
  report.column = message->GetStartColumn();
  v8::Local<v8::Value> resource = message->GetScriptResourceName();
  if (!(empty_url_when_none && (resource.IsEmpty() || resource->IsUndefined())))
    report.source_url = StringOf(isolate, resource);
  report.has_url = true;
  v8::Local<v8::StackTrace> trace = message->GetStackTrace();
  // The message may carry no trace of its own; the frames then show where the report is made,
  // while line and column above still come from the message.
  if (trace.IsEmpty())
    trace = v8::StackTrace::CurrentStackTrace(isolate, kReportFrames, v8::StackTrace::kDetailed);
  AddFrames(isolate, trace, -1, report);
}

void Deliver(TCallContext* call, v8::Local<v8::Context> context, Report& report) {
  TErrorData data;
  // Zeroing also clears _handled, so it reads as set only if a callback set it.
  std::memset(&data, 0, sizeof data);
  VELMORAN_V8_RECORD_SET(&data, _kind, int32_t{2});
  VELMORAN_V8_RECORD_SET(&data, _error, report.text.data());
  VELMORAN_V8_RECORD_SET(&data, _source_url, report.has_url ? report.source_url.data() : nullptr);
  VELMORAN_V8_RECORD_SET(&data, _source_line, report.has_line_text ? report.source_line.data() : nullptr);
  VELMORAN_V8_RECORD_SET(&data, _line, report.line);
  VELMORAN_V8_RECORD_SET(&data, _column, report.column);
  VELMORAN_V8_RECORD_SET(&data, _call_stack, report.frames.empty() ? nullptr : report.frames.data());
  VELMORAN_V8_RECORD_SET(&data, _call_stack_size, static_cast<int32_t>(report.frames.size()));
  if (call) {
    // Stored before the callback runs, so _error is already filled in when the host gets control.
    StoreCallError(call, report.text);
    CallHost(VELMORAN_V8_RECORD_GET(call, _on_error), &data, VELMORAN_V8_RECORD_GET(call, _call_data));
  }
  if (VELMORAN_V8_RECORD_GET(&data, _handled)) return;
  // Reached when there is no call or its callback did not mark the error handled; without a record
  // for the context the report ends here.
  ContextRecord* record = RecordOf(context);
  if (record) CallHost(record->error_callback, &data, record->callback_data);
}

// A context passed in wins; the one in the call's cell is used only when that is empty. With no
// call either, the result stays empty, and FromMessage then leaves out the line text and number.
v8::Local<v8::Context> ContextOf(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context) {
  if (!context.IsEmpty() || !call) return context;
  return CellContext(isolate, VELMORAN_V8_RECORD_GET(call, _context));
}

}  // namespace

std::u16string LineOf(std::u16string_view text, int n) {
  if (n < 1) return {};
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    size_t lf = text.find(u'\n', start);
    if (lf == std::u16string_view::npos) return {};
    start = lf + 1;
  }
  if (start > text.size()) return {};
  size_t end = text.find(u'\n', start);
  if (end == std::u16string_view::npos) end = text.size();
  if (start == text.size() && n > 1) {
    // The text ends with a line feed: there is no further line.
    return {};
  }
  std::u16string_view line = text.substr(start, end - start);
  // Drops the carriage return of a CR LF break; a lone one inside the line stays.
  if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
  return std::u16string(line);
}

void StoreCallError(TCallContext* call, const std::u16string& text) {
  if (!call) return;
  // Needs its own heap copy: the caller's string usually dies with the report, while this field
  // outlives it.
  VELMORAN_V8_RECORD_SET(call, _error, HeapText(text));
}

void ReportFromTrap(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context,
                    const v8::TryCatch& trap) {
  context = ContextOf(call, isolate, context);
  Report report;
  v8::Local<v8::Message> message = trap.Message();
  if (!message.IsEmpty()) {
    FromMessage(isolate, context, message, report, true);
  } else {
    report.source_url.clear();
    report.has_url = true;
    report.has_line_text = true;
    // No message means no text and no place: line and column stay -1, and only the frames of the
    // current stack tell where it happened.
    AddFrames(isolate, v8::StackTrace::CurrentStackTrace(isolate, kReportFrames, v8::StackTrace::kDetailed), -1,
              report);
  }
  Deliver(call, context, report);
}

void ReportFromMessage(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context,
                       v8::Local<v8::Message> message) {
  context = ContextOf(call, isolate, context);
  Report report;
  // An empty message is still delivered, with empty text, null URL and source line, and -1 for
  // line and column.
  if (!message.IsEmpty()) FromMessage(isolate, context, message, report, false);
  Deliver(call, context, report);
}

void ReportFromException(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Value> exception) {
  // The place is that of the stack the error captured when it was made; for anything else the
  // engine's message would name the place where the report is made. Unknown places are empty
  // texts, as for a trap without a message.
  Report report;
  report.text = StringOf(isolate, v8::Exception::CreateMessage(isolate, exception)->Get());
  // Set beforehand because PlaceAtInnermostFrame returns early without frames, which would leave
  // null pointers instead of empty texts.
  report.has_url = report.has_line_text = true;
  AddFrames(isolate, v8::Exception::GetStackTrace(exception), -1, report);
  PlaceAtInnermostFrame(report, true);
  Deliver(nullptr, context, report);
}

void ReportFromText(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context,
                    const std::u16string& text) {
  context = ContextOf(call, isolate, context);
  Report report;
  report.text = text;
  AddFrames(isolate, v8::StackTrace::CurrentStackTrace(isolate, kReportFrames, v8::StackTrace::kDetailed), -1,
            report);
  // With no script on the stack this changes nothing, so the host gets a null URL and source line,
  // and -1 for the place.
  PlaceAtInnermostFrame(report, false);
  Deliver(call, context, report);
}

void ReportToCallback(ErrorCallback callback, void* callback_data, const std::u16string& text) {
  if (!callback) return;
  std::u16string copy = text;
  TErrorData data;
  // URL, source line and call stack stay null from this, as no engine state is consulted here;
  // only the text and the -1 markers are filled in.
  std::memset(&data, 0, sizeof data);
  VELMORAN_V8_RECORD_SET(&data, _kind, int32_t{2});
  VELMORAN_V8_RECORD_SET(&data, _error, copy.data());
  VELMORAN_V8_RECORD_SET(&data, _line, int32_t{-1});
  VELMORAN_V8_RECORD_SET(&data, _column, int32_t{-1});
  CallHost(callback, &data, callback_data);
}

}  // namespace velmoran::v8bridge
