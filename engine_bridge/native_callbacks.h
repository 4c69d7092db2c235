// The library's native callbacks behind every registered template: they find the registration
// record again, check the argument count, find the host object behind the receiver and call
// the host.
//
// Threads: the isolate's thread; whether records may be read from their externals directly is
// one process-wide atomic verdict, which each new record checks.
#pragma once

#include <v8.h>

namespace velmoran::v8bridge {

// The data of a template that dispatches to the host: an External of its registration record,
// which must outlive the template. The dispatchers read the record back on every call.
v8::Local<v8::External> RecordData(v8::Isolate* isolate, void* record);

// Class constructor (TClassTemplateClassData).
void ConstructorDispatch(const v8::FunctionCallbackInfo<v8::Value>& info);
// Class method (TClassTemplateFunctionData).
void MethodDispatch(const v8::FunctionCallbackInfo<v8::Value>& info);
// Global function and static method (TFunctionData, TClassTemplateStaticFunctionData).
void FunctionDispatch(const v8::FunctionCallbackInfo<v8::Value>& info);

// Accessors (TClassTemplatePropertyData, TClassTemplateStaticPropertyData).
void InstanceGetterDispatch(v8::Local<v8::Name> name, const v8::PropertyCallbackInfo<v8::Value>& info);
void InstanceSetterDispatch(v8::Local<v8::Name> name, v8::Local<v8::Value> value,
                            const v8::PropertyCallbackInfo<void>& info);
void StaticGetterDispatch(v8::Local<v8::Name> name, const v8::PropertyCallbackInfo<v8::Value>& info);
void StaticSetterDispatch(v8::Local<v8::Name> name, v8::Local<v8::Value> value,
                          const v8::PropertyCallbackInfo<void>& info);

// Named interceptor (TClassTemplateNamedPropertyData).
void NamedGetterDispatch(v8::Local<v8::Name> name, const v8::PropertyCallbackInfo<v8::Value>& info);
void NamedSetterDispatch(v8::Local<v8::Name> name, v8::Local<v8::Value> value,
                         const v8::PropertyCallbackInfo<v8::Value>& info);
void NamedEnumeratorDispatch(const v8::PropertyCallbackInfo<v8::Array>& info);

// Indexed interceptor and "length" (TClassTemplateIndexedPropertyData).
void IndexedGetterDispatch(uint32_t index, const v8::PropertyCallbackInfo<v8::Value>& info);
void IndexedSetterDispatch(uint32_t index, v8::Local<v8::Value> value,
                           const v8::PropertyCallbackInfo<v8::Value>& info);
void IndexedDeleterDispatch(uint32_t index, const v8::PropertyCallbackInfo<v8::Boolean>& info);
void IndexedEnumeratorDispatch(const v8::PropertyCallbackInfo<v8::Array>& info);
void LengthGetterDispatch(v8::Local<v8::Name> name, const v8::PropertyCallbackInfo<v8::Value>& info);

}  // namespace velmoran::v8bridge
