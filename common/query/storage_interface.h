// The storages of the server as the rest of the system sees them: IStorage, one storage
// (a database with its file store, or a data class's attachment to one), and the two
// views of its connection settings, IDataStorage and IFileStorage. The storage records
// that implement them live in the record layer (client/records/storages/).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/base/base_interface.h"
#include "common/base/date_time.h"
#include "common/base/types.h"

namespace velmoran {

// {D3652844-A2D2-4FBA-8BD9-53BCDCF49CB3}
inline constexpr const char* IID_IDataStorage = "{D3652844-A2D2-4FBA-8BD9-53BCDCF49CB3}";

// The database settings of a storage. The password travels in and out as plain text; the
// record holds it enciphered.
class IDataStorage : public virtual IBaseInterface {
public:
  virtual std::string GetDriver() = 0;
  virtual void SetDriver(const std::string& value) = 0;
  virtual void SetName(const std::string& value) = 0;
  virtual std::string GetName() = 0;
  virtual void SetPassword(const std::string& value) = 0;
  virtual std::string GetPassword() = 0;
  virtual void SetUserName(const std::string& value) = 0;
  virtual std::string GetUserName() = 0;
  virtual void SetHostName(const std::string& value) = 0;
  virtual std::string GetHostName() = 0;
  virtual void SetCharset(const std::string& value) = 0;
  virtual std::string GetCharset() = 0;
  virtual bool GetUTC() = 0;
  virtual void SetUTC(bool value) = 0;
  virtual bool TestConnection() = 0;
  virtual bool Backup(const std::string& path) = 0;
};

// The file-store settings of a storage. The file operations run on the server only.
class IFileStorage : public virtual IBaseInterface {
public:
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& value) = 0;
  virtual std::string GetDriver() = 0;
  virtual void SetDriver(const std::string& value) = 0;
  virtual std::string GetHostName() = 0;
  virtual void SetHostName(const std::string& value) = 0;
  virtual std::string GetUserName() = 0;
  virtual void SetUserName(const std::string& value) = 0;
  virtual std::string GetPassword() = 0;
  virtual void SetPassword(const std::string& value) = 0;
  virtual void FileArchive(const std::string& filePath, std::string& archiveID) = 0;
  virtual void FileRetrieve(const std::string& archiveID, std::string& filePath) = 0;
  virtual void FileDelete(const std::string& archiveID) = 0;
  virtual bool TestConnection() = 0;
  virtual bool Backup(const std::string& path) = 0;
};

// {5CDC2F59-52E8-47AA-A8B3-CDD25AF2C76B}
inline constexpr const char* IID_IStorage = "{5CDC2F59-52E8-47AA-A8B3-CDD25AF2C76B}";

// The identifier of the system storage.
inline constexpr const char* SystemStorageID = "00000000000000000000000000000000";

// A storage of the server.
class IStorage : public virtual IBaseInterface {
public:
  virtual std::string GetID() = 0;
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& value) = 0;
  virtual std::string GetLabel() = 0;
  virtual void SetLabel(const std::string& value) = 0;
  virtual std::string GetDescripiton() = 0;
  virtual void SetDescripiton(const std::string& value) = 0;
  // "W" working, "A" archive, "B" backup.
  virtual TStorageType GetType() = 0;
  virtual void SetType(const TStorageType& value) = 0;
  virtual std::string GetOptions() = 0;
  virtual void SetOptions(const std::string& value) = 0;
  virtual TDateTime GetArchivalPeriodStart() = 0;
  virtual void SetArchivalPeriodStart(TDateTime value) = 0;
  virtual TDateTime GetArchivalPeriodEnd() = 0;
  virtual void SetArchivalPeriodEnd(TDateTime value) = 0;
  virtual bool GetActive() = 0;
  virtual void SetActive(bool value) = 0;
  virtual bool GetIsValid() = 0;
  virtual bool GetIsOperational() = 0;
  virtual RefPtr<IDataStorage> GetDataStorage() = 0;
  virtual RefPtr<IFileStorage> GetFileStorage() = 0;
  virtual bool GetReplicateGrantees() = 0;
  virtual void SetReplicateGrantees(bool value) = 0;
  virtual bool GetReadonly() = 0;
  virtual void SetReadonly(bool value) = 0;
  virtual bool GetIsSystem() = 0;
  virtual void Save() = 0;
  virtual void Delete() = 0;
};

// A list of storages: the session's storages, or attachments (the session's, or a data
// class's working or archive storages). Index from 0 over the active records.
class IStorages : public virtual IBaseInterface {
public:
  virtual int32_t Count() const = 0;
  virtual RefPtr<IStorage> Get(int32_t index) const = 0;
  // The first storage of exactly that ID, or NAME; null when there is none.
  virtual RefPtr<IStorage> GetByID(const std::string& id) const = 0;
  virtual RefPtr<IStorage> GetByName(const std::string& name) const = 0;
  // A new list of the same kind holding the storages of that type, in order.
  virtual RefPtr<IStorages> GetByType(const TStorageType& type) = 0;
  // A new storage of the list (refused in a data class's list).
  virtual RefPtr<IStorage> Add() = 0;
  // Only in a data class's list: the storage as it stands in the list.
  virtual RefPtr<IStorage> Append(IStorage* storage) = 0;
  // The storage's own Delete; nothing for null.
  virtual void Delete(IStorage* storage) = 0;
  virtual std::vector<RefPtr<IStorage>> ToArray() const = 0;
  // The storages the callback answers true for, in order; the callback must be given.
  virtual std::vector<RefPtr<IStorage>> Filter(const std::function<bool(IStorage*)>& callback) const = 0;
};

}  // namespace velmoran
