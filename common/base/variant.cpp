/*
 * Implements a variant as a type code, a 64-bit payload and a hold kind that tells what the
 * payload owns: nothing, a short text inside the variant, a counted text block, an interface or a
 * counted array store. AddRef and Release act on the hold kind alone, while conversions and
 * comparison go by the type code. Blocks come from the heap or from an arena chunk, and the offset
 * stored in the block tells FreeBlock which way to give it back. Arrays are shared between
 * variants until SetElement, which makes the store unique before it writes. Conversions run
 * through IntValue, DoubleValue and their siblings, and raise EConvertError when the value has no
 * counterpart or does not fit.
 */
#include "common/base/variant.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <limits>

#include "common/base/format.h"
#include "common/base/integer_var_types.h"
#include "platform/exception.h"

namespace velmoran {

// An array: element variants in items, or (byte arrays) ByteCount bytes that follow the
// store in the same block. Bytes() hands out a std::string, made on its first use.
struct Variant::ArrayStore {
  explicit ArrayStore(uint16_t element, uint32_t arena = 0, size_t byteCount = 0) noexcept
      : Arena(arena), ElementType(element), ByteCount(byteCount) {}
  ~ArrayStore() { delete BytesText.load(std::memory_order_acquire); }  // the store owns the text Bytes() made
  ArrayStore(const ArrayStore&) = delete;
  ArrayStore& operator=(const ArrayStore&) = delete;

  // The bytes begin right behind the store object. They exist only for stores made by
  // NewByteStore, which allocates the extra room; a store made with plain new has nothing there.
  char* ByteData() noexcept { return reinterpret_cast<char*>(this + 1); }
  const char* ByteData() const noexcept { return reinterpret_cast<const char*>(this + 1); }
  std::string_view ByteView() const noexcept { return {ByteData(), ByteCount}; }
  // Byte arrays leave items empty, so their count has to come from ByteCount.
  size_t Count() const noexcept { return ElementType == varByte ? ByteCount : items.size(); }

  std::atomic<uint32_t> Refs{1};
  uint32_t Arena;  // the offset in its arena chunk; 0 for a heap block of its own
  uint16_t ElementType;
  size_t ByteCount;                                // varByte
  mutable std::atomic<std::string*> BytesText{};   // varByte: the copy Bytes() returned
  std::vector<Variant> items;                      // every element type but varByte
};

// ---- arenas -----------------------------------------------------------------------

// A chunk counts the values placed in it, plus one while an arena is filling it.
struct TVariantArena::Chunk {
  std::atomic<uint64_t> Uses{1};
};

namespace {

constexpr size_t kArenaFirstChunk = 4096;
constexpr size_t kArenaLastChunk = 1 << 20;
// Compared with the rounded size of the whole block, its TextBlock or ArrayStore header included;
// exactly 4096 bytes still go into a chunk.
constexpr size_t kArenaLargest = 4096;  // larger values get a block of their own

// Rounds up to a multiple of 8, so 1 to 8 give 8 and 9 gives 16. Every block in a chunk thus
// starts on an 8-byte boundary.
size_t Align8(size_t n) noexcept { return (n + 7) & ~size_t{7}; }

}  // namespace

// The release and acquire order makes the writes of all former users visible to the thread that
// frees the chunk. The destructor is called by hand because the chunk was built in raw memory.
void TVariantArena::DropUse(Chunk* chunk) noexcept {
  if (chunk->Uses.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    chunk->~Chunk();
    ::operator delete(chunk);
  }
}

// Gives up the arena's own use and no more. Values that outlive the arena keep the chunk alive,
// and the last of them frees it.
TVariantArena::~TVariantArena() {
  if (fChunk) DropUse(fChunk);
}

// Hands out raw memory for one value and sets offset to its distance from the chunk start, or to 0
// for a heap block. The caller must store that offset in the block, since FreeBlock needs it
// later.
void* TVariantArena::Allocate(size_t size, uint32_t& offset) {
  size = Align8(size);
  if (size > kArenaLargest) {
    offset = 0;
    return ::operator new(size);
  }
  if (!fChunk || fUsed + size > fCapacity) {
    // Chunks double from 4096 bytes up to 1 MiB.
    const size_t grown = fCapacity == 0 ? kArenaFirstChunk : std::min(fCapacity * 2, kArenaLastChunk);
    // The chunk header needs room too: with an 8-byte header, a 4096-byte value as the first in an
    // arena asks for 4104 bytes, more than the 4096 of a first chunk.
    const size_t capacity = std::max(grown, Align8(sizeof(Chunk)) + size);
    // Allocated before the old chunk is let go, so a failing allocation leaves the arena as it
    // was.
    void* raw = ::operator new(capacity);
    // The rest of the old chunk stays unused. The chunk itself lives on as long as values in it
    // do.
    if (fChunk) DropUse(fChunk);
    fChunk = new (raw) Chunk();  // placed in its own block; the last use frees it (DropUse)
    fCapacity = capacity;
    fUsed = Align8(sizeof(Chunk));
  }
  // The header takes the start of the chunk, so a real offset is at least its size and 0 stays
  // free to mean a heap block. With chunks of at most 1 MiB the offset fits 32 bits.
  offset = static_cast<uint32_t>(fUsed);
  // Relaxed order is enough: the arena still holds its own use, so the count cannot reach zero
  // meanwhile.
  fChunk->Uses.fetch_add(1, std::memory_order_relaxed);
  void* at = reinterpret_cast<char*>(fChunk) + fUsed;
  fUsed += size;
  return at;
}

// Frees the memory without running a destructor, so the caller destroys the object first. For an
// arena block, the block address minus its offset is the chunk, which loses one use.
void Variant::FreeBlock(void* block, uint32_t arenaOffset) noexcept {
  if (arenaOffset == 0)
    ::operator delete(block);
  else
    TVariantArena::DropUse(reinterpret_cast<TVariantArena::Chunk*>(static_cast<char*>(block) - arenaOffset));
}

// One block holds the store and its bytes, with a use count of 1 for the caller. The bytes are not
// initialised; whoever calls this fills them.
Variant::ArrayStore* Variant::NewByteStore(size_t size, TVariantArena* arena) {
  uint32_t offset = 0;
  const size_t bytes = sizeof(ArrayStore) + size;
  void* raw = arena ? arena->Allocate(bytes, offset) : ::operator new(bytes);
  return new (raw) ArrayStore(varByte, offset, size);  // placed in the variant's block
}

// ---- what the payload owns ----------------------------------------------------------

void Variant::SetText(std::string_view text) {
  // Sets payload and hold but not the type code, and does not release an earlier payload, so it is
  // meant for a variant that owns nothing yet.
  if (text.size() <= kShortText) {
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!text.empty()) std::memcpy(fValue.Short, text.data(), text.size());
    fShortSize = static_cast<uint8_t>(text.size());
    fHold = hShortText;
    return;
  }
  void* raw = ::operator new(sizeof(TextBlock) + text.size());
  // One use, arena offset 0 because the block comes from the heap, and the size; the characters
  // follow in the same block.
  auto* block = new (raw) TextBlock{{1}, 0, text.size()};  // placed in the variant's block
  std::memcpy(const_cast<char*>(block->Data()), text.data(), text.size());
  fValue.Long = block;
  fHold = hLongText;
}

// Returns room for exactly size characters, not initialised and without a terminating zero. The
// caller must fill it before the variant is copied or moved, because for a short text the pointer
// leads into this very variant.
char* Variant::PrepareText(uint16_t code, size_t size, TVariantArena* arena) {
  VELMORAN_ASSERT(fHold == hNone && (code == varOleStr || code == varString || code == varUString),
                  "a text is prepared in an empty variant");
  fType = code;
  if (size <= kShortText) {
    fShortSize = static_cast<uint8_t>(size);
    fHold = hShortText;
    return fValue.Short;
  }
  uint32_t offset = 0;
  const size_t bytes = sizeof(TextBlock) + size;
  void* raw = arena ? arena->Allocate(bytes, offset) : ::operator new(bytes);
  auto* block = new (raw) TextBlock{{1}, offset, size};  // placed in the variant's block
  fValue.Long = block;
  fHold = hLongText;
  return const_cast<char*>(block->Data());
}

// Even for size 0 a store is made, so a byte array without elements still has a valid
// fValue.Array.
char* Variant::PrepareBytes(size_t size, TVariantArena* arena) {
  VELMORAN_ASSERT(fHold == hNone, "bytes are prepared in an empty variant");
  // The allocation comes first: if it throws, type and hold are untouched and the variant is still
  // empty.
  fValue.Array = NewByteStore(size, arena);
  fType = varArray | varByte;
  fHold = hArray;
  return fValue.Array->ByteData();
}

// Counts one more use of the payload. Relaxed order suffices because the caller already holds a
// use. A new hold kind that owns something needs a case here and in Release.
void Variant::AddRef() const noexcept {
  switch (fHold) {
    case hLongText: fValue.Long->Refs.fetch_add(1, std::memory_order_relaxed); break;
    case hInterface:
      if (fValue.Intf) fValue.Intf->_AddRef();
      break;
    case hArray: fValue.Array->Refs.fetch_add(1, std::memory_order_relaxed); break;
    default: break;
  }
}

namespace {

// Drops one use of a count and tells whether it was the last. A holder of the only use
// needs no atomic change: no other thread can hold a use to add another.
bool DropLastUse(std::atomic<uint32_t>& refs) noexcept {
  // When two holders let go together both may read 2; fetch_sub then gives 2 to one and 1 to the
  // other, so exactly one frees. On the short path the count stays at 1, so the caller must
  // destroy the block at once.
  return refs.load(std::memory_order_acquire) == 1 || refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

}  // namespace

// Drops the payload but leaves fType as it is. MakeArrayUnique relies on that; other callers have
// to set the type themselves.
void Variant::Release() noexcept {
  switch (fHold) {
    case hLongText:
      if (DropLastUse(fValue.Long->Refs)) {
        // Read before the destructor runs, as the offset lies inside the object being destroyed.
        const uint32_t arena = fValue.Long->Arena;
        fValue.Long->~TextBlock();
        FreeBlock(fValue.Long, arena);
      }
      break;
    case hInterface:
      if (fValue.Intf) fValue.Intf->_Release();
      break;
    case hArray:
      if (DropLastUse(fValue.Array->Refs)) {
        const uint32_t arena = fValue.Array->Arena;
        fValue.Array->~ArrayStore();
        FreeBlock(fValue.Array, arena);
      }
      break;
    default: break;
  }
  // With the hold cleared, a second Release finds nothing to drop.
  fHold = hNone;
  fValue.UInt = 0;
}

namespace {

bool IsStringCode(uint16_t t) noexcept { return t == varOleStr || t == varString || t == varUString; }

bool IsInterfaceCode(uint16_t t) noexcept {
  // The range test needs the script object codes to stay consecutive from varJsObject to
  // varJsArray.
  return t == varDispatch || t == varUnknown || (t >= varJsObject && t <= varJsArray);
}

// Element types an array may have.
bool IsArrayElementCode(uint16_t t) noexcept {
  return VarTypeIsInteger(t) || (t >= varSingle && t <= varDate) || t == varOleStr || t == varError ||
         t == varBoolean || t == varVariant || t == varString || t == varUString;
}

// Marked noreturn so that conversion functions can end in this call without returning a value.
// Used when the type or text has no counterpart in the target; a value that is merely too large
// goes to Overflow.
[[noreturn]] void CannotConvert(uint16_t from, uint16_t to) {
  throw EConvertError("Could not convert variant of type (" + VarTypeName(from) +
                      ") into type (" + VarTypeName(to) + ")");
}

[[noreturn]] void Overflow(uint16_t from, uint16_t to) {
  throw EConvertError("Overflow while converting variant of type (" + VarTypeName(from) +
                      ") into type (" + VarTypeName(to) + ")");
}

// Round half to even, as the classic conversions of floats to integers do.
double RoundEven(double v) noexcept {
  double r = std::round(v);
  // std::round takes halves away from zero, so exact halves are done again: 2.5 gives 2 *
  // round(1.25) = 2, and 3.5 gives 2 * round(1.75) = 4.
  if (std::fabs(v - std::trunc(v)) == 0.5) r = 2.0 * std::round(v / 2.0);
  return r;
}

// NaN and infinities count as not convertible; finite values outside the range as overflow.
int64_t DoubleToInt64(double v, uint16_t from, uint16_t to) {
  if (!std::isfinite(v)) CannotConvert(from, to);
  double r = RoundEven(v);
  // The upper test is >= because 2^63 is a double but no int64_t. The lower limit, -2^63, is exact
  // in both and is allowed.
  if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) Overflow(from, to);
  return static_cast<int64_t>(r);
}

// The width written is that of T, so callers cast to the exact element type first.
template <class T>
void PutLE(std::string& out, T v) {
  unsigned char buf[sizeof(T)];
  std::memcpy(buf, &v, sizeof(T));  // the platform is little-endian
  out.append(reinterpret_cast<const char*>(buf), sizeof(T));
}

template <class T>
T GetLE(const char* p) {
  T v;
  // Copied rather than read through a cast pointer, since the position in the data need not be
  // aligned for T.
  std::memcpy(&v, p, sizeof(T));
  return v;
}

}  // namespace

// ---- construction ----------------------------------------------------------------

Variant::Variant(const char* text) : fType(varUString) { SetText(text ? std::string_view(text) : std::string_view()); }
// A null reference leaves the variant unassigned. FromInterface differs: it keeps the type code
// and stores no object.
Variant::Variant(const RefPtr<IInterface>& intf) noexcept {
  if (intf) {
    fType = varUnknown;
    fValue.Intf = intf.get();
    fValue.Intf->_AddRef();
    fHold = hInterface;
  }
}

Variant Variant::Null() noexcept {
  Variant v;
  v.fType = varNull;
  return v;
}

Variant Variant::FromDate(TDateTime value) noexcept {
  Variant v;
  v.fType = varDate;
  v.fValue.Double = value;
  return v;
}

// Currency is an integer count of ten-thousandths: 12.5 is stored as 125000.
Variant Variant::FromCurrencyScaled(int64_t scaled) noexcept {
  Variant v;
  v.fType = varCurrency;
  v.fValue.Int = scaled;
  return v;
}

// More than four decimals are rounded, 1.23456 becoming 12346 ten-thousandths. NaN, infinities and
// amounts beyond 64 bits raise.
Variant Variant::FromCurrency(double value) {
  return FromCurrencyScaled(DoubleToInt64(value * 10000.0, varDouble, varCurrency));
}

Variant Variant::FromError(int32_t code) noexcept {
  Variant v;
  v.fType = varError;
  v.fValue.Int = code;
  return v;
}

Variant Variant::FromString(std::string_view text, uint16_t code) {
  if (!IsStringCode(code))
    throw EArgumentException("Variant::FromString: " + VarTypeName(code) + " is no text type");
  // The characters are stored the same way for all three text codes; the code alone tells them
  // apart.
  Variant v(text);
  v.fType = code;
  return v;
}

Variant Variant::FromInterface(const RefPtr<IInterface>& intf, uint16_t code) {
  if (!IsInterfaceCode(code))
    throw EArgumentException("Variant::FromInterface: " + VarTypeName(code) +
                             " is no interface type");
  Variant v;
  v.fType = code;
  v.fValue.Intf = intf.get();
  if (v.fValue.Intf) v.fValue.Intf->_AddRef();
  // Held as an interface even when the pointer is null, which is why AddRef and Release test the
  // pointer before they use it.
  v.fHold = hInterface;
  return v;
}

// The hold stays hNone, so the object is borrowed: the variant neither counts nor frees it, and
// the owner must keep it alive while the variant is in use.
Variant Variant::FromObject(TObject* object) noexcept {
  Variant v;
  v.fType = varObject;
  v.fValue.Object = object;
  return v;
}

// Copies the bytes. No bytes give a byte array with zero elements, not an unassigned variant.
Variant Variant::FromBytes(std::string_view bytes) {
  Variant v;
  char* data = v.PrepareBytes(bytes.size(), nullptr);
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  return v;
}

Variant Variant::FromBytes(const std::vector<uint8_t>& bytes) {
  return FromBytes(bytes.data(), bytes.size());
}

Variant Variant::FromBytes(const void* data, size_t size) {
  // A null pointer counts as no bytes, whatever size says.
  return FromBytes(std::string_view(static_cast<const char*>(data), data ? size : 0));
}

namespace {

// The start value of a new array's elements. Texts carry the requested code, and varVariant falls
// to the default, an unassigned variant.
Variant ZeroOf(uint16_t t) {
  switch (t) {
    case varSmallint: return Variant(int16_t(0));
    case varInteger: return Variant(int32_t(0));
    case varSingle: return Variant(0.0f);
    case varDouble: return Variant(0.0);
    case varCurrency: return Variant::FromCurrencyScaled(0);
    case varDate: return Variant::FromDate(0);
    case varError: return Variant::FromError(0);
    case varBoolean: return Variant(false);
    case varShortInt: return Variant(int8_t(0));
    case varByte: return Variant(uint8_t(0));
    case varWord: return Variant(uint16_t(0));
    case varLongWord: return Variant(uint32_t(0));
    case varInt64: return Variant(int64_t(0));
    case varUInt64: return Variant(uint64_t(0));
    case varOleStr:
    case varString:
    case varUString: return Variant::FromString(std::string(), t);
    default: return Variant();
  }
}

}  // namespace

// Does not check the element type; CreateArray does that before calling. Byte arrays take their
// own way because their store needs the layout of NewByteStore.
Variant Variant::EmptyArray(uint16_t elementType) {
  Variant v;
  if (elementType == varByte) {
    v.PrepareBytes(0, nullptr);
    return v;
  }
  v.fValue.Array = new ArrayStore(elementType);  // owned by the variants' count (Refs)
  v.fType = varArray | elementType;
  v.fHold = hArray;
  return v;
}

Variant Variant::CreateArray(uint16_t elementType, size_t count) {
  if (!IsArrayElementCode(elementType))
    throw EArgumentException("Variant::CreateArray: " + VarTypeName(elementType) +
                             " is no array element type");
  if (elementType == varByte) {
    Variant v;
    char* data = v.PrepareBytes(count, nullptr);
    // PrepareBytes leaves the bytes uninitialised, while a new array must start with zeros.
    if (count) std::memset(data, 0, count);
    return v;
  }
  Variant v = EmptyArray(elementType);
  v.fValue.Array->items.assign(count, ZeroOf(elementType));
  return v;
}

// The reverse of ArrayData: reads packed little-endian elements. Bytes that do not fill a whole
// element are dropped, so 10 bytes of varInteger give two elements.
Variant Variant::FromArrayData(uint16_t elementType, std::string_view data) {
  const int size = VarTypeElementSize(elementType);
  if (size <= 0)
    throw EArgumentException("Variant::FromArrayData: " + VarTypeName(elementType) +
                             " has no fixed element size");
  const size_t count = data.size() / static_cast<size_t>(size);
  if (elementType == varByte) return FromBytes(data.substr(0, count));
  Variant v = CreateArray(elementType, 0);
  // Filled directly, without the conversion in SetElement, so each case below has to build a
  // variant of exactly the array's element type.
  auto& items = v.fValue.Array->items;
  items.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const char* p = data.data() + i * static_cast<size_t>(size);
    switch (elementType) {
      case varSmallint: items.emplace_back(GetLE<int16_t>(p)); break;
      case varInteger: items.emplace_back(GetLE<int32_t>(p)); break;
      case varSingle: items.emplace_back(GetLE<float>(p)); break;
      case varDouble: items.emplace_back(GetLE<double>(p)); break;
      case varCurrency: items.push_back(FromCurrencyScaled(GetLE<int64_t>(p))); break;
      case varDate: items.push_back(FromDate(GetLE<double>(p))); break;
      case varError: items.push_back(FromError(GetLE<int32_t>(p))); break;
      // Booleans take 16 bits here, and any non-zero pattern is read as True.
      case varBoolean: items.emplace_back(GetLE<int16_t>(p) != 0); break;
      case varShortInt: items.emplace_back(GetLE<int8_t>(p)); break;
      case varWord: items.emplace_back(GetLE<uint16_t>(p)); break;
      case varLongWord: items.emplace_back(GetLE<uint32_t>(p)); break;
      case varInt64: items.emplace_back(GetLE<int64_t>(p)); break;
      case varUInt64: items.emplace_back(GetLE<uint64_t>(p)); break;
      default: break;
    }
  }
  return v;
}

Variant VarArrayOf(std::initializer_list<Variant> values) {
  return VarArrayOf(std::vector<Variant>(values));
}

Variant VarArrayOf(const std::vector<Variant>& values) {
  Variant v = Variant::CreateArray(varVariant, values.size());
  // The new array has a single use, so SetElement writes in place and copies no store.
  for (size_t i = 0; i < values.size(); ++i) v.SetElement(i, values[i]);
  return v;
}

// ---- classification ---------------------------------------------------------------

bool Variant::IsString() const noexcept { return IsStringCode(fType); }
bool Variant::IsInterface() const noexcept { return IsInterfaceCode(fType); }
bool Variant::IsOrdinal() const noexcept { return VarTypeIsInteger(fType) || fType == varBoolean; }
// Currency counts as a float type although it is stored as an integer. Dates do not count,
// although they are stored as doubles.
bool Variant::IsFloat() const noexcept {
  return fType == varSingle || fType == varDouble || fType == varCurrency;
}

// ---- conversions ------------------------------------------------------------------

int64_t Variant::IntValue(uint16_t to) const {
  // Signed integers of all widths share the 64-bit payload field, so no case per width is needed.
  if (VarTypeIsSignedInteger(fType)) return fValue.Int;
  if (VarTypeIsUnsignedInteger(fType)) {
    // Anything above the int64_t maximum would turn negative in the cast below.
    if (fValue.UInt > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) Overflow(fType, to);
    return static_cast<int64_t>(fValue.UInt);
  }
  switch (fType) {
    case varEmpty: return 0;
    // True is -1 as a number, here and in DoubleValue.
    case varBoolean: return fValue.Int ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate: return DoubleToInt64(fValue.Double, fType, to);
    // Back to units first, then rounded half to even: 25000 ten-thousandths are 2.5 and give 2.
    case varCurrency: return DoubleToInt64(static_cast<double>(fValue.Int) / 10000.0, fType, to);
    case varOleStr:
    case varString:
    case varUString: {
      int64_t i;
      // The integer reading comes first because it keeps all digits, where a double is exact only
      // up to 2^53. A text such as "2.5" then takes the float path and gives 2.
      if (TryStrToInt64(StringView(), i)) return i;
      double d;
      if (TryStrToFloat(StringView(), d)) return DoubleToInt64(d, fType, to);
      CannotConvert(fType, to);
    }
    default: CannotConvert(fType, to);
  }
}

int32_t Variant::AsInteger() const {
  const int64_t v = IntValue(varInteger);
  // IntValue has already rounded, so the range is checked on the final integer: 3000000000 raises
  // instead of wrapping.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    Overflow(fType, varInteger);
  return static_cast<int32_t>(v);
}

uint64_t Variant::AsUInt64() const {
  // Must come before IntValue, which refuses values above the int64_t maximum.
  if (VarTypeIsUnsignedInteger(fType)) return fValue.UInt;
  if (fType == varDouble || fType == varSingle || fType == varDate) {
    if (!std::isfinite(fValue.Double)) CannotConvert(fType, varUInt64);
    double r = RoundEven(fValue.Double);
    // The limit is 2^64, the first double that no longer fits. The sign is tested after rounding,
    // so -0.4 gives 0.
    if (r < 0 || r >= 18446744073709551616.0) Overflow(fType, varUInt64);
    return static_cast<uint64_t>(r);
  }
  if (IsString()) {
    uint64_t u;
    // Reads texts up to 18446744073709551615. Other texts, such as "2.5", go on to IntValue.
    if (TryStrToUInt64(StringView(), u)) return u;
  }
  int64_t v = IntValue(varUInt64);
  // True arrives as -1 and is exempt from the check; the cast turns it into 18446744073709551615,
  // all bits set.
  if (v < 0 && fType != varBoolean) Overflow(fType, varUInt64);
  return static_cast<uint64_t>(v);
}

double Variant::DoubleValue() const {
  if (VarTypeIsSignedInteger(fType)) return static_cast<double>(fValue.Int);
  if (VarTypeIsUnsignedInteger(fType)) return static_cast<double>(fValue.UInt);
  switch (fType) {
    case varEmpty: return 0;
    case varBoolean: return fValue.Int ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate: return fValue.Double;
    case varCurrency: return static_cast<double>(fValue.Int) / 10000.0;
    case varOleStr:
    case varString:
    case varUString: {
      double d;
      if (TryStrToFloat(StringView(), d)) return d;
      CannotConvert(fType, varDouble);
    }
    default: CannotConvert(fType, varDouble);
  }
}

// The result is in ten-thousandths, not in units.
int64_t Variant::AsCurrency() const {
  if (fType == varCurrency) return fValue.Int;
  // Integers are scaled in integer arithmetic, which keeps digits that a double would lose. True
  // gives -10000, that is -1.
  if (VarTypeIsSignedInteger(fType) || VarTypeIsUnsignedInteger(fType) || fType == varBoolean) {
    int64_t v = IntValue(varCurrency);
    // Tested before multiplying, because signed overflow is undefined. The largest whole amount
    // that passes is 922337203685477.
    if (v > std::numeric_limits<int64_t>::max() / 10000 ||
        v < std::numeric_limits<int64_t>::min() / 10000)
      Overflow(fType, varCurrency);
    return v * 10000;
  }
  double d;
  try {
    d = AsDouble();
  } catch (const EConvertError&) {
    // DoubleValue's message names Double as the target; raising anew names Currency, the type that
    // was asked for.
    CannotConvert(fType, varCurrency);
  }
  return DoubleToInt64(d * 10000.0, fType, varCurrency);
}

bool Variant::BooleanValue() const {
  if (VarTypeIsSignedInteger(fType) || fType == varBoolean) return fValue.Int != 0;
  if (VarTypeIsUnsignedInteger(fType)) return fValue.UInt != 0;
  switch (fType) {
    case varEmpty: return false;
    case varSingle:
    case varDouble:
    case varDate: return fValue.Double != 0;
    // Tests the scaled integer, so even 0.0001 is True.
    case varCurrency: return fValue.Int != 0;
    case varOleStr:
    case varString:
    case varUString: {
      bool b;
      if (TryStrToBool(StringView(), b)) return b;
      CannotConvert(fType, varBoolean);
    }
    default: CannotConvert(fType, varBoolean);
  }
}

TDateTime Variant::DateValue() const {
  if (fType == varDate) return fValue.Double;
  if (IsString()) {
    TDateTime d;
    if (TryStrToDateTime(StringView(), d)) return d;
    CannotConvert(fType, varDate);
  }
  // Numbers are taken as the date's day count, and an unassigned variant gives 0.
  if (fType == varEmpty || IsNumeric()) return AsDouble();
  CannotConvert(fType, varDate);
}

std::string Variant::AsString() const {
  if (VarTypeIsSignedInteger(fType)) return IntToStr(fValue.Int);
  if (VarTypeIsUnsignedInteger(fType)) return UIntToStr(fValue.UInt);
  switch (fType) {
    case varEmpty:
    // Null gives an empty text here, while the numeric conversions raise for it.
    case varNull: return std::string();
    case varBoolean: return fValue.Int ? "True" : "False";
    case varSingle: return FloatToStr(fValue.Double, 7);
    case varDouble: return FloatToStr(fValue.Double);
    case varCurrency: return CurrToStr(fValue.Int);
    case varDate: return DateTimeToStr(fValue.Double);
    case varOleStr:
    case varString:
    case varUString: return std::string(StringView());
    default:
      if (IsInterface() && fValue.Intf) {
        // An interface has a text only if its object also implements IVariantText. Without an
        // object, or without that interface, the conversion raises.
        if (auto* text = dynamic_cast<IVariantText*>(fValue.Intf)) return text->VariantText();
      }
      CannotConvert(fType, varUString);
  }
}

Variant Variant::AsType(uint16_t type) const {
  if (type == fType || type == varVariant) return *this;
  if (type == varEmpty) return Variant();
  if (type == varNull) return Null();
  // Must stand before the switch: AsString gives an empty text for null, so a conversion to a text
  // type would otherwise succeed.
  if (fType == varNull) CannotConvert(fType, type);
  // Checks in 64 bits before the caller narrows, which also covers the full 0 to 4294967295 of
  // varLongWord.
  auto ranged = [&](int64_t lo, int64_t hi) {
    int64_t v = IntValue(type);
    if (v < lo || v > hi) Overflow(fType, type);
    return v;
  };
  switch (type) {
    case varSmallint: return Variant(static_cast<int16_t>(ranged(INT16_MIN, INT16_MAX)));
    case varInteger: return Variant(AsInteger());
    case varShortInt: return Variant(static_cast<int8_t>(ranged(INT8_MIN, INT8_MAX)));
    case varByte: return Variant(static_cast<uint8_t>(ranged(0, UINT8_MAX)));
    case varWord: return Variant(static_cast<uint16_t>(ranged(0, UINT16_MAX)));
    case varLongWord: return Variant(static_cast<uint32_t>(ranged(0, UINT32_MAX)));
    case varInt64: return Variant(AsInt64());
    case varUInt64: return Variant(AsUInt64());
    case varSingle: return Variant(static_cast<float>(AsDouble()));
    case varDouble: return Variant(AsDouble());
    case varCurrency: return FromCurrencyScaled(AsCurrency());
    case varDate: return FromDate(AsDate());
    case varBoolean: return Variant(AsBoolean());
    case varOleStr:
    case varString:
    case varUString: return FromString(AsString(), type);
    case varError:
      if (fType == varError) return *this;
      CannotConvert(fType, type);
    case varDispatch:
    case varUnknown:
      // Changes the type code while the object pointer stays the same; the object is not asked for
      // another interface.
      if (IsInterface()) return FromInterface(Interface(), type);
      CannotConvert(fType, type);
    default: CannotConvert(fType, type);
  }
}

RefPtr<IInterface> Variant::Interface() const noexcept {
  return fHold == hInterface ? RefPtr<IInterface>(fValue.Intf) : RefPtr<IInterface>();
}

// The pointer is borrowed, as in FromObject.
TObject* Variant::Object() const noexcept { return fType == varObject ? fValue.Object : nullptr; }

// 0 can mean an error variant with code 0 as well as a variant that holds no error.
int32_t Variant::ErrorCode() const noexcept {
  return fType == varError ? static_cast<int32_t>(fValue.Int) : 0;
}

// ---- arrays -----------------------------------------------------------------------

size_t Variant::ArrayCount() const noexcept {
  if (fHold != hArray) return 0;
  return fValue.Array->Count();
}

Variant Variant::Element(size_t index) const {
  // ArrayCount is 0 for anything but an array, so this test also keeps the code below from reading
  // a payload that is no store.
  if (index >= ArrayCount())
    throw EArgumentOutOfRangeException("Variant array index out of bounds");
  if (fValue.Array->ElementType == varByte)
    return Variant(static_cast<uint8_t>(fValue.Array->ByteData()[index]));
  return fValue.Array->items[index];
}

// Gives this variant a store of its own when others share it, so a write does not show in them.
// The new store comes from the heap even if the old one lay in an arena, and the text made by
// Bytes() is not carried over.
void Variant::MakeArrayUnique() {
  if (fHold != hArray || fValue.Array->Refs.load(std::memory_order_acquire) == 1) return;
  const ArrayStore& from = *fValue.Array;
  ArrayStore* copy;
  if (from.ElementType == varByte) {
    copy = NewByteStore(from.ByteCount, nullptr);
    if (from.ByteCount) std::memcpy(copy->ByteData(), from.ByteData(), from.ByteCount);
  } else {
    copy = new ArrayStore(from.ElementType);  // owned here until the variant holds it
    try {
      copy->items = from.items;
    } catch (...) {
      delete copy;
      throw;
    }
  }
  // Done after the copy is complete: a failed allocation leaves the variant with its old array.
  // The reference from must not be used beyond this point, since the old store may be gone.
  Release();
  fValue.Array = copy;
  fHold = hArray;
}

void Variant::SetElement(size_t index, const Variant& value) {
  if (index >= ArrayCount())
    throw EArgumentOutOfRangeException("Variant array index out of bounds");
  const uint16_t elem = fValue.Array->ElementType;
  // Converted before the array is touched, so a value that cannot be converted leaves it unchanged
  // and unshared stores are not made for nothing.
  Variant converted = elem == varVariant ? value : value.AsType(elem);
  MakeArrayUnique();
  if (elem == varByte) {
    // The store is this variant's alone now: the copy Bytes() made changes with it.
    const char byte = static_cast<char>(static_cast<uint8_t>(converted.fValue.UInt));
    fValue.Array->ByteData()[index] = byte;
    if (std::string* text = fValue.Array->BytesText.load(std::memory_order_acquire)) (*text)[index] = byte;
  } else
    fValue.Array->items[index] = std::move(converted);
}

// The reference stays good while the store lives, and the text it names changes when SetElement
// writes to that store.
const std::string& Variant::Bytes() const {
  if (fType != (varArray | varByte)) CannotConvert(fType, varArray | varByte);
  const ArrayStore& store = *fValue.Array;
  std::string* text = store.BytesText.load(std::memory_order_acquire);
  if (text) return *text;
  // Made once; a copy of the variant on another thread may race to make it too.
  auto* made = new std::string(store.ByteView());  // the store owns it once published (BytesText)
  // On failure the published pointer is written into text, which was null until then, so the last
  // return is valid. The weak form could fail without a rival and leave text null.
  if (store.BytesText.compare_exchange_strong(text, made, std::memory_order_acq_rel, std::memory_order_acquire))
    return *made;
  delete made;  // another copy published its text first
  return *text;
}

// Points into the store without copying, so it must not outlive it. An empty view can mean an
// empty byte array or a value of another type.
std::string_view Variant::ByteView() const noexcept {
  if (fType != (varArray | varByte)) return {};
  return fValue.Array->ByteView();
}

std::string Variant::ArrayData() const {
  const uint16_t elem = ElementType();
  // Arrays of texts or variants have no fixed element size and raise, just as values that are no
  // arrays do.
  if (!IsArray() || VarTypeElementSize(elem) <= 0) CannotConvert(fType, varArray | varByte);
  if (elem == varByte) return std::string(fValue.Array->ByteView());
  std::string out;
  out.reserve(fValue.Array->items.size() * static_cast<size_t>(VarTypeElementSize(elem)));
  // Reads the payload fields without looking at each element's type; this holds because SetElement
  // and FromArrayData keep elements in the array's type.
  for (const Variant& e : fValue.Array->items) {
    switch (elem) {
      case varSmallint: PutLE(out, static_cast<int16_t>(e.fValue.Int)); break;
      case varInteger: PutLE(out, static_cast<int32_t>(e.fValue.Int)); break;
      case varSingle: PutLE(out, static_cast<float>(e.fValue.Double)); break;
      case varDouble:
      case varDate: PutLE(out, e.fValue.Double); break;
      case varCurrency: PutLE(out, e.fValue.Int); break;
      case varError: PutLE(out, static_cast<int32_t>(e.fValue.Int)); break;
      // True is written as a 16-bit -1, two bytes of FF, which FromArrayData reads back as True.
      case varBoolean: PutLE(out, static_cast<int16_t>(e.fValue.Int ? -1 : 0)); break;
      case varShortInt: PutLE(out, static_cast<int8_t>(e.fValue.Int)); break;
      case varWord: PutLE(out, static_cast<uint16_t>(e.fValue.UInt)); break;
      case varLongWord: PutLE(out, static_cast<uint32_t>(e.fValue.UInt)); break;
      case varInt64: PutLE(out, e.fValue.Int); break;
      case varUInt64: PutLE(out, e.fValue.UInt); break;
      default: break;
    }
  }
  return out;
}

bool operator==(const Variant& a, const Variant& b) noexcept {
  // Strict comparison without conversion: Integer 1 and Int64 1 are not equal. For arrays the code
  // includes the element type, so the code below can rely on both sides having the same one.
  if (a.fType != b.fType) return false;
  if (a.IsArray()) {
    // Shared stores are equal without a look at the elements, even if one is a NaN, which would
    // differ from itself when compared.
    if (a.fValue.Array == b.fValue.Array) return true;
    if (a.ElementType() == varByte) return a.fValue.Array->ByteView() == b.fValue.Array->ByteView();
    // Compares the elements with this same operator, so nested arrays are followed down.
    return a.fValue.Array->items == b.fValue.Array->items;
  }
  switch (a.fType) {
    case varEmpty:
    case varNull: return true;
    case varSingle:
    case varDouble:
    // Compared as numbers, not as bits: 0.0 equals -0.0, and a NaN equals nothing.
    case varDate: return a.fValue.Double == b.fValue.Double;
    case varObject: return a.fValue.Object == b.fValue.Object;
    default:
      if (IsStringCode(a.fType)) return a.StringView() == b.StringView();
      // Two interface variants are equal when they hold the same pointer; the objects' contents
      // are not compared.
      if (IsInterfaceCode(a.fType)) return a.fValue.Intf == b.fValue.Intf;
      return a.fValue.UInt == b.fValue.UInt;
  }
}

// ---- type codes -------------------------------------------------------------------

int VarTypeElementSize(uint16_t type) noexcept {
  // Expects a plain code without the array flag. The 0 for texts, variants and interfaces is what
  // ArrayData and FromArrayData use to refuse them.
  switch (type) {
    case varShortInt:
    case varByte: return 1;
    case varSmallint:
    case varBoolean:
    case varWord: return 2;
    case varInteger:
    case varSingle:
    case varError:
    case varLongWord: return 4;
    case varDouble:
    case varCurrency:
    case varDate:
    case varInt64:
    case varUInt64: return 8;
    default: return 0;
  }
}

std::string VarTypeName(uint16_t type) {
  // The mask strips the array flag, so the recursion ends after one step: a byte array gives
  // "Array of Byte".
  if (type & varArray) return "Array of " + VarTypeName(type & varTypeMask);
  switch (type & varTypeMask) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varSmallint: return "Smallint";
    case varInteger: return "Integer";
    case varSingle: return "Single";
    case varDouble: return "Double";
    case varCurrency: return "Currency";
    case varDate: return "Date";
    case varOleStr: return "OleStr";
    case varDispatch: return "Dispatch";
    case varError: return "Error";
    case varBoolean: return "Boolean";
    case varVariant: return "Variant";
    case varUnknown: return "Unknown";
    case varShortInt: return "ShortInt";
    case varByte: return "Byte";
    case varWord: return "Word";
    case varLongWord: return "Cardinal";
    case varInt64: return "Int64";
    case varUInt64: return "UInt64";
    case varObject: return "Object";
    case varString: return "String";
    case varUString: return "UnicodeString";
    case varJsObject: return "JsObject";
    case varJsClassConstructor: return "JsClassConstructor";
    case varJsPromise: return "JsPromise";
    case varJsPromiseResolver: return "JsPromiseResolver";
    case varJsFunction: return "JsFunction";
    case varJsModuleNamespace: return "JsModuleNamespace";
    case varJsArray: return "JsArray";
    // An unknown code is shown in hexadecimal, 0x300 as "$0300", so error messages still tell
    // which one it was.
    default: return "$" + IntToHex(type & varTypeMask, 4);
  }
}

}  // namespace velmoran
