#include "client/marshalling/evaluator.h"

#include <atomic>
#include <cstring>

#include "platform/utf_codec.h"

namespace velmoran {

namespace {

std::atomic<int32_t> gLiveEvaluators{0};

}  // namespace

Tv8EvalBase::Tv8EvalBase(Tv8Context* context) : _context(context) { ++gLiveEvaluators; }

Tv8EvalBase::~Tv8EvalBase() { --gLiveEvaluators; }

int32_t Tv8EvalBase::LiveCount() noexcept { return gLiveEvaluators.load(); }

std::string Tv8EvalBase::Error() const { return _error_details ? _error_details->Message() : std::string(); }

const TErrorData* Tv8EvalBase::ErrorData() const noexcept {
  return _error_details ? _error_details->Record() : nullptr;
}

v8bridge::TCallContext* Tv8EvalBase::PrepareCall(bool async, v8bridge::SuccessCallback on_success) {
  // The text of an earlier failure belongs to this record: free it before it is forgotten.
  _call_context.ClearError();
  _call_context.Init(_context->Isolate(), _context->Handle(), async, on_success,
                     on_success ? &Tv8EvalBase::EvalErrorCallback : nullptr, this);
  return _call_context.Raw();
}

void Tv8EvalBase::BeginAsync() noexcept {
  __AddRef();
  _holds_self = true;
  Bind(_context);
}

void Tv8EvalBase::EndAsync() noexcept {
  if (!_holds_self) return;
  _holds_self = false;
  Unbind();
  __Release();
}

void Tv8EvalBase::ResetErrorRecord() {
  if (_error_details) _error_details->Clear();
  else _error_details = std::make_unique<Tv8ErrorData>();
}

void Tv8EvalBase::RecordError(TErrorData* data) {
  ResetErrorRecord();
  // Without an error callback the record stays the empty one (kind 0, no message, line and
  // column -1): the error reached the context's error callback, and a synchronous evaluation
  // raises it.
  if (!data || !_error_callback) return;
  _error_callback(data);
  if (!VELMORAN_V8_RECORD_GET(data, _handled)) _error_details->Takeover(data);
}

void Tv8EvalBase::RecordError(const std::string& text) {
  ResetErrorRecord();
  const std::u16string message = Utf8ToUtf16(text);
  TErrorData data;
  std::memset(&data, 0, sizeof data);
  VELMORAN_V8_RECORD_SET(&data, _kind, int32_t{v8ekError});
  VELMORAN_V8_RECORD_SET(&data, _error, const_cast<char16_t*>(message.c_str()));
  VELMORAN_V8_RECORD_SET(&data, _line, int32_t{-1});
  VELMORAN_V8_RECORD_SET(&data, _column, int32_t{-1});
  _error_details->Takeover(&data);
  if (_error_callback) _error_callback(_error_details->Record());
}

void Tv8EvalBase::EvalErrorCallback(TErrorData* data, void* self) noexcept {
  auto* eval = static_cast<Tv8EvalBase*>(self);
  try {
    if (data && !VELMORAN_V8_RECORD_GET(data, _handled)) eval->RecordError(data);
  } catch (...) {
    // The error callback failed: the engine's report goes on to the context regardless.
  }
  eval->EndAsync();  // last: it may free the evaluator
}

}  // namespace velmoran
