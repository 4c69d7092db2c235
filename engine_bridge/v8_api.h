// The flat C interface of the shared library v8: handle kinds, packed records, type codes,
// host callback types and the exported functions. Shared by the library and the console
// program; plain C/C++ types only (no engine headers). All records are packed and
// little-endian; read and write their unaligned fields with memcpy (see RecordGet/RecordSet).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(VELMORAN_V8_BUILD)
#define V8_BRIDGE_EXPORT __attribute__((visibility("default")))
#else
#define V8_BRIDGE_EXPORT
#endif

namespace velmoran::v8bridge {

// Opaque handle kinds. Cells are 8-byte blocks holding one persistent handle slot; an
// object wrapper (V8Persistent) begins with such a slot and serves wherever a cell does.
using V8Isolate = void*;
using V8Context = void*;
using V8ObjectTemplate = void*;
using V8ClassTemplate = void*;
using V8FunctionTemplate = void*;
using V8ClassConstructor = void*;
using V8Object = void*;
using V8Persistent = void*;
using V8PromiseResolver = void*;
using V8Value = void*;
using V8FunctionCallbackInfo = void*;
using V8PropertyCallbackInfo = void*;
using V8InspectorClient = void*;
using ExternalObject = void*;
using V8PPersistentExternal = void*;

// Value type codes of TArg::_v8VType.
enum : int32_t {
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
  kV8TypedArray = 0x100000,  // plus the element code 2..11
};

#pragma pack(push, 1)

struct TArg {
  int32_t _v8VType;
  void* _v8VPtr;
  int32_t _v8VSize;
  void* _v8Data;
};

struct Tv8StackFrameInfo {
  int32_t _frame;
  int32_t _line;
  int32_t _column;
  char16_t* _source_line;
  char16_t* _source_url;
  char16_t* _source;
};

struct TErrorData {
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
};

using V8Alloc = void* (*)(int32_t length);
using V8Free = void (*)(void* ptr);
using SuccessCallback = void (*)(V8Value result, void* callback_data);
using ErrorCallback = void (*)(TErrorData* error_data, void* callback_data);

struct TCallContext {
  V8Isolate _isolate;
  V8Context _context;
  uint8_t _async;
  SuccessCallback _on_success;
  ErrorCallback _on_error;
  void* _call_data;
  char16_t* _error;
};

struct Tv8Platform {
  V8Alloc _alloc;
  V8Free _free;
  int32_t _argc;
  char** _argv;
  char _version[50];
};

struct TClassTemplateClassData {
  V8PPersistentExternal _reserved;
  V8ClassTemplate _template;
  V8ClassConstructor _constructor;
  TClassTemplateClassData* _base;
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
};

struct TFunctionData {
  V8PPersistentExternal _reserved;
  const char16_t* _name;
  void* _func;
  void* _data;
  int32_t _result_type;
  void* _result_type_template;
  int32_t _args_count;
  int32_t _args_types[10];
};
using TClassTemplateFunctionData = TFunctionData;
using TClassTemplateStaticFunctionData = TFunctionData;

struct TClassTemplatePropertyData {
  V8PPersistentExternal _reserved;
  const char16_t* _name;
  void* _get;
  void* _set;
  int32_t _type;
  void* _type_template;
  void* _data;
};
using TClassTemplateStaticPropertyData = TClassTemplatePropertyData;

struct TClassTemplateNamedPropertyData {
  V8PPersistentExternal _reserved;
  void* _get;
  void* _set;
  void* _enum;
  int32_t _type;
  void* _type_template;
  void* _data;
};

struct TClassTemplateIndexedPropertyData {
  V8PPersistentExternal _reserved;
  void* _get;
  void* _set;
  void* _delete;
  void* _length;
  int32_t _type;
  void* _type_template;
  void* _data;
};

#pragma pack(pop)

static_assert(sizeof(void*) == 8, "the boundary records assume 8-byte pointers");

static_assert(sizeof(TArg) == 24);
static_assert(offsetof(TArg, _v8VType) == 0 && offsetof(TArg, _v8VPtr) == 4);
static_assert(offsetof(TArg, _v8VSize) == 12 && offsetof(TArg, _v8Data) == 16);

static_assert(sizeof(TCallContext) == 49);
static_assert(offsetof(TCallContext, _isolate) == 0 && offsetof(TCallContext, _context) == 8);
static_assert(offsetof(TCallContext, _async) == 16 && offsetof(TCallContext, _on_success) == 17);
static_assert(offsetof(TCallContext, _on_error) == 25 && offsetof(TCallContext, _call_data) == 33);
static_assert(offsetof(TCallContext, _error) == 41);

static_assert(sizeof(TErrorData) == 74);
static_assert(offsetof(TErrorData, _kind) == 0 && offsetof(TErrorData, _error) == 4);
static_assert(offsetof(TErrorData, _source_url) == 12 && offsetof(TErrorData, _source_line) == 20);
static_assert(offsetof(TErrorData, _line) == 28 && offsetof(TErrorData, _column) == 32);
static_assert(offsetof(TErrorData, _call_stack) == 36 && offsetof(TErrorData, _call_stack_size) == 44);
static_assert(offsetof(TErrorData, _handled) == 48 && offsetof(TErrorData, _own_data) == 49);
static_assert(offsetof(TErrorData, _action_handler) == 50);

static_assert(sizeof(Tv8StackFrameInfo) == 36);
static_assert(offsetof(Tv8StackFrameInfo, _frame) == 0 && offsetof(Tv8StackFrameInfo, _line) == 4);
static_assert(offsetof(Tv8StackFrameInfo, _column) == 8);
static_assert(offsetof(Tv8StackFrameInfo, _source_line) == 12);
static_assert(offsetof(Tv8StackFrameInfo, _source_url) == 20);
static_assert(offsetof(Tv8StackFrameInfo, _source) == 28);

static_assert(sizeof(Tv8Platform) == 78);
static_assert(offsetof(Tv8Platform, _alloc) == 0 && offsetof(Tv8Platform, _free) == 8);
static_assert(offsetof(Tv8Platform, _argc) == 16 && offsetof(Tv8Platform, _argv) == 20);
static_assert(offsetof(Tv8Platform, _version) == 28);

static_assert(sizeof(TClassTemplateClassData) == 128);
static_assert(offsetof(TClassTemplateClassData, _template) == 8);
static_assert(offsetof(TClassTemplateClassData, _constructor) == 16);
static_assert(offsetof(TClassTemplateClassData, _base) == 24);
static_assert(offsetof(TClassTemplateClassData, _context_id) == 32);
static_assert(offsetof(TClassTemplateClassData, _id) == 36);
static_assert(offsetof(TClassTemplateClassData, _name) == 40);
static_assert(offsetof(TClassTemplateClassData, _new) == 48);
static_assert(offsetof(TClassTemplateClassData, _free) == 56);
static_assert(offsetof(TClassTemplateClassData, _flags) == 64);
static_assert(offsetof(TClassTemplateClassData, _isolate) == 68);
static_assert(offsetof(TClassTemplateClassData, _data) == 76);
static_assert(offsetof(TClassTemplateClassData, _new_args_count) == 84);
static_assert(offsetof(TClassTemplateClassData, _new_args_types) == 88);

static_assert(sizeof(TFunctionData) == 88);
static_assert(offsetof(TFunctionData, _name) == 8 && offsetof(TFunctionData, _func) == 16);
static_assert(offsetof(TFunctionData, _data) == 24 && offsetof(TFunctionData, _result_type) == 32);
static_assert(offsetof(TFunctionData, _result_type_template) == 36);
static_assert(offsetof(TFunctionData, _args_count) == 44 && offsetof(TFunctionData, _args_types) == 48);

static_assert(sizeof(TClassTemplatePropertyData) == 52);
static_assert(offsetof(TClassTemplatePropertyData, _name) == 8);
static_assert(offsetof(TClassTemplatePropertyData, _get) == 16);
static_assert(offsetof(TClassTemplatePropertyData, _set) == 24);
static_assert(offsetof(TClassTemplatePropertyData, _type) == 32);
static_assert(offsetof(TClassTemplatePropertyData, _type_template) == 36);
static_assert(offsetof(TClassTemplatePropertyData, _data) == 44);

static_assert(sizeof(TClassTemplateNamedPropertyData) == 52);
static_assert(offsetof(TClassTemplateNamedPropertyData, _get) == 8);
static_assert(offsetof(TClassTemplateNamedPropertyData, _set) == 16);
static_assert(offsetof(TClassTemplateNamedPropertyData, _enum) == 24);
static_assert(offsetof(TClassTemplateNamedPropertyData, _type) == 32);
static_assert(offsetof(TClassTemplateNamedPropertyData, _type_template) == 36);
static_assert(offsetof(TClassTemplateNamedPropertyData, _data) == 44);

static_assert(sizeof(TClassTemplateIndexedPropertyData) == 60);
static_assert(offsetof(TClassTemplateIndexedPropertyData, _get) == 8);
static_assert(offsetof(TClassTemplateIndexedPropertyData, _set) == 16);
static_assert(offsetof(TClassTemplateIndexedPropertyData, _delete) == 24);
static_assert(offsetof(TClassTemplateIndexedPropertyData, _length) == 32);
static_assert(offsetof(TClassTemplateIndexedPropertyData, _type) == 40);
static_assert(offsetof(TClassTemplateIndexedPropertyData, _type_template) == 44);
static_assert(offsetof(TClassTemplateIndexedPropertyData, _data) == 52);

// Reads or writes one field of a packed record through memcpy, so that an unaligned field
// never becomes an unaligned access: V8_RECORD_GET(call, _on_error),
// V8_RECORD_SET(call, _error, text).
template <class F>
inline F LoadField(const void* record, std::size_t offset) {
  F value;
  std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof(F));
  return value;
}
template <class F>
inline void StoreField(void* record, std::size_t offset, const F& value) {
  std::memcpy(static_cast<char*>(record) + offset, &value, sizeof(F));
}
#define V8_RECORD_TYPE(rec) std::remove_cv_t<std::remove_reference_t<decltype(*(rec))>>
#define V8_RECORD_GET(rec, field)                                                      \
  ::velmoran::v8bridge::LoadField<decltype(V8_RECORD_TYPE(rec)::field)>((rec),         \
                                                                        offsetof(V8_RECORD_TYPE(rec), field))
#define V8_RECORD_SET(rec, field, value)                                                          \
  ::velmoran::v8bridge::StoreField<decltype(V8_RECORD_TYPE(rec)::field)>((rec), offsetof(V8_RECORD_TYPE(rec), field), \
                                                                         (value))

// Host callbacks (see the class-template and debugger exports for their use).
using FunctionCallback = void (*)(V8FunctionCallbackInfo info, void* context_data, void* callback_data);
using ObjectNewCallback = ExternalObject (*)(V8Persistent v8obj, V8FunctionCallbackInfo info,
                                             const char16_t* class_name, void* context_data, void* data);
using ObjectFreeCallback = void (*)(ExternalObject obj);
using ObjectFunctionCallback = void (*)(ExternalObject obj, V8FunctionCallbackInfo info, void* context_data,
                                        void* data);
using ObjectStaticFunctionCallback = void (*)(V8FunctionCallbackInfo info, void* context_data, void* data);
using ObjectPropertyGetCallback = void (*)(ExternalObject obj, V8PropertyCallbackInfo info, void* context_data,
                                           void* data);
using ObjectPropertySetCallback = void (*)(ExternalObject obj, V8PropertyCallbackInfo info, V8Value value,
                                           void* context_data, void* data);
using ObjectStaticPropertyGetCallback = void (*)(V8PropertyCallbackInfo info, void* context_data, void* data);
using ObjectStaticPropertySetCallback = void (*)(V8PropertyCallbackInfo info, V8Value value, void* context_data,
                                                 void* data);
using ObjectNamedPropertyGetCallback = void (*)(ExternalObject obj, const char16_t* name,
                                                V8PropertyCallbackInfo info, void* context_data, void* data);
using ObjectNamedPropertySetCallback = void (*)(ExternalObject obj, const char16_t* name,
                                                V8PropertyCallbackInfo info, V8Value value, void* context_data,
                                                void* data);
using ObjectNamedPropertyEnumCallback = void (*)(ExternalObject obj, V8PropertyCallbackInfo info,
                                                 void* context_data, void* data);
using ObjectIndexedPropertyGetCallback = void (*)(ExternalObject obj, int32_t idx, V8PropertyCallbackInfo info,
                                                  void* context_data, void* data);
using ObjectIndexedPropertySetCallback = void (*)(ExternalObject obj, int32_t idx, V8PropertyCallbackInfo info,
                                                  V8Value value, void* context_data, void* data);
using ObjectIndexedPropertyDeleteCallback = void (*)(ExternalObject obj, int32_t idx, V8PropertyCallbackInfo info,
                                                     void* context_data, void* data);
using ObjectIndexedPropertyLengthCallback = int32_t (*)(ExternalObject obj, V8PropertyCallbackInfo info,
                                                        void* context_data, void* data);
using DebuggerMessageCallback = void (*)(int32_t session, const char16_t* text, int32_t length, void* data);

extern "C" {

// Process, platform and isolates.
V8_BRIDGE_EXPORT uint8_t v8_init(Tv8Platform* platform);
V8_BRIDGE_EXPORT void v8_cleanup();
V8_BRIDGE_EXPORT V8Isolate v8_isolate_new();
V8_BRIDGE_EXPORT void v8_isolate_free(V8Isolate isolate);
V8_BRIDGE_EXPORT void v8_isolate_enter(V8Isolate isolate);
V8_BRIDGE_EXPORT void v8_isolate_leave(V8Isolate isolate);
V8_BRIDGE_EXPORT int64_t v8_isolate_adjust_amount_of_external_allocated_memory(V8Isolate isolate,
                                                                                int64_t change_in_bytes);

// Contexts, global template, scripts and modules.
V8_BRIDGE_EXPORT V8ObjectTemplate v8_object_template_new(V8Isolate isolate, int32_t internal_field_count);
V8_BRIDGE_EXPORT void v8_object_template_free(void* cell);
V8_BRIDGE_EXPORT void v8_global_add_class(V8Isolate isolate, V8ObjectTemplate global, const char16_t* name,
                                          void* template_cell);
V8_BRIDGE_EXPORT void v8_global_add_function(V8Isolate isolate, V8ObjectTemplate global, const char16_t* name,
                                             void* template_cell);
V8_BRIDGE_EXPORT void v8_global_add_constant(V8Isolate isolate, V8ObjectTemplate global, const char16_t* name,
                                             TArg* value);
V8_BRIDGE_EXPORT V8Context v8_context_new(V8Isolate isolate, int32_t context_id, V8ObjectTemplate global,
                                          ErrorCallback error_callback, void* callback_data);
V8_BRIDGE_EXPORT void v8_context_free(V8Isolate isolate, V8Context context);
V8_BRIDGE_EXPORT void v8_context_enter(V8Isolate isolate, V8Context context);
V8_BRIDGE_EXPORT void v8_context_leave(V8Isolate isolate, V8Context context);
V8_BRIDGE_EXPORT V8Object v8_global_object(V8Isolate isolate, V8Context context);
V8_BRIDGE_EXPORT uint8_t v8_compile(TCallContext* call, const char16_t* script_name, const char16_t* source);
V8_BRIDGE_EXPORT uint8_t v8_eval_script(TCallContext* call, const char16_t* script_name, const char16_t* source,
                                        TArg* result);
V8_BRIDGE_EXPORT uint8_t v8_eval_module(TCallContext* call, const char16_t* script_name, const char16_t* source,
                                        TArg* result);

// Values, errors and stacks.
V8_BRIDGE_EXPORT char16_t* v8_value_get(V8Isolate isolate, V8Context context, void* ignored, V8Value value,
                                        TArg* arg);
V8_BRIDGE_EXPORT int32_t v8_value_get_type(V8Isolate isolate, V8Context context, void* ignored, V8Value value);
V8_BRIDGE_EXPORT void v8_value_clear(TArg* arg);
V8_BRIDGE_EXPORT void v8_error_clear(char16_t* text);
V8_BRIDGE_EXPORT void v8_error_data_clear(TErrorData* error_data);
V8_BRIDGE_EXPORT int32_t v8_stack_info_get(V8Isolate isolate, int32_t max_frames, Tv8StackFrameInfo* frames);
V8_BRIDGE_EXPORT void v8_stack_info_clear(int32_t count, Tv8StackFrameInfo* frames);
V8_BRIDGE_EXPORT void v8_class_template_free(void* cell);

// Objects.
V8_BRIDGE_EXPORT void* v8_object_new(V8Isolate isolate, V8Context context, V8ClassTemplate class_template,
                                     V8ClassConstructor constructor, ExternalObject host,
                                     TClassTemplateClassData* class_data, int32_t flags);
V8_BRIDGE_EXPORT char16_t* v8_object_get(TCallContext* call, V8Object object, const char16_t* name, TArg* arg);
V8_BRIDGE_EXPORT void v8_object_set(TCallContext* call, V8Object object, const char16_t* name, TArg* arg);
V8_BRIDGE_EXPORT int32_t v8_object_get_type(V8Isolate isolate, V8Context context, V8Object object,
                                            const char16_t* name);
V8_BRIDGE_EXPORT uint8_t v8_object_function_call(TCallContext* call, V8Object object, const char16_t* name,
                                                 TArg* result, int32_t count, TArg* const* args);
V8_BRIDGE_EXPORT void v8_object_make_weak(V8Isolate isolate, void* ignored, V8Object object, uint8_t weak);
V8_BRIDGE_EXPORT void v8_object_seal(V8Isolate isolate, V8Context context, V8Object object);
V8_BRIDGE_EXPORT ExternalObject v8_object_unwrap(V8Isolate isolate, V8Object object);
V8_BRIDGE_EXPORT int32_t v8_object_count(void* ignored1, void* ignored2);

// Arrays.
V8_BRIDGE_EXPORT V8Object v8_array_new(V8Isolate isolate, V8Context context, int32_t length);
V8_BRIDGE_EXPORT uint32_t v8_array_length(V8Isolate isolate, void* ignored, V8Object array);
V8_BRIDGE_EXPORT char16_t* v8_array_get(V8Isolate isolate, V8Context context, V8Object array, uint32_t index,
                                        TArg* arg);
V8_BRIDGE_EXPORT void v8_array_set(V8Isolate isolate, V8Context context, V8Object array, uint32_t index,
                                   TArg* arg);

// Functions and the running native callback.
V8_BRIDGE_EXPORT uint8_t v8_function_call(TCallContext* call, V8Object receiver, V8Object function, TArg* result,
                                          int32_t count, TArg* const* args);
V8_BRIDGE_EXPORT uint8_t v8_constructor_call(TCallContext* call, V8ClassConstructor constructor, TArg* result,
                                             int32_t count, TArg* const* args);
V8_BRIDGE_EXPORT int32_t v8_function_argument_count(V8FunctionCallbackInfo info);
V8_BRIDGE_EXPORT char16_t* v8_function_argument_get(V8Isolate isolate, V8Context context,
                                                    V8FunctionCallbackInfo info, int32_t index, TArg* arg);
V8_BRIDGE_EXPORT int32_t v8_function_argument_get_type(V8Isolate isolate, V8Context context,
                                                       V8FunctionCallbackInfo info, int32_t index);
V8_BRIDGE_EXPORT char16_t* v8_function_this_get(V8Isolate isolate, V8Context context, V8FunctionCallbackInfo info,
                                                TArg* arg);
V8_BRIDGE_EXPORT void v8_function_result_set(V8Isolate isolate, V8Context context, V8FunctionCallbackInfo info,
                                             TArg* arg);
V8_BRIDGE_EXPORT V8PromiseResolver v8_function_result_promise_resolver(V8FunctionCallbackInfo info);
// The buffers hold 260 UTF-16 units; the name is cut so that a terminator always remains.
V8_BRIDGE_EXPORT void v8_function_script_name_or_source_url(V8Isolate isolate, void* ignored, char16_t* buffer);
V8_BRIDGE_EXPORT void v8_function_script_name_or_source_path(V8Isolate isolate, V8Context context,
                                                             char16_t* buffer);

// Promises and exceptions.
V8_BRIDGE_EXPORT V8PromiseResolver v8_promise_resolver_new(V8Isolate isolate, V8Context context);
V8_BRIDGE_EXPORT V8Object v8_promise_resolver_get(V8Isolate isolate, V8Context context,
                                                  V8PromiseResolver resolver);
V8_BRIDGE_EXPORT void v8_promise_resolve(V8Isolate isolate, V8Context context, V8PromiseResolver resolver,
                                         TArg* arg, uint8_t free_resolver);
V8_BRIDGE_EXPORT void v8_promise_reject(V8Isolate isolate, V8Context context, V8PromiseResolver resolver,
                                        const char16_t* text, uint8_t free_resolver);
// type: 1 RangeError, 2 ReferenceError, 3 SyntaxError, 4 TypeError, any other value Error.
V8_BRIDGE_EXPORT void v8_throw_exception(V8Isolate isolate, int32_t type, const char16_t* text);

// Class templates and global function templates. An isolate of null selects the calling
// thread's current isolate. The registration records must stay at their address for as long
// as the template may be called.
V8_BRIDGE_EXPORT V8ClassTemplate v8_class_template_new(V8Isolate isolate, TClassTemplateClassData* class_data);
V8_BRIDGE_EXPORT void v8_class_template_inherit(V8Isolate isolate, V8ClassTemplate class_template,
                                                V8ClassTemplate parent);
V8_BRIDGE_EXPORT void v8_class_template_method(V8Isolate isolate, V8ClassTemplate class_template,
                                               TClassTemplateFunctionData* record, uint8_t hidden);
V8_BRIDGE_EXPORT void v8_class_template_static_method(V8Isolate isolate, V8ClassTemplate class_template,
                                                      TClassTemplateStaticFunctionData* record, uint8_t hidden);
V8_BRIDGE_EXPORT void v8_class_template_property(V8Isolate isolate, V8ClassTemplate class_template,
                                                 TClassTemplatePropertyData* record, uint8_t hidden);
V8_BRIDGE_EXPORT void v8_class_template_static_property(V8Isolate isolate, V8ClassTemplate class_template,
                                                        TClassTemplateStaticPropertyData* record);
V8_BRIDGE_EXPORT void v8_class_template_named_property(V8Isolate isolate, V8ClassTemplate class_template,
                                                       TClassTemplateNamedPropertyData* record);
V8_BRIDGE_EXPORT void v8_class_template_indexed_property(V8Isolate isolate, V8ClassTemplate class_template,
                                                         TClassTemplateIndexedPropertyData* record);
V8_BRIDGE_EXPORT void v8_class_template_const(V8Isolate isolate, V8ClassTemplate class_template,
                                              const char16_t* name, TArg* value);
V8_BRIDGE_EXPORT void* v8_class_template_get(V8Isolate isolate, V8Context context, const char16_t* name);
V8_BRIDGE_EXPORT V8FunctionTemplate v8_function_template_new(V8Isolate isolate, TFunctionData* record);

// Callback-side access inside accessor and interceptor callbacks.
V8_BRIDGE_EXPORT char16_t* v8_property_this_get(V8Isolate isolate, V8Context context, V8PropertyCallbackInfo info,
                                                TArg* arg);
V8_BRIDGE_EXPORT char16_t* v8_property_value_get(V8Isolate isolate, V8Context context, void* ignored,
                                                 V8Value value, TArg* arg);
V8_BRIDGE_EXPORT int32_t v8_property_value_get_type(V8Isolate isolate, V8Context context, void* ignored,
                                                    V8Value value);
V8_BRIDGE_EXPORT void v8_property_value_set(V8Isolate isolate, V8Context context, V8PropertyCallbackInfo info,
                                            TArg* arg);
V8_BRIDGE_EXPORT void v8_property_enums_set(V8Isolate isolate, V8Context context, V8PropertyCallbackInfo info,
                                            const char16_t* const* names, int32_t count);

// Message pump.
V8_BRIDGE_EXPORT void v8_process_messages(V8Isolate isolate, V8Context context, int32_t passes);

}  // extern "C"

}  // namespace velmoran::v8bridge
