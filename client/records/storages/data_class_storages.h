// TDataClassStorages: a list of storage records, either of storages (the session's list of
// all storages) or of attachments (the session's list of every class's attachments, or a
// data class's working or archive storages, filled by the class from the former).
//
// Threads: one thread at a time, as every record list (the script layer takes a lock of its
// own around the first read of a class's storages, which query starts on pool threads share).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/records/storages/data_class_storage.h"
#include "common/model/records.h"

namespace velmoran {

class TDataClassStorages : public TRecords, public virtual IStorages {
public:
  TDataClassStorages(TSessionBase* session, bool isClassStorages, IDataClass* dataClass, TStorageType storageType);
  ~TDataClassStorages() override;

  bool IsClassStorages() const noexcept { return fIsClassStorages; }
  IDataClass* DataClass() const noexcept { return fDataClass; }
  const TStorageType& StoragesType() const noexcept { return fDataClassStoragesType; }

  void Open() override;
  // Refused on a data class's list; else needs the right to manage storages.
  RefPtr<TRecord> Add() override;
  // Only in a data class's list: an attachment joins as it is, any other storage as a new
  // attachment of the class.
  RefPtr<IStorage> AppendStorage(IStorage* storage) override;
  void DeleteStorage(IStorage* storage);
  TDataClassStorage* GetObject(int32_t index) const { return static_cast<TDataClassStorage*>(Get(index)); }
  int32_t StorageCount() const override { return Count(); }
  RefPtr<IStorage> GetStorage(int32_t index) const override { return RefPtr<IStorage>(GetObject(index)); }
  RefPtr<IStorage> GetByID(const std::string& id) const;
  RefPtr<IStorage> GetByName(const std::string& name) const override;
  RefPtr<TDataClassStorages> GetByType(const TStorageType& type);
  std::vector<RefPtr<IStorage>> ToArray() const override;
  std::vector<RefPtr<IStorage>> Filter(const std::function<bool(IStorage*)>& callback) const;

  RefPtr<TRecords> CreateRecords() override;
  RefPtr<TRecord> CreateRecord() override;
  std::string ObjectType() const override { return "STORAGE"; }
  std::string KeyField() const override { return "ID"; }
  std::string CacheDir() override;
  void Assign(TRecords* source) override;

protected:
  void AfterAdd(TRecord* record) override;

private:
  bool fIsClassStorages;
  IDataClass* fDataClass;  // not counted: the class keeps its storage lists
  TStorageType fDataClassStoragesType;
};

// The session's list of all storages and its list of every class's attachments.
class TSessionStorages : public TDataClassStorages {
public:
  explicit TSessionStorages(TSessionBase* session) : TDataClassStorages(session, false, nullptr, "W") {}
  template <class Session>
  static RefPtr<TSessionStorages> MakeSessionList(Session& session) {
    return RefPtr<TSessionStorages>(New<TSessionStorages>(&session));
  }
};
class TSessionClassStorages : public TDataClassStorages {
public:
  explicit TSessionClassStorages(TSessionBase* session) : TDataClassStorages(session, true, nullptr, "W") {}
  template <class Session>
  static RefPtr<TSessionClassStorages> MakeSessionList(Session& session) {
    return RefPtr<TSessionClassStorages>(New<TSessionClassStorages>(&session));
  }
};

}  // namespace velmoran
