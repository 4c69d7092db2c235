/*
 * Checks RecordValuesHash against fixed digests on a bare TListRecord that gets null for its other
 * two constructor arguments. Values go in by position, so the order of the AddDataField calls,
 * kRHash, the value members of HashCase and the array in the loop must all agree. The table runs
 * with the hash field's index; a separate test passes -1 to show what that index leaves out.
 */
#include "client/records/record/record_hash.h"

#include <gtest/gtest.h>

#include "support/test_records.h"

namespace velmoran::test {
namespace {

// ID (system), NAME (text), CODE (integer), RHASH, NAME_SUB (a lookup sub-field, level 1),
// SCORE (double).
struct HashFields {
  TClassFields list;
  HashFields() {
    AddDataField(list, "ID")->SetAttributesFlags(TClassFieldAttributes{faSystem});
    AddDataField(list, "NAME");
    AddDataField(list, "CODE", dtInteger);
    AddDataField(list, "RHASH");
    AddDataField(list, "NAME_SUB")->SetLevel(1);
    AddDataField(list, "SCORE", dtFloat);
  }
};

// Position of RHASH in the list HashFields builds: ID 0, NAME 1, CODE 2, RHASH 3. A field inserted
// before it shifts this index.
constexpr int32_t kRHash = 3;

struct HashCase {
  const char* name;
  Variant id, text, code, rhash, sub, score;
  int32_t hashIndex;
  const char* expected;
};

// The expected digests were worked out by hand: SHA-256 over the concatenated SHA-256
// digests of NAME as UTF-16LE, CODE as 4 little-endian bytes, SCORE as an 8-byte double.
const HashCase kCases[] = {
    {"text and integer", "x", "ab", 5, Variant(), Variant(), Variant(), kRHash,
     "7398F82B98DBCFD55D75EA814C6155ABC9394991B665F5A5888B60D20B0C9215"},
    {"the hash field, system fields and sub-fields do not count", "other id", "ab", 5, "OLD HASH", "sub", Variant(),
     kRHash, "7398F82B98DBCFD55D75EA814C6155ABC9394991B665F5A5888B60D20B0C9215"},
    {"empty and null values contribute nothing", Variant(), "", 5, Variant(), Variant(), Variant::Null(), kRHash,
     "5B0F32B53F5BBA2E091AA7BEC8E8286595B5FD5918968E660E434EDD12CD5F1C"},
    {"a double", Variant(), "ab", Variant(), Variant(), Variant(), 1.5, kRHash,
     "59E5AA5F24BA11A9CBF875DE4CE21CE16FF907EFCEF4BEA959570954E1C48509"},
    {"every value empty gives the empty text", "id", "", Variant::Null(), "HASH", "sub", Variant(), kRHash, ""},
};

TEST(RecordHash, DigestOfTheValueDigestsInFieldOrder) {
  for (const HashCase& c : kCases) {
    SCOPED_TRACE(c.name);
    HashFields fields;
    TListRecord record(nullptr, &fields.list, nullptr);
    const Variant values[] = {c.id, c.text, c.code, c.rhash, c.sub, c.score};
    for (int32_t i = 0; i < 6; ++i) record.InternalSetValueByIndex(i, values[i], false);
    EXPECT_EQ(RecordValuesHash(record, c.hashIndex), c.expected);
  }
}

TEST(RecordHash, WithoutHashFieldItsValueCounts) {
  HashFields fields;
  TListRecord record(nullptr, &fields.list, nullptr);
  // RHASH is the one value set. With -1 it is hashed like any other and gives 64 hex digits; with
  // index 3 it is skipped, nothing remains and the result is the empty text.
  record.InternalSetValueByIndex(kRHash, "ab", false);
  const std::string withField = RecordValuesHash(record, -1);
  EXPECT_EQ(withField.size(), 64u);
  EXPECT_EQ(RecordValuesHash(record, kRHash), "");
}

}  // namespace
}  // namespace velmoran::test
