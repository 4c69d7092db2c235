// Catalogue rows: storages, generators and application runners.
#include "common/contracts/storage_settings.h"
#include "common/model/data.h"
#include "communication/catalogue_cases.h"
#include "communication/served_session.h"
#include "support/temp_env.h"

namespace velmoran::test {

namespace {

using enum TCatalogueOp;
using testserver::TestServer;

// The answer table of the storage and generator reads; its single record makes their expected
// count "1".
std::string Row() { return DataFrame({"ID"}, {"S1"}); }
std::string Count(const RefPtr<IData>& data) { return std::to_string(data->GetRecordsCount()); }
std::string Done() { return "done"; }
// Spells a flag the way the expected outcomes do, since std::to_string would turn a bool into "1"
// or "0".
std::string Text(bool value) { return value ? "true" : "false"; }

// The twenty values of a storage, passwords included, each its own.
void Storage(TClientSession& s, bool edit) {
  // Designated initializers must follow the order in which the struct declares its members, so a
  // new setting has to be inserted at its declared place. The text values all differ, which makes
  // two swapped settings show up in the parameters.
  const TStorageSettings storage = {.ID = "S1",
                                    .Type = "W",
                                    .Name = "MAIN",
                                    .Label = "Main",
                                    .Description = "The main storage",
                                    .ReplicateGrantees = true,
                                    .ReadOnly = false,
                                    .Options = "opt",
                                    .DataName = "db",
                                    .DataHost = "dbhost",
                                    .DataUser = "dbuser",
                                    .DataPassword = "dbpass",
                                    .DataCharset = "UTF8",
                                    .DataUTC = true,
                                    .DataDriver = "pg",
                                    .FileName = "fs",
                                    .FileHost = "fshost",
                                    .FileUser = "fsuser",
                                    .FilePassword = "fspass",
                                    .FileDriver = "local"};
  // Add and edit get the same full set of values, which is why both rows can share kStorageParams:
  // an edit sends every setting, not just changed ones.
  if (edit)
    s.StorageEdit(storage);
  else
    s.StorageAdd(storage);
}

// Listed in the order of the settings in Storage(), under the names used in the request: Type is
// TYP, Options is OPT, DataName is DSNAME and FileName is FSNAME. A setting added there needs its
// entry here. StorageCases copies this vector, so it must not be called before the namespace-scope
// objects of this file are initialized.
const std::vector<std::string> kStorageParams = {
    "ID=\"S1\"",       "TYP=\"W\"",        "NAME=\"MAIN\"",     "LABEL=\"Main\"",  "DESCRIPTION=\"The main storage\"",
    "REPLG=true",      "READONLY=false",   "OPT=\"opt\"",       "DSNAME=\"db\"",   "DSHOST=\"dbhost\"",
    "DSUSER=\"dbuser\"", "DSPWD=\"dbpass\"", "DSCHARSET=\"UTF8\"", "DSUTC=true",    "DSDRIVER=\"pg\"",
    "FSNAME=\"fs\"",   "FSHOST=\"fshost\"", "FSUSER=\"fsuser\"", "FSPWD=\"fspass\"", "FSDRIVER=\"local\""};

// A backup into a new file: what it returned and what the file holds.
std::string Backup(TClientSession& s, bool data) {
  // Declared first so that the directory object outlives both the backup call and the reading of
  // the file in the return statement.
  velmoran::testing::TempDir dir;
  // The path depends on the temporary directory, so the backup rows can list it only as
  // PATH=<any>.
  const std::string path = dir / "backup.bin";
  // True picks the data storage (/storage/backup/db), false the file storage
  // (/storage/backup/file). The two rows also differ in their answer: "dump" goes with a true
  // result, an empty body with a false one.
  const bool copied = data ? s.StorageBackupDataStorage("S1", path) : s.StorageBackupFileStorage("S1", path);
  // Flag, blank, then the file's content. The data storage row gives "true dump"; the empty file
  // storage backup gives "false " with the blank still at its end.
  return Text(copied) + " " + velmoran::testing::ReadFileText(path);
}

}  // namespace

// No call here takes a transaction, so the number after the path is 0 in every row. Parameters
// follow the arguments given: StoragesRead without a class sends none, while
// StoragesRead("ORDERS") adds CLS. The two connection tests expect "true" from an answer that
// carries neither results nor tables.
std::vector<TCatalogueCase> StorageCases() {
  return {
      {StoragesRead, "storages read", [](TCatalogueEnv& e) { return Count(e.session.StoragesRead()); },
       "/storage/read", 0, {}, {}, "", {Row()}, "1"},
      {StoragesReadOfClass, "storages read of a class",
       [](TCatalogueEnv& e) { return Count(e.session.StoragesRead("ORDERS")); }, "/storage/read", 0,
       {"CLS=\"ORDERS\""}, {}, "", {Row()}, "1"},
      {StorageAdd, "storage add",
       [](TCatalogueEnv& e) {
         // False selects StorageAdd, true in the next row StorageEdit; the path is what tells the
         // two requests apart.
         Storage(e.session, false);
         return Done();
       },
       "/storage/add", 0, kStorageParams, {}, "", {}, "done"},
      {StorageEdit, "storage edit",
       [](TCatalogueEnv& e) {
         Storage(e.session, true);
         return Done();
       },
       "/storage/edit", 0, kStorageParams, {}, "", {}, "done"},
      {StorageDelete, "storage delete",
       [](TCatalogueEnv& e) {
         e.session.StorageDelete("S1");
         return Done();
       },
       "/storage/delete", 0, {"ID=\"S1\""}, {}, "", {}, "done"},
      {StorageTestFileStorageConnection, "file storage test",
       [](TCatalogueEnv& e) { return Text(e.session.StorageTestFileStorageConnection("S1")); }, "/storage/test/file",
       0, {"ID=\"S1\""}, {}, "", {}, "true"},
      {StorageTestDataStorageConnection, "data storage test",
       [](TCatalogueEnv& e) { return Text(e.session.StorageTestDataStorageConnection("S1")); }, "/storage/test/db", 0,
       {"ID=\"S1\""}, {}, "", {}, "true"},
      {StorageBackupDataStorage, "data storage backup", [](TCatalogueEnv& e) { return Backup(e.session, true); },
       "/storage/backup/db", 0, {"ID=\"S1\"", "PATH=<any>"}, {}, "", {"dump"}, "true dump"},
      {StorageBackupFileStorage, "file storage backup, empty",
       [](TCatalogueEnv& e) { return Backup(e.session, false); },
       "/storage/backup/file", 0, {"ID=\"S1\"", "PATH=<any>"}, {}, "", {""}, "false "},
      {GeneratorsRead, "generators read", [](TCatalogueEnv& e) { return Count(e.session.GeneratorsRead()); },
       "/generator/read", 0, {}, {}, "", {Row()}, "1"},
      {GeneratorAdd, "generator add",
       [](TCatalogueEnv& e) {
         // Start value and increment are neighbouring numbers, so they are given different values:
         // 100 must arrive as STARTWITH and 5 as INCREMENTBY.
         e.session.GeneratorAdd("G1", "ORDER_NO", "ORD", 100, 5);
         return Done();
       },
       "/generator/add", 0, {"ID=\"G1\"", "NAME=\"ORDER_NO\"", "CODE=\"ORD\"", "STARTWITH=100", "INCREMENTBY=5"}, {},
       "", {}, "done"},
      {GeneratorEdit, "generator edit without forcing",
       [](TCatalogueEnv& e) {
         // Covers a negative increment, which keeps its sign as INCREMENTBY=-1, and a false force
         // flag, which is sent as FORCE=false and not left out.
         e.session.GeneratorEdit("G1", "ORDER_NO", "ORD", 1, -1, false);
         return Done();
       },
       "/generator/edit", 0,
       {"ID=\"G1\"", "NAME=\"ORDER_NO\"", "CODE=\"ORD\"", "STARTWITH=1", "INCREMENTBY=-1", "FORCE=false"}, {}, "", {},
       "done"},
      {GeneratorDelete, "generator delete",
       [](TCatalogueEnv& e) {
         // Deleting takes the name along with the ID, and both are sent.
         e.session.GeneratorDelete("G1", "ORDER_NO");
         return Done();
       },
       "/generator/delete", 0, {"ID=\"G1\"", "NAME=\"ORDER_NO\""}, {}, "", {}, "done"},
      {GeneratorNextValue, "generator next value",
       [](TCatalogueEnv& e) { return e.session.GeneratorNextValue("ORDER_NO").AsString(); }, "/generator/next", 0,
       {"NAME=\"ORDER_NO\""}, {}, TestServer::Result("VALUE", "105"), {}, "105", "VALUE", ""},
      {AppRun, "application run wanting result and meta",
       [](TCatalogueEnv& e) {
         // Both strings start as "old" so that the outcome shows whether the call wrote to them.
         // The answer has a result but no meta, and the expected "42|" means that the absent one
         // is cleared, not left at "old".
         std::string result = "old", meta = "old";
         // The arguments are sent as a JSON string, not as a nested object, hence the escaped
         // quotes in the row's args. Handing in both pointers goes with result=true and meta=true.
         e.session.AppRun("A1", "app.report", "{\"x\":1}", "en", true, &result, &meta);
         // The bar keeps the two parts apart, so an empty meta can still be seen.
         return result + "|" + meta;
       },
       "/app", 0,
       {"ID=\"A1\"", "NAME=\"app.report\"", "args=\"{\\\"x\\\":1}\"", "wait=true", "result=true", "meta=true"}, {},
       TestServer::Result("result", "\"42\""), {}, "42|"},
      {ResetAppRunners, "application runners reset",
       [](TCatalogueEnv& e) {
         e.session.ResetAppRunners();
         return Done();
       },
       "/resetapprunner", 0, {}, {}, "", {}, "done"},
  };
}

}  // namespace velmoran::test
