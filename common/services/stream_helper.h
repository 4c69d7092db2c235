// Stream helpers: zlib compression (RFC 1950) and whole-stream reads.
#pragma once

#include <cstdint>
#include <vector>

#include "common/base/smart_pointer.h"
#include "platform/exception.h"
#include "platform/stream.h"

namespace velmoran {

VELMORAN_EXCEPTION_CLASS(EZCompressionError, Exception);
VELMORAN_EXCEPTION_CLASS(EZDecompressionError, Exception);

// When the input exists and is not empty: the whole input (from position 0) compressed
// into the output at level 1, in steps of up to 1 MiB; the output is left at its end.
void CompressStream(TStream* input, TStream* output);
TSmartPointer<TMemoryStream> CompressStream(TStream* input);

// When the input exists and is not empty: the zlib data from the input's current position
// decompressed into the output, which is then set to position 0. Data that is not zlib or
// ends before its end raises EZDecompressionError (what was written stays in the output).
// A few megabytes of zlib data can inflate to gigabytes, so the caller bounds the output
// by what its data can reasonably reach: data that would inflate to more than `limit`
// bytes raises EZDecompressionError naming the limit, and no byte past it is written.
void DecompressStream(TStream* input, TStream* output, int64_t limit);
TSmartPointer<TMemoryStream> DecompressStream(TStream* input, int64_t limit);

// The whole stream, from position 0.
std::vector<uint8_t> StreamToBytes(TStream& stream);

}  // namespace velmoran
