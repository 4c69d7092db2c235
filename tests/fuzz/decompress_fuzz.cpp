// libFuzzer target: any bytes given as zlib data must inflate or be refused
// (EZDecompressionError), never crash, hang or write past the caller's limit; and any
// bytes compressed must inflate back to themselves within a limit of exactly their size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <zlib.h>

#include "common/services/stream_helper.h"

using namespace velmoran;

namespace {

constexpr int64_t kLimit = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    TMemoryStream in(bytes);
    TMemoryStream out;
    try {
      DecompressStream(&in, &out, kLimit);
    } catch (const EZDecompressionError&) {
    }
    if (out.Size() > kLimit) __builtin_trap();
  }
  // Compressed by zlib itself (CompressStream's 1 MiB steps would slow every run down).
  uLongf packedSize = compressBound(static_cast<uLong>(size));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, data, static_cast<uLong>(size), 1) != Z_OK)
    __builtin_trap();
  packed.resize(packedSize);
  TMemoryStream in(packed);
  if (DecompressStream(&in, static_cast<int64_t>(size))->View() != bytes) __builtin_trap();
  return 0;
}
