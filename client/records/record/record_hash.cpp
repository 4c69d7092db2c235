/*
 * Walks the record's fields by index and folds their digests into one, so field order affects the
 * result.
 */
#include "client/records/record/record_hash.h"

#include "common/model/class_fields.h"
#include "common/model/record.h"
#include "common/services/crypto.h"

namespace velmoran {

std::string RecordValuesHash(const TRecord& record, int32_t hashFieldIndex) {
  const TClassFields* fields = record.__Fields();
  TBytes digests;
  const int32_t count = record.FieldCount();
  for (int32_t i = 0; i < count; ++i) {
    if (i == hashFieldIndex) continue;
    const TClassField* field = fields->Get(i);
    // For three value fields with levels 0, 1, 0, only the first and third reach the digest
    // buffer.
    if (!field->IsValue() || field->GetLevel() != 0) continue;
    const TBytes digest = record.GetValueHash(i);
    digests.insert(digests.end(), digest.begin(), digest.end());
  }
  return HashDigestAsString(GetHashBytes(digests));
}

}  // namespace velmoran
