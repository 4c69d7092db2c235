// The record hash of classes with record integrity: every top-level value field of the
// record (the hash field itself excepted) contributes the SHA-256 digest of its value, an
// empty or null value contributes nothing; the digests are concatenated in field order and
// hashed once more. The result is written as 64 upper-case hexadecimal digits, or is the
// empty text when no field contributed a byte.
#pragma once

#include <cstdint>
#include <string>

namespace velmoran {

class TRecord;

// hashFieldIndex: the index of the field that stores the hash, -1 when there is none.
std::string RecordValuesHash(const TRecord& record, int32_t hashFieldIndex);

}  // namespace velmoran
