// TCallContext: the per-call record that every evaluation hands to the v8 library, and the
// one place where the library's ways of reporting a failure become exceptions: a script's
// error (a false result with the text left in the record, the error callback) a
// Tv8Exception, a conversion text that a library call returned the general Exception.
//
// Threads: a record serves one call on the context's thread.
#pragma once

#include <cstdint>

#include "client/binding/engine/script_error.h"
#include "engine_bridge/v8_api.h"

namespace velmoran {

class TCallContext {
public:
  TCallContext() noexcept;  // all 49 bytes zero
  ~TCallContext();          // ClearError
  // A record is never copied or assigned ("Must not assign one TCallContext to another!"):
  // the library keeps its address for the call and the error text belongs to one record.
  TCallContext(const TCallContext&) = delete;
  TCallContext& operator=(const TCallContext&) = delete;

  // Fills the fields and sets the error text to nil (an earlier text is not freed).
  TCallContext& Init(v8bridge::V8Isolate isolate, v8bridge::V8Context context, bool async,
                     v8bridge::SuccessCallback on_success, v8bridge::ErrorCallback on_error,
                     void* call_data) noexcept;
  // As Init, but the record keeps the first error record the library reports (Report())
  // and marks it unhandled, so the context's own error callback still sees it.
  TCallContext& InitCapturing(v8bridge::V8Isolate isolate, v8bridge::V8Context context) noexcept;

  v8bridge::TCallContext* Raw() noexcept { return &fRecord; }
  const char16_t* ErrorText() const noexcept;
  bool HasError() const noexcept { return ErrorText() != nullptr; }
  // The error record of a capturing call (empty when none was reported).
  const Tv8ErrorData& Report() const noexcept { return fReport; }

  // Raises Tv8Exception with the error text when one is set; the text stays in the record.
  void CheckError() const;
  // Frees the error text; harmless when there is none.
  void ClearError() noexcept;
  // After a library call that answers success: raises the error text, or for a failure
  // that left none, "Script call failed".
  void Check(uint8_t ok) const;
  // A conversion text that a library call returned (nil: success): copied, freed, raised
  // as the general Exception (the engine has reported nothing of it).
  static void RaiseText(char16_t* text);

private:
  static void Capture(TErrorData* data, void* self);

  v8bridge::TCallContext fRecord;
  Tv8ErrorData fReport;
};

}  // namespace velmoran
