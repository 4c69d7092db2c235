/*
 * Loads shared libraries with dlopen and calls C functions through libffi when their signature is
 * known only at run time. Open turns the first candidate name that loads into a TNativeLibrary,
 * Symbol looks up addresses in it, and such an address can be handed to NativeCall. NativeCall
 * describes the types to libffi through FfiType, makes the call into a wide buffer and narrows the
 * result to the caller's type. An address from Symbol must not be used once its library is
 * unloaded.
 */
#include "platform/native_library.h"

#include <dlfcn.h>
#include <ffi.h>

#include "platform/exception.h"

namespace velmoran {

namespace {

// The descriptors are libffi's own static objects, so nobody frees them. A bool travels as one
// unsigned byte.
ffi_type* FfiType(TNativeType type) {
  switch (type) {
    case TNativeType::kVoid: return &ffi_type_void;
    case TNativeType::kBool: return &ffi_type_uint8;
    case TNativeType::kInt8: return &ffi_type_sint8;
    case TNativeType::kUInt8: return &ffi_type_uint8;
    case TNativeType::kInt16: return &ffi_type_sint16;
    case TNativeType::kUInt16: return &ffi_type_uint16;
    case TNativeType::kInt32: return &ffi_type_sint32;
    case TNativeType::kUInt32: return &ffi_type_uint32;
    case TNativeType::kInt64: return &ffi_type_sint64;
    case TNativeType::kUInt64: return &ffi_type_uint64;
    case TNativeType::kFloat: return &ffi_type_float;
    case TNativeType::kDouble: return &ffi_type_double;
    case TNativeType::kLongDouble: return &ffi_type_longdouble;
    case TNativeType::kPointer: return &ffi_type_pointer;
  }
  return &ffi_type_void;
}

}  // namespace

size_t NativeTypeSize(TNativeType type) noexcept {
  // libffi gives its void type a size that is not 0, so kVoid is answered apart.
  return type == TNativeType::kVoid ? 0 : FfiType(type)->size;
}

TNativeLibrary::~TNativeLibrary() { Unload(); }

std::vector<std::string> TNativeLibrary::Candidates(const std::string& path) {
  // The slash stays with the folder: "plugins/foo" gives "plugins/foo", "plugins/foo.so" and
  // "plugins/libfoo.so"; "foo" has an empty folder and gives "foo", "foo.so" and "libfoo.so".
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return {path, path + ".so", folder + "lib" + name + ".so"};
}

std::unique_ptr<TNativeLibrary> TNativeLibrary::Open(const std::string& path) {
  if (path.empty()) return nullptr;  // dlopen of no name answers the program itself
  for (const std::string& candidate : Candidates(path)) {
    // RTLD_NOW resolves the undefined symbols while loading, so a library lacking a function it
    // needs fails here and the next candidate is tried, instead of failing at a later call.
    // RTLD_LOCAL keeps its symbols out of the look-ups of libraries loaded later.
    if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL))
      return std::unique_ptr<TNativeLibrary>(new TNativeLibrary(handle));
  }
  return nullptr;
}

void* TNativeLibrary::Symbol(const std::string& name) const {
  if (!fHandle) return nullptr;
  dlerror();  // a report left from before is not this look-up's
  return dlsym(fHandle, name.c_str());
}

std::string TNativeLibrary::LastError() {
  const char* error = dlerror();
  return error ? std::string(error) : std::string();
}

void TNativeLibrary::Unload() noexcept {
  if (fHandle) dlclose(fHandle);
  // Cleared so that the destructor, which also calls Unload, does not close the handle twice;
  // Symbol then answers null.
  fHandle = nullptr;
}

void NativeCall(void* code, TNativeType resultType, void* result, const std::vector<TNativeType>& argTypes,
                const std::vector<void*>& argValues) {
  if (!code) throw EArgumentException("No function to call");
  if (argTypes.size() != argValues.size()) throw EArgumentException("The arguments do not match their types");
  // The prepared cif keeps a pointer into this vector, so it has to live and stay unchanged until
  // ffi_call returns.
  std::vector<ffi_type*> types;
  types.reserve(argTypes.size());
  for (TNativeType type : argTypes) {
    if (type == TNativeType::kVoid) throw EArgumentException("An argument cannot be of type void");
    types.push_back(FfiType(type));
  }
  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(types.size()), FfiType(resultType),
                   types.empty() ? nullptr : types.data()) != FFI_OK)
    throw EArgumentException("The native call cannot be prepared");
  // libffi widens integral results narrower than a register to ffi_arg.
  alignas(16) unsigned char wide[sizeof(long double) > sizeof(ffi_arg) ? sizeof(long double) : sizeof(ffi_arg)] = {};
  ffi_call(&cif, reinterpret_cast<void (*)()>(code), wide, const_cast<void**>(argValues.data()));
  // The function has run by now; a null `result` merely drops what it returned.
  if (resultType == TNativeType::kVoid || !result) return;
  const size_t size = NativeTypeSize(resultType);
  switch (resultType) {
    case TNativeType::kBool:
    case TNativeType::kInt8:
    case TNativeType::kUInt8:
    case TNativeType::kInt16:
    case TNativeType::kUInt16:
    case TNativeType::kInt32:
    case TNativeType::kUInt32: {
      // The whole widened register value is read and then cut by a cast, which works in either
      // byte order. Copying the first byte would take the wrong end on a big-endian machine.
      ffi_arg value = 0;
      __builtin_memcpy(&value, wide, sizeof value);
      switch (resultType) {
        case TNativeType::kInt8: *static_cast<int8_t*>(result) = static_cast<int8_t>(value); break;
        case TNativeType::kInt16: *static_cast<int16_t*>(result) = static_cast<int16_t>(value); break;
        case TNativeType::kInt32: *static_cast<int32_t*>(result) = static_cast<int32_t>(value); break;
        case TNativeType::kUInt16: *static_cast<uint16_t*>(result) = static_cast<uint16_t>(value); break;
        case TNativeType::kUInt32: *static_cast<uint32_t*>(result) = static_cast<uint32_t>(value); break;
        // kBool and kUInt8 come here, both one byte wide.
        default: *static_cast<uint8_t*>(result) = static_cast<uint8_t>(value); break;
      }
      return;
    }
    // The 64-bit integers, floating-point values and pointers are not widened, so their own size
    // is copied from the start of the buffer.
    default: __builtin_memcpy(result, wide, size); return;
  }
}

}  // namespace velmoran
