// The plain record and record list that the record benchmarks load as their anchor (or as
// the list under test): the base classes with nothing added.
#pragma once

#include <string>

#include "common/model/records.h"

namespace velmoran::bench {

class TBenchRecord : public TRecord {
public:
  using TRecord::TRecord;
  RefPtr<TRecord> CreateRecord() override { return New<TBenchRecord>(Session(), __Fields(), nullptr); }
  std::string ObjectType() const override { return "BENCH"; }
  std::string KeyField() const override { return "ID"; }
};

class TBenchRecords : public TRecords {
public:
  using TRecords::TRecords;
  RefPtr<TRecords> CreateRecords() override { return New<TBenchRecords>(Session(), __Fields()); }
  RefPtr<TRecord> CreateRecord() override { return New<TBenchRecord>(Session(), __Fields(), this); }
  std::string ObjectType() const override { return "BENCH"; }
  std::string KeyField() const override { return "ID"; }
};

}  // namespace velmoran::bench
