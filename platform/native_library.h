// Native shared libraries and calls into them by a signature known only at run time.
//
// TNativeLibrary holds one library opened with dlopen. Open tries, in this order, the path,
// the path + ".so" and the path's folder + "lib" + its name + ".so"; the first that loads wins.
// A library is unloaded by Unload or when the object goes.
//
// NativeCall calls a code address with the platform's C calling convention (libffi; Linux
// has one convention per processor, so there is nothing to choose). Every argument is given
// as its type and the address of its value; the result is written to `result`, which must
// have room for a value of the result type (nothing for kVoid).
//
// Threads: a library object serves one thread at a time; NativeCall runs on the caller's.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace velmoran {

enum class TNativeType {
  kVoid,
  kBool,
  kInt8,
  kUInt8,
  kInt16,
  kUInt16,
  kInt32,
  kUInt32,
  kInt64,
  kUInt64,
  kFloat,
  kDouble,
  kLongDouble,
  kPointer,
};

// The size in bytes of a value of the type (0 for kVoid).
size_t NativeTypeSize(TNativeType type) noexcept;

class TNativeLibrary {
public:
  ~TNativeLibrary();
  TNativeLibrary(const TNativeLibrary&) = delete;
  TNativeLibrary& operator=(const TNativeLibrary&) = delete;

  // The names Open tries for the path, in order.
  static std::vector<std::string> Candidates(const std::string& path);
  // The first candidate that loads; nil when none does.
  static std::unique_ptr<TNativeLibrary> Open(const std::string& path);

  // The address of the exported symbol; nil when there is none or the library is unloaded.
  void* Symbol(const std::string& name) const;
  // The loader's report of its last failure on this thread (read once: it is cleared);
  // "" when there is none.
  static std::string LastError();
  bool Loaded() const noexcept { return fHandle != nullptr; }
  void Unload() noexcept;

private:
  explicit TNativeLibrary(void* handle) : fHandle(handle) {}
  void* fHandle;
};

// Calls code(args...) as a C function. `argTypes` and `argValues` have the same length; a
// kVoid argument raises EArgumentException.
void NativeCall(void* code, TNativeType resultType, void* result, const std::vector<TNativeType>& argTypes,
                const std::vector<void*>& argValues);

}  // namespace velmoran
