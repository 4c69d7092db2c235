/*
 * Converts values between V8 and the host's records in both directions. A record carries a type
 * code, a pointer to a host variable, a size, and a holder field for whatever must outlive the
 * call. ValueToRecord settles the code, tries shortcuts for numbers, checks the value against the
 * code with Accepts, then writes through the pointer and parks any allocation it made in _v8Data.
 * v8_value_clear later uses the same code to decide how that holder is freed, so code and holder
 * must stay in step from delivery to clearing. RecordToValue goes the other way and copies buffer
 * contents into memory that the engine owns.
 */
#include "engine_bridge/value_conversion.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "engine_bridge/handle_cell.h"
#include "engine_bridge/heap_text.h"
#include "engine_bridge/object_wrapper.h"
#include "engine_bridge/script_string.h"

namespace velmoran::v8bridge {

namespace {

// Only the upper 12 bits are compared, because the low 20 bits carry the element code:
// kV8TypedArray + 6 is still a typed array code, one of Int32 elements.
bool IsTypedCode(int32_t code) {
  return (static_cast<uint32_t>(code) & 0xFFF00000u) == static_cast<uint32_t>(kV8TypedArray);
}

// Width in bytes of one array element. The element codes are the plain numeric codes, 2 (Int8) to
// 11 (Double); 0 marks a code that has no typed array, which RecordToValue turns into undefined.
int32_t ElementSize(int32_t element) {
  switch (element) {
    case 2: case 3: return 1;
    case 4: case 5: return 2;
    case 6: case 7: case 10: return 4;
    case 8: case 9: case 11: return 8;
    default: return 0;
  }
}

template <class T>
T ReadVar(const TArg* arg) {
  // The record points at a host variable of type T. A record without a pointer reads as zero, and
  // memcpy keeps the read valid whatever the variable's alignment or declared type.
  T value{};
  void* ptr = VELMORAN_V8_RECORD_GET(arg, _v8VPtr);
  if (ptr) std::memcpy(&value, ptr, sizeof(T));
  return value;
}

template <class T>
void WriteVar(TArg* arg, const T& value) {
  void* ptr = VELMORAN_V8_RECORD_GET(arg, _v8VPtr);
  // Without a destination the write is dropped silently, so callers need no test of their own for
  // plain numbers.
  if (ptr) std::memcpy(ptr, &value, sizeof(T));
}

// ECMAScript ToUint32 of a number.
uint32_t ToUint32(double d) {
  // NaN and the infinities have no integer value and would make the cast below undefined.
  if (!std::isfinite(d)) return 0;
  double m = std::fmod(std::trunc(d), 4294967296.0);
  // fmod keeps the sign of its operand, so a negative remainder is moved up into range: -1 becomes
  // 4294967295, which callers that cast to int32_t see as -1 again.
  if (m < 0) m += 4294967296.0;
  return static_cast<uint32_t>(m);
}

// A number asked for as a 64-bit integer keeps its whole value (saturated at the type's
// ends): a 32-bit conversion would turn 3000000000 into a negative number.
int64_t ToInt64(double d) {
  if (std::isnan(d)) return 0;
  d = std::trunc(d);
  // The bound is 2^63, which a double holds exactly, while the int64_t maximum, 2^63 - 1, has no
  // exact double. Every value from the bound up would overflow the cast, so >= is needed here.
  if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  // Here the comparison is strict, because -2^63 is itself a valid int64_t and the cast can take
  // it.
  if (d < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

// Large values saturate, but negative ones wrap as a C cast from int64_t would: -1 gives
// 18446744073709551615. Negative values below the int64_t range are first saturated there, so
// minus infinity gives 2^63.
uint64_t ToUint64(double d) {
  if (std::isnan(d)) return 0;
  d = std::trunc(d);
  if (d >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  if (d >= 0) return static_cast<uint64_t>(d);
  return static_cast<uint64_t>(ToInt64(d));  // two's complement of the negative value
}

// Holders kept in _v8Data.
using BackingHolder = std::shared_ptr<v8::BackingStore>;

// Length() counts UTF-16 code units, so surrogate pairs take two. The buffer has exactly that
// many, hence no terminator may be written by the engine; the std::u16string supplies its own.
std::u16string Utf16Of(v8::Isolate* isolate, v8::Local<v8::String> s) {
  std::u16string out(static_cast<size_t>(s->Length()), u'\0');
  if (!out.empty()) s->Write(isolate, reinterpret_cast<uint16_t*>(out.data()), 0, s->Length(),
                             v8::String::NO_NULL_TERMINATION);
  return out;
}

// The size is in bytes. An unpaired surrogate is replaced by U+FFFD, which takes three bytes, the
// same as Utf8Length counts for it, so the measured length still fits.
std::string Utf8Of(v8::Isolate* isolate, v8::Local<v8::String> s) {
  int length = s->Utf8Length(isolate);
  std::string out(static_cast<size_t>(length), '\0');
  if (length > 0)
    s->WriteUtf8(isolate, out.data(), length, nullptr,
                 v8::String::NO_NULL_TERMINATION | v8::String::REPLACE_INVALID_UTF8);
  return out;
}

// The text of a value for the string codes: a function gives its name; a symbol, whose
// string conversion throws, gives no text.
v8::Local<v8::String> TextOfValue(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
  // Functions are tested first so that their source text is not what the host receives. One whose
  // name is not a string gives an empty text, which is different from the empty handle that means
  // no text at all.
  if (value->IsFunction()) {
    v8::Local<v8::Value> name = value.As<v8::Function>()->GetName();
    if (!name.IsEmpty() && name->IsString()) return name.As<v8::String>();
    return v8::String::Empty(isolate);
  }
  if (value->IsString()) return value.As<v8::String>();
  if (value->IsSymbol() || value->IsSymbolObject()) return {};
  // Strings, functions and symbols have returned by now; only the conversion below needs a
  // context, so a caller's empty one matters no earlier than this.
  if (context.IsEmpty()) context = isolate->GetCurrentContext();
  if (context.IsEmpty()) return {};
  // ToString can run script, such as an overridden toString, and that script can throw. The trap
  // keeps the exception from reaching the caller's code, and the failure becomes no text.
  v8::TryCatch trap(isolate);
  v8::Local<v8::String> text;
  if (!value->ToString(context).ToLocal(&text)) return {};
  return text;
}

void SetHolder(TArg* arg, void* holder) {
  VELMORAN_V8_RECORD_SET(arg, _v8Data, holder);
}

// Tests whether a value may be delivered under a code without script-style coercion: the string
// "5" is refused for kV8Int32. ValueToRecord relies on a true answer for its unchecked As<> casts,
// so a code added there needs its test here too.
bool Accepts(int32_t code, v8::Local<v8::Value> v) {
  switch (code) {
    case kV8Boolean: return v->IsBoolean();
    case kV8Int8: case kV8Uint8: case kV8Int16: case kV8Uint16: case kV8Int32: case kV8Uint32:
    case kV8Int64: case kV8Uint64:
      return v->IsNumber() || v->IsBigInt();
    // Dates pass here but not for the integer codes; NumberOf then gives their milliseconds.
    case kV8Float: case kV8Double: return v->IsNumber() || v->IsBigInt() || v->IsDate();
    case kV8Date: return v->IsDate();
    case kV8String: case kV8String2:
      return v->IsString() || v->IsSymbol() || v->IsStringObject() || v->IsFunction();
    case kV8Utf8String: case kV8Utf8String2: return v->IsString() || v->IsSymbol() || v->IsFunction();
    case kV8Object: case kV8Object2: case kV8PlainObject: return v->IsObject();
    case kV8ClassConstructor: case kV8Function: return v->IsFunction();
    case kV8Promise: return v->IsPromise();
    case kV8ModuleNamespace: return v->IsModuleNamespaceObject();
    case kV8Array: return v->IsArray();
    case kV8ArrayBuffer: return v->IsArrayBuffer();
    case kV8ArrayBufferView: return v->IsArrayBufferView();
    default:
      // A typed array only for its own element kind, so that the host never reads past
      // the end of the buffer it receives; the bytes of a Uint8ClampedArray serve as those
      // of a Uint8Array.
      if (IsTypedCode(code))
        return v->IsTypedArray() &&
               (Classify(v) == code || (code == kV8TypedArray + kV8Uint8 && v->IsUint8ClampedArray()));
      // Codes without a rule pass, among them kV8Undefined, for which ValueToRecord writes
      // nothing.
      return true;
  }
}

// The number of a numeric value (numbers, Dates and BigInts).
double NumberOf(v8::Local<v8::Value> v) {
  if (v->IsNumber()) return v.As<v8::Number>()->Value();
  if (v->IsDate()) return v.As<v8::Date>()->ValueOf();
  if (v->IsBigInt()) {
    bool lossless = true;
    // The signed reading is tried first, then the unsigned one, so that values from 2^63 to 2^64 -
    // 1 stay positive: 9223372036854775808n fails the first test, passes the second and gives 2^63
    // rather than -2^63.
    int64_t i = v.As<v8::BigInt>()->Int64Value(&lossless);
    if (lossless) return static_cast<double>(i);
    uint64_t u = v.As<v8::BigInt>()->Uint64Value(&lossless);
    if (lossless) return static_cast<double>(u);
    // Outside both ranges the low 64 bits are taken as a signed number, so 2^64 + 5 gives 5.
    return static_cast<double>(i);
  }
  return 0;
}

int64_t Int64Of(v8::Local<v8::Value> v) {
  // A BigInt keeps its low 64 bits and so wraps, whereas a number too large for the type is
  // saturated by ToInt64.
  if (v->IsBigInt()) return v.As<v8::BigInt>()->Int64Value();
  return ToInt64(NumberOf(v));
}

uint64_t Uint64Of(v8::Local<v8::Value> v) {
  if (v->IsBigInt()) return v.As<v8::BigInt>()->Uint64Value();
  return ToUint64(NumberOf(v));
}

uint32_t Uint32Of(v8::Local<v8::Value> v) {
  if (v->IsBigInt()) return static_cast<uint32_t>(v.As<v8::BigInt>()->Uint64Value());
  return ToUint32(NumberOf(v));
}

// ECMAScript ToUint32 without the division for numbers that are 32-bit signed integers
// already once truncated.
uint32_t ToUint32Quick(double d) {
  // The limits are exclusive and one beyond the int32_t minimum, because the cast truncates:
  // -2147483648.5 becomes -2147483648, which fits. NaN fails both comparisons and takes the long
  // way, which gives 0.
  if (d > -2147483649.0 && d < 2147483648.0) return static_cast<uint32_t>(static_cast<int32_t>(d));
  return ToUint32(d);
}

// A number into a numeric code (kV8Int8..kV8Double), as the conversions below do it.
void WriteNumber(TArg* arg, int32_t code, double d) {
  switch (code) {
    // Narrow types keep the low bits of the 32-bit result, as script typed arrays do: 200 stored
    // as Int8 gives -56, and 300 stored as Uint8 gives 44.
    case kV8Int8: WriteVar<int8_t>(arg, static_cast<int8_t>(ToUint32Quick(d))); return;
    case kV8Uint8: WriteVar<uint8_t>(arg, static_cast<uint8_t>(ToUint32Quick(d))); return;
    case kV8Int16: WriteVar<int16_t>(arg, static_cast<int16_t>(ToUint32Quick(d))); return;
    case kV8Uint16: WriteVar<uint16_t>(arg, static_cast<uint16_t>(ToUint32Quick(d))); return;
    case kV8Int32: WriteVar<int32_t>(arg, static_cast<int32_t>(ToUint32Quick(d))); return;
    case kV8Uint32: WriteVar<uint32_t>(arg, ToUint32Quick(d)); return;
    case kV8Int64: WriteVar<int64_t>(arg, ToInt64(d)); return;
    case kV8Uint64: WriteVar<uint64_t>(arg, ToUint64(d)); return;
    case kV8Float: WriteVar<float>(arg, static_cast<float>(d)); return;
    default: WriteVar<double>(arg, d); return;
  }
}

// Hands the host a pointer straight into the engine's memory, without a copy. The shared_ptr kept
// in the holder keeps those bytes alive even after the script's buffer object has been collected,
// until the record is cleared.
void DeliverBuffer(TArg* arg, const std::shared_ptr<v8::BackingStore>& store, size_t offset, size_t size,
                   int32_t reported_size) {
  if (VELMORAN_V8_RECORD_GET(arg, _v8VPtr)) {
    char* data = store ? static_cast<char*>(store->Data()) : nullptr;
    // The offset is added only to a real address, since an empty buffer may have no data pointer.
    WriteVar<void*>(arg, data ? data + offset : nullptr);
    SetHolder(arg, new BackingHolder(store));  // the record's holder: v8_value_clear frees it
  }
  (void)size;
  // The size is set even when there is no destination, so a host can ask for the size alone.
  VELMORAN_V8_RECORD_SET(arg, _v8VSize, reported_size);
}

// The record's size field is a signed 32-bit integer. Larger counts are reported as 2147483647,
// because a plain cast could turn them negative.
int32_t ClampSize(size_t n) {
  return n > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                       : static_cast<int32_t>(n);
}

// The string of a record's text; undefined for no text, and for one too long to hold.
template <class Char>
v8::Local<v8::Value> TextValue(v8::Isolate* isolate, const Char* text, std::u16string* error) {
  if (!text) return v8::Undefined(isolate);
  v8::Local<v8::String> s;
  if (NewScriptString(isolate, text).ToLocal(&s)) return s;
  if (error) *error = kTextTooLong;
  return v8::Undefined(isolate);
}

}  // namespace

// The order of the tests decides the result, as many values satisfy several of them. Specific
// kinds come before general ones: typed arrays before views, and arrays, promises and functions
// before objects.
int32_t Classify(v8::Local<v8::Value> v) {
  if (v.IsEmpty() || v->IsNullOrUndefined()) return kV8Undefined;
  if (v->IsBoolean() || v->IsBooleanObject()) return kV8Boolean;
  if (v->IsDate()) return kV8Date;
  // Integers take the narrowest of the codes tried here: 5 gives kV8Int32, 3000000000 gives
  // kV8Uint32, and 1.5 falls through to kV8Double.
  if (v->IsInt32()) return kV8Int32;
  if (v->IsUint32()) return kV8Uint32;
  // Every BigInt is reported as signed, even one that fits only an unsigned 64-bit integer.
  if (v->IsBigInt() || v->IsBigIntObject()) return kV8Int64;
  if (v->IsNumber() || v->IsNumberObject()) return kV8Double;
  if (v->IsString() || v->IsSymbol() || v->IsStringObject() || v->IsSymbolObject()) return kV8String2;
  if (v->IsArrayBuffer()) return kV8ArrayBuffer;
  if (v->IsTypedArray()) {
    if (v->IsFloat32Array()) return kV8TypedArray + kV8Float;
    if (v->IsFloat64Array()) return kV8TypedArray + kV8Double;
    if (v->IsInt8Array()) return kV8TypedArray + kV8Int8;
    if (v->IsUint8Array()) return kV8TypedArray + kV8Uint8;
    if (v->IsInt16Array()) return kV8TypedArray + kV8Int16;
    if (v->IsUint16Array()) return kV8TypedArray + kV8Uint16;
    if (v->IsInt32Array()) return kV8TypedArray + kV8Int32;
    if (v->IsUint32Array()) return kV8TypedArray + kV8Uint32;
    if (v->IsBigInt64Array()) return kV8TypedArray + kV8Int64;
    if (v->IsBigUint64Array()) return kV8TypedArray + kV8Uint64;
    // A typed array of another kind, such as Uint8ClampedArray, is described as a plain view,
    // whose size is counted in bytes.
    return kV8ArrayBufferView;
  }
  if (v->IsArrayBufferView()) return kV8ArrayBufferView;
  if (v->IsArray()) return kV8Array;
  if (v->IsPromise()) return kV8Promise;
  if (v->IsModuleNamespaceObject()) return kV8ModuleNamespace;
  // Ordinary `function` declarations can be called with new, so they count as class constructors
  // too; arrow functions and methods give kV8Function.
  if (v->IsFunction()) return v.As<v8::Object>()->IsConstructor() ? kV8ClassConstructor : kV8Function;
  // Two or more internal fields mark an object as kV8Object. That code is delivered through
  // WrapperOf, while a plain object is delivered as a handle cell.
  if (v->IsObject()) return v.As<v8::Object>()->InternalFieldCount() < 2 ? kV8PlainObject : kV8Object;
  return kV8Undefined;
}

std::string TypeName(int32_t code) {
  static const char* const kElementNames[] = {"Int8", "Uint8", "Int16", "Uint16", "Int32",
                                              "Uint32", "Int64", "Uint64", "Float", "Double"};
  switch (code) {
    case 0: return "Undefined";
    case 1: return "Boolean";
    case 12: return "Date";
    case 101: case 201: return "String";
    case 102: case 202: return "UTF8 String";
    case 301: case 302: case 304: return "Object";
    case 303: return "Class Constructor";
    case 305: return "Promise";
    case 306: return "PromiseResolver";
    case 307: return "Function";
    case 308: return "Module Namespace";
    case 501: return "Variant";
    case 600: return "Array";
    case 601: return "ArrayBuffer";
    case 602: return "ArrayBufferView";
    default: break;
  }
  // The names are listed in code order starting at 2, so Int32, code 6, is at index 4. Changing
  // the order of the array changes the messages.
  if (code >= 2 && code <= 11) return kElementNames[code - 2];
  if (IsTypedCode(code) && (code & 0xFFFFF) >= 2 && (code & 0xFFFFF) <= 11)
    return std::string("TypedArray[ ") + kElementNames[(code & 0xFFFFF) - 2] + " ]";
  return "Unknown";
}

v8::Local<v8::Value> RecordToValue(v8::Isolate* isolate, v8::Local<v8::Context> context, const TArg* arg,
                                   std::u16string* error) {
  if (!arg) return v8::Undefined(isolate);
  int32_t code = VELMORAN_V8_RECORD_GET(arg, _v8VType);
  void* ptr = VELMORAN_V8_RECORD_GET(arg, _v8VPtr);
  int32_t size = VELMORAN_V8_RECORD_GET(arg, _v8VSize);
  // A negative size would become a huge size_t in the allocations and copies below.
  if (size < 0) size = 0;
  if (!ptr && code != kV8Undefined && code != kV8Variant) return v8::Undefined(isolate);
  switch (code) {
    case kV8Boolean: return v8::Boolean::New(isolate, ReadVar<uint8_t>(arg) != 0);
    case kV8Int8: return v8::Integer::New(isolate, ReadVar<int8_t>(arg));
    case kV8Uint8: return v8::Integer::New(isolate, ReadVar<uint8_t>(arg));
    case kV8Int16: return v8::Integer::New(isolate, ReadVar<int16_t>(arg));
    case kV8Uint16: return v8::Integer::New(isolate, ReadVar<uint16_t>(arg));
    case kV8Int32: return v8::Integer::New(isolate, ReadVar<int32_t>(arg));
    case kV8Uint32: return v8::Integer::NewFromUnsigned(isolate, ReadVar<uint32_t>(arg));
    // 64-bit integers become BigInts because a script number is exact only up to 2^53. As a result
    // they come back through the BigInt branches of ValueToRecord, not the number shortcut.
    case kV8Int64: return v8::BigInt::New(isolate, ReadVar<int64_t>(arg));
    case kV8Uint64: return v8::BigInt::NewFromUnsigned(isolate, ReadVar<uint64_t>(arg));
    case kV8Float: return v8::Number::New(isolate, static_cast<double>(ReadVar<float>(arg)));
    case kV8Double: return v8::Number::New(isolate, ReadVar<double>(arg));
    case kV8Date: {
      if (context.IsEmpty()) return v8::Undefined(isolate);
      v8::Local<v8::Value> date;
      // The host's variable holds whole milliseconds since the Unix epoch, the unit that
      // ValueToRecord writes back.
      if (!v8::Date::New(context, static_cast<double>(ReadVar<int64_t>(arg))).ToLocal(&date))
        return v8::Undefined(isolate);
      return date;
    }
    case kV8String: case kV8String2:
      // There are two levels of pointer: the record points at a variable, and that variable holds
      // the address of the text. Text is read up to its terminator, since the record's size is not
      // passed on.
      return TextValue(isolate, ReadVar<const char16_t*>(arg), error);
    case kV8Utf8String: case kV8Utf8String2:
      return TextValue(isolate, ReadVar<const char*>(arg), error);
    case kV8Object: case kV8PlainObject: case kV8ClassConstructor: case kV8Object2: case kV8Promise:
    case kV8PromiseResolver: case kV8Function: case kV8ModuleNamespace: case kV8Array:
      return CellValue(isolate, ReadVar<void*>(arg));
    case kV8ArrayBuffer: case kV8ArrayBufferView: {
      auto* bytes = ReadVar<const void*>(arg);
      // The bytes are copied into a new buffer, so the host may release its own memory after the
      // call and script writes do not reach it.
      v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, static_cast<size_t>(size));
      if (bytes && size > 0) std::memcpy(buffer->Data(), bytes, static_cast<size_t>(size));
      if (code == kV8ArrayBuffer) return buffer;
      return v8::DataView::New(buffer, 0, static_cast<size_t>(size));
    }
    default:
      break;
  }
  if (IsTypedCode(code)) {
    int32_t element = code & 0xFFFFF;
    int32_t width = ElementSize(element);
    if (width == 0) return v8::Undefined(isolate);
    auto* elements = ReadVar<const void*>(arg);
    size_t count = static_cast<size_t>(size);
    // For typed arrays the record's size counts elements, not bytes: three Int32 elements need 3 *
    // 4 = 12 bytes.
    const size_t bytes = count * static_cast<size_t>(width);
    v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, bytes);
    if (elements && count > 0) std::memcpy(buffer->Data(), elements, bytes);
    switch (element) {
      case 2: return v8::Int8Array::New(buffer, 0, count);
      case 3: return v8::Uint8Array::New(buffer, 0, count);
      case 4: return v8::Int16Array::New(buffer, 0, count);
      case 5: return v8::Uint16Array::New(buffer, 0, count);
      case 6: return v8::Int32Array::New(buffer, 0, count);
      case 7: return v8::Uint32Array::New(buffer, 0, count);
      case 8: return v8::BigInt64Array::New(buffer, 0, count);
      case 9: return v8::BigUint64Array::New(buffer, 0, count);
      case 10: return v8::Float32Array::New(buffer, 0, count);
      case 11: return v8::Float64Array::New(buffer, 0, count);
      default: break;
    }
  }
  return v8::Undefined(isolate);
}

std::u16string ValueToRecord(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Value> value,
                             TArg* arg) {
  if (!arg) return {};
  int32_t code = VELMORAN_V8_RECORD_GET(arg, _v8VType);
  if (code == kV8Variant) {
    // The settled code is written back, because the host reads it to learn what it received and
    // v8_value_clear reads it to choose how to free the holder.
    code = Classify(value);
    VELMORAN_V8_RECORD_SET(arg, _v8VType, code);
  }
  // Null and undefined fit every code and leave the host's variable as it was. A caller that wants
  // zero there has to use ClearRecord first.
  if (value.IsEmpty() || value->IsNullOrUndefined()) return {};
  if (SmallIntegerToRecord(value, arg)) return {};
  // Numbers into numeric codes, the common case of a native call's arguments: two engine
  // calls instead of the type tests and conversions below, with the same result.
  if (code >= kV8Int8 && code <= kV8Double && value->IsNumber()) {
    // Any number ends here, so the integer cases of the switch below serve BigInts, and its
    // floating-point cases BigInts and Dates.
    WriteNumber(arg, code, value.As<v8::Number>()->Value());
    return {};
  }
  // Nothing has been written to the variable at this point. The number 5 delivered under kV8Date
  // gives "Expected js type is Date. Actual type is Int32".
  if (!Accepts(code, value))
    return Utf8ToUtf16("Expected js type is " + TypeName(code) + ". Actual type is " + TypeName(Classify(value)));
  // Without a destination no holder is made, because the host would have no pointer to use; the
  // text and buffer codes still report their size.
  bool has_ptr = VELMORAN_V8_RECORD_GET(arg, _v8VPtr) != nullptr;
  switch (code) {
    case kV8Undefined: return {};
    case kV8Boolean: WriteVar<uint8_t>(arg, value->IsTrue() ? 1 : 0); return {};
    case kV8Int8: WriteVar<int8_t>(arg, static_cast<int8_t>(Uint32Of(value))); return {};
    case kV8Uint8: WriteVar<uint8_t>(arg, static_cast<uint8_t>(Uint32Of(value))); return {};
    case kV8Int16: WriteVar<int16_t>(arg, static_cast<int16_t>(Uint32Of(value))); return {};
    case kV8Uint16: WriteVar<uint16_t>(arg, static_cast<uint16_t>(Uint32Of(value))); return {};
    case kV8Int32: WriteVar<int32_t>(arg, static_cast<int32_t>(Uint32Of(value))); return {};
    case kV8Uint32: WriteVar<uint32_t>(arg, Uint32Of(value)); return {};
    case kV8Int64: WriteVar<int64_t>(arg, Int64Of(value)); return {};
    case kV8Uint64: WriteVar<uint64_t>(arg, Uint64Of(value)); return {};
    case kV8Float: WriteVar<float>(arg, static_cast<float>(NumberOf(value))); return {};
    case kV8Double: WriteVar<double>(arg, NumberOf(value)); return {};
    case kV8Date: {
      double ms = value.As<v8::Date>()->ValueOf();
      // An invalid Date has NaN as its time, which llround cannot convert, so it is delivered as
      // 0.
      WriteVar<int64_t>(arg, std::isfinite(ms) ? static_cast<int64_t>(std::llround(ms)) : 0);
      return {};
    }
    case kV8String: case kV8String2: {
      v8::Local<v8::String> text = TextOfValue(isolate, context, value);
      std::u16string s = text.IsEmpty() ? std::u16string() : Utf16Of(isolate, text);
      if (has_ptr) {
        if (text.IsEmpty()) {
          // A null pointer tells the host that there is no text, as for a symbol; an empty string
          // gets a holder and a valid pointer instead.
          WriteVar<const char16_t*>(arg, nullptr);
        } else {
          auto* holder = new std::u16string(std::move(s));  // the record's holder: v8_value_clear frees it
          SetHolder(arg, holder);
          // The address is taken from the holder after the move. A short string keeps its
          // characters inside the object itself, so a pointer taken from `s` earlier would not
          // follow them.
          WriteVar<const char16_t*>(arg, holder->c_str());
          VELMORAN_V8_RECORD_SET(arg, _v8VSize, ClampSize(holder->size()));
          return {};
        }
      }
      VELMORAN_V8_RECORD_SET(arg, _v8VSize, ClampSize(s.size()));
      return {};
    }
    case kV8Utf8String: case kV8Utf8String2: {
      v8::Local<v8::String> text = TextOfValue(isolate, context, value);
      std::string s = text.IsEmpty() ? std::string() : Utf8Of(isolate, text);
      if (has_ptr) {
        if (text.IsEmpty()) {
          WriteVar<const char*>(arg, nullptr);
        } else {
          auto* holder = new std::string(std::move(s));  // the record's holder: v8_value_clear frees it
          SetHolder(arg, holder);
          WriteVar<const char*>(arg, holder->c_str());
          // The size is in bytes here and in UTF-16 code units for the codes above: "é" reports 2
          // here and 1 there.
          VELMORAN_V8_RECORD_SET(arg, _v8VSize, ClampSize(holder->size()));
          return {};
        }
      }
      VELMORAN_V8_RECORD_SET(arg, _v8VSize, ClampSize(s.size()));
      return {};
    }
    case kV8Object: case kV8Object2: {
      // The host gets back its own pointer, or null for an object without a wrapper. Nothing is
      // allocated, so the holder stays unset and clearing has nothing to free.
      ObjectWrapper* wrapper = WrapperOf(value);
      WriteVar<void*>(arg, wrapper ? wrapper->host : nullptr);
      return {};
    }
    case kV8PlainObject: case kV8ClassConstructor: case kV8Promise: case kV8Function: case kV8ModuleNamespace:
    case kV8Array: {
      if (!has_ptr) return {};
      // The same cell is stored twice: in the variable for the host to use, and in the holder,
      // through which v8_value_clear frees it. The host's copy is not valid after that.
      HandleCell* cell = NewCell(isolate, value);
      SetHolder(arg, cell);
      WriteVar<void*>(arg, cell);
      if (code == kV8Array) VELMORAN_V8_RECORD_SET(arg, _v8VSize, ClampSize(value.As<v8::Array>()->Length()));
      return {};
    }
    case kV8ArrayBuffer: {
      auto buffer = value.As<v8::ArrayBuffer>();
      std::shared_ptr<v8::BackingStore> store = has_ptr ? buffer->GetBackingStore() : nullptr;
      DeliverBuffer(arg, store, 0, buffer->ByteLength(), ClampSize(buffer->ByteLength()));
      return {};
    }
    case kV8ArrayBufferView: {
      auto view = value.As<v8::ArrayBufferView>();
      std::shared_ptr<v8::BackingStore> store = has_ptr ? view->Buffer()->GetBackingStore() : nullptr;
      // A view may begin in the middle of its buffer, so its offset is passed along while the
      // holder keeps the whole buffer alive.
      DeliverBuffer(arg, store, view->ByteOffset(), view->ByteLength(), ClampSize(view->ByteLength()));
      return {};
    }
    default:
      break;
  }
  if (IsTypedCode(code)) {
    auto view = value.As<v8::TypedArray>();
    std::shared_ptr<v8::BackingStore> store = has_ptr ? view->Buffer()->GetBackingStore() : nullptr;
    // The size reported is the number of elements: a Float64Array of 4 elements reports 4, not 32,
    // matching what RecordToValue expects.
    DeliverBuffer(arg, store, view->ByteOffset(), view->ByteLength(), ClampSize(view->Length()));
  }
  return {};
}

char16_t* ValueToRecordText(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Value> value,
                            TArg* arg) {
  std::u16string error = ValueToRecord(isolate, context, value, arg);
  return error.empty() ? nullptr : HeapText(error);
}

void ClearRecord(TArg* arg) {
  if (!arg) return;
  // The pointer is dropped, not freed, so a record that still owns a holder has to go through
  // v8_value_clear before this.
  VELMORAN_V8_RECORD_SET(arg, _v8Data, static_cast<void*>(nullptr));
  VELMORAN_V8_RECORD_SET(arg, _v8VSize, int32_t{0});
  void* ptr = VELMORAN_V8_RECORD_GET(arg, _v8VPtr);
  if (!ptr) return;
  int32_t code = VELMORAN_V8_RECORD_GET(arg, _v8VType);
  // The code tells how wide the host's variable is. It stays 0 for undefined, variant and unknown
  // codes, where the variable is left untouched rather than overwritten by a guessed number of
  // bytes.
  size_t width = 0;
  if (code >= 1 && code <= 3) width = 1;
  else if (code == 4 || code == 5) width = 2;
  else if (code == 6 || code == 7 || code == 10) width = 4;
  else if (code == 8 || code == 9 || code == 11 || code == 12 || code == 101 || code == 102 || code == 201 ||
           code == 202 || (code >= 301 && code <= 308) || (code >= 600 && code <= 602) || (code & kV8TypedArray))
    width = 8;
  // Dates are 64-bit integers, and texts, objects and buffers are pointers, so all of these take
  // eight bytes and read as zero or null afterwards.
  if (width) std::memset(ptr, 0, width);
}

}  // namespace velmoran::v8bridge

using namespace velmoran::v8bridge;

extern "C" VELMORAN_V8_EXPORT void v8_value_clear(TArg* arg) {
  if (!arg) return;
  void* holder = VELMORAN_V8_RECORD_GET(arg, _v8Data);
  // Numbers, booleans, dates and host objects are delivered without a holder and end here.
  if (!holder) return;
  // The holder is an untyped pointer, and this code is the only record of its real type. It must
  // still be the one the delivery left, otherwise the wrong destructor would run.
  int32_t code = VELMORAN_V8_RECORD_GET(arg, _v8VType);
  // The export that frees the holder the conversion made for the record.
  switch (code) {
    case kV8String: case kV8String2: delete static_cast<std::u16string*>(holder); return;
    case kV8Utf8String: case kV8Utf8String2: delete static_cast<std::string*>(holder); return;
    case kV8PlainObject: case kV8ClassConstructor: case kV8Promise: case kV8PromiseResolver: case kV8Function:
    case kV8ModuleNamespace: case kV8Array:
      FreeCell(holder);
      return;
    default: break;
  }
  // Deleting the shared_ptr gives up one reference. The bytes themselves remain as long as a
  // script buffer still uses them.
  if (code == kV8ArrayBuffer || code == kV8ArrayBufferView || (code & kV8TypedArray))
    delete static_cast<std::shared_ptr<v8::BackingStore>*>(holder);
}
