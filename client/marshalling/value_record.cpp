/*
 * Moves numbers, dates, objects and array elements between native values and the slots of a value
 * record, steered by the engine's type codes. Outgoing numbers enter through the store function of
 * their own kind (signed, unsigned or floating), which handles the codes where that kind matters
 * and passes the rest down to StoreScalarInt; the load functions mirror this over LoadScalarInt.
 * Host pointers become objects through HostObject, and RequireInstance readies objects on their
 * way out. Lists are made by NewArray and then filled one StoreElement at a time. No state is kept
 * between calls.
 */
#include "client/marshalling/value_record.h"

#include "client/binding/templates/class_template.h"

namespace velmoran::value_record {

namespace {

// Copies bytes instead of casting the pointer, so neither the alignment nor the declared type of
// the buffer matters. Only sizeof value bytes change; the others keep what was there.
template <class N>
void Put(void* buffer, N value) noexcept {
  std::memcpy(buffer, &value, sizeof value);
}
template <class N>
N Take(const void* buffer) noexcept {
  N value;
  std::memcpy(&value, buffer, sizeof value);
  return value;
}

}  // namespace

int64_t DateToTimeValue(TDateTime value) { return IsNoDate(value) ? 0 : DateTimeToJSTime(value); }

TDateTime TimeValueToDate(int64_t ms) noexcept { return JSTimeToDateTime(static_cast<double>(ms)); }

// Rests on the scalar codes being consecutive from kV8Boolean to kV8Date.
bool IsScalarCode(int32_t code) noexcept { return code >= v8bridge::kV8Boolean && code <= v8bridge::kV8Date; }

bool IsHandleCode(int32_t code) noexcept {
  switch (code) {
    case v8bridge::kV8PlainObject: case v8bridge::kV8ClassConstructor: case v8bridge::kV8Promise: case v8bridge::kV8PromiseResolver:
    case v8bridge::kV8Function: case v8bridge::kV8ModuleNamespace: case v8bridge::kV8Array:
      return true;
    default:
      return false;
  }
}

// kV8Array and kV8PromiseResolver are handle codes but not element codes, so a list of arrays is
// refused. The default also accepts the scalar codes and 0; TArg::Set turns those away again for
// lists it fills element by element.
bool IsListElementCode(int32_t code) noexcept {
  switch (code) {
    case v8bridge::kV8String: case v8bridge::kV8Utf8String: case v8bridge::kV8String2: case v8bridge::kV8Utf8String2: case v8bridge::kV8Object:
    case v8bridge::kV8PlainObject: case v8bridge::kV8ClassConstructor: case v8bridge::kV8Object2: case v8bridge::kV8Promise: case v8bridge::kV8Function:
    case v8bridge::kV8ModuleNamespace: case v8bridge::kV8Variant:
      return true;
    default:
      return code >= 0 && code <= v8bridge::kV8Date;
  }
}

void RaiseUnsupportedElement() { throw Exception("Unsupported array element type"); }

// Narrowing keeps the low bits: 300 stored as kV8Uint8 becomes 44. An unknown code leaves the
// buffer untouched.
void StoreScalarInt(void* buffer, int32_t code, int64_t value) {
  switch (code) {
    case v8bridge::kV8Boolean: Put<uint8_t>(buffer, value != 0 ? 1 : 0); break;
    case v8bridge::kV8Int8: Put(buffer, static_cast<int8_t>(value)); break;
    case v8bridge::kV8Uint8: Put(buffer, static_cast<uint8_t>(value)); break;
    case v8bridge::kV8Int16: Put(buffer, static_cast<int16_t>(value)); break;
    case v8bridge::kV8Uint16: Put(buffer, static_cast<uint16_t>(value)); break;
    case v8bridge::kV8Int32: Put(buffer, static_cast<int32_t>(value)); break;
    case v8bridge::kV8Uint32: Put(buffer, static_cast<uint32_t>(value)); break;
    case v8bridge::kV8Int64: Put(buffer, value); break;
    case v8bridge::kV8Uint64: Put(buffer, static_cast<uint64_t>(value)); break;
    case v8bridge::kV8Float: Put(buffer, static_cast<float>(value)); break;
    case v8bridge::kV8Double: Put(buffer, static_cast<double>(value)); break;
    // The integer counts as a date-time here, not as milliseconds.
    case v8bridge::kV8Date: Put(buffer, DateToTimeValue(static_cast<double>(value))); break;
    default: break;
  }
}

// These codes are handled before the cast to int64_t: 2^64-1 stored as kV8Double would otherwise
// arrive as -1.
void StoreScalarUInt(void* buffer, int32_t code, uint64_t value) {
  switch (code) {
    case v8bridge::kV8Uint64: Put(buffer, value); break;
    case v8bridge::kV8Float: Put(buffer, static_cast<float>(value)); break;
    case v8bridge::kV8Double: Put(buffer, static_cast<double>(value)); break;
    case v8bridge::kV8Date: Put(buffer, DateToTimeValue(static_cast<double>(value))); break;
    default: StoreScalarInt(buffer, code, static_cast<int64_t>(value)); break;
  }
}

void StoreScalar(void* buffer, int32_t code, double value) {
  switch (code) {
    case v8bridge::kV8Float: Put(buffer, static_cast<float>(value)); break;
    case v8bridge::kV8Double: Put(buffer, value); break;
    case v8bridge::kV8Date: Put(buffer, DateToTimeValue(value)); break;
    // Cast directly, since values from 2^63 up do not fit the int64_t of the default path. Both
    // cut the fraction toward zero.
    case v8bridge::kV8Uint64: Put(buffer, static_cast<uint64_t>(value)); break;
    default: StoreScalarInt(buffer, code, static_cast<int64_t>(value)); break;
  }
}

// The code decides the sign: byte 0xFF loads as -1 for kV8Int8 and as 255 for kV8Uint8. Floats and
// date-times lose their fraction, and an unknown code gives 0.
int64_t LoadScalarInt(const void* buffer, int32_t code) noexcept {
  switch (code) {
    case v8bridge::kV8Boolean: return Take<uint8_t>(buffer) != 0 ? 1 : 0;
    case v8bridge::kV8Int8: return Take<int8_t>(buffer);
    case v8bridge::kV8Uint8: return Take<uint8_t>(buffer);
    case v8bridge::kV8Int16: return Take<int16_t>(buffer);
    case v8bridge::kV8Uint16: return Take<uint16_t>(buffer);
    case v8bridge::kV8Int32: return Take<int32_t>(buffer);
    case v8bridge::kV8Uint32: return Take<uint32_t>(buffer);
    case v8bridge::kV8Int64: return Take<int64_t>(buffer);
    case v8bridge::kV8Uint64: return static_cast<int64_t>(Take<uint64_t>(buffer));
    case v8bridge::kV8Float: return static_cast<int64_t>(Take<float>(buffer));
    case v8bridge::kV8Double: return static_cast<int64_t>(Take<double>(buffer));
    case v8bridge::kV8Date: return static_cast<int64_t>(TimeValueToDate(Take<int64_t>(buffer)));
    default: return 0;
  }
}

// A negative source wraps: -1 under kV8Int32 comes back as 2^64-1.
uint64_t LoadScalarUInt(const void* buffer, int32_t code) noexcept {
  if (code == v8bridge::kV8Uint64) return Take<uint64_t>(buffer);
  return static_cast<uint64_t>(LoadScalarInt(buffer, code));
}

double LoadScalar(const void* buffer, int32_t code) noexcept {
  switch (code) {
    case v8bridge::kV8Float: return Take<float>(buffer);
    case v8bridge::kV8Double: return Take<double>(buffer);
    case v8bridge::kV8Date: return TimeValueToDate(Take<int64_t>(buffer));
    // Through LoadScalarInt a value from 2^63 up would turn negative.
    case v8bridge::kV8Uint64: return static_cast<double>(Take<uint64_t>(buffer));
    default: return static_cast<double>(LoadScalarInt(buffer, code));
  }
}

Tv8Object* HostObject(void* host, const char* message) {
  if (!host) return nullptr;
  // The cast from void* adjusts nothing, so host must have been stored as a TObject*; dynamic_cast
  // then tests the real type.
  auto* obj = dynamic_cast<Tv8Object*>(static_cast<TObject*>(host));
  if (!obj) throw EAssertionFailed(message);
  return obj;
}

void RequireInstance(Tv8Context* context, Tv8Object* obj, void*& value_template) {
  if (obj->js_instance()) return;
  // The object's own context wins; the caller's serves only an object that has none.
  if (obj->js_context()) context = obj->js_context();
  TClassTemplate* tmpl =
      context ? context->GetClassTemplate(obj, static_cast<TClassTemplate*>(value_template)) : nullptr;
  Tv8ObjectHelper::WrapWith(tmpl, context, obj);
  // Skipped when wrapping raises, so the caller's template then stays as it was.
  value_template = tmpl;
}

void* NewArray(Tv8Context* context, v8bridge::TArg& engine, int32_t count) {
  void* cell = v8bridge::v8_array_new(context->Isolate(), context->Handle(), count);
  if (!cell) throw Exception("The script engine could not create an array");
  engine._v8VType = v8bridge::kV8Array;
  engine._v8VSize = count;
  // Kept in the record before any element is stored, so that its Finalize frees the array even
  // when converting an element raises.
  engine._v8Data = cell;
  // The slot holds the address of the cell, as for every handle.
  engine._v8VPtr = &engine._v8Data;
  return cell;
}

void StoreElement(Tv8Context* context, void* array, uint32_t index, v8bridge::TArg& element) {
  v8bridge::v8_array_set(context->Isolate(), context->Handle(), static_cast<v8bridge::V8Object>(array), index, &element);
}

// The element record must have been through Init first: its code tells the library what to write.
void LoadElement(Tv8Context* context, void* array, uint32_t index, v8bridge::TArg& element) {
  TCallContext::RaiseText(
      v8bridge::v8_array_get(context->Isolate(), context->Handle(), static_cast<v8bridge::V8Object>(array), index, &element));
}

}  // namespace velmoran::value_record
