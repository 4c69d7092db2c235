/* The flat C interface of the shared library v8: handle kinds, packed records, type codes,
 * host callback types and the exported functions. Shared by the library and the console
 * program, and usable from C (C11) as well as C++; it includes nothing but the C library's
 * own headers and no engine header. All records are packed and little-endian. In C++, read
 * and write their unaligned fields with VELMORAN_V8_RECORD_GET / VELMORAN_V8_RECORD_SET.
 *
 * Threads: v8_init runs once, on the process's main thread, before any other call, and
 * v8_cleanup once after the last. An isolate belongs to the thread that made it
 * (v8_isolate_new): every call that takes it, or a context, template, value, cell, resolver
 * or inspector client of it, runs on that thread, and so does every host callback the
 * library makes for it (native callbacks, success and error callbacks, the debugger's message,
 * host-work and terminate callbacks). These may be called from any thread: v8_set_log, the
 * platform record's _alloc and _free, v8_isolate_terminate_execution, and the inspector's
 * v8_debugger_session_new, v8_debugger_session_free, v8_debugger_on_front_message,
 * v8_debugger_wait_for_debugger_client with wait 0 and v8_debugger_wake_host, which only
 * queue work for the isolate's thread; the log callback is called on any thread. */
#ifndef VELMORAN_ENGINE_BRIDGE_V8_API_H
#define VELMORAN_ENGINE_BRIDGE_V8_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <cstring>
#include <type_traits>
#else
#include <assert.h> /* static_assert */
#include <uchar.h>  /* char16_t */
#endif

#if defined(VELMORAN_V8_BUILD)
#define VELMORAN_V8_EXPORT __attribute__((visibility("default")))
#else
#define VELMORAN_V8_EXPORT
#endif

#ifdef __cplusplus
namespace velmoran::v8bridge {
#define VELMORAN_V8_INT32_ENUM enum : int32_t
#else
#define VELMORAN_V8_INT32_ENUM enum
#endif

/* Opaque handle kinds, one distinct pointer type each, so that an isolate, a context or a
 * value given in the wrong place does not compile. Cells are 8-byte blocks holding one
 * persistent handle slot; an object wrapper (V8Persistent) begins with such a slot and serves
 * wherever an object cell does. The exports that free any kind of cell take void*. */
typedef struct velmoran_v8_isolate* V8Isolate;
typedef struct velmoran_v8_context* V8Context;
typedef struct velmoran_v8_object_template* V8ObjectTemplate;
typedef struct velmoran_v8_class_template* V8ClassTemplate;
typedef struct velmoran_v8_function_template* V8FunctionTemplate;
typedef struct velmoran_v8_class_constructor* V8ClassConstructor;
typedef struct velmoran_v8_object* V8Object;
typedef V8Object V8Persistent;
typedef struct velmoran_v8_promise_resolver* V8PromiseResolver;
typedef struct velmoran_v8_value* V8Value;
typedef struct velmoran_v8_function_callback_info* V8FunctionCallbackInfo;
typedef struct velmoran_v8_property_callback_info* V8PropertyCallbackInfo;
typedef struct velmoran_v8_inspector_client* V8InspectorClient;
typedef void* ExternalObject;
typedef void* V8PPersistentExternal;

/* Value type codes of TArg::_v8VType. */
VELMORAN_V8_INT32_ENUM{
  kV8Undefined = 0,
  kV8Boolean = 1,
  kV8Int8 = 2,
  kV8Uint8 = 3,
  kV8Int16 = 4,
  kV8Uint16 = 5,
  kV8Int32 = 6,
  kV8Uint32 = 7,
  kV8Int64 = 8,
  kV8Uint64 = 9,
  kV8Float = 10,
  kV8Double = 11,
  kV8Date = 12,
  kV8String = 101,
  kV8Utf8String = 102,
  kV8String2 = 201,
  kV8Utf8String2 = 202,
  kV8Object = 301,
  kV8PlainObject = 302,
  kV8ClassConstructor = 303,
  kV8Object2 = 304,
  kV8Promise = 305,
  kV8PromiseResolver = 306,
  kV8Function = 307,
  kV8ModuleNamespace = 308,
  kV8Variant = 501,
  kV8Array = 600,
  kV8ArrayBuffer = 601,
  kV8ArrayBufferView = 602,
  kV8TypedArray = 0x100000, /* plus the element code 2..11 */
};

#pragma pack(push, 1)

typedef struct TArg {
  int32_t _v8VType;
  void* _v8VPtr;
  int32_t _v8VSize;
  void* _v8Data;
} TArg;

typedef struct Tv8StackFrameInfo {
  int32_t _frame;
  int32_t _line;
  int32_t _column;
  char16_t* _source_line;
  char16_t* _source_url;
  char16_t* _source;
} Tv8StackFrameInfo;

typedef struct TErrorData {
  int32_t _kind;
  char16_t* _error;
  char16_t* _source_url;
  char16_t* _source_line;
  int32_t _line;
  int32_t _column;
  Tv8StackFrameInfo* _call_stack;
  int32_t _call_stack_size;
  uint8_t _handled;
  uint8_t _own_data;
  uint8_t _action_handler[24];
} TErrorData;

typedef void* (*V8Alloc)(int32_t length);
typedef void (*V8Free)(void* ptr);
typedef void (*SuccessCallback)(V8Value result, void* callback_data);
typedef void (*ErrorCallback)(TErrorData* error_data, void* callback_data);

typedef struct TCallContext {
  V8Isolate _isolate;
  V8Context _context;
  uint8_t _async;
  SuccessCallback _on_success;
  ErrorCallback _on_error;
  void* _call_data;
  char16_t* _error;
} TCallContext;

typedef struct Tv8Platform {
  V8Alloc _alloc;
  V8Free _free;
  int32_t _argc;
  char** _argv;
  char _version[50];
} Tv8Platform;

typedef struct TClassTemplateClassData {
  V8PPersistentExternal _reserved;
  V8ClassTemplate _template;
  V8ClassConstructor _constructor;
  struct TClassTemplateClassData* _base;
  int32_t _context_id;
  int32_t _id;
  const char16_t* _name;
  void* _new;
  void* _free;
  int32_t _flags;
  void* _isolate;
  void* _data;
  int32_t _new_args_count;
  int32_t _new_args_types[10];
} TClassTemplateClassData;

typedef struct TFunctionData {
  V8PPersistentExternal _reserved;
  const char16_t* _name;
  void* _func;
  void* _data;
  int32_t _result_type;
  void* _result_type_template;
  int32_t _args_count;
  int32_t _args_types[10];
} TFunctionData;
typedef TFunctionData TClassTemplateFunctionData;
typedef TFunctionData TClassTemplateStaticFunctionData;

typedef struct TClassTemplatePropertyData {
  V8PPersistentExternal _reserved;
  const char16_t* _name;
  void* _get;
  void* _set;
  int32_t _type;
  void* _type_template;
  void* _data;
} TClassTemplatePropertyData;
typedef TClassTemplatePropertyData TClassTemplateStaticPropertyData;

typedef struct TClassTemplateNamedPropertyData {
  V8PPersistentExternal _reserved;
  void* _get;
  void* _set;
  void* _enum;
  int32_t _type;
  void* _type_template;
  void* _data;
} TClassTemplateNamedPropertyData;

typedef struct TClassTemplateIndexedPropertyData {
  V8PPersistentExternal _reserved;
  void* _get;
  void* _set;
  void* _delete;
  void* _length;
  int32_t _type;
  void* _type_template;
  void* _data;
} TClassTemplateIndexedPropertyData;

#pragma pack(pop)

/* The layouts are binding for the boundary. */
#define VELMORAN_V8_AT(record, field, offset) \
  static_assert(offsetof(record, field) == (offset), #record "." #field " lies at offset " #offset)
#define VELMORAN_V8_SIZE(record, size) static_assert(sizeof(record) == (size), #record " is " #size " bytes")

static_assert(sizeof(void*) == 8, "the boundary records assume 8-byte pointers");
static_assert(sizeof(char16_t) == 2, "texts cross the boundary as UTF-16");

VELMORAN_V8_SIZE(TArg, 24);
VELMORAN_V8_AT(TArg, _v8VType, 0);
VELMORAN_V8_AT(TArg, _v8VPtr, 4);
VELMORAN_V8_AT(TArg, _v8VSize, 12);
VELMORAN_V8_AT(TArg, _v8Data, 16);

VELMORAN_V8_SIZE(TCallContext, 49);
VELMORAN_V8_AT(TCallContext, _isolate, 0);
VELMORAN_V8_AT(TCallContext, _context, 8);
VELMORAN_V8_AT(TCallContext, _async, 16);
VELMORAN_V8_AT(TCallContext, _on_success, 17);
VELMORAN_V8_AT(TCallContext, _on_error, 25);
VELMORAN_V8_AT(TCallContext, _call_data, 33);
VELMORAN_V8_AT(TCallContext, _error, 41);

VELMORAN_V8_SIZE(TErrorData, 74);
VELMORAN_V8_AT(TErrorData, _kind, 0);
VELMORAN_V8_AT(TErrorData, _error, 4);
VELMORAN_V8_AT(TErrorData, _source_url, 12);
VELMORAN_V8_AT(TErrorData, _source_line, 20);
VELMORAN_V8_AT(TErrorData, _line, 28);
VELMORAN_V8_AT(TErrorData, _column, 32);
VELMORAN_V8_AT(TErrorData, _call_stack, 36);
VELMORAN_V8_AT(TErrorData, _call_stack_size, 44);
VELMORAN_V8_AT(TErrorData, _handled, 48);
VELMORAN_V8_AT(TErrorData, _own_data, 49);
VELMORAN_V8_AT(TErrorData, _action_handler, 50);

VELMORAN_V8_SIZE(Tv8StackFrameInfo, 36);
VELMORAN_V8_AT(Tv8StackFrameInfo, _frame, 0);
VELMORAN_V8_AT(Tv8StackFrameInfo, _line, 4);
VELMORAN_V8_AT(Tv8StackFrameInfo, _column, 8);
VELMORAN_V8_AT(Tv8StackFrameInfo, _source_line, 12);
VELMORAN_V8_AT(Tv8StackFrameInfo, _source_url, 20);
VELMORAN_V8_AT(Tv8StackFrameInfo, _source, 28);

VELMORAN_V8_SIZE(Tv8Platform, 78);
VELMORAN_V8_AT(Tv8Platform, _alloc, 0);
VELMORAN_V8_AT(Tv8Platform, _free, 8);
VELMORAN_V8_AT(Tv8Platform, _argc, 16);
VELMORAN_V8_AT(Tv8Platform, _argv, 20);
VELMORAN_V8_AT(Tv8Platform, _version, 28);

VELMORAN_V8_SIZE(TClassTemplateClassData, 128);
VELMORAN_V8_AT(TClassTemplateClassData, _template, 8);
VELMORAN_V8_AT(TClassTemplateClassData, _constructor, 16);
VELMORAN_V8_AT(TClassTemplateClassData, _base, 24);
VELMORAN_V8_AT(TClassTemplateClassData, _context_id, 32);
VELMORAN_V8_AT(TClassTemplateClassData, _id, 36);
VELMORAN_V8_AT(TClassTemplateClassData, _name, 40);
VELMORAN_V8_AT(TClassTemplateClassData, _new, 48);
VELMORAN_V8_AT(TClassTemplateClassData, _free, 56);
VELMORAN_V8_AT(TClassTemplateClassData, _flags, 64);
VELMORAN_V8_AT(TClassTemplateClassData, _isolate, 68);
VELMORAN_V8_AT(TClassTemplateClassData, _data, 76);
VELMORAN_V8_AT(TClassTemplateClassData, _new_args_count, 84);
VELMORAN_V8_AT(TClassTemplateClassData, _new_args_types, 88);

VELMORAN_V8_SIZE(TFunctionData, 88);
VELMORAN_V8_AT(TFunctionData, _name, 8);
VELMORAN_V8_AT(TFunctionData, _func, 16);
VELMORAN_V8_AT(TFunctionData, _data, 24);
VELMORAN_V8_AT(TFunctionData, _result_type, 32);
VELMORAN_V8_AT(TFunctionData, _result_type_template, 36);
VELMORAN_V8_AT(TFunctionData, _args_count, 44);
VELMORAN_V8_AT(TFunctionData, _args_types, 48);

VELMORAN_V8_SIZE(TClassTemplatePropertyData, 52);
VELMORAN_V8_AT(TClassTemplatePropertyData, _name, 8);
VELMORAN_V8_AT(TClassTemplatePropertyData, _get, 16);
VELMORAN_V8_AT(TClassTemplatePropertyData, _set, 24);
VELMORAN_V8_AT(TClassTemplatePropertyData, _type, 32);
VELMORAN_V8_AT(TClassTemplatePropertyData, _type_template, 36);
VELMORAN_V8_AT(TClassTemplatePropertyData, _data, 44);

VELMORAN_V8_SIZE(TClassTemplateNamedPropertyData, 52);
VELMORAN_V8_AT(TClassTemplateNamedPropertyData, _get, 8);
VELMORAN_V8_AT(TClassTemplateNamedPropertyData, _set, 16);
VELMORAN_V8_AT(TClassTemplateNamedPropertyData, _enum, 24);
VELMORAN_V8_AT(TClassTemplateNamedPropertyData, _type, 32);
VELMORAN_V8_AT(TClassTemplateNamedPropertyData, _type_template, 36);
VELMORAN_V8_AT(TClassTemplateNamedPropertyData, _data, 44);

VELMORAN_V8_SIZE(TClassTemplateIndexedPropertyData, 60);
VELMORAN_V8_AT(TClassTemplateIndexedPropertyData, _get, 8);
VELMORAN_V8_AT(TClassTemplateIndexedPropertyData, _set, 16);
VELMORAN_V8_AT(TClassTemplateIndexedPropertyData, _delete, 24);
VELMORAN_V8_AT(TClassTemplateIndexedPropertyData, _length, 32);
VELMORAN_V8_AT(TClassTemplateIndexedPropertyData, _type, 40);
VELMORAN_V8_AT(TClassTemplateIndexedPropertyData, _type_template, 44);
VELMORAN_V8_AT(TClassTemplateIndexedPropertyData, _data, 52);

/* Host callbacks (see the class-template and debugger exports for their use). */
typedef void (*FunctionCallback)(V8FunctionCallbackInfo info, void* context_data, void* callback_data);
typedef ExternalObject (*ObjectNewCallback)(V8Persistent v8obj, V8FunctionCallbackInfo info,
                                            const char16_t* class_name, void* context_data, void* data);
typedef void (*ObjectFreeCallback)(ExternalObject obj);
typedef void (*ObjectFunctionCallback)(ExternalObject obj, V8FunctionCallbackInfo info, void* context_data,
                                       void* data);
typedef void (*ObjectStaticFunctionCallback)(V8FunctionCallbackInfo info, void* context_data, void* data);
typedef void (*ObjectPropertyGetCallback)(ExternalObject obj, V8PropertyCallbackInfo info, void* context_data,
                                          void* data);
typedef void (*ObjectPropertySetCallback)(ExternalObject obj, V8PropertyCallbackInfo info, V8Value value,
                                          void* context_data, void* data);
typedef void (*ObjectStaticPropertyGetCallback)(V8PropertyCallbackInfo info, void* context_data, void* data);
typedef void (*ObjectStaticPropertySetCallback)(V8PropertyCallbackInfo info, V8Value value, void* context_data,
                                                void* data);
typedef void (*ObjectNamedPropertyGetCallback)(ExternalObject obj, const char16_t* name, V8PropertyCallbackInfo info,
                                               void* context_data, void* data);
typedef void (*ObjectNamedPropertySetCallback)(ExternalObject obj, const char16_t* name, V8PropertyCallbackInfo info,
                                               V8Value value, void* context_data, void* data);
typedef void (*ObjectNamedPropertyEnumCallback)(ExternalObject obj, V8PropertyCallbackInfo info, void* context_data,
                                                void* data);
typedef void (*ObjectIndexedPropertyGetCallback)(ExternalObject obj, int32_t idx, V8PropertyCallbackInfo info,
                                                 void* context_data, void* data);
typedef void (*ObjectIndexedPropertySetCallback)(ExternalObject obj, int32_t idx, V8PropertyCallbackInfo info,
                                                 V8Value value, void* context_data, void* data);
typedef void (*ObjectIndexedPropertyDeleteCallback)(ExternalObject obj, int32_t idx, V8PropertyCallbackInfo info,
                                                    void* context_data, void* data);
typedef int32_t (*ObjectIndexedPropertyLengthCallback)(ExternalObject obj, V8PropertyCallbackInfo info,
                                                       void* context_data, void* data);
typedef void (*DebuggerMessageCallback)(int32_t session, const char16_t* text, int32_t length, void* data);
/* Runs the host's own work (its main-thread queue) on the isolate's thread while it waits
 * for a debugger client; asked for with v8_debugger_wake_host. */
typedef void (*DebuggerHostWorkCallback)(void* data);
/* Ends the program (with the exit code given) when a front end sends "#Debugger.terminate".
 * A client without one ends the process with kV8DebuggerTerminatedExitCode: the front end
 * asked for the end, so it is no failure of the program. */
typedef void (*DebuggerTerminateCallback)(int32_t exit_code, void* data);
VELMORAN_V8_INT32_ENUM{kV8DebuggerTerminatedExitCode = 0};
/* Receives the library's own log lines and the engine's warnings (kind 0 information, 2 error,
 * as in TErrorData), on any thread. */
typedef void (*LogCallback)(int32_t kind, const char* text, void* data);

#ifdef __cplusplus
extern "C" {
#endif


/* Process, platform and isolates. v8_init keeps the host's own handling of SIGINT, SIGTERM and
   SIGHUP (a handler, or ignored) and the calling thread's signal mask (SIGUSR1 added); a stop
   signal that arrives during Node.js's set-up is handed to the host once v8_init returns, when
   the process's main thread calls it. Host arguments (_argc, _argv) that hold "-allow-fs-read"
   or "-allow-fs-write" (any letter case, with a path or without) make it answer 0 and log why:
   this engine cannot confine file access, and never runs unconfined when asked to. */
VELMORAN_V8_EXPORT uint8_t v8_init(Tv8Platform* platform);
/* Where the library's log lines go from now on; null: standard error (the default). */
VELMORAN_V8_EXPORT void v8_set_log(LogCallback callback, void* data);
VELMORAN_V8_EXPORT void v8_cleanup(void);
VELMORAN_V8_EXPORT V8Isolate v8_isolate_new(void);
VELMORAN_V8_EXPORT void v8_isolate_free(V8Isolate isolate);
VELMORAN_V8_EXPORT void v8_isolate_enter(V8Isolate isolate);
VELMORAN_V8_EXPORT void v8_isolate_leave(V8Isolate isolate);
VELMORAN_V8_EXPORT int64_t v8_isolate_adjust_amount_of_external_allocated_memory(V8Isolate isolate,
                                                                                int64_t change_in_bytes);
/* Ends the script running in the isolate at its next check, as an uncatchable error (the
 * call that ran it fails, its error text empty). The one isolate call that
 * may come from any thread. */
VELMORAN_V8_EXPORT void v8_isolate_terminate_execution(V8Isolate isolate);
/* On the isolate's thread, once the ended script has unwound: scripts run again, and a
 * request that no script has taken yet is dropped. */
VELMORAN_V8_EXPORT void v8_isolate_resume_execution(V8Isolate isolate);

/* Contexts, global template, scripts and modules. */
VELMORAN_V8_EXPORT V8ObjectTemplate v8_object_template_new(V8Isolate isolate, int32_t internal_field_count);
VELMORAN_V8_EXPORT void v8_object_template_free(void* cell);
VELMORAN_V8_EXPORT void v8_global_add_class(V8Isolate isolate, V8ObjectTemplate global, const char16_t* name,
                                             V8ClassTemplate class_template);
VELMORAN_V8_EXPORT void v8_global_add_function(V8Isolate isolate, V8ObjectTemplate global, const char16_t* name,
                                                V8FunctionTemplate function_template);
VELMORAN_V8_EXPORT void v8_global_add_constant(V8Isolate isolate, V8ObjectTemplate global, const char16_t* name,
                                             TArg* value);
VELMORAN_V8_EXPORT V8Context v8_context_new(V8Isolate isolate, int32_t context_id, V8ObjectTemplate global,
                                          ErrorCallback error_callback, void* callback_data);
VELMORAN_V8_EXPORT void v8_context_free(V8Isolate isolate, V8Context context);
VELMORAN_V8_EXPORT void v8_context_enter(V8Isolate isolate, V8Context context);
VELMORAN_V8_EXPORT void v8_context_leave(V8Isolate isolate, V8Context context);
VELMORAN_V8_EXPORT V8Object v8_global_object(V8Isolate isolate, V8Context context);
VELMORAN_V8_EXPORT uint8_t v8_compile(TCallContext* call, const char16_t* script_name, const char16_t* source);
VELMORAN_V8_EXPORT uint8_t v8_eval_script(TCallContext* call, const char16_t* script_name, const char16_t* source,
                                        TArg* result);
VELMORAN_V8_EXPORT uint8_t v8_eval_module(TCallContext* call, const char16_t* script_name, const char16_t* source,
                                        TArg* result);

/* Values, errors and stacks. */
VELMORAN_V8_EXPORT char16_t* v8_value_get(V8Isolate isolate, V8Context context, void* ignored, V8Value value,
                                        TArg* arg);
VELMORAN_V8_EXPORT int32_t v8_value_get_type(V8Isolate isolate, V8Context context, void* ignored, V8Value value);
VELMORAN_V8_EXPORT void v8_value_clear(TArg* arg);
VELMORAN_V8_EXPORT void v8_error_clear(char16_t* text);
VELMORAN_V8_EXPORT void v8_error_data_clear(TErrorData* error_data);
VELMORAN_V8_EXPORT int32_t v8_stack_info_get(V8Isolate isolate, int32_t max_frames, Tv8StackFrameInfo* frames);
VELMORAN_V8_EXPORT void v8_stack_info_clear(int32_t count, Tv8StackFrameInfo* frames);
VELMORAN_V8_EXPORT void v8_class_template_free(void* cell);

/* Objects. */
VELMORAN_V8_EXPORT V8Object v8_object_new(V8Isolate isolate, V8Context context, V8ClassTemplate class_template,
                                     V8ClassConstructor constructor, ExternalObject host,
                                     TClassTemplateClassData* class_data, int32_t flags);
VELMORAN_V8_EXPORT char16_t* v8_object_get(TCallContext* call, V8Object object, const char16_t* name, TArg* arg);
VELMORAN_V8_EXPORT void v8_object_set(TCallContext* call, V8Object object, const char16_t* name, TArg* arg);
VELMORAN_V8_EXPORT int32_t v8_object_get_type(V8Isolate isolate, V8Context context, V8Object object,
                                            const char16_t* name);
VELMORAN_V8_EXPORT uint8_t v8_object_function_call(TCallContext* call, V8Object object, const char16_t* name,
                                                 TArg* result, int32_t count, TArg* const* args);
VELMORAN_V8_EXPORT void v8_object_make_weak(V8Isolate isolate, void* ignored, V8Object object, uint8_t weak);
VELMORAN_V8_EXPORT void v8_object_seal(V8Isolate isolate, V8Context context, V8Object object);
VELMORAN_V8_EXPORT ExternalObject v8_object_unwrap(V8Isolate isolate, V8Object object);
VELMORAN_V8_EXPORT int32_t v8_object_count(void* ignored1, void* ignored2);

/* Arrays. */
VELMORAN_V8_EXPORT V8Object v8_array_new(V8Isolate isolate, V8Context context, int32_t length);
VELMORAN_V8_EXPORT uint32_t v8_array_length(V8Isolate isolate, void* ignored, V8Object array);
VELMORAN_V8_EXPORT char16_t* v8_array_get(V8Isolate isolate, V8Context context, V8Object array, uint32_t index,
                                        TArg* arg);
VELMORAN_V8_EXPORT void v8_array_set(V8Isolate isolate, V8Context context, V8Object array, uint32_t index,
                                   TArg* arg);

/* Functions and the running native callback. */
VELMORAN_V8_EXPORT uint8_t v8_function_call(TCallContext* call, V8Object receiver, V8Object function, TArg* result,
                                          int32_t count, TArg* const* args);
VELMORAN_V8_EXPORT uint8_t v8_constructor_call(TCallContext* call, V8ClassConstructor constructor, TArg* result,
                                             int32_t count, TArg* const* args);
VELMORAN_V8_EXPORT int32_t v8_function_argument_count(V8FunctionCallbackInfo info);
VELMORAN_V8_EXPORT char16_t* v8_function_argument_get(V8Isolate isolate, V8Context context,
                                                    V8FunctionCallbackInfo info, int32_t index, TArg* arg);
VELMORAN_V8_EXPORT int32_t v8_function_argument_get_type(V8Isolate isolate, V8Context context,
                                                       V8FunctionCallbackInfo info, int32_t index);
VELMORAN_V8_EXPORT char16_t* v8_function_this_get(V8Isolate isolate, V8Context context, V8FunctionCallbackInfo info,
                                                TArg* arg);
VELMORAN_V8_EXPORT void v8_function_result_set(V8Isolate isolate, V8Context context, V8FunctionCallbackInfo info,
                                             TArg* arg);
VELMORAN_V8_EXPORT V8PromiseResolver v8_function_result_promise_resolver(V8FunctionCallbackInfo info);
/* The buffers hold 260 UTF-16 units; the name is cut so that a terminator always remains. */
VELMORAN_V8_EXPORT void v8_function_script_name_or_source_url(V8Isolate isolate, void* ignored, char16_t* buffer);
VELMORAN_V8_EXPORT void v8_function_script_name_or_source_path(V8Isolate isolate, V8Context context,
                                                             char16_t* buffer);

/* Promises and exceptions. */
VELMORAN_V8_EXPORT V8PromiseResolver v8_promise_resolver_new(V8Isolate isolate, V8Context context);
VELMORAN_V8_EXPORT V8Object v8_promise_resolver_get(V8Isolate isolate, V8Context context,
                                                  V8PromiseResolver resolver);
VELMORAN_V8_EXPORT void v8_promise_resolve(V8Isolate isolate, V8Context context, V8PromiseResolver resolver,
                                         TArg* arg, uint8_t free_resolver);
VELMORAN_V8_EXPORT void v8_promise_reject(V8Isolate isolate, V8Context context, V8PromiseResolver resolver,
                                        const char16_t* text, uint8_t free_resolver);
/* type: 1 RangeError, 2 ReferenceError, 3 SyntaxError, 4 TypeError, any other value Error. */
VELMORAN_V8_EXPORT void v8_throw_exception(V8Isolate isolate, int32_t type, const char16_t* text);

/* Class templates and global function templates. An isolate of null selects the calling */
/* thread's current isolate. The registration records must stay at their address for as long */
/* as the template may be called. */
VELMORAN_V8_EXPORT V8ClassTemplate v8_class_template_new(V8Isolate isolate, TClassTemplateClassData* class_data);
VELMORAN_V8_EXPORT void v8_class_template_inherit(V8Isolate isolate, V8ClassTemplate class_template,
                                                V8ClassTemplate parent);
VELMORAN_V8_EXPORT void v8_class_template_method(V8Isolate isolate, V8ClassTemplate class_template,
                                               TClassTemplateFunctionData* record, uint8_t hidden);
VELMORAN_V8_EXPORT void v8_class_template_static_method(V8Isolate isolate, V8ClassTemplate class_template,
                                                      TClassTemplateStaticFunctionData* record, uint8_t hidden);
VELMORAN_V8_EXPORT void v8_class_template_property(V8Isolate isolate, V8ClassTemplate class_template,
                                                 TClassTemplatePropertyData* record, uint8_t hidden);
VELMORAN_V8_EXPORT void v8_class_template_static_property(V8Isolate isolate, V8ClassTemplate class_template,
                                                        TClassTemplateStaticPropertyData* record);
VELMORAN_V8_EXPORT void v8_class_template_named_property(V8Isolate isolate, V8ClassTemplate class_template,
                                                       TClassTemplateNamedPropertyData* record);
VELMORAN_V8_EXPORT void v8_class_template_indexed_property(V8Isolate isolate, V8ClassTemplate class_template,
                                                         TClassTemplateIndexedPropertyData* record);
VELMORAN_V8_EXPORT void v8_class_template_const(V8Isolate isolate, V8ClassTemplate class_template,
                                              const char16_t* name, TArg* value);
VELMORAN_V8_EXPORT V8ClassConstructor v8_class_template_get(V8Isolate isolate, V8Context context, const char16_t* name);
VELMORAN_V8_EXPORT V8FunctionTemplate v8_function_template_new(V8Isolate isolate, TFunctionData* record);

/* Callback-side access inside accessor and interceptor callbacks. */
VELMORAN_V8_EXPORT char16_t* v8_property_this_get(V8Isolate isolate, V8Context context, V8PropertyCallbackInfo info,
                                                TArg* arg);
VELMORAN_V8_EXPORT char16_t* v8_property_value_get(V8Isolate isolate, V8Context context, void* ignored,
                                                 V8Value value, TArg* arg);
VELMORAN_V8_EXPORT int32_t v8_property_value_get_type(V8Isolate isolate, V8Context context, void* ignored,
                                                    V8Value value);
VELMORAN_V8_EXPORT void v8_property_value_set(V8Isolate isolate, V8Context context, V8PropertyCallbackInfo info,
                                            TArg* arg);
VELMORAN_V8_EXPORT void v8_property_enums_set(V8Isolate isolate, V8Context context, V8PropertyCallbackInfo info,
                                            const char16_t* const* names, int32_t count);

/* Message pump. */
VELMORAN_V8_EXPORT void v8_process_messages(V8Isolate isolate, V8Context context, int32_t passes);
/* The same pump; answers 1 when the engine had work (tasks ran, or its event loop is still
   alive: timers, sockets, files), 0 when it was idle or the call failed. */
VELMORAN_V8_EXPORT int32_t v8_pump_messages(V8Isolate isolate, V8Context context, int32_t passes);
/* Between pumps, on the isolate's thread: blocks until the isolate's event loop has
   something to run (a due timer, I/O, a task handed over by another thread, a debugger
   message), the host's descriptor wake_fd (-1: none) is readable, or timeout_ms passed (-1:
   no limit but the loop's next timer). Returns at once when script code ran since the last
   pump left the loop settled. Runs no script code. Answers 1 when woken, 0 at the time-out
   or when the call failed (among them a wake_fd that is not an open descriptor, below -1
   included: then at once). */
VELMORAN_V8_EXPORT int32_t v8_wait_for_events(V8Isolate isolate, int32_t wake_fd, int32_t timeout_ms);

/* The inspector of a context. v8_debugger_new and v8_debugger_free run on the isolate's
 * thread; session_new, session_free, on_front_message, wait_for_debugger_client with wait
 * false and wake_host may be called from any thread and only queue. */
VELMORAN_V8_EXPORT V8InspectorClient v8_debugger_new(V8Isolate isolate, V8Context context,
                                                     DebuggerMessageCallback callback, void* data);
VELMORAN_V8_EXPORT void v8_debugger_free(V8Isolate isolate, V8Context context, V8InspectorClient client);
VELMORAN_V8_EXPORT void v8_debugger_session_new(V8InspectorClient client, int32_t session);
VELMORAN_V8_EXPORT void v8_debugger_session_free(V8InspectorClient client, int32_t session);
VELMORAN_V8_EXPORT void v8_debugger_on_front_message(V8InspectorClient client, int32_t session,
                                                     const char16_t* text, int32_t length);
VELMORAN_V8_EXPORT uint8_t v8_debugger_wait_for_debugger_client(V8InspectorClient client, uint8_t wait);
VELMORAN_V8_EXPORT void v8_debugger_set_host_work(V8InspectorClient client, DebuggerHostWorkCallback callback,
                                                  void* data);
VELMORAN_V8_EXPORT void v8_debugger_wake_host(V8InspectorClient client);
VELMORAN_V8_EXPORT void v8_debugger_set_terminate(V8InspectorClient client, DebuggerTerminateCallback callback,
                                                  void* data);


#ifdef __cplusplus
} /* extern "C" */

/* Reads or writes one field of a packed record through memcpy, so that an unaligned field
 * never becomes an unaligned access: VELMORAN_V8_RECORD_GET(call, _on_error),
 * VELMORAN_V8_RECORD_SET(call, _error, text). */
template <class F>
inline F LoadField(const void* record, size_t offset) {
  F value;
  std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof(F));
  return value;
}
template <class F>
inline void StoreField(void* record, size_t offset, const F& value) {
  std::memcpy(static_cast<char*>(record) + offset, &value, sizeof(F));
}

}  // namespace velmoran::v8bridge

#define VELMORAN_V8_RECORD_TYPE(rec) std::remove_cv_t<std::remove_reference_t<decltype(*(rec))>>
#define VELMORAN_V8_RECORD_GET(rec, field)                                           \
  ::velmoran::v8bridge::LoadField<decltype(VELMORAN_V8_RECORD_TYPE(rec)::field)>( \
      (rec), offsetof(VELMORAN_V8_RECORD_TYPE(rec), field))
#define VELMORAN_V8_RECORD_SET(rec, field, value)                                     \
  ::velmoran::v8bridge::StoreField<decltype(VELMORAN_V8_RECORD_TYPE(rec)::field)>( \
      (rec), offsetof(VELMORAN_V8_RECORD_TYPE(rec), field), (value))
#endif /* __cplusplus */

#endif /* VELMORAN_ENGINE_BRIDGE_V8_API_H */
