// IDocumentRequests: the last group of the session's requests (ISession,
// common/contracts/session_contract.h): documents and their files, application runs, remarks,
// server settings, the server's administration and its messages.
//
// Every request follows the conventions of the session contract: an argument named
// transaction may be null (no transaction); messages arguments are optional; a request
// without a result raises the server's structured error on failure; rows are an empty set
// when the server sends none. Threads: any (the session serialises each request).
#pragma once

#include <cstdint>
#include <string>

#include "common/base/base_interface.h"
#include "common/base/date_time.h"
#include "common/base/smart_pointer.h"
#include "common/base/types.h"
#include "common/base/variant.h"
#include "common/contracts/data_array.h"
#include "common/contracts/interfaces_ahead.h"

namespace velmoran {

class IFileTransfer;
class ILoggedUsers;
class IParameters;
class IRecordLockInfos;
class IServerMessage;
class ISessionEventDispatcher;
class ITransaction;

class IDocumentRequests : public virtual IBaseInterface {
public:
  virtual void DocumentAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                           IParameters* attributes, IFileTransfer* fileTransfer, bool checkIn,
                           ILogAttributes* changeLog) = 0;
  virtual void DocumentEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                            const std::string& versionID, IParameters* attributes, IFileTransfer* fileTransfer,
                            bool checkIn, bool unlockRecord, ILogAttributes* changeLog) = 0;
  virtual void DocumentDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                              bool unlockRecord, ILogAttributes* changeLog) = 0;
  virtual void DocumentCheckIn(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                               const std::string& workingVersionID, int32_t majorVersion, int32_t minorVersion,
                               const std::string& versionComment) = 0;
  virtual RefPtr<IData> DocumentCheckOut(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                         const std::string& versionID, const std::string& workingVersionID,
                                         const std::string& displayLabel) = 0;
  virtual void DocumentUndoCheckOut(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                    const std::string& workingVersionID) = 0;
  virtual void DocumentFinalize(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                const TStringArray& versionIDs) = 0;
  virtual void DocumentPack(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                            const TStringArray& versionIDs) = 0;
  virtual TDataArray DocumentVersionsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                          const std::string& id) = 0;
  virtual RefPtr<IData> FilesRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                  const std::string& versionID) = 0;
  virtual RefPtr<IData> FileVersionsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                         const std::string& fileID) = 0;
  // Writes the file's content to filePath (creating its folders).
  virtual void FileRetrieve(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                            const std::string& archiveID, std::string& filePath, bool retrieveExtension,
                            std::string& extension, bool retrieveFlags, TDocumentFileFlags& flags) = 0;
  // result and meta are optional; they receive the run's result and meta (empty when the
  // server sent none).
  virtual void AppRun(const std::string& applicationID, const std::string& applicationName,
                      const std::string& arguments, const std::string& languages, bool wait, std::string* result,
                      std::string* meta) = 0;
  virtual void ResetAppRunners() = 0;
  virtual void RemarkAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& recordID, TDateTime date,
                         const std::string& remark) = 0;
  virtual void RemarkDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& recordID,
                            TDateTime date) = 0;
  virtual RefPtr<IData> RemarksRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                    const std::string& recordID) = 0;
  virtual void SettingsUpdate(const std::string& name, const Variant& value) = 0;
  virtual void SettingsDelete(const std::string& name) = 0;
  virtual RefPtr<IData> SettingsRead() = 0;
  virtual TDateTime GetLastRequestAt() = 0;
  virtual void SetLastRequestAt(TDateTime value) = 0;
  virtual RefPtr<IRecordLockInfos> GetLockedRecords() = 0;
  virtual RefPtr<ILoggedUsers> GetLoggedUsers() = 0;
  // Sends the message's JSON text (its ToString) to the server sessions addressed; a null
  // message raises before anything is sent.
  virtual void PostServerMessage(int64_t sessionID, const std::string& granteeName, const std::string& computer,
                                 IServerMessage* message, bool propagated) = 0;
  virtual void ServerRestart() = 0;
  virtual void SchedulerRecheck() = 0;
  // The same dispatcher on every call.
  virtual RefPtr<ISessionEventDispatcher> GetEventDispatcher() = 0;
};

}  // namespace velmoran
