/*
 * Builds the table that describes the session's requests and runs a request from its row.
 * BuildCatalogue gathers the rows, Rows keeps them in one static vector, and RowIndex points into
 * that vector by operation number for CatalogueRow to look up. A TCatalogueCall holds a reference
 * to its row: Upload adds file frames, Send pairs values with the row's parameters by position,
 * Post exchanges request and response, and the reading methods follow the row's result and frame
 * rules. Assertions enforce the order Send, Post, read, with Upload before Post.
 */
#include "communication/request_catalogue.h"

#include <array>

#include "common/base/var_utils.h"
#include "common/model/data.h"
#include "common/model/file_transfer.h"
#include "communication/catalogue_rows.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

using R = TSendRule;
using M = TResultRule;
using F = TFrameRule;
using enum TCatalogueOp;
using Q = TRequestID;

// The rows, grouped as the session's source files are.
std::vector<TCatalogueRow> BuildCatalogue() {
  // The order of a row's parameters is a contract with the callers of Send, which pass bare values
  // without names. A parameter without a rule is always sent, a result without a rule is
  // mandatory, and a row without a frame rule reads no frames. Two operations may post the same
  // request and differ only in how they use it: QueryReadData and QueryReadDataMany both post
  // QuerySelect, but the first reads one frame and the second reads them all.
  std::vector<TCatalogueRow> rows = {
      // ---- Transactions: the start sends the current id and gets the server's id back.
      {TransactionStart, "Start", Q::TransactionStart, true, {{"transactionId"}}, {{"transactionId"}}},
      {TransactionCommit, "Commit", Q::TransactionCommit, true, {}, {}},
      {TransactionRollback, "Rollback", Q::TransactionRollback, true, {}, {}},
      // ---- Queries of a transaction
      {QueryExists, "Exists", Q::QueryExists, true, {{"select"}, {"storage"}, {"selectMany"}},
       {{"exists", M::Default}}},
      {QueryReadData, "ReadData", Q::QuerySelect, true, {{"select"}, {"storage"}, {"selectMany"}}, {},
       F::FirstGuarded},
      {QueryReadDataMany, "ReadDataMany", Q::QuerySelect, true, {{"select"}, {"storage"}, {"selectMany"}}, {},
       F::Every},
      {QueryInsertData, "InsertData", Q::QueryInsert, true, {{"insert"}, {"storage"}}, {}},
      {QueryUpdateData, "UpdateData", Q::QueryUpdate, true, {{"update"}, {"storage"}}, {}},
      {QueryDeleteData, "DeleteData", Q::QueryDelete, true, {{"delete"}, {"storage"}}, {}},
      {QueryReadSQLs, "ReadSQLs", Q::QuerySQLs, true, {{"sqls"}, {"storage"}, {"shortSqls"}},
       {{"sqls_select"}, {"sqls_inserts"}, {"sqls_updates"}, {"sqls_deletes"}}},
      // ---- SQL and stored procedures: output values come back in "params".
      {ExecuteSQL, "ExecuteSQL", Q::ExecuteSQL, true, {{"storage"}, {"sql"}, {"params", R::WhenGiven}},
       {{"params", M::Optional}}, F::FirstUnguarded},
      {ExecuteSQLProcedure, "ExecuteSQLProcedure", Q::ExecuteSQLProcedure, true,
       {{"storage"}, {"sql"}, {"params", R::WhenGiven}}, {{"params", M::Optional}}, F::FirstUnguarded},
      // ---- The schema of a data class in a storage, in a transaction
      {SchemaRead, "Read", Q::SchemaRead, true, {{"SCHSTORAGE"}, {"SCHCLS"}}, {{"SCHDATA", M::Optional}}},
      {SchemaDDL, "DDL", Q::SchemaDDL, true, {{"SCHSTORAGE"}, {"SCHCLS"}, {"SCHDATA"}}, {{"SCHDATA", M::Optional}}},
      {SchemaWrite, "Write", Q::SchemaWrite, true, {{"SCHSTORAGE"}, {"SCHCLS"}, {"SCHDATA"}}, {}},
      // ---- Records
      {RecordReadFromStorage, "RecordRead", Q::RecordRead, true, {{"storage"}, {"ID"}}, {}, F::FirstUnguarded},
      {RecordReadOfClass, "RecordRead", Q::RecordRead, true, {{"CLS"}, {"storage"}, {"ID"}}, {}, F::FirstUnguarded},
      {RecordReadSearchArchive, "RecordRead", Q::RecordRead, true, {{"CLS"}, {"includeArchive"}, {"ID"}}, {},
       F::FirstUnguarded},
      {RecordsRead, "RecordsRead", Q::RecordsRead, true,
       {{"CLS"},
        {"storage", R::WhenGiven},
        {"includeArchive"},
        {"maxRecordsCount", R::WhenPositive},
        {"condition", R::WhenGiven},
        {"sort", R::WhenGiven},
        {"security"}},
       {}, F::Every},
      {RecordAdd, "RecordAdd", Q::RecordAdd, true, {{"CLS"}, {"ID"}, {"fields"}, {"changedFields", R::WhenGiven}}, {}},
      {RecordEdit, "RecordEdit", Q::RecordEdit, true,
       {{"CLS"}, {"ID"}, {"unlock"}, {"fields"}, {"changedFields", R::WhenGiven}}, {}},
      {RecordDelete, "RecordDelete", Q::RecordDelete, true,
       {{"CLS"}, {"ID"}, {"unlock"}, {"changedFields", R::WhenGiven}}, {}},
      {RecordReplace, "RecordReplace", Q::RecordReplace, true, {{"CLS"}, {"ID"}, {"NEW_ID"}, {"takeoverDetails"}}, {}},
      {RecordMarkAsRead, "RecordMarkAsRead", Q::RecordMarkAsRead, true, {{"CLS"}, {"ID"}, {"ACSDAT", R::WhenDated}},
       {}},
      {RecordFinalize, "RecordFinalize", Q::RecordFinalize, true, {{"CLS"}, {"ID"}}, {}},
      // ---- Record locks: no transaction; the server reports the locks as it holds them.
      {RecordsLock, "RecordsLock", Q::RecordsLock, false, {{"locks"}}, {{"locked"}, {"locks", M::Optional}}},
      {RecordsUnlock, "RecordsUnlock", Q::RecordsUnlock, false, {{"force", R::WhenTrue}, {"locks"}},
       {{"unlocked"}, {"locks", M::Optional}}},
      // ---- Class storages and schemas: no transaction; "STATEMSGS" is read only when the
      // caller wants the messages.
      {DataClassStorageAttach, "DataClassStorageAttach", Q::DataClassStorageAttach, false,
       {{"STORAGE"}, {"CLS"}, {"CREATESCH"}, {"ACTV"}}, {{"STATEMSGS"}, {"VERIFY", M::Optional}}},
      {DataClassStorageDetach, "DataClassStorageDetach", Q::DataClassStorageDetach, false,
       {{"STORAGE"}, {"CLS"}, {"DELETESCH"}}, {{"STATEMSGS"}, {"STATE"}}},
      {DataClassStorageCreate, "DataClassStorageCreate", Q::DataClassStorageCreate, false,
       {{"STORAGE"}, {"CLS"}, {"SCHEMA"}}, {{"STATEMSGS"}, {"VERIFY", M::Optional}}},
      {DataClassStorageCreateDDL, "DataClassStorageCreateDDL", Q::DataClassStorageCreateDDL, false,
       {{"STORAGE"}, {"CLS"}, {"SCHEMA"}}, {{"CREATEDDL"}}},
      {DataClassStorageAlterDDL, "DataClassStorageAlterDDL", Q::DataClassStorageAlterDDL, false,
       {{"STORAGE"}, {"CLS"}, {"SCHEMA"}}, {{"ALTERDDL"}}},
      {DataClassStorageUpdate, "DataClassStorageUpdate", Q::DataClassStorageUpdate, false,
       {{"STORAGE"}, {"CLS"}, {"ACTV"}}, {}},
      {DataClassSchemaAlter, "DataClassSchemaAlter", Q::DataClassSchemaAlter, false,
       {{"STORAGE"}, {"CLS"}, {"FIELDS"}, {"INDICES"}}, {{"STATEMSGS"}, {"VERIFY", M::Optional}}},
      {DataClassSchemaDrop, "DataClassSchemaDrop", Q::DataClassSchemaDrop, false,
       {{"STORAGE"}, {"CLS"}, {"FIELDS"}, {"INDICES"}}, {{"STATEMSGS"}, {"VERIFY", M::Optional}}},
      {DataClassSchemaRebuild, "DataClassSchemaRebuild", Q::DataClassSchemaRebuild, false,
       {{"STORAGE"}, {"CLS"}, {"FIELDS"}, {"INDICES"}}, {{"STATEMSGS"}, {"VERIFY", M::Optional}}},
      {DataClassStorageVerify, "DataClassStorageVerify", Q::DataClassStorageVerify, false, {{"STORAGE"}, {"CLS"}},
       {{"VERIFY"}}},
      {DataClassDocumentSchema, "DataClassDocumentSchema", Q::DataClassDocumentSchema, false, {{"STORAGE"}, {"CLS"}},
       {}},
      {DataClassAccessSchema, "DataClassAccessSchema", Q::DataClassAccessSchema, false, {{"STORAGE"}, {"CLS"}}, {}},
      // ---- Data-class records: the files of a plan follow as data frames, the plan last.
      {DataClassAdd, "DataClassAdd", Q::DataClassAdd, true,
       {{"ID"},
        {"fields"},
        {"definition"},
        {"layout"},
        {"SCRIPT"},
        {"changedFields", R::WhenGiven},
        {"files", R::WhenGiven}},
       {{"files"}}},
      {DataClassEdit, "DataClassEdit", Q::DataClassEdit, true,
       {{"ID"},
        {"unlock"},
        {"fields"},
        {"VER"},
        {"definition"},
        {"layout"},
        {"SCRIPT"},
        {"changedFields", R::WhenGiven},
        {"files", R::WhenGiven}},
       {{"files"}}},
      {DataClassDelete, "DataClassDelete", Q::DataClassDelete, true, {{"ID"}, {"NAME"}, {"fields", R::WhenGiven}}, {}},
      {DataClassGetMetadata, "DataClassGetMetadata", Q::DataClassGetMetadata, true,
       {{"ID", R::WhenGiven}, {"MDAT", R::WhenNonZero}}, {{"meta", M::Optional}}},
      {DataClassSetMetadata, "DataClassSetMetadata", Q::DataClassSetMetadata, true,
       {{"ID"}, {"definition"}, {"layout"}, {"SCRIPT"}}, {}},
      {DataClassSaveScript, "DataClassSaveScript", Q::DataClassSaveScript, true, {{"ID"}, {"SCRIPT"}}, {}},
      {DataClassDependencysRead, "DataClassDependencysRead", Q::DataClassDependencysRead, true,
       {{"CLASS_NAME"}, {"DEPEND_RELATION"}}, {}, F::FirstGuarded},
      {DataClassDependencyEdit, "DataClassDependencyEdit", Q::DataClassDependencyEdit, true,
       {{"CLASS_NAME"},
        {"FIELD_NAME"},
        {"REF_CLASS_NAME"},
        {"REF_FIELD_NAME"},
        {"REF_TYPE"},
        {"LABEL"},
        {"JS"},
        {"DEPEND_RELATION"},
        {"POS"}},
       {}},
  };
  // The remaining groups are appended after the rows above, and their order here is the order that
  // Catalogue shows. Lookup by operation does not depend on it.
  for (auto group : {StorageRows, DocumentRows, GranteeRows})
    for (TCatalogueRow& row : group()) rows.push_back(std::move(row));
  return rows;
}

const std::vector<TCatalogueRow>& Rows() {
  // Built on first use and not changed afterwards. RowIndex keeps pointers to the elements and
  // calls keep references to them, so adding a row later could reallocate the vector and leave
  // those dangling.
  static const std::vector<TCatalogueRow> rows = BuildCatalogue();
  return rows;
}

// The enumerators have no explicit values and count from 0, so the last one equals the number of
// operations before it. An operation placed after it would fall outside the index.
constexpr size_t kOperations = static_cast<size_t>(OperationCount);

// The row of every operation, checked once: each operation has exactly one.
const std::array<const TCatalogueRow*, kOperations>& RowIndex() {
  static const std::array<const TCatalogueRow*, kOperations> index = [] {
    // The braces set the pointers to null, which is how the loop recognises an operation that has
    // no row yet.
    std::array<const TCatalogueRow*, kOperations> byOp{};
    for (const TCatalogueRow& row : Rows()) {
      const auto at = static_cast<size_t>(row.op);
      // Stops on a second row for the same operation or a number outside the array. An operation
      // without a row keeps its null pointer here and is caught by the assertion in CatalogueRow
      // when it is looked up.
      VELMORAN_ASSERT(at < kOperations && !byOp[at], "one catalogue row per operation");
      byOp[at] = &row;
    }
    return byOp;
  }();
  return index;
}

bool FrameHasBytes(TLargeData* frame) {
  // A frame may have no stream at all, so the pointer is tested before the size.
  TStream* stream = frame->GetStream();
  return stream && stream->Size() > 0;
}

RefPtr<IData> ReadFrame(TLargeData* frame, bool guarded) {
  RefPtr<TData> data(New<TData>());
  // A guarded read of a frame without bytes skips the load and returns a new, unloaded TData
  // rather than null. An unguarded read raises when the stream is missing, and hands an existing
  // stream to the loader even when its size is 0.
  if (!guarded || FrameHasBytes(frame)) {
    TStream* stream = frame->GetStream();
    if (!stream) throw EArgumentException("The response's data frame carries no bytes to read");
    // The load has to begin at the first byte, wherever earlier use left the position.
    stream->SetPosition(0);
    data->LoadFromStream(*stream, dsfBinary);
  }
  return RefPtr<IData>(data.get());
}

}  // namespace

const std::vector<TCatalogueRow>& Catalogue() { return Rows(); }

const TCatalogueRow& CatalogueRow(TCatalogueOp op) {
  const auto at = static_cast<size_t>(op);
  // The range is tested before the array is indexed. A negative operation becomes a very large
  // size_t and OperationCount equals the limit, so both give null and fail the assertion.
  const TCatalogueRow* row = at < kOperations ? RowIndex()[at] : nullptr;
  VELMORAN_ASSERT(row, "the operation has a catalogue row");
  return *row;
}

bool ShouldSend(TSendRule rule, const Variant& value) {
  switch (rule) {
    case R::Always: return true;
    // A variant can hold an interface that is itself null, which also counts as not given. The
    // type is tested first, so Interface() is asked only of interface values.
    case R::WhenGiven: return !value.IsEmpty() && !(value.IsInterface() && !value.Interface());
    case R::WhenTrue: return value.AsBoolean();
    // Used for "maxRecordsCount": 50 is sent, while 0 or -1 leaves the parameter out.
    case R::WhenPositive: return value.AsDouble() > 0;
    case R::WhenNonZero: return value.AsDouble() != 0;
    case R::WhenDated: {
      const double date = value.AsDouble();
      // Only these three exact values are held back. Another negative date, such as -328350, is
      // still sent, so the test cannot be shortened to a comparison with 0.
      return date != 0.0 && date != -700000.0 && date != -328351.0;
    }
  }
  // Reached only when the rule is not one of the enumerators; the value is then sent.
  return true;
}

std::string RequiredName(IDataClass* dataClass, std::string_view operation) {
  // Tested before GetName, which would otherwise be called through a null pointer.
  if (!dataClass) throw EArgumentException(std::string(operation) + ": the data class is missing");
  return dataClass->GetName();
}

std::string RequiredName(IStorage* storage, std::string_view operation) {
  if (!storage) throw EArgumentException(std::string(operation) + ": the storage is missing");
  return storage->GetName();
}

Variant OptionalName(IStorage* storage) { return storage ? Variant(storage->GetName()) : Variant(); }

Variant GetStorageNames(const TStorageArray& storages, std::string_view operation) {
  TStringArray names;
  // The names keep the order of the storages, and the first null one ends the loop with the
  // exception from RequiredName.
  for (const auto& storage : storages) names.push_back(RequiredName(storage.get(), operation));
  return TextArrayParam(names);
}

Variant ObjectParam(IInterface* object) { return object ? Variant(RefPtr<IInterface>(object)) : Variant(); }

Variant BytesParam(TStream* stream) { return TVarUtils::StreamToVariant(stream); }

Variant TextArrayParam(const TStringArray& texts) {
  Variant array = Variant::CreateArray(varUString, texts.size());
  for (size_t i = 0; i < texts.size(); ++i) array.SetElement(i, Variant(texts[i]));
  return array;
}

std::string LinesText(const TStringArray& texts) {
  std::string out;
  // The last text gets its line end too: "a" and "b" give "a\r\nb\r\n".
  for (const auto& text : texts) out += text + "\r\n";
  return out;
}

TStringArray TextArrayResult(const Variant& value) { return TVarUtils::VariantToStringArray(value); }

// ---- TCatalogueCall ---------------------------------------------------------------------------

TCatalogueCall::TCatalogueCall(TSocketClientConnection& connection, TCatalogueOp op, ITransaction* transaction)
    : fConnection(connection),
      fRow(CatalogueRow(op)),
      fRequest(&connection.TCPSocket(), connection.Diagnostics().get()),
      fResponse(&connection.TCPSocket(), connection.Diagnostics().get()) {
  fRequest.SetRequestID(fRow.request);
  // The row decides before the argument does: RecordsLock takes no transaction, so a transaction
  // with id 7 passed to it still results in 0.
  fRequest.SetTransactionID(fRow.takesTransaction && transaction ? transaction->ID() : 0);
}

TCatalogueCall& TCatalogueCall::Upload(IFileTransfer* plan) {
  // The frames belong to the request, so adding them after Post would come too late to send them.
  VELMORAN_ASSERT(!fPosted, "files are uploaded before the call is posted");
  if (!plan) return *this;
  TLargeDataList* frames = fRequest.GetData();
  for (int32_t i = 0; i < plan->Count(); ++i) {
    TFileTransferItem* entry = plan->Get(i);
    // Entries that are null, have no local path or have another action are passed over, and their
    // fLargeDataIndex stays as it was.
    if (!entry || entry->fFilePath.empty() || (entry->fAction != "insert" && entry->fAction != "update")) continue;
    // The count before Add is the zero-based position of the new frame, so this line must stay
    // ahead of Add. For the actions insert, delete, update with paths set and an empty frame list,
    // the indices are 0, unchanged and 1. The index links the entry to its frame, so it has to be
    // set before the plan is written out as "files".
    entry->fLargeDataIndex = frames->Count();
    frames->Add(nullptr, /*encoded*/ true, /*owned*/ false, entry->fFilePath);
  }
  return *this;
}

TCatalogueCall& TCatalogueCall::Send(std::initializer_list<Variant> values) {
  // Only the number of values can be checked here. Two values in swapped places pass and go out
  // under each other's names, so a change to a row's parameters must be matched at its callers.
  VELMORAN_ASSERT(!fSent && values.size() == fRow.params.size(), "one value per parameter of the catalogue row");
  size_t i = 0;
  for (const Variant& value : values) {
    // The position advances for a value that is left out as well, which keeps later values under
    // their own names. In RecordsRead an empty second value drops "storage", and the third still
    // goes out as "includeArchive".
    const TCatalogueParam& param = fRow.params[i++];
    if (ShouldSend(param.rule, value)) fRequest.AddParam(std::string(param.name), value);
  }
  fSent = true;
  return *this;
}

TCatalogueCall& TCatalogueCall::Post(const TPostCall& options) {
  // A row without parameters, such as TransactionCommit, still needs Send with an empty list
  // first.
  VELMORAN_ASSERT(fSent, "the parameters are sent before the call is posted");
  fConnection.PostRequest(&fRequest, &fResponse, options);
  // Set only after PostRequest returns. If that raises, the flag stays false and the reading
  // methods keep refusing.
  fPosted = true;
  return *this;
}

const TCatalogueResult& TCatalogueCall::RowResult(std::string_view name) const {
  VELMORAN_ASSERT(fPosted, "the catalogue call is posted before its results are read");
  for (const TCatalogueResult& result : fRow.results)
    if (result.name == name) return result;
  // RaiseAssertion does not return, which is why no value follows the loop.
  RaiseAssertion("result '" + std::string(name) + "' is not in the catalogue row", __FILE__, __LINE__);
}

Variant TCatalogueCall::Result(std::string_view name, const Variant& defaultValue) {
  const TCatalogueResult& result = RowResult(name);
  const std::string key(name);
  // The caller's default counts only under the Default rule. For the optional "params" of
  // ExecuteSQL, an absent result gives an empty Variant even when a default was passed.
  switch (result.rule) {
    case M::Mandatory: return fResponse.Result(key);
    case M::Optional: return fResponse.GetResults()->Exists(key) ? fResponse.Result(key) : Variant();
    case M::Default: return fResponse.Result(key, defaultValue);
  }
  return Variant();
}

bool TCatalogueCall::Has(std::string_view name) {
  // Called only for its checks, that the call is posted and the row lists the name. Without it a
  // misspelt name would simply look absent.
  RowResult(name);
  return fResponse.GetResults()->Exists(std::string(name));
}

void TCatalogueCall::Download(IFileTransfer* plan) {
  if (!plan) return;
  // Read before the plan is touched, so a missing result raises and leaves the plan as it was.
  // With no plan the method has already returned, and the result's absence goes unnoticed.
  const std::string files = Result("files").AsString();
  plan->FromString(files);
}

RefPtr<IData> TCatalogueCall::FirstData() {
  VELMORAN_ASSERT(fPosted && (fRow.frames == F::FirstGuarded || fRow.frames == F::FirstUnguarded),
                  "the catalogue row reads its first frame");
  // The assertion has narrowed the rule to two cases, so this comparison alone tells a guarded
  // read from an unguarded one.
  return ReadFrame(fResponse.GetData()->Get(0), fRow.frames == F::FirstGuarded);
}

TDataArray TCatalogueCall::EveryData() {
  VELMORAN_ASSERT(fPosted && fRow.frames == F::Every, "the catalogue row reads every frame");
  TDataArray result;
  TLargeDataList* frames = fResponse.GetData();
  // The guarded read adds an element for an empty frame as well, so element i belongs to frame i:
  // three frames with the second one empty still give three elements.
  for (int32_t i = 0; i < frames->Count(); ++i) result.push_back(ReadFrame(frames->Get(i), true));
  return result;
}

TStream* TCatalogueCall::FirstFrameStream() {
  VELMORAN_ASSERT(fPosted && fRow.frames == F::FirstToFile, "the catalogue row saves its first frame");
  // The stream is handed over at its current position. CopyFrameTo moves to the start itself and
  // accepts null, while another reader has to take care of both.
  return fResponse.GetData()->Get(0)->GetStream();
}

}  // namespace velmoran
