// IDataRecordList: what a data record asks of the data record list that holds it, and
// what a master record asks of its detail lists. The data record list implements it; a
// record finds it behind its owning list (TRecord::Records()).
#pragma once

#include "common/base/base_interface.h"
#include "common/contracts/transaction_contract.h"

namespace velmoran {

class ICondition;
struct TRights;
class TDataRecord;
class TDataRecordsOptions;
class TTransactionChanges;

// {5B0C3E1A-7D52-4F0B-9C1E-3A8D2E6F4B71}
inline constexpr const char* IID_IDataRecordList = "{5B0C3E1A-7D52-4F0B-9C1E-3A8D2E6F4B71}";

class IDataRecordList : public virtual IInterface {
public:
  // The list's transaction; null when it holds none.
  virtual RefPtr<ITransaction> GetTransaction() = 0;
  // The options the list shares with its records; null while it has none.
  virtual TDataRecordsOptions* GetOptions() = 0;
  // True while the list applies its changes to the server.
  virtual bool Saving() = 0;
  // The list hangs on a master record through a master-dependent relation: its records
  // are saved and deleted on the server when the master is saved.
  virtual bool IsMasterDependent() = 0;
  // The master record of the list's master relation; null without one. Not counted.
  virtual TDataRecord* GetMasterRecord() = 0;
  // The rule of the list's master relation: its reference items name a field of the
  // records and the master's field whose value it takes. Null without one.
  virtual RefPtr<ICondition> GetMasterRule() { return nullptr; }
  // The label of the list's master relation (a detail's cache folder lies in a folder of
  // that name inside its master's); empty without one.
  virtual std::string MasterRelationLabel() { return {}; }
  // Puts the master record into editing when the list is master-dependent.
  virtual void DoEditMaster() = 0;
  // The rights the list withholds from its records.
  virtual TRights DataDenyRights() = 0;
  // True while the list switched rights checks off.
  virtual bool DisableSecurity() = 0;

  // As detail list of a master record: the list has new, changed or deleted records
  // (IsChanged), has changed or deleted stored records (IsModified), and writes them to
  // the server (ApplyChanges: deletes its deleted records, saves the new and changed
  // ones).
  virtual bool IsChanged() = 0;
  virtual bool IsModified() = 0;
  // The same tests over the records the list holds, without its deleted ones.
  virtual bool IsChangedLocally() = 0;
  virtual bool IsModifiedLocally() = 0;
  virtual void ApplyChanges() = 0;
  // The keeper of what the transaction in force must give back on its rollback (the saves
  // and deletes made in it), when a record or list started that transaction itself
  // (client/records/core/own_transaction.h); null without a transaction or for a borrowed
  // one.
  virtual TTransactionChanges* OwnTransactionChanges() { return nullptr; }
  // The transaction in which the list deleted records on the server has ended: committed,
  // the deletes are done; rolled back, the records return to the deleted records.
  virtual void TransactionEnded(bool committed) {}
};

}  // namespace velmoran
