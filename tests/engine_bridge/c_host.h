/* The functions of the C host (c_host.c), for the C++ tests. */
#ifndef VELMORAN_TESTS_ENGINE_BRIDGE_C_HOST_H
#define VELMORAN_TESTS_ENGINE_BRIDGE_C_HOST_H

#include "engine_bridge/v8_api.h"

#ifdef __cplusplus
extern "C" {
using velmoran::v8bridge::V8Context;
using velmoran::v8bridge::V8Isolate;
#endif

/* Evaluates source (an expression of a 32-bit integer) in the context; -1 when it fails. */
int32_t CHostEvaluate(V8Isolate isolate, V8Context context, const char16_t* source);
/* Stores the number in a new plain object and reads it back; -1 when a step fails. */
int32_t CHostObjectRoundTrip(V8Isolate isolate, V8Context context, int32_t stored);

#ifdef __cplusplus
}
#endif

#endif
