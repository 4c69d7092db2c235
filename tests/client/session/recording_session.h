// A communication session for the session tests: the contracts' recording fake, with a
// login answer and server information set by the test, and the requests that reach it (from
// the session, or from its callers through op()) written to Sent() as "Name(arg,arg,...)":
//   texts as they are, numbers, true/false, null pointers as "-", data classes and
//   grantees by name, streams by their bytes, transactions as "given" or "acquired<n>"
//   (the n-th transaction this session handed out).
#pragma once

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "common/base/var_utils.h"
#include "common/contracts/fakes/fake_session.h"
#include "common/model/data.h"
#include "common/model/data_class_interface.h"
#include "common/model/server_message.h"
#include "platform/stream.h"

namespace velmoran::test {

// A table with the fields and the rows given as texts.
inline RefPtr<IData> Rows(const std::vector<std::string>& fields, const std::vector<std::vector<std::string>>& rows) {
  RefPtr<TData> data(New<TData>());
  // The shape comes first: the fields in their order, then the number of rows, then the cells by
  // position. Every cell is a text, and a row shorter than the field list leaves its last cells
  // unset.
  for (const auto& f : fields) data->GetFields()->Add(f);
  data->SetRecordsCount(static_cast<int32_t>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      data->SetValue(static_cast<int32_t>(r), static_cast<int32_t>(c), Variant(rows[r][c]));
  // The local reference ends with the function, and the returned one keeps the table alive.
  return RefPtr<IData>(data.get());
}

// The overrides write their call through Note and then answer with nothing: a null pointer, an
// empty array or no result. ServerInfo and AcquireTransaction leave no entry. A test that needs
// real answers can derive from this class, override the request and call Note itself.
class TRecordingSession : public fakes::TFakeSession {
public:
  // What GranteeLogin answers (empty: refused) and what ServerInfo holds.
  TDataArray LoginRows;
  // Null until a test sets it, and handed out by ServerInfo as it is.
  RefPtr<INamedProperties> Info;

  std::vector<std::string> Sent() const {
    // The caller gets a copy made under the lock, so it can walk through the entries while further
    // requests arrive.
    std::lock_guard<std::mutex> guard(fSentLock);
    return fSent;
  }
  void ClearSent() {
    std::lock_guard<std::mutex> guard(fSentLock);
    // Clears only the entries. The transactions stay known, so numbering goes on: after two of
    // them the next one is "acquired3" even when Sent() was emptied in between.
    fSent.clear();
  }

  TDataArray GranteeLogin(const std::string& system, const std::string& userName, const std::string& password,
                          const std::string& computerName, const std::string& computerID,
                          const std::string& applicationType) override {
    // The base fake still sees the login, but its answer is dropped in favour of LoginRows.
    fakes::TFakeSession::GranteeLogin(system, userName, password, computerName, computerID, applicationType);
    Note("GranteeLogin", system, userName, password, computerName, computerID, applicationType);
    return LoginRows;
  }
  void GranteeLogOut() override { Note("GranteeLogOut"); }
  RefPtr<INamedProperties> ServerInfo() override { return Info; }
  RefPtr<ITransaction> AcquireTransaction() override {
    // The base fake makes the transaction before the lock is taken; the lock covers only the list
    // below.
    RefPtr<ITransaction> t = fakes::TFakeSession::AcquireTransaction();
    std::lock_guard<std::mutex> guard(fSentLock);
    // Only the address is kept, to recognise the transaction later. It does not prolong its life
    // and is never followed.
    fAcquired.push_back(t.get());
    return t;
  }

  TDataArray RecordsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage, bool searchArchive,
                         ICondition* condition, ISorting* sorting, int32_t maxRecords, bool checkSecurity) override {
    // A read of Ticket with everything optional left null is written as
    // "RecordsRead(-,Ticket,-,false,-,-,0,true)" for a limit of 0 with the security check on.
    Note("RecordsRead", transaction, dataClass, storage, searchArchive, condition, sorting, maxRecords, checkSecurity);
    return {};
  }
  void RecordAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id, IParameters* attributes,
                 ILogAttributes* changeLog) override {
    Note("RecordAdd", transaction, dataClass, id, attributes, changeLog);
  }
  void RecordEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id, IParameters* attributes,
                  bool unlockRecord, ILogAttributes* changeLog) override {
    Note("RecordEdit", transaction, dataClass, id, attributes, unlockRecord, changeLog);
  }
  void RecordReplace(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                     const std::string& newID, bool takeOverDetails) override {
    Note("RecordReplace", transaction, dataClass, id, newID, takeOverDetails);
  }
  void DocumentCheckIn(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                       const std::string& workingVersionID, int32_t majorVersion, int32_t minorVersion,
                       const std::string& versionComment) override {
    Note("DocumentCheckIn", transaction, dataClass, id, workingVersionID, majorVersion, minorVersion, versionComment);
  }
  RefPtr<IData> StoragesRead(const std::string& dataClassID) override {
    Note("StoragesRead", dataClassID);
    return {};
  }
  void GeneratorEdit(const std::string& id, const std::string& name, const std::string& code, int32_t start,
                     int32_t increment, bool forceUpdate) override {
    Note("GeneratorEdit", id, name, code, start, increment, forceUpdate);
  }
  RefPtr<IData> GranteeMembersRead(const std::string& granteeID, const std::string& distinguishedName) override {
    Note("GranteeMembersRead", granteeID, distinguishedName);
    return {};
  }
  RefPtr<IData> GranteeMemberOfRead(const std::string& granteeID, const std::string& distinguishedName) override {
    Note("GranteeMemberOfRead", granteeID, distinguishedName);
    return {};
  }
  void GranteeRelationAdd(const std::string& granteeID, const std::string& parentGranteeID) override {
    Note("GranteeRelationAdd", granteeID, parentGranteeID);
  }
  void GranteeChangePassword(const std::string& id, const std::string& newPassword,
                             const std::string& oldPassword) override {
    Note("GranteeChangePassword", id, newPassword, oldPassword);
  }
  void GranteeResetPassword(const std::string& id, const std::string& password) override {
    Note("GranteeResetPassword", id, password);
  }
  void RightsOnObjectGrant(IDataClass* dataClass, const std::string& objectID, const std::string& granteeID,
                           const std::string& rights) override {
    Note("RightsOnObjectGrant", dataClass, objectID, granteeID, rights);
  }
  void DataClassAdd(ITransaction* transaction, const std::string& dataClassID, IParameters* attributes,
                    TStream* definition, TStream* attributesLayout, TStream* script, IFileTransfer* fileTransfer,
                    ILogAttributes* changeLog) override {
    // The streams are written with their whole content. The attributes, the file transfer and the
    // change log show only whether they were given.
    Note("DataClassAdd", transaction, dataClassID, attributes, definition, attributesLayout, script, fileTransfer,
         changeLog);
  }
  void DataClassDelete(ITransaction* transaction, const std::string& dataClassID, const std::string& dataClassName,
                       ILogAttributes* changeLog) override {
    Note("DataClassDelete", transaction, dataClassID, dataClassName, changeLog);
  }
  void DataClassSetMetadata(ITransaction* transaction, IDataClass* dataClass, const std::string& definition,
                            const std::string& attributesLayout, const std::string& script) override {
    // The definition is reduced to given or not, so a test need not repeat its text. Layout and
    // script are written in full.
    Note("DataClassSetMetadata", transaction, dataClass, definition.empty() ? "-" : "<definition>", attributesLayout,
         script);
  }
  void DataClassSaveScript(ITransaction* transaction, IDataClass* dataClass, TStream* script) override {
    Note("DataClassSaveScript", transaction, dataClass, script);
  }
  RefPtr<IData> DataClassDependencysRead(ITransaction* transaction, IDataClass* dataClass,
                                         TDataClassTypes::DependencyRelation relation) override {
    // The relation is written as its number, so an expected entry has to give the number too.
    Note("DataClassDependencysRead", transaction, dataClass, static_cast<int32_t>(relation));
    return {};
  }
  void RemarkDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& recordID,
                    TDateTime date) override {
    Note("RemarkDelete", transaction, dataClass, recordID, date);
  }
  void PostServerMessage(int64_t sessionID, const std::string& granteeName, const std::string& computer,
                         IServerMessage* message, bool propagated) override {
    // The message is turned into text here, because the general pointer overload would write no
    // more than "obj".
    Note("PostServerMessage", sessionID, granteeName, computer, message ? message->ToString() : std::string("-"),
         propagated);
  }
  void AppRun(const std::string& applicationID, const std::string& applicationName, const std::string& arguments,
              const std::string& languages, bool wait, std::string* result, std::string* meta) override {
    // Both pointers are places for an answer. The entry tells which of them the caller passed, and
    // neither is filled.
    Note("AppRun", applicationID, applicationName, arguments, languages, wait, result ? "result" : "-",
         meta ? "meta" : "-");
  }
  void SettingsUpdate(const std::string& name, const Variant& value) override {
    Note("SettingsUpdate", name, V2Str(value));
  }
  RefPtr<IRecordLockInfos> GetLockedRecords() override {
    Note("GetLockedRecords");
    return {};
  }
  RefPtr<ILoggedUsers> GetLoggedUsers() override {
    Note("GetLoggedUsers");
    return {};
  }

private:
  std::string Text(const std::string& v) const { return v; }
  // Needed for the literals passed to Note: without it the pointer template below would take them
  // and write "obj" for each.
  std::string Text(const char* v) const { return v; }
  std::string Text(bool v) const { return v ? "true" : "false"; }
  std::string Text(int32_t v) const { return std::to_string(v); }
  std::string Text(int64_t v) const { return std::to_string(v); }
  std::string Text(double v) const {
    std::ostringstream out;
    // A stream prints six significant digits by default, so 1234567 is written as "1.23457e+06".
    out << v;
    return out.str();
  }
  std::string Text(IDataClass* v) const { return v ? v->GetName() : "-"; }
  std::string Text(TStream* v) const {
    if (!v) return "-";
    // Starts at the beginning wherever the caller left the stream, so the entry shows all of it.
    // The caller's position is moved by this.
    v->SetPosition(0);
    return v->ReadRest();
  }
  // Reads fAcquired without locking, since Note already holds fSentLock and a std::mutex must not
  // be locked twice by one thread. Call it only with the lock held.
  std::string Text(ITransaction* v) const {
    if (!v) return "-";
    // The number is the place in the order of handing out, counted from one. A transaction that is
    // not found was brought by the caller and is written as "given".
    for (size_t i = 0; i < fAcquired.size(); ++i)
      if (fAcquired[i] == v) return "acquired" + std::to_string(i + 1);
    return "given";
  }
  // Any other object: "-" for null, "obj" otherwise.
  template <class T>
  std::string Text(T* v) const {
    // Without this template a pointer such as IStorage* would convert to bool and be written as
    // "true" or "false". It also wins for pointers to derived types, so the overloads above apply
    // only when an argument is declared as exactly IDataClass*, TStream* or ITransaction*.
    return v ? "obj" : "-";
  }

protected:
  // Writes the request to Sent() (also for the fakes of a test that answer more requests).
  template <class... A>
  void Note(const std::string& name, const A&... args) {
    // Held while the arguments are turned into text as well, because the text of a transaction
    // depends on fAcquired.
    std::lock_guard<std::mutex> guard(fSentLock);
    std::string text = name + "(";
    // The arguments are appended from left to right, with a comma before each but the first. One
    // argument gives "StoragesRead(C1)", none gives "GranteeLogOut()".
    bool first = true;
    ((text += (first ? "" : ","), text += Text(args), first = false), ...);
    fSent.push_back(text + ")");
  }

  // Mutable so that Sent(), which is const, can lock it.
  mutable std::mutex fSentLock;  // guards fSent and fAcquired
  std::vector<std::string> fSent;
  // In the order of handing out and never shortened, as the numbers in the entries are taken from
  // the positions.
  std::vector<ITransaction*> fAcquired;
};

}  // namespace velmoran::test
