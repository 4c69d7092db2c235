/*
 * Lets scripts load a native shared library and call its functions with types given as text.
 * Loading yields a library object; getMethod finds a symbol, parses the type texts into type
 * records and returns a script function bound to a method object. Each call of that function
 * checks the arguments against the records, converts them into storage that lasts for the call,
 * runs the native code and turns its result into a script value. Live libraries are kept in one
 * locked set so that all can be unloaded when the script context goes. Method objects may outlive
 * that moment, so a call tests that the library is still loaded before it jumps into it.
 */
#include "client/script_api/system/library_js.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>
#include <string_view>
#include <utility>

#include "client/binding/engine/script_error.h"
#include "client/marshalling/script_calls.h"
#include "client/marshalling/script_eval.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/system/path_js.h"
#include "client/session/roles/script_host.h"
#include "client/session/session_extension.h"
#include "common/base/format.h"
#include "common/services/path_helper.h"
#include "platform/ascii_text.h"
#include "platform/exception.h"
#include "platform/mutex.h"
#include "platform/utf_codec.h"

namespace velmoran {

namespace {

using TTypeInfo = TLibraryMethodJS::TTypeInfo;

constexpr const char kCountMismatch[] =
    "Library.getMethod(, ...args) and returned LibraryMethod.call(...args) 'args' parameters are miss-matched.";
constexpr const char kArrayMismatch[] =
    "Library.getMethod(, ...args) and returned LibraryMethod.call(...args) 'args' contains array parameters that are "
    "miss-matched.";
// Base codes of types that are addresses in themselves, without the by-reference bit. They lie
// above the scalar codes (at most 21) and below the form bits 0x2000 (array) and 0x4000 (by
// reference), so base and form combine in one 16-bit code.
constexpr uint16_t kText = 256, kPointer = 257, kWideText = 258;

// Every library object alive; touched only from the engine's thread, guarded all the same.
TMutex gLibrariesLock;
// The caller must hold the lock for as long as it uses the returned reference, not just for the
// call.
std::set<TLibraryJS*>& Libraries() REQUIRES(gLibrariesLock) {
  static std::set<TLibraryJS*> libraries;
  return libraries;
}

// The type text in lower case without its "const" words, wherever they stand ("const char*",
// "char const*", "char* const"), and without blanks except one between two words: "*", "["
// and "]" end a word as a blank does.
std::string Normalized(const std::string& text) {
  std::string out;
  // Tells whether the output ends in a word, so that the next word needs a blank before it. "const
  // unsigned  Char * const" gives "unsigned char*": the first word needs no blank, the second gets
  // one, and "*" clears the flag.
  bool wordBefore = false;
  size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == ' ' || c == '\t') {
      ++at;
    } else if (c == '*' || c == '[' || c == ']') {
      out += c;
      wordBefore = false;
      ++at;
    } else {
      size_t end = at;
      while (end < text.size() && std::string_view(" \t*[]").find(text[end]) == std::string_view::npos) ++end;
      const std::string word = AsciiLowerCase(text.substr(at, end - at));
      // A dropped "const" leaves the flag as it was, so "unsigned const char" still becomes
      // "unsigned char" with its one blank.
      if (word != "const") {
        if (wordBefore) out += ' ';
        out += word;
        wordBefore = true;
      }
      at = end;
    }
  }
  return out;
}

// Decides whether a value crosses the call as an address. It has to be asked before the native
// type is used: "char*" keeps the one-byte native type of its characters, and only its base code
// shows that it is a pointer.
bool IsPointerLike(const TTypeInfo& type) {
  return type.IsArray() || type.IsByRef() || type.Base() == kText || type.Base() == kPointer ||
         type.Base() == kWideText;
}

std::u32string Utf8ToUtf32(const std::string& text) {
  const std::u16string wide = Utf8ToUtf16(text);
  std::u32string out;
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. The increment skips the second half; a half without its partner is kept as it
    // stands.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
    out += c;
  }
  return out;
}

// Reads up to the zero terminator, so the pointer must not be null; Call tests for that first.
std::string Utf32ToUtf8(const char32_t* text) {
  std::u16string wide;
  for (; *text; ++text) {
    char32_t c = *text;
    // Splits a code point above 0xFFFF into a pair: 0x1F600 less 0x10000 is 0xF600, whose upper
    // bits 0x3D give D83D and whose lower ten bits 0x200 give DE00. Values past 0x10FFFF are no
    // code points and become U+FFFD below.
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      wide += static_cast<char16_t>(0xD800 + (c >> 10));
      wide += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      wide += static_cast<char16_t>(c <= 0xFFFF ? c : 0xFFFD);
    }
  }
  return Utf16ToUtf8(wide);
}

// A number or a character: a text gives the code of its first character.
int64_t IntegerOf(const Variant& value, int32_t textWidth) {
  // No value counts as 0, and so does an empty text for a character type. "A" gives 65 when the
  // type has a text width; with width 0 a text goes through the variant's own integer conversion
  // instead.
  if (!VarHasValue(value)) return 0;
  if (value.IsString() && textWidth > 0) {
    const std::u32string text = Utf8ToUtf32(value.AsString());
    return text.empty() ? 0 : static_cast<int64_t>(text.front());
  }
  if (value.VarType() == varBoolean) return value.AsBoolean() ? 1 : 0;
  return value.AsInt64();
}

// The target must have room for the native size of the type. A missing value is stored as zero,
// whatever the type.
void StoreScalar(TNativeType native, int32_t textWidth, const Variant& value, void* at) {
  switch (native) {
    case TNativeType::kBool: *static_cast<uint8_t*>(at) = VarHasValue(value) && value.AsBoolean() ? 1 : 0; return;
    case TNativeType::kFloat: *static_cast<float*>(at) = VarHasValue(value) ? static_cast<float>(value.AsDouble()) : 0; return;
    case TNativeType::kDouble: *static_cast<double*>(at) = VarHasValue(value) ? value.AsDouble() : 0; return;
    case TNativeType::kLongDouble:
      *static_cast<long double*>(at) = VarHasValue(value) ? static_cast<long double>(value.AsDouble()) : 0;
      return;
    default: {
      const int64_t number = IntegerOf(value, textWidth);
      // Copying just the type's size wraps a number that is too large: 300 (0x012C) stored as an
      // unsigned char leaves 0x2C, that is 44.
      std::memcpy(at, &number, NativeTypeSize(native));  // little-endian: the low bytes
      return;
    }
  }
}

// Reads one native value as a script value. Integers of up to 16 bits widen to int32, but an
// unsigned 32-bit one needs 64 bits, since 4294967295 does not fit in int32. A char comes back as
// its number, not as a text, and a long double is narrowed to double.
Variant ScalarValue(TNativeType native, const void* at) {
  switch (native) {
    case TNativeType::kVoid: return {};
    case TNativeType::kBool: return Variant(*static_cast<const uint8_t*>(at) != 0);
    case TNativeType::kInt8: return Variant(static_cast<int32_t>(*static_cast<const int8_t*>(at)));
    case TNativeType::kUInt8: return Variant(static_cast<int32_t>(*static_cast<const uint8_t*>(at)));
    case TNativeType::kInt16: return Variant(static_cast<int32_t>(*static_cast<const int16_t*>(at)));
    case TNativeType::kUInt16: return Variant(static_cast<int32_t>(*static_cast<const uint16_t*>(at)));
    case TNativeType::kInt32: return Variant(*static_cast<const int32_t*>(at));
    case TNativeType::kUInt32: return Variant(static_cast<long long>(*static_cast<const uint32_t*>(at)));
    case TNativeType::kInt64: return Variant(static_cast<long long>(*static_cast<const int64_t*>(at)));
    case TNativeType::kUInt64: return Variant(static_cast<unsigned long long>(*static_cast<const uint64_t*>(at)));
    case TNativeType::kFloat: return Variant(static_cast<double>(*static_cast<const float*>(at)));
    case TNativeType::kDouble: return Variant(*static_cast<const double*>(at));
    case TNativeType::kLongDouble: return Variant(static_cast<double>(*static_cast<const long double*>(at)));
    case TNativeType::kPointer: break;
  }
  // A pointer is reported as the address it holds, as a number; what it points to is not read.
  return Variant(static_cast<long long>(reinterpret_cast<intptr_t>(*static_cast<void* const*>(at))));
}

// The storage of the converted arguments of one call; addresses stay put while it lives.
class TCallStore {
public:
  // Room for one value of the type, zeroed.
  void* Room(size_t size) {
    // The 16 extra bytes pay for the alignment below, which skips at most 15: a block at 0x1008 is
    // used from 0x1010. Even a request for 0 bytes gets usable, zeroed room.
    fBlocks.emplace_back(std::max<size_t>(size, sizeof(long double)) + 16, 0);
    auto address = reinterpret_cast<uintptr_t>(fBlocks.back().data());
    return reinterpret_cast<void*>((address + 15) & ~uintptr_t(15));
  }
  // A pointer slot holding the address.
  void* PointerTo(void* address) {
    // The native call takes the address of each argument's value. For a pointer argument the value
    // is itself an address, so it needs a slot of its own to be pointed at.
    void* slot = Room(sizeof(void*));
    std::memcpy(slot, &address, sizeof address);
    return slot;
  }
  // The zero-terminated text in the width; nil for no value.
  void* Text(const Variant& value, int32_t width) {
    // The sizes below count the terminator too: "ab" takes 3 bytes in width 1, 6 in width 2 and 12
    // in width 4.
    if (!VarHasValue(value)) return nullptr;
    const std::string text = value.AsString();
    if (width == 2) {
      const std::u16string wide = Utf8ToUtf16(text);
      return Copy(wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    }
    if (width == 4) {
      const std::u32string wide = Utf8ToUtf32(text);
      return Copy(wide.c_str(), (wide.size() + 1) * sizeof(char32_t));
    }
    return Copy(text.c_str(), text.size() + 1);
  }

private:
  void* Copy(const void* data, size_t size) {
    void* at = Room(size);
    std::memcpy(at, data, size);
    return at;
  }
  // Growing a deque at its end leaves the earlier elements in place, so addresses handed out
  // before stay valid until the store is destroyed.
  std::deque<std::vector<unsigned char>> fBlocks;
};

// The address an element or a by-reference value stands for.
void* PointerValue(TCallStore& store, const TTypeInfo& type, const Variant& value) {
  // Texts come first because their native type describes one character, not a pointer. No value
  // gives a null pointer here.
  if (type.Base() == kText || type.Base() == kWideText) return store.Text(value, type.textWidth);
  if (type.Base() == kPointer && !type.IsByRef()) {
    if (!VarHasValue(value)) return nullptr;
    // For a plain void* a text is passed as a UTF-8 copy, and anything else is taken as a number
    // that is the address itself.
    if (value.IsString()) return store.Text(value, 1);
    return reinterpret_cast<void*>(static_cast<intptr_t>(value.AsInt64()));
  }
  // By reference: the value in storage of its own.
  if (type.Base() == kPointer) return store.PointerTo(PointerValue(store, TTypeInfo{TNativeType::kPointer, kPointer, 0}, value));
  // For a type such as int* the value gets storage of its own, so no value arrives as the address
  // of a zero, not as a null pointer. That storage belongs to the call: what the native code
  // writes there is not carried back to the script's argument.
  void* at = store.Room(NativeTypeSize(type.native));
  StoreScalar(type.native, type.textWidth, value, at);
  return at;
}

// Unloads the libraries when the session's script context goes: their methods then raise
// instead of calling code that may be gone.
class TLoadedLibraries : public TSessionExtension {
public:
  void ContextDestroyed() override { TLibraryJS::UnloadAll(); }
};

}  // namespace

// From here to the destructor the object is in the set, so UnloadAll reaches it even while a
// script or a method still holds it.
TLibraryJS::TLibraryJS(std::unique_ptr<TNativeLibrary> library) : fLibrary(std::move(library)) {
  TMutexLock guard(gLibrariesLock);
  Libraries().insert(this);
}

// Leaves the set first, so that UnloadAll cannot meet a half-destroyed object, and unloads after
// the lock is released.
TLibraryJS::~TLibraryJS() {
  {
    TMutexLock guard(gLibrariesLock);
    Libraries().erase(this);
  }
  Unload();
}

TLibraryJS* TLibraryJS::Load(const std::string& scriptFolder, const std::string& path) {
  // Only a relative path is joined to the script's folder; an absolute one is used as given.
  const std::string resolved = TPathJS::IsAbsolute(path) ? path : TPathHelper::SmartCombine(scriptFolder, path);
  // The path as given (with ".so" or "lib" + name + ".so"), then its builds named after
  // the architecture.
  std::unique_ptr<TNativeLibrary> library = TNativeLibrary::Open(resolved);
  // Tried in order until one opens: for "/opt/calc" that is the path itself, then
  // "/opt/calc.x64.so", then "/opt/calc.Win64.so". A library already found skips the rest.
  for (const char* build : {".x64.so", ".Win64.so"})
    if (!library) library = TNativeLibrary::Open(resolved + build);
  if (!library) throw Exception(Format("Library %s.so or %s.x64.so) does not exists!", {resolved, resolved}));
  return New<TLibraryJS>(std::move(library));
}

// The library object is kept after unloading, so Loaded can still be asked. A library unloaded by
// UnloadAll comes here again from its destructor, so this has to stand being called twice.
void TLibraryJS::Unload() noexcept {
  if (fLibrary) fLibrary->Unload();
}

void TLibraryJS::UnloadAll() noexcept {
  // The lock is held throughout the loop, so Unload must neither take it nor change the set.
  TMutexLock guard(gLibrariesLock);
  for (TLibraryJS* library : Libraries()) library->Unload();
}

TLibraryMethodJS::TLibraryMethodJS(RefPtr<TLibraryJS> library, void* code, std::string convention,
                                   TTypeInfo result, std::vector<TTypeInfo> args)
    : fLibrary(std::move(library)),
      fCode(code),
      fConvention(std::move(convention)),
      fResult(result),
      fArgs(std::move(args)) {}

// Turns a type text into the native type for the call, the code with its form bits and, for
// character types, the width of the text. The text is normalized first, so blanks, case and
// "const" do not matter.
TLibraryMethodJS::TTypeInfo TLibraryMethodJS::GetType(const std::string& text) {
  struct TBase {
    const char* name;
    TNativeType native;
    uint16_t code;
    int32_t width;
  };
  // Spellings may share a code, as int64 and long do. Double and long double share one too, and
  // only the native type tells them apart.
  static const TBase kBases[] = {
      {"bool", TNativeType::kBool, 11, 0},          {"signed char", TNativeType::kInt8, 16, 0},
      {"unsigned char", TNativeType::kUInt8, 17, 0}, {"short", TNativeType::kInt16, 2, 0},
      {"unsigned short", TNativeType::kUInt16, 18, 0}, {"int", TNativeType::kInt32, 3, 0},
      {"unsigned int", TNativeType::kUInt32, 19, 0}, {"int64", TNativeType::kInt64, 20, 0},
      {"unsigned int64", TNativeType::kUInt64, 21, 0}, {"long", TNativeType::kInt64, 20, 0},
      {"unsigned long", TNativeType::kUInt64, 21, 0}, {"float", TNativeType::kFloat, 4, 0},
      {"double", TNativeType::kDouble, 5, 0},       {"long double", TNativeType::kLongDouble, 5, 0},
  };
  // The form is or-ed onto the base: "const int*[]" is normalized to "int*[]" and gives 3 | 0x6000
  // = 0x6003.
  static const struct {
    const char* suffix;
    uint16_t bits;
  } kForms[] = {{"", 0}, {"[]", 0x2000}, {"*", 0x4000}, {"*[]", 0x6000}};
  const std::string name = Normalized(text);
  for (const TBase& base : kBases)
    for (const auto& form : kForms)
      if (name == std::string(base.name) + form.suffix) return {base.native, static_cast<uint16_t>(base.code | form.bits), 0};
  // Characters and their texts: char UTF-8, char16_t UTF-16, wchar_t (32-bit here) UTF-32.
  static const TBase kCharacters[] = {{"char", TNativeType::kUInt8, 17, 1},      {"char16", TNativeType::kUInt16, 18, 2},
                                      {"char16_t", TNativeType::kUInt16, 18, 2}, {"wchar", TNativeType::kUInt32, 19, 4},
                                      {"wchar_t", TNativeType::kUInt32, 19, 4}};
  // A character differs from the same-sized integer by its width alone: "char" and "unsigned char"
  // both have code 17, but only "char" takes the first character of a text. With a star it is a
  // text and not a by-reference value, so "char16_t*[]" gives 258 | 0x2000 = 0x2102.
  for (const TBase& c : kCharacters) {
    const std::string base = c.name;
    const uint16_t textCode = c.width == 1 ? kText : kWideText;
    if (name == base) return {c.native, c.code, c.width};
    if (name == base + "[]") return {c.native, static_cast<uint16_t>(c.code | 0x2000), c.width};
    if (name == base + "*") return {c.native, textCode, c.width};
    if (name == base + "*[]") return {c.native, static_cast<uint16_t>(textCode | 0x2000), c.width};
  }
  if (name == "void") return {TNativeType::kVoid, 0, 0};
  // A void* is a pointer by its base code; the by-reference bit comes only with the second star,
  // which means the address of a pointer.
  if (name == "void*") return {TNativeType::kPointer, kPointer, 0};
  if (name == "void*[]") return {TNativeType::kPointer, kPointer | 0x2000, 0};
  if (name == "void**") return {TNativeType::kPointer, kPointer | 0x4000, 0};
  if (name == "void**[]") return {TNativeType::kPointer, kPointer | 0x6000, 0};
  // Compared by prefix, so "variant*" and "iunknown**" get this message too; any other unmatched
  // text ends in the assertion below.
  for (const char* com : {"variant", "iunknown*", "idispatch*"})
    if (name.starts_with(com))
      throw Exception(Format("Library.getMethod() argument type %s is not supported on this platform", {text}));
  throw EAssertionFailed("Not supported Library.getMethod() argument type " + text);
}

Variant TLibraryMethodJS::Call(const std::vector<Variant>& args) const {
  // Both checks come before any conversion, because the loops below index the arguments by the
  // declared types and ask array arguments for their elements.
  if (args.size() != fArgs.size()) RaiseScriptRefusal(kCountMismatch);
  for (size_t i = 0; i < args.size(); ++i)
    if (fArgs[i].IsArray() != args[i].IsArray()) RaiseScriptRefusal(kArrayMismatch);
  // The method holds the library object, which does not keep the code loaded. After an unload the
  // stored address is no longer valid, so this must precede the native call.
  if (!fLibrary || !fLibrary->Loaded()) throw Exception("The library of this method has been unloaded");
  // Has to outlive the reading of the result, since a native function may return a pointer into
  // one of its arguments.
  TCallStore store;
  std::vector<TNativeType> types;
  std::vector<void*> values;
  for (size_t i = 0; i < args.size(); ++i) {
    const TTypeInfo& type = fArgs[i];
    const Variant& value = args[i];
    if (type.IsArray()) {
      TTypeInfo element = type;
      // Only the array bit is removed: an element of "int*[]" (0x6003) is 0x4003, still by
      // reference.
      element.code = static_cast<uint16_t>(type.code & ~0x2000);
      const size_t count = value.ArrayCount();
      void* first = nullptr;
      if (IsPointerLike(element)) {
        // An empty array still gets one zeroed slot, so the function receives a usable address.
        // The element count is not passed along; a function that needs it must get it as another
        // argument.
        first = store.Room(std::max<size_t>(count, 1) * sizeof(void*));
        for (size_t k = 0; k < count; ++k) {
          void* pointer = PointerValue(store, element, value.Element(k));
          std::memcpy(static_cast<char*>(first) + k * sizeof(void*), &pointer, sizeof pointer);
        }
      } else {
        // Scalars lie next to each other as in a C array: [1, 2, 3] as "int[]" fills 12 bytes at
        // offsets 0, 4 and 8.
        const size_t size = NativeTypeSize(element.native);
        first = store.Room(std::max<size_t>(count, 1) * size);
        for (size_t k = 0; k < count; ++k)
          StoreScalar(element.native, element.textWidth, value.Element(k), static_cast<char*>(first) + k * size);
      }
      // As in C, the array itself is passed as the address of its first element.
      types.push_back(TNativeType::kPointer);
      values.push_back(store.PointerTo(first));
    } else if (IsPointerLike(type)) {
      types.push_back(TNativeType::kPointer);
      values.push_back(store.PointerTo(PointerValue(store, type, value)));
    } else {
      void* at = store.Room(NativeTypeSize(type.native));
      StoreScalar(type.native, type.textWidth, value, at);
      types.push_back(type.native);
      values.push_back(at);
    }
  }
  // A char* result has a one-byte native type, so the result type must be widened to a pointer or
  // just one byte of the address would count.
  const TNativeType resultType = IsPointerLike(fResult) ? TNativeType::kPointer : fResult.native;
  // Zeroed and aligned to 16 so that the widest scalar, a long double, can be written straight
  // into it.
  alignas(16) unsigned char result[32] = {};
  NativeCall(fCode, resultType, result, types, values);
  // Array and by-reference results are handed back as the address in number form, since nothing
  // tells how many elements lie there. An "int*" result is thus not followed.
  if (resultType != TNativeType::kPointer || fResult.IsArray() || fResult.IsByRef())
    return ScalarValue(resultType, result);
  void* pointer = nullptr;
  std::memcpy(&pointer, result, sizeof pointer);
  // The characters are copied into the script value, and a null pointer becomes null instead of
  // being read. The native memory is left as it is, not freed.
  if (fResult.Base() == kText) return pointer ? Variant(std::string(static_cast<const char*>(pointer))) : Variant::Null();
  if (fResult.Base() == kWideText) {
    if (!pointer) return Variant::Null();
    if (fResult.textWidth == 4) return Variant(Utf32ToUtf8(static_cast<const char32_t*>(pointer)));
    return Variant(Utf16ToUtf8(std::u16string_view(static_cast<const char16_t*>(pointer))));
  }
  return ScalarValue(TNativeType::kPointer, result);
}

void RegisterLibraryChain(Tv8Engine& engine) {
  using Str = std::string;
  ScriptClassOf<TLibraryJS>(engine, "Library")
      .New<Str>(
          [](Tv8Context* context, const Str&, void*, const Str& path) {
            // Asks for the extension before the library is loaded, so that the end of the script
            // context unloads it. A session that is no script host has no such hook.
            if (auto* session = dynamic_cast<TSessionScriptHost*>(context->Session()))
              session->Extension<TLoadedLibraries>();
            return TLibraryJS::Load(TPathJS::ScriptFolder(context), path);
          },
          "constructor( libpath: string )")
      .Function<Variant, Str, TRest<Variant>>(
          "getMethod",
          [](Tv8Context* context, TLibraryJS* library, const Str& name, const std::vector<Variant>& rest) -> Variant {
            // rest: the calling convention, the result type, the argument types.
            const auto text = [&](size_t i) { return i < rest.size() && VarHasValue(rest[i]) ? rest[i].AsString() : Str(); };
            void* code = library->Symbol(name);
            // An unknown symbol gives an empty value before the type texts are parsed, so a bad
            // type raises only for a function that exists.
            if (!code) return {};
            std::vector<TTypeInfo> args;
            // Argument types start at index 2: for getMethod("f", "cdecl", "int", "char*", "long")
            // the result is int and the arguments are char* and long.
            for (size_t i = 2; i < rest.size(); ++i) args.push_back(TLibraryMethodJS::GetType(text(i)));
            const TTypeInfo result = TLibraryMethodJS::GetType(text(1));
            // The method takes its own reference to the library, so the library object lives on
            // even when the script drops it and keeps just the function.
            RefPtr<TLibraryMethodJS> method(
                New<TLibraryMethodJS>(RefPtr<TLibraryJS>(library), code, text(0), result, std::move(args)));
            // Wraps the method in an arrow function, so the script gets a plain callable. The
            // closure keeps the method object alive, and the rest parameter passes the arguments
            // on in their order and number, which Call then checks.
            auto bind = Eval<RefPtr<Tv8Function>>(context, "", "( method )=> ( (...args) => method.__call(...args) )");
            return bind->Call<Variant, RefPtr<TLibraryMethodJS>>(method);
          },
          "// types: bool, signed char, unsigned char, short, unsigned short, int, unsigned int, int64, unsigned "
          "int64, long, unsigned long, float, double, long double,\r\n"
          "  //        bool*, signed char*, unsigned char*, short*, unsigned short*, int*, unsigned int*, int64*, "
          "unsigned int64*, long*, unsigned long*, float*, double*, long double*,\r\n"
          "  //        char, char*, const char*, wchar_t, wchar_t*, const wchar_t*, char16_t, char16_t*, const "
          "char16_t*,\r\n"
          "  //        void, void*, IUnknown*, IUnknown**, const IUnknown*, IDispatch*, IDispatch**, const "
          "IDispatch*, variant*\r\n"
          "  // array types: int[], bool[], IUnknown*[], char[], char*[], etc\r\n"
          "  // example: library function 'stdcall void someFunction(int, const char*);'\r\n"
          "  //          is obtained calling getMethod( 'someFunction', 'stdcall', 'void', 'int', 'const char*' );\r\n"
          "  getMethod( name: string, callingConvention?: string | 'stdcall' | 'cdecl'  | 'safecall' | 'pascal' | "
          "'register', resultType?: string, ...argTypes: string[] ): ((...args: any[])=> any)");
}

void RegisterLibraryMethodChain(Tv8Engine& engine) {
  // Scripts cannot construct this class. Its one function, __call, is the entry used by the
  // closure that getMethod returns.
  ScriptClassOf<TLibraryMethodJS>(engine, "LibraryMethod")
      .New([](Tv8Context*, const std::string&, void*) -> TLibraryMethodJS* {
        RaiseScriptRefusal("Cannot create LibraryFunction on its own. Use Library.getFuntion(\"name\") instead.");
      })
      .Function<Variant, TRest<Variant>>("__call", [](Tv8Context*, TLibraryMethodJS* method,
                                                      const std::vector<Variant>& args) { return method->Call(args); });
}

}  // namespace velmoran
