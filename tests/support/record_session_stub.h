// TRecordSessionStub: the base of the test doubles of what records ask of the session
// (TRecordSession). Each operation that the contract leaves to its implementation lands in
// Unimplemented with its name, which raises "TRecordSession.<name> is not implemented by
// <class>"; a double overrides only what it answers or records, so a new operation of the
// contract changes this base and no double.
//
// The requests records send as they are go to op(), the communication session: by default a
// session stub (support/session_stub.h) whose every request raises "ISession.<name> is not
// implemented by <class of the double>". A double that answers requests hands its own
// session stub to SetOp.
#pragma once

#include <string>

#include "client/records/contracts/record_session.h"
#include "common/contracts/session_contract.h"
#include "common/model/data_interface.h"
#include "support/not_implemented.h"
#include "support/session_stub.h"

namespace velmoran::test {

class TRecordSessionStub : public TRecordSession {
public:
  TRecordSessionStub() : fOp(New<TUnservedRequests>(this)) {}

  ISession* op() const noexcept override { return fOp.get(); }
  RefPtr<IGrantee> GetLoggedUser() override { return Unanswered("GetLoggedUser"); }
  TDataClasses* GetDataClasses() override { return Unanswered("GetDataClasses"); }
  TDataClass* GetChickenEggDataClass() override { return Unanswered("GetChickenEggDataClass"); }
  void DataClassAdd(ITransaction*, const std::string&, IParameters*, TClassDefinition*, const std::string&,
                    const std::string&, IFileTransfer*, ILogAttributes*) override {
    Unimplemented("DataClassAdd");
  }
  void DataClassEdit(ITransaction*, const std::string&, const std::string&, IParameters*, TClassDefinition*,
                     const std::string&, const std::string&, IFileTransfer*, bool, ILogAttributes*) override {
    Unimplemented("DataClassEdit");
  }
  void DataClassDelete(ITransaction*, IDataClass*, ILogAttributes*) override { Unimplemented("DataClassDelete"); }
  void DataClassSaveScript(ITransaction*, IDataClass*, const std::string&) override {
    Unimplemented("DataClassSaveScript");
  }
  void GranteeAdd(const TGranteeValues&) override { Unimplemented("GranteeAdd"); }
  void GranteeEdit(const TGranteeValues&) override { Unimplemented("GranteeEdit"); }
  void GranteeChangePassword(IGrantee*, const std::string&, const std::string&) override {
    Unimplemented("GranteeChangePassword");
  }
  void GranteeResetPassword(IGrantee*, const std::string&) override { Unimplemented("GranteeResetPassword"); }
  void SearchAdd(const std::string&, IParameters*, TSearchQueries*) override { Unimplemented("SearchAdd"); }
  void SearchEdit(const std::string&, IParameters*, TSearchQueries*) override { Unimplemented("SearchEdit"); }
  void SearchGetDefinition(const std::string&, TSearchQueries*) override { Unimplemented("SearchGetDefinition"); }
  void SearchSetDefinition(const std::string&, TSearchQueries*) override { Unimplemented("SearchSetDefinition"); }

  // The communication session op() answers from now on.
  void SetOp(RefPtr<ISession> requests) { fOp = std::move(requests); }

protected:
  // Every operation that the double does not override calls this with its name.
  virtual void Unimplemented(const char* operation) { RaiseNotImplemented(*this, "TRecordSession", operation); }

private:
  // The requests of a double that answers none: each raises with the double's class name.
  class TUnservedRequests : public TSessionStub {
  public:
    explicit TUnservedRequests(const TRecordSessionStub* owner) : fOwner(owner) {}

  protected:
    void Unimplemented(const char* operation) override { RaiseNotImplemented(*fOwner, "ISession", operation); }

  private:
    const TRecordSessionStub* fOwner;  // not counted: the double holds this
  };

  TEmptyAnswer Unanswered(const char* operation) {
    Unimplemented(operation);
    return {};
  }

  RefPtr<ISession> fOp;
};

}  // namespace velmoran::test
