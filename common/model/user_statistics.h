// TLoggedUsers: the users logged in to the server with their traffic counters, as the
// server reports them. A bare JSON array of flat records.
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

// One user's record seen through an interface. Assign reads its source through these getters, so
// the source may be another implementation.
class ILoggedUserStatistics : public virtual IBaseInterface {
public:
  virtual int64_t GetSID() = 0;
  virtual std::string GetApplicationType() = 0;
  // Both traffic counters are 32-bit unsigned and hold at most 4294967295 bytes, one byte short of
  // 4 GiB; a larger total does not fit.
  virtual uint32_t GetBytesReceived() = 0;
  virtual uint32_t GetBytesSent() = 0;
  virtual std::string GetComputer() = 0;
  virtual std::string GetLabel() = 0;
  virtual std::string GetID() = 0;
  virtual TDateTime GetLastLoginAt() = 0;
  virtual TDateTime GetLastRequestAt() = 0;
  virtual std::string GetUserName() = 0;
  virtual std::string GetIPAddress() = 0;
  virtual void SetSID(int64_t value) = 0;
  virtual void SetApplicationType(const std::string& value) = 0;
  virtual void SetBytesReceived(uint32_t value) = 0;
  virtual void SetBytesSent(uint32_t value) = 0;
  virtual void SetComputer(const std::string& value) = 0;
  virtual void SetLabel(const std::string& value) = 0;
  virtual void SetID(const std::string& value) = 0;
  virtual void SetLastLoginAt(TDateTime value) = 0;
  virtual void SetLastRequestAt(TDateTime value) = 0;
  virtual void SetUserName(const std::string& value) = 0;
  virtual void SetIPAddress(const std::string& value) = 0;
  virtual void Assign(ILoggedUserStatistics* source) = 0;
};

// Offers no removal of a single entry: the content changes by adding, by clearing everything or by
// FromString, which replaces the whole list.
class ILoggedUsers : public virtual IBaseInterface {
public:
  // The new record is already in the list when it is returned, so Count includes it before the
  // caller has filled in any value.
  virtual ILoggedUserStatistics* Add() = 0;
  virtual ILoggedUserStatistics* Get(int32_t index) = 0;
  virtual int32_t Count() = 0;
  virtual void Clear() = 0;
  virtual void FromString(const std::string& text) = 0;
  virtual std::string ToString() = 0;
};

// A plain value holder: the setters store what they get without a range check or a change mark.
// The text getters return copies, so a string obtained here outlives the record.
class TLoggedUser : public TObjectImplements, public virtual ILoggedUserStatistics,
                    public virtual IPublished {
public:
  int64_t GetSID() override { return fSessionID; }
  std::string GetApplicationType() override { return fApplicationType; }
  uint32_t GetBytesReceived() override { return fBytesReceived; }
  uint32_t GetBytesSent() override { return fBytesSent; }
  std::string GetComputer() override { return fComputer; }
  std::string GetLabel() override { return fLabel; }
  std::string GetID() override { return fID; }
  TDateTime GetLastLoginAt() override { return fLastLoginAt; }
  TDateTime GetLastRequestAt() override { return fLastRequestAt; }
  std::string GetUserName() override { return fUserName; }
  std::string GetIPAddress() override { return fIPAddress; }
  void SetSID(int64_t value) override { fSessionID = value; }
  void SetApplicationType(const std::string& value) override { fApplicationType = value; }
  void SetBytesReceived(uint32_t value) override { fBytesReceived = value; }
  void SetBytesSent(uint32_t value) override { fBytesSent = value; }
  void SetComputer(const std::string& value) override { fComputer = value; }
  void SetLabel(const std::string& value) override { fLabel = value; }
  void SetID(const std::string& value) override { fID = value; }
  void SetLastLoginAt(TDateTime value) override { fLastLoginAt = value; }
  void SetLastRequestAt(TDateTime value) override { fLastRequestAt = value; }
  void SetUserName(const std::string& value) override { fUserName = value; }
  void SetIPAddress(const std::string& value) override { fIPAddress = value; }
  // Copies all eleven values; null sets the session to -1, counters and times to 0 and
  // the texts empty.
  void Assign(ILoggedUserStatistics* source) override;

  // The table binds to the fields themselves, so values read from JSON do not pass through the
  // setters; logic added to a setter would not run on loading.
  VELMORAN_PUBLISHED_PROPERTIES

private:
  // A new record starts with session 0, while Assign with null leaves -1, so code that looks for
  // an unset session has to allow for both.
  int64_t fSessionID = 0;
  std::string fID;
  TDateTime fLastLoginAt = 0;
  std::string fLabel;
  std::string fComputer;
  std::string fIPAddress;
  std::string fUserName;
  uint32_t fBytesReceived = 0;
  uint32_t fBytesSent = 0;
  TDateTime fLastRequestAt = 0;
  std::string fApplicationType;
};

// The list is an interfaced object but its entries are not counted, so an entry pointer does not
// keep the list alive. A caller that holds an entry must hold the list as well and must not clear
// it meanwhile.
class TLoggedUsers : public TInterfacedObject, public virtual ILoggedUsers, public virtual IListSerialization {
public:
  ILoggedUserStatistics* Add() override;
  // The index is handed on as it is; this class does no range check of its own.
  ILoggedUserStatistics* Get(int32_t index) override { return fList.Get(index); }
  int32_t Count() override { return fList.Count(); }
  void Clear() override { fList.Clear(); }
  void FromString(const std::string& text) override;
  std::string ToString() override;

  // IListSerialization
  TObject* _Add() override;
  TObject* _Items(int32_t index) override { return fList.Get(index); }
  bool _IsSimpleList() override { return true; }

private:
  // The true makes the list the owner. With false, Clear and destruction would merely drop the
  // pointers, and the records made by _Add would leak.
  TObjectList<TLoggedUser> fList{true};
};

}  // namespace velmoran
