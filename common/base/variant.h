// Variant: the tagged value that records, parameters, settings and script values share.
// It keeps the classic 16-bit type codes, so that the binary form, the JSON type names,
// the hashes and the engine's value codes map one to one.
//
// What each code holds:
//   integers (2, 3, 16..21)   the exact width and sign of the code
//   varSingle, varDouble      float / double
//   varCurrency               int64 scaled by 10000
//   varDate                   TDateTime
//   varOleStr, varString,
//   varUString                UTF-8 text (the code is kept; 8 and 258 are UTF-16 on the
//                             wire, 256 is 8-bit text)
//   varDispatch, varUnknown,
//   script codes 512..518     a counted interface reference (RefPtr<IInterface>)
//   varObject                 a plain TObject pointer, NOT counted: the holder must keep
//                             the object alive while the variant is in use
//   varError                  an error code
//   varArray | element        a one-dimensional array with lower bound 0; byte arrays
//                             (0x2011) keep their bytes in one std::string, all other
//                             arrays a vector of element variants of the element code
//                             (any kind for varVariant elements)
//
// The cell is 24 bytes: the type code and a 16-byte payload. Short texts sit in the payload;
// longer texts and arrays are held behind a pointer and shared by copies (an array until
// one copy changes an element), so copies are cheap.
//
// Threads: a Variant value is used by one thread at a time; the texts and arrays that copies
// share are counted atomically, so copies may be used and dropped on different threads. An
// arena fills values on one thread (TVariantArena).
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/base_interface.h"
#include "common/base/date_time.h"
#include "platform/utf_codec.h"

namespace velmoran {

enum VarType : uint16_t {
  varEmpty = 0,
  varNull = 1,
  varSmallint = 2,
  varInteger = 3,
  varSingle = 4,
  varDouble = 5,
  varCurrency = 6,
  varDate = 7,
  varOleStr = 8,
  varDispatch = 9,
  varError = 10,
  varBoolean = 11,
  varVariant = 12,
  varUnknown = 13,
  varShortInt = 16,
  varByte = 17,
  varWord = 18,
  varLongWord = 19,
  varUInt32 = 19,
  varInt64 = 20,
  varUInt64 = 21,
  varObject = 73,
  varString = 256,
  varUString = 258,
  // Script values that stay in the script engine, held through their interface. Variant's
  // own handling (copy, clear, reading the reference as an interface) serves these codes in
  // place of a registered custom variant type class (Tv8CustomVariantType).
  varJsObject = 512,
  varJsClassConstructor = 513,
  varJsPromise = 514,
  varJsPromiseResolver = 515,
  varJsFunction = 516,
  varJsModuleNamespace = 517,
  varJsArray = 518,
  varTypeMask = 0x0FFF,
  varArray = 0x2000,
  varByRef = 0x4000,
};

// The text of a value whose conversion to text is its own (the script values): the
// variant conversion asks an interface value for this before giving up.
class IVariantText : public virtual IInterface {
public:
  virtual std::string VariantText() = 0;
};

// Room for the long texts and byte arrays that a reader makes by the thousand: they are
// carved from shared chunks instead of one heap block each. A chunk lives while any value
// made in it does (copies included), so values stay independent of the arena, of the object
// they were read into and of each other's lifetime; the arena itself is a short-lived
// helper of one read. Chunks grow from 4 KB to 1 MB; larger values get a block of their own.
// Not synchronised: one arena fills values on one thread (the values it made may then be
// used and released anywhere).
class TVariantArena {
public:
  TVariantArena() noexcept = default;
  ~TVariantArena();
  TVariantArena(const TVariantArena&) = delete;
  TVariantArena& operator=(const TVariantArena&) = delete;

private:
  friend class Variant;
  struct Chunk;
  // size bytes aligned to 8; offset is the distance from the chunk's start (0 when the
  // bytes are a heap block of their own).
  void* Allocate(size_t size, uint32_t& offset);
  static void DropUse(Chunk* chunk) noexcept;

  Chunk* fChunk = nullptr;  // the chunk being filled (the arena holds one use of it)
  size_t fUsed = 0;
  size_t fCapacity = 0;
};

class Variant {
public:
  Variant() noexcept = default;
  Variant(bool v) noexcept;
  Variant(int8_t v) noexcept;
  Variant(uint8_t v) noexcept;
  Variant(int16_t v) noexcept;
  Variant(uint16_t v) noexcept;
  Variant(int32_t v) noexcept;
  Variant(uint32_t v) noexcept;
  Variant(long v) noexcept;                 // varInt64
  Variant(unsigned long v) noexcept;        // varUInt64
  Variant(long long v) noexcept;            // varInt64
  Variant(unsigned long long v) noexcept;   // varUInt64
  Variant(float v) noexcept;
  Variant(double v) noexcept;
  Variant(char) = delete;  // a character is neither a number nor a text here
  Variant(const char* text);                // varUString
  Variant(char* text) : Variant(static_cast<const char*>(text)) {}
  template <class T>
  Variant(T*) = delete;  // no pointer silently becomes a boolean
  Variant(std::string text);               // varUString
  Variant(std::string_view text);           // varUString
  Variant(const RefPtr<IInterface>& intf) noexcept;  // varUnknown (empty for nil)
  template <class T>
  Variant(const RefPtr<T>& intf) noexcept : Variant(RefPtr<IInterface>(intf.get())) {}

  Variant(const Variant& other) noexcept;
  Variant(Variant&& other) noexcept;
  Variant& operator=(const Variant& other) noexcept;
  Variant& operator=(Variant&& other) noexcept;
  ~Variant() {
    if (fHold > hShortText) Release();
  }

  static Variant Null() noexcept;
  static Variant FromDate(TDateTime value) noexcept;
  // A currency value from its scaled form (value * 10000) or from a number (rounded to
  // four decimals; EConvertError outside the currency range).
  static Variant FromCurrencyScaled(int64_t scaled) noexcept;
  static Variant FromCurrency(double value);
  static Variant FromError(int32_t code) noexcept;
  // Text with an explicit string code: varOleStr, varString or varUString.
  static Variant FromString(std::string_view text, uint16_t code = varUString);
  // An interface reference with an explicit code: varDispatch, varUnknown or 512..518.
  static Variant FromInterface(const RefPtr<IInterface>& intf, uint16_t code = varUnknown);
  static Variant FromObject(TObject* object) noexcept;  // varObject, not counted
  // A byte array (0x2011) holding a copy of the bytes.
  static Variant FromBytes(std::string_view bytes);
  static Variant FromBytes(const std::vector<uint8_t>& bytes);
  static Variant FromBytes(const void* data, size_t size);
  // A one-dimensional array of count elements of the element type, each the element
  // type's zero (0, false, empty text, an empty variant for varVariant).
  static Variant CreateArray(uint16_t elementType, size_t count);
  // An array of the element type filled from raw element data, count * element size
  // bytes (little-endian; trailing bytes that make no whole element are ignored).
  // Only element types with a fixed size.
  static Variant FromArrayData(uint16_t elementType, std::string_view data);

  // The type code with its flags.
  uint16_t Type() const noexcept { return fType; }
  uint16_t VarType() const noexcept { return fType; }
  bool IsEmpty() const noexcept { return fType == varEmpty; }
  bool IsNull() const noexcept { return fType == varNull; }
  bool IsArray() const noexcept { return (fType & varArray) != 0; }
  bool IsString() const noexcept;     // codes 8, 256, 258
  bool IsInterface() const noexcept;  // codes 9, 13, 512..518
  bool IsOrdinal() const noexcept;    // 2, 3, 11, 16..21
  bool IsFloat() const noexcept;      // 4, 5, 6
  bool IsNumeric() const noexcept { return IsOrdinal() || IsFloat(); }

  // The text of a text value (codes 8, 256, 258) without a copy; empty for any other value.
  // Valid while the variant is neither changed nor destroyed.
  std::string_view StringView() const noexcept;

  // Conversions as the classic variant does them. They raise EConvertError when the
  // value has no such reading ("Could not convert variant of type (String) into type
  // (Integer)") and for values out of the target's range. Empty reads as 0, false or
  // empty text; null raises (except AsString, which gives empty text).
  bool AsBoolean() const {
    return fType == varBoolean ? fValue.Int != 0 : BooleanValue();
  }
  int32_t AsInteger() const;
  int64_t AsInt64() const {
    return fType == varInteger || fType == varInt64 ? fValue.Int : IntValue(varInt64);
  }
  uint64_t AsUInt64() const;
  double AsDouble() const {
    return fType == varDouble || fType == varDate ? fValue.Double : DoubleValue();
  }
  int64_t AsCurrency() const;  // scaled by 10000
  TDateTime AsDate() const { return fType == varDate ? fValue.Double : DateValue(); }
  std::string AsString() const;
  // The value converted to another (scalar) type code, as the classic VarAsType.
  Variant AsType(uint16_t type) const;

  // The held reference of an interface value (9, 13, 512..518); nil for any other.
  RefPtr<IInterface> Interface() const noexcept;
  // The object of a varObject value; nullptr for any other.
  TObject* Object() const noexcept;
  int32_t ErrorCode() const noexcept;  // the code of a varError value, else 0

  // Arrays. ElementType is the code without the array flag (0 for no array).
  uint16_t ElementType() const noexcept { return IsArray() ? static_cast<uint16_t>(fType & varTypeMask) : uint16_t(varEmpty); }
  size_t ArrayCount() const noexcept;  // 0 for no array
  // Element i as a variant of the element type; EArgumentOutOfRangeException outside.
  Variant Element(size_t index) const;
  Variant operator[](size_t index) const { return Element(index); }
  // Sets element i, converting the value to the element type (varVariant takes it as
  // it is). EArgumentOutOfRangeException outside, EConvertError when it does not convert.
  void SetElement(size_t index, const Variant& value);
  // The bytes of a byte array; EConvertError for any other value.
  const std::string& Bytes() const;
  // The bytes of a byte array without a copy; empty for any other value. Valid while the
  // variant is neither changed nor destroyed.
  std::string_view ByteView() const noexcept;

  // For readers that decode straight into a value. This variant (which must be Empty)
  // becomes a text of the string code (8, 256, 258) or a byte array of size bytes; the
  // result is where those bytes go, and the caller writes all of them before the value is
  // used. Long texts and byte arrays are placed in the arena when one is given.
  char* PrepareText(uint16_t code, size_t size, TVariantArena* arena);
  char* PrepareBytes(size_t size, TVariantArena* arena);
  // The raw data of an array of fixed-size elements, count * element size bytes
  // (little-endian, booleans as 16-bit 0 / -1); EConvertError for text and variant
  // arrays and for no array.
  std::string ArrayData() const;

  // Same type code and same value (texts byte for byte, doubles by ==, interfaces and
  // objects by identity, arrays element by element).
  friend bool operator==(const Variant& a, const Variant& b) noexcept;

private:
  // What the payload owns. Texts of up to kShortText bytes sit in the payload itself;
  // longer ones in a counted, unchangeable block; arrays in a counted store (copy on
  // write); interface values hold one reference.
  enum : uint8_t { hNone = 0, hShortText = 1, hLongText = 2, hInterface = 3, hArray = 4 };
  static constexpr size_t kShortText = 16;
  struct TextBlock {  // followed by the Size bytes of the text
    std::atomic<uint32_t> Refs;
    uint32_t Arena;  // the offset in its arena chunk; 0 for a heap block of its own
    size_t Size;
    const char* Data() const noexcept { return reinterpret_cast<const char*>(this + 1); }
  };
  struct ArrayStore;
  union Payload {
    int64_t Int = 0;
    uint64_t UInt;
    double Double;
    TObject* Object;
    IInterface* Intf;    // hInterface (may be nil)
    TextBlock* Long;     // hLongText
    ArrayStore* Array;   // hArray
    char Short[kShortText];  // hShortText
  };

  void Release() noexcept;  // drops what the payload owns (fHold above hShortText)
  void AddRef() const noexcept;
  void SetText(std::string_view text);  // the payload and fHold; the type code is the caller's
  static Variant EmptyArray(uint16_t elementType);  // an array store without elements
  // A byte array store of size bytes (unset), in the arena when one is given.
  static ArrayStore* NewByteStore(size_t size, TVariantArena* arena);
  static void FreeBlock(void* block, uint32_t arenaOffset) noexcept;
  void MakeArrayUnique();
  // The conversions past their inline common case.
  int64_t IntValue(uint16_t target) const;  // AsInt64, errors naming the target type
  bool BooleanValue() const;
  double DoubleValue() const;
  TDateTime DateValue() const;

  uint16_t fType = varEmpty;
  uint8_t fHold = hNone;
  uint8_t fShortSize = 0;  // the length of a text held in the payload
  Payload fValue;
};

static_assert(sizeof(Variant) <= 24, "a variant cell is a type code and a 16-byte payload");

// ---- the small constructors and the copies, inline: values are made by the million ----

inline Variant::Variant(bool v) noexcept : fType(varBoolean) { fValue.Int = v ? 1 : 0; }
inline Variant::Variant(int8_t v) noexcept : fType(varShortInt) { fValue.Int = v; }
inline Variant::Variant(uint8_t v) noexcept : fType(varByte) { fValue.UInt = v; }
inline Variant::Variant(int16_t v) noexcept : fType(varSmallint) { fValue.Int = v; }
inline Variant::Variant(uint16_t v) noexcept : fType(varWord) { fValue.UInt = v; }
inline Variant::Variant(int32_t v) noexcept : fType(varInteger) { fValue.Int = v; }
inline Variant::Variant(uint32_t v) noexcept : fType(varLongWord) { fValue.UInt = v; }
inline Variant::Variant(long v) noexcept : fType(varInt64) { fValue.Int = v; }
inline Variant::Variant(unsigned long v) noexcept : fType(varUInt64) { fValue.UInt = v; }
inline Variant::Variant(long long v) noexcept : fType(varInt64) { fValue.Int = v; }
inline Variant::Variant(unsigned long long v) noexcept : fType(varUInt64) { fValue.UInt = v; }
inline Variant::Variant(float v) noexcept : fType(varSingle) { fValue.Double = v; }
inline Variant::Variant(double v) noexcept : fType(varDouble) { fValue.Double = v; }
inline Variant::Variant(std::string text) : Variant(std::string_view(text)) {}
inline Variant::Variant(std::string_view text) : fType(varUString) { SetText(text); }

inline Variant::Variant(const Variant& other) noexcept
    : fType(other.fType), fHold(other.fHold), fShortSize(other.fShortSize), fValue(other.fValue) {
  if (fHold > hShortText) AddRef();
}

inline Variant::Variant(Variant&& other) noexcept
    : fType(other.fType), fHold(other.fHold), fShortSize(other.fShortSize), fValue(other.fValue) {
  other.fType = varEmpty;
  other.fHold = hNone;
  other.fValue.UInt = 0;
}

inline Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    if (fHold > hShortText) Release();
    fType = other.fType;
    fHold = other.fHold;
    fShortSize = other.fShortSize;
    fValue = other.fValue;
    other.fType = varEmpty;
    other.fHold = hNone;
    other.fValue.UInt = 0;
  }
  return *this;
}

inline Variant& Variant::operator=(const Variant& other) noexcept {
  if (this != &other) *this = Variant(other);
  return *this;
}

inline std::string_view Variant::StringView() const noexcept {
  if (fHold == hShortText) return {fValue.Short, fShortSize};
  if (fHold == hLongText) return {fValue.Long->Data(), fValue.Long->Size};
  return {};
}

// A variant array of variants (0x200C) holding the values.
Variant VarArrayOf(std::initializer_list<Variant> values);
Variant VarArrayOf(const std::vector<Variant>& values);

// The size of one element of a fixed-size type (2 for varSmallint, ...); 0 otherwise.
int VarTypeElementSize(uint16_t type) noexcept;
// The classic name of a type code for messages: "Integer", "String", "Array of Byte".
std::string VarTypeName(uint16_t type);

}  // namespace velmoran
