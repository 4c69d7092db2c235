// The benchmark's counter through Node-API, as an addon that the benchmark loads with
// process.dlopen into the engine library's own context: add(i) adds the 32-bit integer
// argument to a 64-bit sum and returns the sum as a number; add2(i, x) adds the 32-bit
// integer and the number and returns the sum as a number.
#include <node_api.h>

#include <cstdint>

namespace {

struct Counter {
  int64_t sum = 0;
  double total = 0;
};

napi_value Add(napi_env env, napi_callback_info info) {
  size_t argc = 1;
  napi_value argv[1];
  napi_value self;
  if (napi_get_cb_info(env, info, &argc, argv, &self, nullptr) != napi_ok) return nullptr;
  void* host = nullptr;
  if (napi_unwrap(env, self, &host) != napi_ok) return nullptr;
  int32_t value = 0;
  if (argc > 0) napi_get_value_int32(env, argv[0], &value);
  auto* counter = static_cast<Counter*>(host);
  counter->sum += value;
  napi_value result;
  if (napi_create_double(env, static_cast<double>(counter->sum), &result) != napi_ok) return nullptr;
  return result;
}

napi_value Add2(napi_env env, napi_callback_info info) {
  size_t argc = 2;
  napi_value argv[2];
  napi_value self;
  if (napi_get_cb_info(env, info, &argc, argv, &self, nullptr) != napi_ok) return nullptr;
  void* host = nullptr;
  if (napi_unwrap(env, self, &host) != napi_ok) return nullptr;
  int32_t value = 0;
  double amount = 0;
  if (argc > 0) napi_get_value_int32(env, argv[0], &value);
  if (argc > 1) napi_get_value_double(env, argv[1], &amount);
  auto* counter = static_cast<Counter*>(host);
  counter->total += value + amount;
  napi_value result;
  if (napi_create_double(env, counter->total, &result) != napi_ok) return nullptr;
  return result;
}

void Delete(napi_env, void* data, void*) {
  delete static_cast<Counter*>(data);
}

napi_value New(napi_env env, napi_callback_info info) {
  napi_value self;
  if (napi_get_cb_info(env, info, nullptr, nullptr, &self, nullptr) != napi_ok) return nullptr;
  auto* counter = new Counter;
  if (napi_wrap(env, self, counter, &Delete, nullptr, nullptr) != napi_ok) {
    delete counter;
    return nullptr;
  }
  return self;
}

napi_value Init(napi_env env, napi_value exports) {
  napi_property_descriptor methods[] = {
      {"add", nullptr, &Add, nullptr, nullptr, nullptr, napi_default, nullptr},
      {"add2", nullptr, &Add2, nullptr, nullptr, nullptr, napi_default, nullptr},
  };
  napi_value counter;
  if (napi_define_class(env, "Counter", NAPI_AUTO_LENGTH, &New, nullptr, 2, methods, &counter) != napi_ok ||
      napi_set_named_property(env, exports, "Counter", counter) != napi_ok)
    return nullptr;
  return exports;
}

}  // namespace

NAPI_MODULE(NODE_GYP_MODULE_NAME, Init)
