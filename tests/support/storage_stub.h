// TStorageStub: the base of every test double of a storage (IStorage). Each operation it
// does not override raises "IStorage.<name> is not implemented by <class>"; a double
// overrides only what it answers, so a new operation of the interface changes this base only.
#pragma once

#include <string>

#include "common/base/interfaced_object.h"
#include "common/query/storage_interface.h"
#include "support/not_implemented.h"

namespace velmoran::test {

// Backs the IStorage operations with bodies that only pass their own name to Unimplemented, which
// raises through RaiseNotImplemented. Arguments are ignored and no state is kept, so a setter does
// not feed its getter: a double that needs SetName and GetName to agree must override both and
// hold the value itself.
class TStorageStub : public TInterfacedObject, public virtual IStorage {
public:
  // Bodies with a result need no return statement because Unimplemented is [[noreturn]]; if it
  // could return, control would run off the end of a non-void function, which is undefined
  // behaviour.
  std::string GetID() override { Unimplemented("GetID"); }
  std::string GetName() override { Unimplemented("GetName"); }
  void SetName(const std::string&) override { Unimplemented("SetName"); }
  std::string GetLabel() override { Unimplemented("GetLabel"); }
  void SetLabel(const std::string&) override { Unimplemented("SetLabel"); }
  std::string GetDescripiton() override { Unimplemented("GetDescripiton"); }
  void SetDescripiton(const std::string&) override { Unimplemented("SetDescripiton"); }
  TStorageType GetType() override { Unimplemented("GetType"); }
  void SetType(const TStorageType&) override { Unimplemented("SetType"); }
  std::string GetOptions() override { Unimplemented("GetOptions"); }
  void SetOptions(const std::string&) override { Unimplemented("SetOptions"); }
  TDateTime GetArchivalPeriodStart() override { Unimplemented("GetArchivalPeriodStart"); }
  void SetArchivalPeriodStart(TDateTime) override { Unimplemented("SetArchivalPeriodStart"); }
  TDateTime GetArchivalPeriodEnd() override { Unimplemented("GetArchivalPeriodEnd"); }
  void SetArchivalPeriodEnd(TDateTime) override { Unimplemented("SetArchivalPeriodEnd"); }
  bool GetActive() override { Unimplemented("GetActive"); }
  void SetActive(bool) override { Unimplemented("SetActive"); }
  bool GetIsValid() override { Unimplemented("GetIsValid"); }
  bool GetIsOperational() override { Unimplemented("GetIsOperational"); }
  // Raises instead of answering an empty reference, so a test stops at this call and not at a
  // later use of the pointer.
  RefPtr<IDataStorage> GetDataStorage() override { Unimplemented("GetDataStorage"); }
  RefPtr<IFileStorage> GetFileStorage() override { Unimplemented("GetFileStorage"); }
  bool GetReplicateGrantees() override { Unimplemented("GetReplicateGrantees"); }
  void SetReplicateGrantees(bool) override { Unimplemented("SetReplicateGrantees"); }
  bool GetReadonly() override { Unimplemented("GetReadonly"); }
  void SetReadonly(bool) override { Unimplemented("SetReadonly"); }
  bool GetIsSystem() override { Unimplemented("GetIsSystem"); }
  void Save() override { Unimplemented("Save"); }
  void Delete() override { Unimplemented("Delete"); }

private:
  // Relies on RaiseNotImplemented leaving by an exception, since returning from a [[noreturn]]
  // function is undefined behaviour. It takes *this so the message can name the double's class.
  [[noreturn]] void Unimplemented(const char* operation) const { RaiseNotImplemented(*this, "IStorage", operation); }
};

}  // namespace velmoran::test
