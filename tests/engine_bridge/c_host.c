/* A host written in C: the library's header compiles as C11, and a few exports are called
 * through it the way a C host calls them. handle_kinds_test.cpp runs these. */
#include "engine_bridge/v8_api.h"

#include <string.h>

#include "c_host.h"

/* The record layouts hold in C as well (the header asserts them); the names here are the ones
 * a C host uses. */
static_assert(sizeof(TArg) == 24, "TArg is 24 bytes in C");
static_assert(offsetof(TCallContext, _error) == 41, "TCallContext._error lies at 41 in C");

static TCallContext CallOf(V8Isolate isolate, V8Context context) {
  TCallContext call;
  memset(&call, 0, sizeof call);
  call._isolate = isolate;
  call._context = context;
  return call;
}

int32_t CHostEvaluate(V8Isolate isolate, V8Context context, const char16_t* source) {
  TCallContext call = CallOf(isolate, context);
  int32_t value = -1;
  TArg result = {kV8Int32, &value, 0, NULL};
  uint8_t ok = v8_eval_script(&call, u"c_host.js", source, &result);
  v8_error_clear(call._error);
  return ok ? value : -1;
}

int32_t CHostObjectRoundTrip(V8Isolate isolate, V8Context context, int32_t stored) {
  TCallContext call = CallOf(isolate, context);
  V8Object object = v8_object_new(isolate, context, NULL, NULL, NULL, NULL, 0);
  if (!object) return -1;
  TArg in = {kV8Int32, &stored, 0, NULL};
  v8_object_set(&call, object, u"value", &in);
  int32_t read = -1;
  TArg out = {kV8Int32, &read, 0, NULL};
  char16_t* error = v8_object_get(&call, object, u"value", &out);
  int32_t type = v8_object_get_type(isolate, context, object, u"value");
  v8_error_clear(error);
  v8_error_clear(call._error);
  v8_class_template_free(object);
  return error == NULL && type == kV8Int32 ? read : -1;
}
