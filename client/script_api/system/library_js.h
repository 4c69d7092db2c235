// The script classes "Library" (TLibraryJS, one loaded native library) and "LibraryMethod"
// (TLibraryMethodJS, one exported function with its signature): a script names a function,
// its result type and its argument types as C type texts and gets back a script function
// that converts the arguments, calls the native code and converts the result.
//
// On Linux: a library is opened with dlopen by its path, the path + ".so", or "lib" + its
// name + ".so" in its folder, then the path + ".x64.so" or ".Win64.so"; one that none of
// them loads raises "Library <path>.so or <path>.x64.so) does not exists!". A path that is
// not rooted is taken relative to the running script's folder, so a system library needs
// its rooted path. Every calling-convention name
// means the platform's one C calling convention. "long" and "unsigned long" are 64-bit,
// "long double" is the platform's long double and "wchar_t" is 32-bit (UTF-32 texts);
// "char16_t" texts are UTF-16. COM interfaces and OLE variants do not exist here: their
// type texts raise "... is not supported on this platform". The libraries are unloaded when
// the session's script context is destroyed, or when their object goes; a method of a
// library that has been unloaded raises instead of calling.
//
// Ownership: a method holds a reference on its library.
// Threads: the engine's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/base/v8_object.h"
#include "common/base/variant.h"
#include "platform/native_library.h"

namespace velmoran {

class Tv8Context;
class Tv8Engine;

class TLibraryJS : public Tv8Object {
public:
  explicit TLibraryJS(std::unique_ptr<TNativeLibrary> library);
  ~TLibraryJS() override;

  // The library at the path (relative: to the script's folder); raises when none loads.
  static TLibraryJS* Load(const std::string& scriptFolder, const std::string& path);

  void* Symbol(const std::string& name) const { return fLibrary ? fLibrary->Symbol(name) : nullptr; }
  bool Loaded() const noexcept { return fLibrary && fLibrary->Loaded(); }
  void Unload() noexcept;
  // Unloads every library of the process; the objects stay.
  static void UnloadAll() noexcept;

private:
  std::unique_ptr<TNativeLibrary> fLibrary;
};

class TLibraryMethodJS : public Tv8Object {
public:
  // A C type of a signature: its native type and its type code (bit 0x4000 by reference,
  // 0x2000 an array; the low 12 bits the base type: 256 a text, 257 an untyped pointer).
  struct TTypeInfo {
    TNativeType native = TNativeType::kVoid;
    uint16_t code = 0;
    int32_t textWidth = 0;  // texts and characters: 1 UTF-8, 2 UTF-16, 4 UTF-32

    bool IsArray() const noexcept { return (code & 0x2000) != 0; }
    bool IsByRef() const noexcept { return (code & 0x4000) != 0; }
    uint16_t Base() const noexcept { return code & 0x0FFF; }
  };

  TLibraryMethodJS(RefPtr<TLibraryJS> library, void* code, std::string convention, TTypeInfo result,
                   std::vector<TTypeInfo> args);

  // The type of the text (every "const" dropped, case ignored). A text of no C type raises
  // EAssertionFailed "Not supported Library.getMethod() argument type " + the text as given;
  // the COM interfaces and variants raise that this platform has none.
  static TTypeInfo GetType(const std::string& text);
  // Converts the arguments, calls and converts the result (undefined for void).
  Variant Call(const std::vector<Variant>& args) const;

private:
  RefPtr<TLibraryJS> fLibrary;
  void* fCode;
  std::string fConvention;
  TTypeInfo fResult;
  std::vector<TTypeInfo> fArgs;
};

void RegisterLibraryChain(Tv8Engine& engine);
void RegisterLibraryMethodChain(Tv8Engine& engine);

}  // namespace velmoran
