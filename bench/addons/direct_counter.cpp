// The benchmark's counter written directly against the V8 API, as a Node.js addon that the
// benchmark loads with process.dlopen into the engine library's own context: add(i) adds the
// 32-bit integer argument to a 64-bit sum and returns the sum as a number. The receiver is
// checked by the method's signature, the host object read from internal field 0.
#include <node.h>

#include <cstdint>

namespace {

struct Counter {
  int64_t sum = 0;
};

void Add(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* counter = static_cast<Counter*>(info.This()->GetAlignedPointerFromInternalField(0));
  v8::Local<v8::Value> arg = info[0];
  int32_t value = arg->IsInt32() ? arg.As<v8::Int32>()->Value()
                                 : arg->Int32Value(info.GetIsolate()->GetCurrentContext()).FromMaybe(0);
  counter->sum += value;
  info.GetReturnValue().Set(static_cast<double>(counter->sum));
}

void New(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // One counter per object, kept for the whole benchmark process.
  info.This()->SetAlignedPointerInInternalField(0, new Counter);
}

}  // namespace

NODE_MODULE_INIT(/* exports, module, context */) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::FunctionTemplate> counter = v8::FunctionTemplate::New(isolate, &New);
  counter->InstanceTemplate()->SetInternalFieldCount(1);
  counter->PrototypeTemplate()->Set(
      isolate, "add",
      v8::FunctionTemplate::New(isolate, &Add, v8::Local<v8::Value>(), v8::Signature::New(isolate, counter)));
  v8::Local<v8::Function> ctor = counter->GetFunction(context).ToLocalChecked();
  exports->Set(context, v8::String::NewFromUtf8Literal(isolate, "Counter"), ctor).Check();
}
