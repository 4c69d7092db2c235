// Error reports of the call exports: a TErrorData built from an exception trap, an engine
// message or a text, delivered to the call context's _on_error and then to the context's
// error callback; reports of exceptions no call caught, to the context's error callback only;
// and the line lookup and stack-frame records they use.
#pragma once

#include <v8.h>

#include <string>
#include <string_view>

#include "engine_bridge/v8_api.h"

namespace velmoran::v8bridge {

// Line n (from 1) of the text without its line break; empty beyond the text or below 1.
std::u16string LineOf(std::u16string_view text, int n);

void ReportFromTrap(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context,
                    const v8::TryCatch& trap);
void ReportFromMessage(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context,
                       v8::Local<v8::Message> message);
void ReportFromText(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context,
                    const std::u16string& text);

// A report of an exception that no call caught, through the context's error callback only:
// the text of the engine's message for it; place and frames from the stack the error captured
// when it was made (empty texts and no frames for a value without one).
void ReportFromException(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Value> exception);

// A report of a text through a context's error callback only (no call context), used
// where an export has no other way to report (a failed context set-up).
void ReportToCallback(ErrorCallback callback, void* callback_data, const std::u16string& text);

// Keeps a copy of the message in the call context's _error. A text already there is the
// host's: it frees that one with v8_error_clear before it reuses the call context.
void StoreCallError(TCallContext* call, const std::u16string& text);

}  // namespace velmoran::v8bridge
