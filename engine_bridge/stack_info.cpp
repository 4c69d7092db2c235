// Stack-frame exports and the freeing of error records the host keeps.
#include <v8.h>

#include <cstring>

#include "engine_bridge/entry_frame.h"
#include "engine_bridge/error_report.h"
#include "engine_bridge/heap_text.h"
#include "engine_bridge/host_call.h"
#include "engine_bridge/v8_api.h"

namespace velmoran::v8bridge {
namespace {

// Copies a script string to heap text that the receiver must free. An empty handle gives null,
// while an empty string still gives a heap text, so the host can tell the two apart.
char16_t* HeapTextOf(v8::Isolate* isolate, v8::Local<v8::String> s) {
  if (s.IsEmpty()) return nullptr;
  std::u16string text(static_cast<size_t>(s->Length()), u'\0');
  // The buffer holds exactly Length() units, so the engine must not add a terminator of its own.
  if (!text.empty())
    s->Write(isolate, reinterpret_cast<uint16_t*>(text.data()), 0, s->Length(), v8::String::NO_NULL_TERMINATION);
  return HeapText(text);
}

}  // namespace
}  // namespace velmoran::v8bridge

using namespace velmoran::v8bridge;

// Fills up to max_frames records, innermost frame first, and returns how many were written;
// records past that count are left untouched. The three texts of each record belong to the host
// until it passes the records to v8_stack_info_clear.
extern "C" VELMORAN_V8_EXPORT int32_t v8_stack_info_get(V8Isolate isolate, int32_t max_frames,
                                                      Tv8StackFrameInfo* frames) {
  return Guarded("v8_stack_info_get", int32_t{0}, [&]() -> int32_t {
    if (!frames || max_frames <= 0) return 0;
    EntryFrame frame(isolate);
    if (!frame) return 0;
    v8::Isolate* iso = frame.isolate();
    v8::Local<v8::StackTrace> trace = v8::StackTrace::CurrentStackTrace(iso, max_frames, v8::StackTrace::kDetailed);
    int32_t count = trace->GetFrameCount();
    if (count > max_frames) count = max_frames;
    for (int32_t i = 0; i < count; ++i) {
      v8::Local<v8::StackFrame> f = trace->GetFrame(iso, static_cast<uint32_t>(i));
      Tv8StackFrameInfo* out = frames + i;
      VELMORAN_V8_RECORD_SET(out, _frame, i);
      VELMORAN_V8_RECORD_SET(out, _line, int32_t{f->GetLineNumber()});
      VELMORAN_V8_RECORD_SET(out, _column, int32_t{f->GetColumn()});
      v8::Local<v8::String> source = f->GetScriptSource();
      // Stays null when the engine has no source for the frame.
      char16_t* line = nullptr;
      if (!source.IsEmpty()) {
        std::u16string text(static_cast<size_t>(source->Length()), u'\0');
        if (!text.empty())
          source->Write(iso, reinterpret_cast<uint16_t*>(text.data()), 0, source->Length(),
                        v8::String::NO_NULL_TERMINATION);
        line = HeapText(LineOf(text, f->GetLineNumber()));
      }
      VELMORAN_V8_RECORD_SET(out, _source_line, line);
      VELMORAN_V8_RECORD_SET(out, _source_url, HeapTextOf(iso, f->GetScriptNameOrSourceURL()));
      // Each record gets its own copy of the whole source: five frames of one script carry five
      // copies, and each can be freed separately.
      VELMORAN_V8_RECORD_SET(out, _source, HeapTextOf(iso, source));
    }
    return count;
  });
}

// Pass the count that v8_stack_info_get returned, since records beyond it were never filled. The
// freed pointers stay in the records, so each filled set is cleared once.
extern "C" VELMORAN_V8_EXPORT void v8_stack_info_clear(int32_t count, Tv8StackFrameInfo* frames) {
  if (!frames) return;
  for (int32_t i = 0; i < count; ++i) {
    Tv8StackFrameInfo* f = frames + i;
    HeapFree(VELMORAN_V8_RECORD_GET(f, _source_line));
    HeapFree(VELMORAN_V8_RECORD_GET(f, _source_url));
    HeapFree(VELMORAN_V8_RECORD_GET(f, _source));
  }
}

extern "C" VELMORAN_V8_EXPORT void v8_error_data_clear(TErrorData* data) {
  if (!data) return;
  HeapFree(VELMORAN_V8_RECORD_GET(data, _error));
  HeapFree(VELMORAN_V8_RECORD_GET(data, _source_url));
  HeapFree(VELMORAN_V8_RECORD_GET(data, _source_line));
  HeapFree(VELMORAN_V8_RECORD_GET(data, _call_stack));
  // The fields are reset after the frees so that the record, which the host keeps, holds no
  // pointer to freed memory.
  VELMORAN_V8_RECORD_SET(data, _error, static_cast<char16_t*>(nullptr));
  VELMORAN_V8_RECORD_SET(data, _source_url, static_cast<char16_t*>(nullptr));
  VELMORAN_V8_RECORD_SET(data, _source_line, static_cast<char16_t*>(nullptr));
  VELMORAN_V8_RECORD_SET(data, _call_stack, static_cast<Tv8StackFrameInfo*>(nullptr));
  VELMORAN_V8_RECORD_SET(data, _line, int32_t{-1});
  VELMORAN_V8_RECORD_SET(data, _column, int32_t{-1});
  // The size goes to 0 along with the null call stack, so a loop over the frames does not run.
  VELMORAN_V8_RECORD_SET(data, _call_stack_size, int32_t{0});
}
