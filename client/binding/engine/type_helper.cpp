/*
 * Translates between three numberings: script value type codes, Variant type numbers and the
 * classes of native objects. The two conversion switches are not exact inverses, because several
 * types on one side share a type on the other. Arrays are handled by adding or removing an array
 * marker around the element's own translation, and codes without a counterpart come out as
 * undefined or empty, not as an error.
 */
#include "client/binding/engine/type_helper.h"

#include "platform/exception.h"

namespace velmoran {

using namespace v8bridge;

int32_t TTypeHelper::GetTypeSize(int32_t code) noexcept {
  // An array code has the size of its element: 0x100006 is reduced to 6, a 32-bit integer, and
  // gives 4. Only elements up to the date code are reduced; other array codes reach the switch
  // unchanged and give 0.
  if (code >= kV8TypedArray && code <= kV8TypedArray + kV8Date) return GetTypeSize(code - kV8TypedArray);
  switch (code) {
    case kV8Boolean: case kV8Int8: case kV8Uint8: case kV8Array: case kV8ArrayBuffer: case kV8ArrayBufferView:
      return 1;
    case kV8Int16: case kV8Uint16: case kV8String: case kV8String2:
      return 2;
    case kV8Int32: case kV8Uint32: case kV8Float:
      return 4;
    case kV8Int64: case kV8Uint64: case kV8Double: case kV8Date: case kV8Object: case kV8PlainObject:
    case kV8Promise: case kV8PromiseResolver: case kV8Function: case kV8ModuleNamespace:
      return 8;
    default:
      return 0;
  }
}

// Several types merge here and do not come back: currency becomes a double, null becomes
// undefined, and a byte string returns from GetVariantType as a Unicode one.
int32_t TTypeHelper::GetV8Type(uint16_t var_type) noexcept {
  switch (var_type) {
    case varEmpty: case varNull: return kV8Undefined;
    case varSmallint: return kV8Int16;
    case varInteger: return kV8Int32;
    case varSingle: return kV8Float;
    case varDouble: case varCurrency: return kV8Double;
    case varDate: return kV8Date;
    case varOleStr: case 72: case 74: case varUString: return kV8String2;
    case varDispatch: case varUnknown: case varObject: return kV8Object;
    case varBoolean: return kV8Boolean;
    case varShortInt: return kV8Int8;
    case varByte: return kV8Uint8;
    case varWord: return kV8Uint16;
    case varUInt32: return kV8Uint32;
    case varInt64: return kV8Int64;
    case varUInt64: return kV8Uint64;
    case varString: return kV8Utf8String2;
    case varJsObject: return kV8PlainObject;
    case varJsClassConstructor: return kV8ClassConstructor;
    case varJsPromise: return kV8Promise;
    case varJsPromiseResolver: return kV8PromiseResolver;
    case varJsFunction: return kV8Function;
    case varJsModuleNamespace: return kV8ModuleNamespace;
    // These two array types must have cases of their own, or the default branch would turn them
    // into typed arrays.
    case varJsArray: case varArray | varVariant: return kV8Array;
    case varArray | varByte: return kV8ArrayBuffer;
    default:
      // The mask strips the array flag and keeps the element type: 0x2003, an array of varInteger,
      // leaves 3, which is code 6, so the result is 0x100006. The recursion ends after one step
      // because the flag is gone.
      if (var_type & varArray) return kV8TypedArray + GetV8Type(static_cast<uint16_t>(var_type & 0x0FFF));
      return kV8Undefined;
  }
}

Variant TTypeHelper::ObjectAsVariant(Tv8Object* obj) {
  if (!obj) return Variant();
  uint16_t code = varUnknown;
  if (auto* handle = dynamic_cast<Tv8JsObject*>(obj)) code = GetVariantType(handle->V8Type());
  // A handle whose code has no Variant type would be labelled empty although it holds an object;
  // it is labelled as a plain interface reference instead.
  return Variant::FromInterface(RefPtr<IInterface>(obj), code == varEmpty ? uint16_t(varUnknown) : code);
}

uint16_t TTypeHelper::GetVariantType(int32_t code) noexcept {
  // The bound is the highest element code accepted, 501. Code 0x100006 gives 6, then varInteger,
  // then 0x2003. An array of bytes, 0x100003, gives the same number as an array buffer, so
  // GetV8Type turns it into the array buffer code.
  if (code >= kV8TypedArray && code <= kV8TypedArray + 0x1F5) {
    const uint16_t element = GetVariantType(code - kV8TypedArray);
    return static_cast<uint16_t>(varArray | element);
  }
  switch (code) {
    case kV8Boolean: return varBoolean;
    case kV8Int8: return varShortInt;
    case kV8Uint8: return varByte;
    case kV8Int16: return varSmallint;
    case kV8Uint16: return varWord;
    case kV8Int32: return varInteger;
    case kV8Uint32: return varUInt32;
    case kV8Int64: return varInt64;
    case kV8Uint64: return varUInt64;
    case kV8Float: return varSingle;
    case kV8Double: return varDouble;
    case kV8Date: return varDate;
    case kV8String2: case kV8Utf8String2: return varUString;
    case kV8Object: case kV8Object2: return varUnknown;
    case kV8PlainObject: return varJsObject;
    case kV8ClassConstructor: return varJsClassConstructor;
    case kV8Promise: return varJsPromise;
    case kV8PromiseResolver: return varJsPromiseResolver;
    case kV8Function: return varJsFunction;
    case kV8ModuleNamespace: return varJsModuleNamespace;
    case kV8Array: return varArray | varVariant;
    case kV8ArrayBuffer: case kV8ArrayBufferView: return varArray | varByte;
    default: return varEmpty;
  }
}

void TTypeHelper::InheritsAssert(TObject* obj) {
  // Null passes, so callers may check an optional object without testing it first.
  if (obj && !dynamic_cast<Tv8Object*>(obj)) throw EAssertionFailed("Only Tv8Object objects are supported");
}

Tv8Object* TTypeHelper::VariantAsV8Object(const Variant& v) noexcept { return Tv8Object::FromVariant(v); }

}  // namespace velmoran
