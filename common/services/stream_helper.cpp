/*
 * Packs and unpacks whole streams in zlib format, working in fixed steps so that the buffers do
 * not grow with the data. Compressing rewinds its input but leaves the output behind the last byte
 * written, while decompressing reads from the input's current position and rewinds its output.
 * Compressed data therefore has to be rewound before it is unpacked. Missing or empty input
 * returns quietly and writes nothing.
 */
#include "common/services/stream_helper.h"

#include <zlib.h>

#include <string>

namespace velmoran {

namespace {

constexpr int64_t kCompressStep = 1 << 20;
constexpr size_t kDecompressStep = 16384;

}  // namespace

void CompressStream(TStream* input, TStream* output) {
  if (!input || !output || input->Size() <= 0) return;
  z_stream z{};
  // Level 1 is zlib's fastest, trading size for speed.
  if (deflateInit(&z, 1) != Z_OK) throw EZCompressionError("zlib could not start compressing");
  std::vector<uint8_t> in(static_cast<size_t>(kCompressStep)), out(static_cast<size_t>(kCompressStep) + 1024);
  input->SetPosition(0);
  try {
    int flush = Z_NO_FLUSH;
    do {
      int64_t n = input->Read(in.data(), kCompressStep);
      // A short read marks the end of the input. With exactly 1 MiB the first read is full, and a
      // second one of 0 bytes finishes the stream.
      flush = n < kCompressStep ? Z_FINISH : Z_NO_FLUSH;
      z.next_in = in.data();
      z.avail_in = static_cast<uInt>(n);
      // A full output buffer may mean that more is waiting, so deflate runs again until it leaves
      // room. That extra call may find nothing to do and return Z_BUF_ERROR, which is harmless
      // here.
      do {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        int rc = deflate(&z, flush);
        if (rc == Z_STREAM_ERROR) throw EZCompressionError("zlib failed while compressing");
        output->WriteBuffer(out.data(), static_cast<int64_t>(out.size() - z.avail_out));
      } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
  } catch (...) {
    deflateEnd(&z);
    throw;
  }
  deflateEnd(&z);
}

TSmartPointer<TMemoryStream> CompressStream(TStream* input) {
  auto result = TSmartPointer<TMemoryStream>::Make();
  CompressStream(input, result.get());
  return result;
}

void DecompressStream(TStream* input, TStream* output, int64_t limit) {
  if (!input || !output || input->Size() <= 0) return;
  int64_t written = 0;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw EZDecompressionError("zlib could not start decompressing");
  std::vector<uint8_t> in(kDecompressStep), out(kDecompressStep);
  try {
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
      int64_t n = input->Read(in.data(), static_cast<int64_t>(in.size()));
      // Input that runs out before zlib has reported the end of its stream is truncated, even if
      // everything so far was valid.
      if (n <= 0) throw EZDecompressionError("The compressed data ends too early");
      z.next_in = in.data();
      z.avail_in = static_cast<uInt>(n);
      while (z.avail_in > 0 && rc != Z_STREAM_END) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
          throw EZDecompressionError("The data is not valid zlib data");
        const auto produced = static_cast<int64_t>(out.size() - z.avail_out);
        // Tested before writing, so the output never receives more than limit bytes. With a limit
        // of 20000, a first block of 16384 passes and a second one exceeds the remaining 3616; the
        // first stays in the output when this raises.
        if (produced > limit - written)
          throw EZDecompressionError("The decompressed data exceeds the limit of " + std::to_string(limit) +
                                     " bytes");
        output->WriteBuffer(out.data(), produced);
        written += produced;
        if (rc == Z_BUF_ERROR && z.avail_out != 0) break;  // needs more input
      }
    }
  } catch (...) {
    inflateEnd(&z);
    throw;
  }
  inflateEnd(&z);
  output->SetPosition(0);
}

TSmartPointer<TMemoryStream> DecompressStream(TStream* input, int64_t limit) {
  auto result = TSmartPointer<TMemoryStream>::Make();
  DecompressStream(input, result.get(), limit);
  return result;
}

// Copies the whole stream whatever its position was, and moves that position.
std::vector<uint8_t> StreamToBytes(TStream& stream) {
  int64_t size = stream.Size();
  std::vector<uint8_t> bytes(static_cast<size_t>(size > 0 ? size : 0));
  stream.SetPosition(0);
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

}  // namespace velmoran
