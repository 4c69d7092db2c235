// TRecordLockInfos: the locks held on records, as the server reports them (who holds each
// lock, from which computer and since when). A bare JSON array of flat records.
//
// The entries are not counted (TObjectImplements): the list owns them, and an entry it
// hands out is valid only while the list holds it.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/date_time.h"
#include "common/base/interfaced_object.h"
#include "common/containers/object_list.h"
#include "common/serialization/published_properties.h"
#include "common/serialization/serialization_context.h"

namespace velmoran {

class IRecordLockInfo : public virtual IBaseInterface {
public:
  virtual int64_t GetSessionID() = 0;
  virtual std::string GetCls() = 0;
  virtual std::string GetID() = 0;
  virtual std::string GetComp() = 0;
  virtual std::string GetIPAddress() = 0;
  virtual TDateTime GetLockDate() = 0;
  virtual std::string GetUser() = 0;
  virtual std::string GetStatus() = 0;
  virtual void SetSessionID(int64_t value) = 0;
  virtual void SetCls(const std::string& value) = 0;
  virtual void SetID(const std::string& value) = 0;
  virtual void SetComp(const std::string& value) = 0;
  virtual void SetIPAddress(const std::string& value) = 0;
  virtual void SetLockDate(TDateTime value) = 0;
  virtual void SetUser(const std::string& value) = 0;
  virtual void SetStatus(const std::string& value) = 0;
  virtual void Assign(IRecordLockInfo* source) = 0;
};

class IRecordLockInfos : public virtual IBaseInterface {
public:
  // Appends a blank entry.
  virtual IRecordLockInfo* Add() = 0;
  virtual IRecordLockInfo* Get(int32_t index) = 0;
  // The first entry whose record identifier equals id exactly, or null.
  virtual IRecordLockInfo* Get(const std::string& id) = 0;
  virtual void Delete(int32_t index) = 0;
  // Removes every entry with that record identifier (exact comparison).
  virtual void Delete(const std::string& id) = 0;
  virtual int32_t Count() = 0;
  virtual void Clear() = 0;
  virtual void Assign(IRecordLockInfos* source) = 0;
  virtual void FromString(const std::string& text) = 0;
  virtual std::string ToString() = 0;
};

class TRecordLockInfo : public TObjectImplements, public virtual IRecordLockInfo, public virtual IPublished {
public:
  int64_t GetSessionID() override { return fSessionID; }
  std::string GetCls() override { return fCls; }
  std::string GetID() override { return fID; }
  std::string GetComp() override { return fComp; }
  std::string GetIPAddress() override { return fIPAddress; }
  TDateTime GetLockDate() override { return fLockDate; }
  std::string GetUser() override { return fUser; }
  std::string GetStatus() override { return fStatus; }
  void SetSessionID(int64_t value) override { fSessionID = value; }
  void SetCls(const std::string& value) override { fCls = value; }
  void SetID(const std::string& value) override { fID = value; }
  void SetComp(const std::string& value) override { fComp = value; }
  void SetIPAddress(const std::string& value) override { fIPAddress = value; }
  void SetLockDate(TDateTime value) override { fLockDate = value; }
  void SetUser(const std::string& value) override { fUser = value; }
  void SetStatus(const std::string& value) override { fStatus = value; }
  // Copies all eight values; null sets the session to 0, the texts empty, the time 0.
  void Assign(IRecordLockInfo* source) override;

  VELMORAN_PUBLISHED_PROPERTIES

private:
  int64_t fSessionID = 0;
  std::string fUser;
  std::string fCls;
  std::string fID;
  std::string fStatus;
  TDateTime fLockDate = 0;
  std::string fComp;
  std::string fIPAddress;
};

class TRecordLockInfos : public TInterfacedObject, public virtual IRecordLockInfos,
                         public virtual IListSerialization {
public:
  IRecordLockInfo* Add() override;
  IRecordLockInfo* Get(int32_t index) override { return fList.Get(index); }
  IRecordLockInfo* Get(const std::string& id) override;
  void Delete(int32_t index) override { fList.Delete(index); }
  void Delete(const std::string& id) override;
  int32_t Count() override { return fList.Count(); }
  void Clear() override { fList.Clear(); }
  void Assign(IRecordLockInfos* source) override;
  void FromString(const std::string& text) override;
  std::string ToString() override;

  // IListSerialization
  TObject* _Add() override;
  TObject* _Items(int32_t index) override { return fList.Get(index); }
  bool _IsSimpleList() override { return true; }

private:
  TObjectList<TRecordLockInfo> fList{true};
};

}  // namespace velmoran
