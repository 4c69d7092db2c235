// TTransactionStub: the base of every test double of a transaction (ITransaction). Each
// operation lands in Unimplemented with its name, which raises "ITransaction.<name> is not
// implemented by <class>"; a double overrides only what it answers or records, so a new
// operation of the contract changes this base and no double.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/query/schema_interfaces.h"
#include "common/base/interfaced_object.h"
#include "common/contracts/transaction_contract.h"
#include "common/query/query_interfaces.h"  // IQuery, answered by Query()
#include "support/not_implemented.h"

namespace velmoran::test {

class TTransactionStub : public TInterfacedObject, public virtual ITransaction {
public:
  int64_t ID() override { return Unanswered("ID"); }
  std::string Name() override { return Unanswered("Name"); }
  bool InTransaction() override { return Unanswered("InTransaction"); }
  void Start() override { Unimplemented("Start"); }
  void Commit() override { Unimplemented("Commit"); }
  void Rollback() override { Unimplemented("Rollback"); }
  RefPtr<IQuery> Query() override { return Unanswered("Query"); }
  RefPtr<IQuery> Query(const TStorageArray&, const std::string&, const std::string&, bool) override {
    return Unanswered("Query");
  }
  RefPtr<IQuery> Query(const TStorageArray&, IDataClass*, const std::string&, bool) override {
    return Unanswered("Query");
  }
  RefPtr<IData> ExecuteProcedure(const TStorageArray&, const std::string&, IParameters*) override {
    return Unanswered("ExecuteProcedure");
  }
  RefPtr<IData> ExecuteProcedure(const TStorageArray&, const std::string&, const std::vector<TParameterRec>&) override {
    return Unanswered("ExecuteProcedure");
  }
  RefPtr<IData> ExecuteSQL(const TStorageArray&, const std::string&, IParameters*) override {
    return Unanswered("ExecuteSQL");
  }
  RefPtr<IData> ExecuteSQL(const TStorageArray&, const std::string&, const std::vector<TParameterRec>&) override {
    return Unanswered("ExecuteSQL");
  }
  RefPtr<ISchema> Schema(IStorage*, IDataClass*) override { return Unanswered("Schema"); }

protected:
  // Every operation that the double does not override calls this with its name.
  virtual void Unimplemented(const char* operation) { RaiseNotImplemented(*this, "ITransaction", operation); }

private:
  TEmptyAnswer Unanswered(const char* operation) {
    Unimplemented(operation);
    return {};
  }
};

}  // namespace velmoran::test
