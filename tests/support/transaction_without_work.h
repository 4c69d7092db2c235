// A base for test transactions: queries, SQL, procedures and schemas give empty references.
// A fake overrides what it records.
#pragma once

#include <string>
#include <vector>

#include "common/base/interfaced_object.h"
#include "common/contracts/transaction_contract.h"
#include "common/query/query_interfaces.h"  // IQuery, handed out by Query()

namespace velmoran::test {

class TTransactionWithoutWork : public TInterfacedObject, public virtual ITransaction {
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
