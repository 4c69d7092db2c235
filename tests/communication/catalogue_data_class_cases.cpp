// Catalogue rows: data classes, dependencies and class storages.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "common/model/attributes.h"
#include "common/model/class_definition.h"
#include "common/model/data.h"
#include "common/model/file_transfer.h"
#include "common/model/parameters.h"
#include "communication/catalogue_cases.h"
#include "communication/served_session.h"
#include "platform/stream.h"
#include "support/fake_data_class.h"

namespace velmoran::test {

namespace {

using enum TCatalogueOp;
using testserver::TestServer;

// Each row pairs a lambda that makes one session call with the request expected from it, the
// response served to it and the text the lambda must return. The lambdas build short-lived
// arguments from the helpers here and flatten whatever comes back into a string, so that calls of
// very different result types can be compared alike. A row whose call fills objects of the caller
// registers them with Watch before the call. The class storage rows take no transaction and expect
// tid 0, while the data class and dependency rows pass the transaction and expect 42.
RefPtr<IDataClass> Orders() { return RefPtr<IDataClass>(New<TFakeDataClass>("ORDERS")); }
RefPtr<IStorage> Main() { return RefPtr<IStorage>(New<TTestStorage>("MAIN")); }
// Stands for the result of a call that returns nothing. A row gets this text only if its call came
// back without throwing.
std::string Done() { return "done"; }
// The quotes are part of the constant because parameters are written as JSON, so a row appends it
// straight to "ID=". Orders() is made from a name alone, and the metadata and script rows expect
// this value as its id.
const std::string kZeroID = "\"" + std::string(32, '0') + "\"";

// Each text is followed by a semicolon, the last one too: {"m1","m2"} gives "m1;m2;". An array
// holding one empty text gives ";" and so still differs from an empty array.
std::string Joined(const TStringArray& texts) {
  std::string out;
  for (const auto& t : texts) out += t + ";";
  return out;
}

// A null verdict reads "nil", which is what the create row and the drop row expect, as their
// responses carry no VERIFY.
std::string Shown(const RefPtr<ISchemaVerifies>& verifies) { return verifies ? verifies->SaveToString() : "nil"; }

// The caller's messages, watched for the missing-result check.
std::shared_ptr<TStringArray> WatchedMessages(TCatalogueEnv& e) {
  // The array starts with an entry of its own, so a call that clears it before noticing that
  // STATEMSGS is missing is caught. A call that succeeds must replace the entry and not append to
  // it: the rows expect "m1;m2;" without "old".
  auto messages = std::make_shared<TStringArray>(TStringArray{"old"});
  // The lambda holds a shared pointer by value. The description can therefore still be asked for
  // after the row's call has returned or thrown and its own pointer is gone.
  e.Watch([messages] { return Joined(*messages); });
  return messages;
}

// The set of two kinds is sent as one number: the create row expects SCHEMA=5, which is 4 + 1. The
// bit of value 2 is the one that FromBits(7) has in addition.
TSchemaKinds TableAndIndices() {
  TSchemaKinds kinds;
  kinds.Include(sdkTable);
  kinds.Include(sdkIndices);
  return kinds;
}

// A fragment of the response's results. Rows join such fragments with a comma when they serve more
// than one.
const std::string kMessages = TestServer::Result("STATEMSGS", R"(["m1","m2"])");
// This text is both served and expected back: the verdict is read from it and written out again by
// SaveToString. Key order and spacing therefore have to be those that SaveToString writes.
const std::string kVerifyText = R"([{"__name":"A","__kind":"mdvMissingField","__description":"missing"}])";
// The verdict travels as a JSON string that itself holds JSON, hence the quoting. This constant
// must stay below kVerifyText, since the constants of one source file are initialised in the order
// of their definition.
const std::string kVerify = TestServer::Result("VERIFY", TestServer::Quote(kVerifyText));
// The two parameters with which every class storage request begins. Parameters are listed in the
// order they are sent, so a row's own ones come after these.
const std::vector<std::string> kStorageAndClass = {"STORAGE=\"MAIN\"", "CLS=\"ORDERS\""};

// Takes the first list by value, so extending it leaves a shared constant such as kStorageAndClass
// unchanged.
std::vector<std::string> With(std::vector<std::string> first, const std::vector<std::string>& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// A file of the system's temporary folder holding `bytes`, for the upload of a plan.
std::string TempFile(const std::string& name, const std::string& bytes) {
  // The process id keeps test runs that share the temporary folder from overwriting each other's
  // files. Within one process the same name gives the same path again.
  const auto path =
      std::filesystem::temp_directory_path() / ("velmoran_catalogue_" + std::to_string(::getpid()) + "_" + name);
  // The stream is a temporary that is closed at the end of this statement, so the bytes are
  // written out before the path is handed to a reader.
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

// A plan of four entries: an insert with a file, a delete, an update without a file and
// an update with a file.
RefPtr<TFileTransfer> Plan() {
  RefPtr<TFileTransfer> plan(New<TFileTransfer>());
  // Only F1 and F4 may be uploaded, which is why the add row expects the frames "alpha" and
  // "beta". F2 has a real file whose content must stay behind because its action is a delete, and
  // F3 has no path to read from.
  const struct {
    const char* id;
    const char* action;
    std::string path;
  } entries[] = {{"F1", "insert", TempFile("a", "alpha")},
                 {"F2", "delete", TempFile("x", "unused")},
                 {"F3", "update", ""},
                 {"F4", "update", TempFile("b", "beta")}};
  for (const auto& entry : entries)
    plan->AddFile(entry.id, entry.id, "", "", 0, 0, "", 0, 0, entry.action, entry.path, {}, "", "");
  return plan;
}

// Gives the count and then the ids in plan order, so the plan built above reads "4 F1 F2 F3 F4"
// and the answered one "1 S1".
std::string PlanShown(const RefPtr<TFileTransfer>& plan) {
  std::string out = std::to_string(plan->Count());
  for (int32_t i = 0; i < plan->Count(); ++i) out += " " + plan->Get(i)->fFileID;
  return out;
}

// The answer lists a single file of an id that no plan here uses. A row that returns "1 S1" thus
// proves that the caller's plan was replaced by the answer and not merged with it.
const std::string kFilesBack = TestServer::Result("files", TestServer::Quote(R"([{"fileID":"S1"}])"));

std::string Stream(TMemoryStream& stream, const std::string& bytes) {
  stream.WriteBuffer(bytes);
  return bytes;
}

}  // namespace

// Rows are initialised by position in the field order of TCatalogueCase. Those that end with the
// returned text have no mandatory result, as the last two fields default to empty. In the others
// the final field is what remains of the response without the mandatory result: kVerify for
// attach, and nothing where it was the only one.
std::vector<TCatalogueCase> DataClassCases() {
  return {
      {DataClassStorageAttach, "attach with messages",
       [](TCatalogueEnv& e) {
         auto messages = WatchedMessages(e);
         // The two flags differ on purpose: exchanged, they would be sent as CREATESCH=false and
         // ACTV=true and fail the comparison.
         auto verifies = e.session.DataClassStorageAttach(Orders().get(), Main().get(), true, false, messages.get());
         return Joined(*messages) + "|" + Shown(verifies);
       },
       "/classstorage/attach", 0, With(kStorageAndClass, {"CREATESCH=true", "ACTV=false"}), {},
       kMessages + "," + kVerify, {}, "m1;m2;|" + kVerifyText, "STATEMSGS", kVerify},
      {DataClassStorageDetach, "detach without messages",
       [](TCatalogueEnv& e) {
         // Without an array to fill, the response needs no STATEMSGS, and STATE is the mandatory
         // result instead.
         return std::string(e.session.DataClassStorageDetach(Orders().get(), Main().get(), true, nullptr) ? "true"
                                                                                                         : "false");
       },
       "/classstorage/detach", 0, With(kStorageAndClass, {"DELETESCH=true"}), {}, TestServer::Result("STATE", "true"),
       {}, "true", "STATE", ""},
      {DataClassStorageCreate, "create table and indices",
       [](TCatalogueEnv& e) {
         auto messages = WatchedMessages(e);
         auto verifies =
             e.session.DataClassStorageCreate(Orders().get(), Main().get(), TableAndIndices(), messages.get());
         return Joined(*messages) + "|" + Shown(verifies);
       },
       "/classstorage/create", 0, With(kStorageAndClass, {"SCHEMA=5"}), {}, kMessages, {}, "m1;m2;|nil", "STATEMSGS",
       ""},
      {DataClassStorageCreateDDL, "create statements",
       [](TCatalogueEnv& e) {
         // The set is sent as the number it was made from. The alter statements row below passes
         // an empty set, which is still sent, as SCHEMA=0.
         return e.session.DataClassStorageCreateDDL(Orders().get(), Main().get(), TSchemaKinds::FromBits(7));
       },
       "/classstorage/createddl", 0, With(kStorageAndClass, {"SCHEMA=7"}), {},
       TestServer::Result("CREATEDDL", "\"create table ORDERS\""), {}, "create table ORDERS", "CREATEDDL", ""},
      {DataClassStorageAlterDDL, "alter statements",
       [](TCatalogueEnv& e) { return e.session.DataClassStorageAlterDDL(Orders().get(), Main().get(), {}); },
       "/classstorage/alterddl", 0, With(kStorageAndClass, {"SCHEMA=0"}), {},
       TestServer::Result("ALTERDDL", "\"alter table ORDERS\""), {}, "alter table ORDERS", "ALTERDDL", ""},
      {DataClassStorageUpdate, "update",
       [](TCatalogueEnv& e) {
         e.session.DataClassStorageUpdate(Orders().get(), Main().get(), true);
         return Done();
       },
       "/classstorage/update", 0, With(kStorageAndClass, {"ACTV=true"}), {}, "", {}, "done"},
      {DataClassSchemaAlter, "alter",
       [](TCatalogueEnv& e) {
         auto messages = WatchedMessages(e);
         // The messages are left out of the returned text in this row, so they matter only for the
         // missing-result check. Both name lists are filled and expected as objects; the drop and
         // rebuild rows each leave one list empty and accept any value for it.
         return Shown(e.session.DataClassSchemaAlter(Orders().get(), Main().get(), {"A", "B"}, {"IX"}, messages.get()));
       },
       "/classstorage/alter", 0, With(kStorageAndClass, {"FIELDS=<object>", "INDICES=<object>"}), {},
       kMessages + "," + kVerify, {}, kVerifyText, "STATEMSGS", kVerify},
      {DataClassSchemaDrop, "drop",
       [](TCatalogueEnv& e) {
         auto messages = WatchedMessages(e);
         return Shown(e.session.DataClassSchemaDrop(Orders().get(), Main().get(), {"A"}, {}, messages.get()));
       },
       "/classstorage/drop", 0, With(kStorageAndClass, {"FIELDS=<object>", "INDICES=<any>"}), {}, kMessages, {},
       "nil", "STATEMSGS", ""},
      {DataClassSchemaRebuild, "rebuild",
       [](TCatalogueEnv& e) {
         auto messages = WatchedMessages(e);
         return Shown(e.session.DataClassSchemaRebuild(Orders().get(), Main().get(), {}, {"IX"}, messages.get()));
       },
       "/classstorage/rebuild", 0, With(kStorageAndClass, {"FIELDS=<any>", "INDICES=<object>"}), {},
       kMessages + "," + kVerify, {}, kVerifyText, "STATEMSGS", kVerify},
      {DataClassStorageVerify, "verify",
       [](TCatalogueEnv& e) { return Shown(e.session.DataClassStorageVerify(Orders().get(), Main().get())); },
       "/classstorage/verify", 0, kStorageAndClass, {}, kVerify, {}, kVerifyText, "VERIFY", ""},
      {DataClassDocumentSchema, "document schema",
       [](TCatalogueEnv& e) {
         e.session.DataClassDocumentSchema(Orders().get(), Main().get());
         return Done();
       },
       "/classstorage/documentschema", 0, kStorageAndClass, {}, "", {}, "done"},
      {DataClassAccessSchema, "access schema",
       [](TCatalogueEnv& e) {
         e.session.DataClassAccessSchema(Orders().get(), Main().get());
         return Done();
       },
       "/classstorage/accessschema", 0, kStorageAndClass, {}, "", {}, "done"},
      {DataClassAdd, "add with files and a change log",
       [](TCatalogueEnv& e) {
         RefPtr<TParameters> fields(New<TParameters>());
         fields->Add("NAME", Variant("ORDERS"));
         RefPtr<TLogAttributes> log(New<TLogAttributes>());
         log->Add("NAME", Variant("ORDERS"));
         // Only the definition gets content. The layout and the script stay empty, and the row
         // accepts any value for the three of them.
         TMemoryStream definition, layout, script;
         Stream(definition, "D");
         RefPtr<TFileTransfer> plan = Plan();
         // The paths are noted before the call because the answer replaces the plan's entries,
         // after which the temporary files could no longer be found through it.
         std::vector<std::string> files;
         for (int32_t i = 0; i < plan->Count(); ++i) files.push_back(plan->Get(i)->fFilePath);
         // Only the count is watched: it must still be 4 when the answer lacks "files".
         e.Watch([plan] { return std::to_string(plan->Count()); });
         // Cleans up in a destructor so that the temporary files also go when DataClassAdd throws
         // over the missing result. The empty path of F3 is skipped. The struct refers to the
         // vector, which is declared earlier and therefore outlives it.
         struct TRemove {
           std::vector<std::string>& paths;
           ~TRemove() {
             for (const auto& path : paths)
               if (!path.empty()) std::filesystem::remove(path);
           }
         } remove{files};
         e.session.DataClassAdd(e.transaction, "C1", fields.get(), &definition, &layout, &script, plan.get(),
                                log.get());
         return PlanShown(plan);
       },
       "/dataclass/add", 42,
       {"ID=\"C1\"", "fields=<object>", "definition=<any>", "layout=<any>", "SCRIPT=<any>", "changedFields=<object>",
        "files=<any>"},
       {"alpha", "beta"}, kFilesBack, {}, "1 S1", "files", ""},
      {DataClassEdit, "edit with a plan without files",
       [](TCatalogueEnv& e) {
         RefPtr<TFileTransfer> plan(New<TFileTransfer>());
         // A delete with an empty path has nothing to upload, so the row expects no data frames
         // although the plan itself is sent. The answer must be read into the plan all the same.
         plan->AddFile("F1", "F1", "", "", 0, 0, "", 0, 0, "delete", "", {}, "", "");
         e.Watch([plan] { return PlanShown(plan); });
         // The null fields and streams still appear in the request under their names, whereas the
         // null change log leaves changedFields out altogether.
         e.session.DataClassEdit(e.transaction, "C1", "V1", nullptr, nullptr, nullptr, nullptr, plan.get(), true,
                                 nullptr);
         return PlanShown(plan);
       },
       "/dataclass/edit", 42,
       {"ID=\"C1\"", "unlock=true", "fields=<any>", "VER=\"V1\"", "definition=<any>", "layout=<any>", "SCRIPT=<any>",
        "files=<any>"},
       {}, kFilesBack, {}, "1 S1", "files", ""},
      {DataClassDelete, "delete with a change log",
       [](TCatalogueEnv& e) {
         RefPtr<TLogAttributes> log(New<TLogAttributes>());
         log->Add("NAME", Variant("ORDERS"));
         // The log is sent as "fields" here, while the add row expects its log under
         // "changedFields".
         e.session.DataClassDelete(e.transaction, "C1", "ORDERS", log.get());
         return Done();
       },
       "/dataclass/delete", 42, {"ID=\"C1\"", "NAME=\"ORDERS\"", "fields=<object>"}, {}, "", {}, "done"},
      {DataClassGetMetadata, "metadata of a class after a date",
       [](TCatalogueEnv& e) {
         RefPtr<IClassMetadatas> meta = e.session.DataClassGetMetadata(e.transaction, Orders().get(), 0.5);
         // An empty JSON list must come back as an empty collection, "0", which the text keeps
         // apart from a null one, "nil".
         return meta ? std::to_string(meta->Count()) : std::string("nil");
       },
       "/dataclass/metadata", 42, {"ID=" + kZeroID, "MDAT=<any>"}, {},
       TestServer::Result("meta", TestServer::Quote("[]")), {}, "0"},
      {DataClassSetMetadata, "set metadata",
       [](TCatalogueEnv& e) {
         e.session.DataClassSetMetadata(e.transaction, Orders().get(), "d", "l", "s");
         return Done();
       },
       "/dataclass/metadata/set", 42, {"ID=" + kZeroID, "definition=\"d\"", "layout=\"l\"", "SCRIPT=\"s\""}, {}, "", {},
       "done"},
      {DataClassSaveScript, "save script",
       [](TCatalogueEnv& e) {
         TMemoryStream script;
         Stream(script, "js");
         e.session.DataClassSaveScript(e.transaction, Orders().get(), &script);
         return Done();
       },
       "/dataclass/script", 42, {"ID=" + kZeroID, "SCRIPT=<any>"}, {}, "", {}, "done"},
      {DataClassDependencysRead, "dependencies read",
       [](TCatalogueEnv& e) {
         // The relation is sent as its number: 1 for ClassesDependOnMe here and 0 for
         // IDependOnClasses in the edit row. Changing the enumeration's values would change the
         // request.
         RefPtr<IData> data = e.session.DataClassDependencysRead(
             e.transaction, Orders().get(), TDataClassTypes::DependencyRelation::ClassesDependOnMe);
         return std::to_string(data->GetRecordsCount());
       },
       "/dataclass/dependency/read", 42, {"CLASS_NAME=\"ORDERS\"", "DEPEND_RELATION=1"}, {}, "",
       {DataFrame({"ID"}, {"R1"})}, "1"},
      {DataClassDependencyEdit, "dependency edit",
       [](TCatalogueEnv& e) {
         RefPtr<IDataClass> lines(New<TFakeDataClass>("ORDER_LINES"));
         // The call takes the label and the script first, but the request carries them after
         // REF_TYPE. The expected list follows the request.
         e.session.DataClassDependencyEdit(e.transaction, "Lines", "lines", Orders().get(), "ID", lines.get(),
                                           "ORDER_ID", TDataClassTypes::DependencyType::MasterDetailDependency,
                                           TDataClassTypes::DependencyRelation::IDependOnClasses, 3);
         return Done();
       },
       "/dataclass/dependency/edit", 42,
       {"CLASS_NAME=\"ORDERS\"", "FIELD_NAME=\"ID\"", "REF_CLASS_NAME=\"ORDER_LINES\"", "REF_FIELD_NAME=\"ORDER_ID\"",
        "REF_TYPE=1", "LABEL=\"Lines\"", "JS=\"lines\"", "DEPEND_RELATION=0", "POS=3"},
       {}, "", {}, "done"},
  };
}

}  // namespace velmoran::test
