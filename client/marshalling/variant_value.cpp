// The code-501 branch of the value record: a Variant goes out as the script value its type
// names, and a script value comes back as the Variant of the kind the library found.
#include "client/marshalling/value_record.h"

namespace velmoran::value_record {



namespace {

// The script value code of a scalar Variant type, 0 for the others.
int32_t ScalarCode(uint16_t type) noexcept {
  switch (type) {
    // Smallint is the 16-bit type here and ShortInt, further down, the 8-bit one, so the two are
    // easily swapped.
    case varSmallint: return v8bridge::kV8Int16;
    case varInteger: return v8bridge::kV8Int32;
    case varSingle: return v8bridge::kV8Float;
    case varDouble: case varCurrency: return v8bridge::kV8Double;
    case varDate: return v8bridge::kV8Date;
    case varBoolean: return v8bridge::kV8Boolean;
    case varShortInt: return v8bridge::kV8Int8;
    case varByte: return v8bridge::kV8Uint8;
    case varWord: return v8bridge::kV8Uint16;
    case varUInt32: return v8bridge::kV8Uint32;
    case varInt64: return v8bridge::kV8Int64;
    case varUInt64: return v8bridge::kV8Uint64;
    // SetArray and VariantSet both take 0 as "not a scalar". A type added above therefore also
    // needs a fitting branch in SetScalar, and its arrays start to leave as raw bytes.
    default: return 0;
  }
}

// Whether a handle object is of the class that a script-handle Variant type names.
bool HandleMatches(uint16_t type, Tv8Object* obj) noexcept {
  switch (type) {
    case varJsObject: return dynamic_cast<Tv8JsObject*>(obj) != nullptr;
    case varJsClassConstructor: return dynamic_cast<Tv8ClassConstructor*>(obj) != nullptr;
    case varJsPromise: return dynamic_cast<Tv8Promise*>(obj) != nullptr;
    case varJsPromiseResolver: return dynamic_cast<Tv8PromiseResolver*>(obj) != nullptr;
    // Any Tv8Callable is accepted, not just a Tv8Function.
    case varJsFunction: return dynamic_cast<Tv8Callable*>(obj) != nullptr;
    case varJsModuleNamespace: return dynamic_cast<Tv8ModuleNamespace*>(obj) != nullptr;
    case varJsArray: return dynamic_cast<TV8Array*>(obj) != nullptr;
    default: return false;
  }
}

// The engine record ends up pointing into arg itself, so arg must stay at the same address until
// the library has read or written the value.
void PointAtInline(TArg<Variant>& arg, int32_t code) noexcept {
  arg._engine._v8VType = code;
  arg._engine._v8VPtr = &arg._int64;
}

// The branch follows the Variant's own type, while code tells the store helpers which form to
// write.
void SetScalar(TArg<Variant>& arg, const Variant& value, int32_t code) {
  switch (value.Type()) {
    case varSingle: case varDouble: StoreScalar(&arg._int64, code, value.AsDouble()); break;
    // AsCurrency counts ten-thousandths: 125000 goes out as the double 12.5.
    case varCurrency: StoreScalar(&arg._int64, code, static_cast<double>(value.AsCurrency()) / 10000.0); break;
    case varDate: arg._int64 = DateToTimeValue(value.AsDate()); break;
    // Unsigned values take their own path, because a varUInt64 above the int64 maximum would not
    // survive AsInt64.
    case varUInt32: case varUInt64: StoreScalarUInt(&arg._int64, code, value.AsUInt64()); break;
    default: StoreScalarInt(&arg._int64, code, value.AsInt64()); break;
  }
  PointAtInline(arg, code);
}

// An array whose elements have a scalar code leaves as one ArrayBuffer, and others are built as a
// script array element by element. The element type does not travel with the buffer: three
// varInteger elements become 12 bytes, and a script handing that buffer back reaches the FromBytes
// branch of VariantGet.
void SetArray(Tv8Context* context, TArg<Variant>& arg, const Variant& value) {
  const uint16_t element = value.ElementType();
  if (ScalarCode(element) != 0) {
    // Numeric arrays leave as all their bytes: count times the element's size.
    arg._bytes = element == varByte ? value.Bytes() : value.ArrayData();
    // The pointer refers to the copy held in arg._bytes, so _bytes must be filled first and left
    // unchanged while the record is in use.
    arg._pointer = arg._bytes.data();
    arg._engine._v8VSize = static_cast<int32_t>(arg._bytes.size());
    PointAtInline(arg, v8bridge::kV8ArrayBuffer);
    return;
  }
  const size_t count = value.ArrayCount();
  void* array = NewArray(context, arg._engine, static_cast<int32_t>(count));
  void* element_template = nullptr;
  for (size_t i = 0; i < count; ++i) {
    TArg<Variant> item;
    // The element's engine record can point into item, so StoreElement has to run before item goes
    // out of scope at the end of the round.
    item.Set(context, v8bridge::kV8Variant, element_template, value.Element(i));
    StoreElement(context, array, static_cast<uint32_t>(i), item._engine);
  }
}

// The view does not own its bytes and is good only as long as the memory behind _pointer. A null
// pointer gives an empty view whatever count says.
std::string_view Bytes(const TArg<Variant>& arg, size_t count) {
  return arg._pointer ? std::string_view(static_cast<const char*>(arg._pointer), count) : std::string_view();
}

// The result has count elements even when the array pointer is null; the loop is then skipped and
// the elements stay as CreateArray made them.
Variant GetArray(Tv8Context* context, TArg<Variant>& arg, size_t count) {
  Variant out = Variant::CreateArray(varVariant, count);
  void* array = arg._pointer;
  for (size_t i = 0; array && i < count; ++i) {
    TArg<Variant> item;
    // Init has to come before LoadElement, since it prepares the record that receives the element;
    // Get then turns what arrived into item._v.
    item.Init(context, v8bridge::kV8Variant, false);
    LoadElement(context, array, static_cast<uint32_t>(i), item._engine);
    item.Get(context);
    out.SetElement(i, item._v);
  }
  return out;
}

}  // namespace

void VariantInit(Tv8Context*, TArg<Variant>& arg) { PointAtInline(arg, v8bridge::kV8Variant); }

// The array flag is tested first, since the scalar codes and the switch below match plain types.
// Branches that return without touching _engine leave the record as the caller prepared it.
void VariantSet(Tv8Context* context, TArg<Variant>& arg, const Variant& value) {
  const uint16_t type = value.Type();
  if (type & varArray) {
    SetArray(context, arg, value);
    return;
  }
  if (const int32_t code = ScalarCode(type)) {
    SetScalar(arg, value, code);
    return;
  }
  switch (type) {
    // Both types leave the record untouched, so a script cannot tell varEmpty from varNull.
    case varEmpty: case varNull:
      return;
    case varOleStr: case varUString:
      // The converted text is kept in arg, because the record holds just a pointer to its
      // characters.
      arg._text16 = Utf8ToUtf16(value.AsString());
      arg._pointer = arg._text16.data();
      PointAtInline(arg, v8bridge::kV8String2);
      return;
    case varString:
      arg._text8 = value.AsString();
      arg._pointer = arg._text8.data();
      PointAtInline(arg, v8bridge::kV8Utf8String2);
      return;
    case varDispatch: case varUnknown: case varObject: {
      Tv8Object* obj = TTypeHelper::VariantAsV8Object(value);
      if (!obj) {
        // A reference that is not a script object cannot be shown to scripts.
        if (value.Interface() || value.Object()) throw EAssertionFailed("Only Tv8Object objects are supported");
        // A null reference is no error; it goes out the same way as varEmpty.
        return;
      }
      void* value_template = nullptr;
      RequireInstance(context, obj, value_template);
      arg._engine._v8VType = v8bridge::kV8Object;
      // The record points at the object's own instance slot, not at storage in arg, so the object
      // must outlive the use of the record.
      arg._engine._v8VPtr = obj->js_instance_ptr();
      return;
    }
    case varJsObject: case varJsClassConstructor: case varJsPromise: case varJsPromiseResolver:
    case varJsFunction: case varJsModuleNamespace: case varJsArray: {
      // This count ends on return. The caller's Variant has to keep the object alive while the
      // record still points at its instance.
      RefPtr<IInterface> intf = value.Interface();
      auto* base = dynamic_cast<IBaseInterface*>(intf.get());
      auto* obj = base ? dynamic_cast<Tv8Object*>(base->_obj()) : nullptr;
      // A missing object, one of another class or one without an instance leaves the record
      // untouched and raises nothing, unlike a foreign object in the branch above.
      if (!obj || !HandleMatches(type, obj) || !obj->js_instance()) return;
      arg._engine._v8VType = TTypeHelper::GetV8Type(type);
      arg._engine._v8VPtr = obj->js_instance_ptr();
      return;
    }
    default:
      throw EAssertionFailed("Not supported variant type");
  }
}

void VariantGet(Tv8Context* context, TArg<Variant>& arg) {
  const int32_t code = arg._engine._v8VType;
  // A negative size counts as 0. The unit depends on the code: bytes for UTF-8 text and buffers,
  // UTF-16 units for String2, elements for arrays and typed arrays.
  const size_t size = arg._engine._v8VSize > 0 ? static_cast<size_t>(arg._engine._v8VSize) : 0;
  Variant& out = arg._v;
  // Cleared first, so that undefined, a null handle or an unknown code yields an empty Variant and
  // not the value of an earlier call.
  out = Variant();
  switch (code) {
    case v8bridge::kV8Undefined: return;
    case v8bridge::kV8Boolean: out = Variant(LoadScalarInt(&arg._int64, code) != 0); return;
    // The casts in these cases choose the Variant constructor, and with it the width and sign of
    // the resulting type.
    case v8bridge::kV8Int8: out = Variant(static_cast<int8_t>(LoadScalarInt(&arg._int64, code))); return;
    case v8bridge::kV8Uint8: out = Variant(static_cast<uint8_t>(LoadScalarInt(&arg._int64, code))); return;
    case v8bridge::kV8Int16: out = Variant(static_cast<int16_t>(LoadScalarInt(&arg._int64, code))); return;
    case v8bridge::kV8Uint16: out = Variant(static_cast<uint16_t>(LoadScalarInt(&arg._int64, code))); return;
    case v8bridge::kV8Int32: out = Variant(static_cast<int32_t>(LoadScalarInt(&arg._int64, code))); return;
    case v8bridge::kV8Uint32: out = Variant(static_cast<uint32_t>(LoadScalarInt(&arg._int64, code))); return;
    case v8bridge::kV8Int64: out = Variant(static_cast<long long>(LoadScalarInt(&arg._int64, code))); return;
    case v8bridge::kV8Uint64: out = Variant(static_cast<unsigned long long>(LoadScalarUInt(&arg._int64, code))); return;
    case v8bridge::kV8Float: out = Variant(static_cast<float>(LoadScalar(&arg._int64, code))); return;
    case v8bridge::kV8Double: out = Variant(LoadScalar(&arg._int64, code)); return;
    case v8bridge::kV8Date: out = Variant::FromDate(LoadScalar(&arg._int64, code)); return;
    case v8bridge::kV8String: case v8bridge::kV8String2:
      // A size of 3 reads 3 units, which is 6 bytes. A null pointer gives an empty string, not an
      // empty Variant.
      if (arg._pointer) out = Variant(Utf16ToUtf8(std::u16string_view(static_cast<const char16_t*>(arg._pointer), size)));
      else out = Variant(std::string());
      return;
    case v8bridge::kV8Utf8String: case v8bridge::kV8Utf8String2:
      out = Variant(std::string(Bytes(arg, size)));
      return;
    case v8bridge::kV8Object: case v8bridge::kV8Object2:
      if (Tv8Object* obj = HostObject(arg._pointer, "Only Tv8Object object are supported"))
        out = Variant::FromInterface(RefPtr<IInterface>(obj), varUnknown);
      return;
    case v8bridge::kV8PlainObject: case v8bridge::kV8ClassConstructor: case v8bridge::kV8Promise: case v8bridge::kV8PromiseResolver:
    case v8bridge::kV8Function: case v8bridge::kV8ModuleNamespace: {
      void* cell = arg._pointer;
      if (!cell) return;
      // With _v8Data null, VariantFinalize skips v8_value_clear, which would otherwise clear a
      // cell that the handle object still uses.
      arg._engine._v8Data = nullptr;  // the handle object owns the cell from here
      RefPtr<Tv8JsObject> handle = NewHandleObject(context, cell, code);
      out = Variant::FromInterface(RefPtr<IInterface>(static_cast<Tv8Object*>(handle.get())),
                                   TTypeHelper::GetVariantType(code));
      return;
    }
    case v8bridge::kV8Array:
      out = GetArray(context, arg, size);
      return;
    case v8bridge::kV8ArrayBuffer: case v8bridge::kV8ArrayBufferView:
      out = Variant::FromBytes(Bytes(arg, size));
      return;
    default:
      break;
  }
  // A typed array's code is kV8TypedArray plus the code of its element. With kV8Int32 elements and
  // size 3, the width is 4 and 12 bytes are read.
  const int32_t element = code - v8bridge::kV8TypedArray;
  if (element >= 0 && element <= v8bridge::kV8Date) {
    const int32_t width = TTypeHelper::GetTypeSize(element);
    const uint16_t type = static_cast<uint16_t>(TTypeHelper::GetVariantType(element));
    // The bytes are taken over as they are, so the Variant's element size must equal the script's;
    // otherwise the result stays empty.
    if (width > 0 && VarTypeElementSize(type) == width)
      out = Variant::FromArrayData(type, Bytes(arg, size * static_cast<size_t>(width)));
  } else if (element > v8bridge::kV8Date) {
    // Element codes above kV8Date have no raw form here and are loaded one by one into an array of
    // Variants.
    out = GetArray(context, arg, size);
  }
}

// Clears just what _v8Data still holds; VariantGet sets it to null when a handle object has taken
// the cell.
void VariantFinalize(TArg<Variant>& arg) noexcept {
  if (arg._engine._v8Data) v8bridge::v8_value_clear(&arg._engine);
}

}  // namespace velmoran::value_record
