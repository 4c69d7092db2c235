// TDataClassStorages: a list of storage records, either of storages (the session's list of
// all storages) or of attachments (the session's list of every class's attachments, or a
// data class's working or archive storages, filled by the class from the former).
//
// Threads: one thread at a time, as every record list, except the opening of the session's
// list of attachments: each class reads it when it makes its own storage lists (under the
// class's lock), which query starts and schema reads do on pool threads too, so it opens
// under a lock of its own and once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/records/storages/data_class_storage.h"
#include "common/model/records.h"
#include "platform/main_thread_queue.h"
#include "platform/mutex.h"

namespace velmoran {

// The storage list's Get and Add over a record list, whose own Get and Add answer records:
// the list's IStorages::Get and Add reach the class through StorageAt and AddStorage.
class TStoragesForwarding : public virtual IStorages {
public:
  RefPtr<IStorage> Get(int32_t index) const final { return StorageAt(index); }
  RefPtr<IStorage> Add() final { return AddStorage(); }

protected:
  virtual RefPtr<IStorage> StorageAt(int32_t index) const = 0;
  virtual RefPtr<IStorage> AddStorage() = 0;
};

class TDataClassStorages : public TRecords, public TStoragesForwarding {
public:
  TDataClassStorages(TSessionBase* session, bool isClassStorages, IDataClass* dataClass, TStorageType storageType);
  ~TDataClassStorages() override;

  bool IsClassStorages() const noexcept { return fIsClassStorages; }
  IDataClass* DataClass() const noexcept { return fDataClass; }
  const TStorageType& StoragesType() const noexcept { return fDataClassStoragesType; }

  void Open() override;
  TDataClassStorage* GetObject(int32_t index) const { return Get<TDataClassStorage>(index); }

  // --- IStorages. Get(index) and Add() on the list answer records, as on every record list;
  // the record list's Append and Delete stay beside the storage forms.
  using TRecords::Add;
  using TRecords::Append;
  using TRecords::Delete;
  using TRecords::Get;
  int32_t Count() const override { return TRecords::Count(); }
  RefPtr<IStorage> GetByID(const std::string& id) const override;
  RefPtr<IStorage> GetByName(const std::string& name) const override;
  // Built by appending each storage of that type to the new list itself, so that a list
  // without a data class answers too.
  RefPtr<IStorages> GetByType(const TStorageType& type) override;
  // Only in a data class's list: an attachment joins as it is, any other storage as a new
  // attachment of the class.
  RefPtr<IStorage> Append(IStorage* storage) override;
  // Needs the right to manage storages (the storage's Delete).
  void Delete(IStorage* storage) override;
  std::vector<RefPtr<IStorage>> ToArray() const override;
  std::vector<RefPtr<IStorage>> Filter(const std::function<bool(IStorage*)>& callback) const override;

  RefPtr<TRecords> CreateRecords() override;
  RefPtr<TRecord> CreateRecord() override;
  std::string ObjectType() const override { return "STORAGE"; }
  std::string KeyField() const override { return "ID"; }
  std::string CacheDir() override;
  void Assign(TRecords* source) override;

protected:
  // Every add: refused on a data class's list; else needs the right to manage storages.
  void BeforeAdd() override;
  void AfterAdd(TRecord* record) override;
  RefPtr<IStorage> StorageAt(int32_t index) const override { return RefPtr<IStorage>(GetObject(index)); }
  RefPtr<IStorage> AddStorage() override;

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
  // One opening at a time: the classes of several threads read the list on first use, and
  // those that wait find it open.
  void Open() override {
    TMainThreadServingLock guard(fOpenLock);
    TDataClassStorages::Open();
  }

private:
  // Guards the opening; what it fills (the base list's records and its fetched mark) lies in
  // the base, which the analysis cannot mark.
  TMutex fOpenLock;
};

}  // namespace velmoran
