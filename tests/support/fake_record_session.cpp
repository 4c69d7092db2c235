/*
 * Turns the requests of records, documents, classes and transactions into lines of text in one log
 * held by the session, and answers reads from queues the test has filled. Each override builds its
 * parameter text from the shared helpers and passes it to TFakeRecordSession::Request, which
 * writes the line and then looks for a refusal to raise. Because the line is written first, a
 * refused request still appears in the log. The reads take their answer only after Request has
 * returned, so a refusal leaves the queued answers in place. Two free functions make class records
 * that look stored, without sending a request.
 */
#include "support/fake_record_session.h"

#include "client/records/classes/data_class.h"
#include "common/base/base_error.h"
#include "common/base/var_utils.h"
#include "common/model/attributes.h"
#include "common/model/condition.h"
#include "common/model/sorting.h"
#include "common/model/parameters.h"

namespace velmoran::test {

namespace {

// Spelled out because std::to_string would write a bool as 1 or 0.
std::string Flag(bool value) { return value ? "true" : "false"; }

// The leading space separates the id from what precedes it. Request builds the same text to find a
// refused record, so a change here affects both the log and the matching.
std::string Head(const std::string& id) { return " ID=" + id; }

}  // namespace

// ---- Transactions -----------------------------------------------------------------------------

void TFakeLogTransaction::Start() {
  // The number is taken before the request is logged, so the start line already carries the new
  // tid. A refused start has used up its number, and the next one gets the following number.
  fNesting.Start([this] {
    fID = fSession->NextTransactionID();
    fSession->Request("/transaction/start", this, nullptr, "");
  });
}

// A commit can be logged as a rollback: both requests are handed over, and fNesting decides which
// of them runs.
void TFakeLogTransaction::Commit() {
  fNesting.Commit([this] { fSession->Request("/transaction/commit", this, nullptr, ""); },
                  [this] { fSession->Request("/transaction/rollback", this, nullptr, ""); }, [] {});
}

void TFakeLogTransaction::Rollback() {
  fNesting.Rollback([this] { fSession->Request("/transaction/rollback", this, nullptr, ""); }, [] {});
}

// ---- Session ----------------------------------------------------------------------------------

TFakeRecordSession::TFakeRecordSession() : User(New<TFakeGrantee>("tester")) {
  User->ID = "0123456789abcdef0123456789abcdef";
  // The requests object gets a plain pointer back to the session, since a counted one would form a
  // cycle that keeps both alive.
  SetOp(New<TFakeRecordRequests>(this));
}

// Defined here because releasing fOwnChickenEgg needs the complete TDataClass, which the header
// only declares.
TFakeRecordSession::~TFakeRecordSession() = default;

// ChickenEgg is looked at on each call, so a test may set it later and it then wins over a class
// already built here. The caller gets a plain pointer; the built class lives as long as the
// session keeps it.
TDataClass* TFakeRecordSession::GetChickenEggDataClass() {
  if (ChickenEgg) return ChickenEgg;
  if (!fOwnChickenEgg) fOwnChickenEgg = TDataClass::CreateChickenEggDataClass(this);
  return fOwnChickenEgg.get();
}

// Each field is found by its name and written by index. The name goes into three fields, so a test
// that needs a different label or script name must set it afterwards.
void StoreClassValues(TDataClass& c, const std::string& id, const std::string& name, int32_t flags,
                      const std::string& base) {
  const auto set = [&](const char* field, const Variant& value) {
    c.InternalSetValueByIndex(c.IndexOfField(field), value, false);
  };
  set("ID", Variant(id));
  set("NAME", Variant(name));
  set("JSNAME", Variant(name));
  set("LABEL", Variant(name));
  set("FLAGS", Variant(flags));
  // Without a base the field is left untouched, which is not the same as holding an empty string.
  if (!base.empty()) set("BASE", Variant(base));
  // Comes after all the writes, so that no mark they leave makes the record look changed.
  c.SetModified(false);
}

// The id is "1" followed by 31 zeros, 32 characters, and is the same for each class made here. A
// test that tells several classes apart by id must store other ids itself. The definition is named
// separately because StoreClassValues fills only the record's fields.
RefPtr<TDataClass> NewTestClass(TRecordSession& session, const std::string& name, uint32_t flags) {
  RefPtr<TDataClass> c = New<TDataClass>(&session, session.GetChickenEggDataClass(), nullptr);
  c->GetDefinition()->SetName(name);
  StoreClassValues(*c, "1" + std::string(31, '0'), name, static_cast<int32_t>(flags), {});
  return c;
}

// A transaction has the id 0 until it is started, so a request made with an unstarted one is
// logged as tid=0, just like a request without a transaction.
RefPtr<ITransaction> TFakeRecordRequests::AcquireTransaction() { return New<TFakeLogTransaction>(fSession); }

// Logs the request, then raises the first refusal that fits, in the order they were added. At most
// one refusal is used per request; others for the same path wait for later requests.
void TFakeRecordSession::Request(const std::string& path, ITransaction* transaction, IDataClass* dataClass,
                                 const std::string& params) {
  fLog.push_back(path + " tid=" + std::to_string(transaction ? transaction->ID() : 0) +
                 (dataClass ? " CLS=" + dataClass->GetName() : std::string()) + params);
  // Stays empty for requests sent without a class, such as those under /dataclass/, so a refusal
  // that names a class does not match them.
  const std::string className = dataClass ? dataClass->GetName() : std::string();
  for (auto r = fRefusals.begin(); r != fRefusals.end(); ++r) {
    if (r->Path != path || (!r->ClassName.empty() && r->ClassName != className)) continue;
    // The added spaces make the id match as a whole: " ID=r1 " is found in " ID=r1 unlock=true"
    // but not in " ID=r10 unlock=true". The space after params covers an id that ends the text, as
    // in a read of one record.
    if (!r->RecordID.empty() && (params + " ").find(Head(r->RecordID) + " ") == std::string::npos) continue;
    // Copied first because erase destroys the entry; erased before the throw so that the refusal
    // works only once.
    const std::string text = r->Text;
    fRefusals.erase(r);
    throw EServerError("TServerSession", path, -1, esError, text);
  }
}

// The order of the tests matters: no value and null are told apart before the type is looked at,
// and RHASH is tested before strings so that a hash is not written out in quotes. An empty RHASH
// string falls through and shows as ''. Quotes inside a text are not escaped.
std::string TFakeRecordSession::ValueText(const std::string& name, const Variant& value) {
  if (value.IsEmpty()) return "-";
  if (value.IsNull()) return "null";
  if (value.Type() == varDate) return "<date>";
  if (name == "RHASH" && !V2Str(value).empty()) return "<hash>";
  if (value.Type() == varBoolean) return Flag(value.AsBoolean());
  if (value.IsString()) return "'" + value.AsString() + "'";
  return V2Str(value);
}

// A null list gives fields{}, the same as an empty one. Two parameters, NAME with the text A and
// FLAGS with 5, give fields{NAME='A',FLAGS=5}.
std::string TFakeRecordSession::FieldsText(IParameters* attributes) {
  std::string text = "fields{";
  for (int32_t k = 0; attributes && k < attributes->Count(); ++k) {
    RefPtr<IParameter> p = attributes->Get(k);
    text += (k ? "," : "") + p->GetName() + "=" + ValueText(p->GetName(), p->GetValue());
  }
  return text + "}";
}

// Unlike FieldsText, this tells a missing list (changedFields=-) from an empty one
// (changedFields{}).
std::string TFakeRecordSession::ChangeLogText(ILogAttributes* changeLog) {
  if (!changeLog) return "changedFields=-";
  std::string text = "changedFields{";
  for (int32_t k = 0; k < changeLog->Count(); ++k) {
    RefPtr<IAttribute> a = changeLog->Get(k);
    text += (k ? "," : "") + a->GetName() + "=" + ValueText(a->GetName(), a->GetValue());
    // The old value is left out only when there is none; an old null is written as <null. A name
    // changed from A to B gives NAME='B'<'A'.
    if (!a->GetOldValue().IsEmpty()) text += "<" + ValueText(a->GetName(), a->GetOldValue());
  }
  return text + "}";
}

void TFakeRecordRequests::RecordAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                    IParameters* attributes, ILogAttributes* changeLog) {
  fSession->Request(
      "/record/add", transaction, dataClass,
      Head(id) + " " + TFakeRecordSession::FieldsText(attributes) + " " + TFakeRecordSession::ChangeLogText(changeLog));
}

void TFakeRecordRequests::RecordEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                     IParameters* attributes, bool unlockRecord, ILogAttributes* changeLog) {
  fSession->Request("/record/edit", transaction, dataClass,
                    Head(id) + " unlock=" + Flag(unlockRecord) + " " + TFakeRecordSession::FieldsText(attributes) +
                        " " + TFakeRecordSession::ChangeLogText(changeLog));
}

void TFakeRecordRequests::RecordDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                       bool unlockRecord, ILogAttributes* changeLog) {
  fSession->Request("/record/delete", transaction, dataClass,
                    Head(id) + " unlock=" + Flag(unlockRecord) + " " + TFakeRecordSession::ChangeLogText(changeLog));
}

// A refusal by record id matches the replaced record, not the new one: in NEW_ID= no space stands
// before ID, so the search text does not fit there.
void TFakeRecordRequests::RecordReplace(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                        const std::string& newID, bool takeOverDetails) {
  fSession->Request("/record/replace", transaction, dataClass,
                    Head(id) + " NEW_ID=" + newID + " takeoverDetails=" + Flag(takeOverDetails));
}

// The file transfer is not used; the log only marks that one was given.
void TFakeRecordRequests::DocumentAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                      IParameters* attributes, IFileTransfer* fileTransfer, bool checkIn,
                                      ILogAttributes* changeLog) {
  fSession->Request("/document/add", transaction, dataClass,
                    Head(id) + " CHECKIN=" + Flag(checkIn) + " " + TFakeRecordSession::FieldsText(attributes) + " " +
                        TFakeRecordSession::ChangeLogText(changeLog) + (fileTransfer ? " files" : ""));
}

void TFakeRecordRequests::DocumentEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                       const std::string& versionID, IParameters* attributes,
                                       IFileTransfer* fileTransfer, bool checkIn, bool unlockRecord,
                                       ILogAttributes* changeLog) {
  fSession->Request("/document/edit", transaction, dataClass,
                    Head(id) + " " + TFakeRecordSession::FieldsText(attributes) + " VER=" + versionID +
                        (fileTransfer ? " files" : "") + " CHECKIN=" + Flag(checkIn) + " unlock=" + Flag(unlockRecord) +
                        " " + TFakeRecordSession::ChangeLogText(changeLog));
}

void TFakeRecordRequests::DocumentDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                         bool unlockRecord, ILogAttributes* changeLog) {
  fSession->Request("/document/delete", transaction, dataClass,
                    Head(id) + " unlock=" + Flag(unlockRecord) + " " + TFakeRecordSession::ChangeLogText(changeLog));
}

// With an empty queue the answer is an empty array, not an error. Queue an empty entry to let one
// call find nothing while a later call still gets its data.
TDataArray TFakeRecordRequests::RecordsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                            bool searchArchive, ICondition* condition, ISorting* sorting,
                                            int32_t maxRecords, bool checkSecurity) {
  fSession->Request("/record/read", transaction, dataClass,
                    " storage=" + (storage ? storage->GetName() : std::string("-")) +
                        " includeArchive=" + Flag(searchArchive) + " maxRecordsCount=" + std::to_string(maxRecords) +
                        " condition=" + (condition ? condition->ToString() : std::string("-")) + " sort=" +
                        (sorting ? sorting->ToString() : std::string("-")) + " security=" + Flag(checkSecurity));
  if (fSession->ReadResults.empty()) return {};
  TDataArray result = std::move(fSession->ReadResults.front());
  fSession->ReadResults.pop_front();
  return result;
}

// Shares the path /record/read with RecordsRead but has its own queue. A refusal of that path
// without a record id therefore hits whichever kind of read comes first.
RefPtr<IData> TFakeRecordRequests::RecordRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                              const std::string& id) {
  fSession->Request("/record/read", transaction, dataClass,
                    " storage=" + (storage ? storage->GetName() : std::string("-")) + " ID=" + id);
  if (fSession->RecordReadResults.empty()) return nullptr;
  RefPtr<IData> result = fSession->RecordReadResults.front();
  fSession->RecordReadResults.pop_front();
  return result;
}

// Replaces ClassTexts as a side effect while the parameter text is being built, before Request
// runs, so even a refused add or edit leaves its texts there. Only the definition's name depends
// on being given; layout and SCRIPT are written even for empty texts.
std::string TFakeRecordSession::ClassStreams(TClassDefinition* definition, const std::string& attributesLayout,
                                             const std::string& script) {
  ClassTexts = {definition ? definition->ToString() : std::string(), attributesLayout, script};
  return std::string(definition ? " definition" : "") + " layout SCRIPT";
}

// The class is passed on as an id in the parameters, so the line has no CLS part. To refuse the
// add of one class, give its id to Refuse as the record id and leave the class name empty.
void TFakeRecordSession::DataClassAdd(ITransaction* transaction, const std::string& dataClassID,
                                      IParameters* attributes, TClassDefinition* definition,
                                      const std::string& attributesLayout, const std::string& script,
                                      IFileTransfer* fileTransfer, ILogAttributes* changeLog) {
  Request("/dataclass/add", transaction, nullptr,
          Head(dataClassID) + " " + FieldsText(attributes) + ClassStreams(definition, attributesLayout, script) +
              " " + ChangeLogText(changeLog) + (fileTransfer ? " files" : ""));
}

void TFakeRecordSession::DataClassEdit(ITransaction* transaction, const std::string& dataClassID,
                                       const std::string& dataClassVersionID, IParameters* attributes,
                                       TClassDefinition* definition, const std::string& attributesLayout,
                                       const std::string& script, IFileTransfer* fileTransfer, bool unlockRecord,
                                       ILogAttributes* changeLog) {
  Request("/dataclass/edit", transaction, nullptr,
          Head(dataClassID) + " unlock=" + Flag(unlockRecord) + " " + FieldsText(attributes) +
              " VER=" + dataClassVersionID + ClassStreams(definition, attributesLayout, script) + " " +
              ChangeLogText(changeLog) + (fileTransfer ? " files" : ""));
}

// Needs a class, since its id and name are read from it. The name is written without the quotes
// that field values get.
void TFakeRecordSession::DataClassDelete(ITransaction* transaction, IDataClass* dataClass, ILogAttributes* changeLog) {
  Request("/dataclass/delete", transaction, nullptr,
          Head(dataClass->GetID()) + " NAME=" + dataClass->GetName() + " " + ChangeLogText(changeLog));
}

// Without a class and with a zero date the line ends after the tid. Metadata is not used up: each
// call answers the same object until the test sets another.
RefPtr<IClassMetadatas> TFakeRecordRequests::DataClassGetMetadata(ITransaction* transaction, IDataClass* dataClass,
                                                                  TDateTime modifiedAfter) {
  fSession->Request(
      "/dataclass/metadata", transaction, nullptr,
      (dataClass ? Head(dataClass->GetID()) : std::string()) + (modifiedAfter != 0.0 ? " MDAT=<date>" : ""));
  return fSession->Metadata;
}

// The script goes into the log line whole, and ClassTexts keeps what the last add or edit left
// there. A null class gives an empty ID= part.
void TFakeRecordSession::DataClassSaveScript(ITransaction* transaction, IDataClass* dataClass,
                                             const std::string& script) {
  Request("/dataclass/savescript", transaction, nullptr,
          Head(dataClass ? dataClass->GetID() : std::string()) + " SCRIPT='" + script + "'");
}

}  // namespace velmoran::test
