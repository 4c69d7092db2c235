/*
 * Prepares the record for a script call and turns a failure into a C++ exception. The engine
 * reports a failure as text in the record or, after InitCapturing, through Capture into fReport.
 * Check belongs after the call and prefers the text, then the report, then a general message. The
 * object clears the error text when it is destroyed.
 */
#include "client/binding/engine/call_context.h"

#include <cstring>

namespace velmoran {



TCallContext::TCallContext() noexcept { std::memset(&fRecord, 0, sizeof fRecord); }

TCallContext::~TCallContext() { ClearError(); }

TCallContext& TCallContext::Init(v8bridge::V8Isolate isolate, v8bridge::V8Context context, bool async, v8bridge::SuccessCallback on_success,
                                 v8bridge::ErrorCallback on_error, void* call_data) noexcept {
  VELMORAN_V8_RECORD_SET(&fRecord, _isolate, isolate);
  VELMORAN_V8_RECORD_SET(&fRecord, _context, context);
  VELMORAN_V8_RECORD_SET(&fRecord, _async, uint8_t{async ? uint8_t{1} : uint8_t{0}});
  VELMORAN_V8_RECORD_SET(&fRecord, _on_success, on_success);
  VELMORAN_V8_RECORD_SET(&fRecord, _on_error, on_error);
  VELMORAN_V8_RECORD_SET(&fRecord, _call_data, call_data);
  VELMORAN_V8_RECORD_SET(&fRecord, _error, static_cast<char16_t*>(nullptr));
  return *this;
}

TCallContext& TCallContext::InitCapturing(v8bridge::V8Isolate isolate, v8bridge::V8Context context) noexcept {
  fReport.Clear();
  // The object's own address is the call data, so it must not move or end while the call runs.
  return Init(isolate, context, false, nullptr, &TCallContext::Capture, this);
}

void TCallContext::Capture(TErrorData* data, void* self) {
  auto* call = static_cast<TCallContext*>(self);
  // The first error is kept; later ones do not replace it.
  if (call->fReport.IsEmpty()) call->fReport.Takeover(data);
}

const char16_t* TCallContext::ErrorText() const noexcept { return VELMORAN_V8_RECORD_GET(&fRecord, _error); }

void TCallContext::CheckError() const {
  if (const char16_t* text = ErrorText()) throw Tv8Exception(v8etError, ScriptText(text));
}

void TCallContext::ClearError() noexcept {
  v8bridge::v8_error_clear(VELMORAN_V8_RECORD_GET(&fRecord, _error));
  VELMORAN_V8_RECORD_SET(&fRecord, _error, static_cast<char16_t*>(nullptr));
}

void TCallContext::Check(uint8_t ok) const {
  // An error text raises even when ok is set.
  CheckError();
  if (!ok) {
    if (!fReport.IsEmpty()) throw Tv8Exception(v8etError, fReport.Message());
    throw Tv8Exception(v8etError, "Script call failed");
  }
}

void TCallContext::RaiseText(char16_t* text) {
  if (!text) return;
  // Copied before the clear, since the text is gone when the exception is raised.
  std::string message = ScriptText(text);
  v8bridge::v8_error_clear(text);
  throw Exception(std::move(message));
}

}  // namespace velmoran
