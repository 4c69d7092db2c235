// A base for test transactions: queries, SQL, procedures and schemas give empty references;
// the rest of the contract is the stub's (support/transaction_stub.h). A fake overrides what
// it records.
#pragma once

#include <string>
#include <vector>

#include "support/transaction_stub.h"

namespace velmoran::test {

class TTransactionWithoutWork : public TTransactionStub {
public:
  RefPtr<IQuery> Query() override { return nullptr; }
  RefPtr<IQuery> Query(const TStorageArray&, const std::string&, const std::string&, bool) override { return nullptr; }
  RefPtr<IQuery> Query(const TStorageArray&, IDataClass*, const std::string&, bool) override { return nullptr; }
  RefPtr<IData> ExecuteProcedure(const TStorageArray&, const std::string&, IParameters*) override { return nullptr; }
  RefPtr<IData> ExecuteProcedure(const TStorageArray&, const std::string&,
                                 const std::vector<TParameterRec>&) override {
    return nullptr;
  }
  RefPtr<IData> ExecuteSQL(const TStorageArray&, const std::string&, IParameters*) override { return nullptr; }
  RefPtr<IData> ExecuteSQL(const TStorageArray&, const std::string&, const std::vector<TParameterRec>&) override {
    return nullptr;
  }
  RefPtr<ISchema> Schema(IStorage*, IDataClass*) override { return nullptr; }
};

}  // namespace velmoran::test
