// TTransactions: a session's open transactions (ITransactions) over a
// TThreadInterfaceList, whose own lock guards every operation.
//
// Threads: any thread; the inner list's own lock guards every operation.
#pragma once

#include <cstdint>

#include "common/base/interfaced_object.h"
#include "common/containers/thread_interface_list.h"
#include "common/contracts/transaction_contract.h"

namespace velmoran {

class TTransactions : public TInterfacedObject, public virtual ITransactions {
public:
  int32_t Count() override { return fList.Count(); }
  RefPtr<ITransaction> Get(int32_t index) override { return fList.Get(index); }
  RefPtr<ITransaction> GetByID(int64_t id) override {
    return fList.Find([id](ITransaction* t) { return t->ID() == id; });
  }
  void Append(ITransaction* transaction) override { fList.Add(RefPtr<ITransaction>(transaction)); }
  void Remove(ITransaction* transaction) override { fList.Remove(transaction); }

private:
  TThreadInterfaceList<ITransaction> fList;
};

}  // namespace velmoran
