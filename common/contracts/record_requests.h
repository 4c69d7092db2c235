// IRecordRequests: the session's requests of rights on objects, data classes and records (a
// group of ISession, common/contracts/session_contract.h).
//
// Every request follows the conventions of the session contract: an argument named
// transaction may be null (no transaction); messages arguments are optional; a request
// without a result raises the server's structured error on failure; rows are an empty set
// when the server sends none. Threads: any (the session serialises each request).
#pragma once

#include <cstdint>
#include <string>

#include "common/base/base_interface.h"
#include "common/base/data_class_types.h"
#include "common/base/date_time.h"
#include "common/base/smart_pointer.h"
#include "common/contracts/data_array.h"
#include "common/contracts/interfaces_ahead.h"

namespace velmoran {

class ICondition;
class IFileTransfer;
class IParameters;
class IRecordLockInfos;
class ISorting;
class ITransaction;
class TStream;

class IRecordRequests : public virtual IBaseInterface {
public:
  virtual std::string RightsOnObjectRead(IDataClass* dataClass, const std::string& objectID) = 0;
  // rights: single-byte right codes.
  virtual void RightsOnObjectGrant(IDataClass* dataClass, const std::string& objectID, const std::string& granteeID,
                                   const std::string& rights) = 0;
  virtual void RightsOnObjectRevoke(IDataClass* dataClass, const std::string& objectID, const std::string& granteeID,
                                    const std::string& rights) = 0;
  virtual void DataClassAdd(ITransaction* transaction, const std::string& dataClassID, IParameters* attributes,
                            TStream* definition, TStream* attributesLayout, TStream* script,
                            IFileTransfer* fileTransfer, ILogAttributes* changeLog) = 0;
  virtual void DataClassEdit(ITransaction* transaction, const std::string& dataClassID,
                             const std::string& dataClassVersionID, IParameters* attributes, TStream* definition,
                             TStream* attributesLayout, TStream* script, IFileTransfer* fileTransfer, bool unlockRecord,
                             ILogAttributes* changeLog) = 0;
  virtual void DataClassDelete(ITransaction* transaction, const std::string& dataClassID,
                               const std::string& dataClassName, ILogAttributes* changeLog) = 0;
  virtual RefPtr<IClassMetadatas> DataClassGetMetadata(ITransaction* transaction, IDataClass* dataClass,
                                                       TDateTime modifiedAfter) = 0;
  virtual void DataClassSetMetadata(ITransaction* transaction, IDataClass* dataClass, const std::string& definition,
                                    const std::string& attributesLayout, const std::string& script) = 0;
  virtual void DataClassSaveScript(ITransaction* transaction, IDataClass* dataClass, TStream* script) = 0;
  virtual RefPtr<IData> DataClassDependencysRead(ITransaction* transaction, IDataClass* dataClass,
                                                 TDataClassTypes::DependencyRelation relation) = 0;
  virtual void DataClassDependencyEdit(ITransaction* transaction, const std::string& label,
                                       const std::string& scriptName, IDataClass* dataClass,
                                       const std::string& fieldName, IDataClass* refDataClass,
                                       const std::string& refFieldName, TDataClassTypes::DependencyType type,
                                       TDataClassTypes::DependencyRelation relation, int32_t position) = 0;
  virtual RefPtr<IData> RecordRead(ITransaction* transaction, IStorage* storage, const std::string& id) = 0;
  virtual RefPtr<IData> RecordRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                   const std::string& id) = 0;
  virtual RefPtr<IData> RecordRead(ITransaction* transaction, IDataClass* dataClass, bool searchArchive,
                                   const std::string& id) = 0;
  // maxRecords 0 or less: no limit. One IData per data part of the answer.
  virtual TDataArray RecordsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                 bool searchArchive, ICondition* condition, ISorting* sorting, int32_t maxRecords,
                                 bool checkSecurity) = 0;
  virtual void RecordAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                         IParameters* attributes, ILogAttributes* changeLog) = 0;
  virtual void RecordEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                          IParameters* attributes, bool unlockRecord, ILogAttributes* changeLog) = 0;
  virtual void RecordDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& id, bool unlockRecord,
                            ILogAttributes* changeLog) = 0;
  virtual void RecordReplace(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                             const std::string& newID, bool takeOverDetails) = 0;
  virtual void RecordMarkAsRead(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                TDateTime accessDate) = 0;
  virtual void RecordFinalize(ITransaction* transaction, IDataClass* dataClass, const std::string& id) = 0;
  // True when all locks were granted; the lock infos are refilled from the answer.
  virtual bool RecordsLock(IRecordLockInfos* lockInfos) = 0;
  virtual bool RecordsUnlock(bool force, IRecordLockInfos* lockInfos) = 0;
};

}  // namespace velmoran
