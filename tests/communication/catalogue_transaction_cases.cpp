// Catalogue rows: transactions, the queries run in them, SQL and stored procedures.
#include "common/model/data.h"
#include "common/model/parameters.h"
#include "common/query/query.h"
#include "communication/catalogue_cases.h"
#include "communication/served_session.h"
#include "support/fake_data_class.h"

namespace velmoran::test {

namespace {

using enum TCatalogueOp;
using testserver::TestServer;

// The answer table with one record, R1. The rows with several tables put it around an empty text
// to get the counts 1, 0 and 1.
std::string Row() { return DataFrame({"ID"}, {"R1"}); }

// Builds a new one-element array on each call. Queries take the whole array, while StartedSchema
// takes its first element.
TStorageArray Main() { return {RefPtr<IStorage>(New<TTestStorage>("MAIN"))}; }

// A started transaction of the session (the store gives it id 1) and a query in it.
RefPtr<IQuery> StartedQuery(TCatalogueEnv& e) {
  // This reference ends with the function, so the cases work on the returned query without holding
  // the transaction themselves.
  RefPtr<ITransaction> t = e.session.AcquireTransaction();
  // Starting comes before the query is made, as the id received here is the 1 that the query rows
  // list after their path.
  t->Start();
  return t->Query(Main(), "ORDERS", "", false);
}

// A schema text as the client sends it.
const std::string kSchemaText = R"({"__supported":true})";

// The schema of ORDERS in MAIN in a started transaction (the store gives it id 1).
RefPtr<ISchema> StartedSchema(TCatalogueEnv& e, const std::string& text) {
  RefPtr<ITransaction> t = e.session.AcquireTransaction();
  t->Start();
  RefPtr<IDataClass> orders(New<TFakeDataClass>("ORDERS"));
  RefPtr<ISchema> schema = t->Schema(Main()[0].get(), orders.get());
  // The schema read passes an empty text and lets the answer fill the schema. DDL and write pass
  // kSchemaText, which they then send as SCHDATA; the read row has no such parameter.
  schema->LoadFromString(text);
  return schema;
}

std::string Count(const RefPtr<IData>& data) { return std::to_string(data->GetRecordsCount()); }

// How many transactions the session holds right now: 1 after a start, 0 after a commit or
// rollback.
std::string Open(TCatalogueEnv& e) { return std::to_string(e.session.Transactions()->Count()); }

// Runs a transaction through its whole life and reports what is left. Both ways of ending it give
// "0 1": the session no longer counts the transaction, yet its name is still the id it had,
// readable because the local reference keeps the object alive.
std::string Ended(TCatalogueEnv& e, bool commit) {
  RefPtr<ITransaction> t = e.session.AcquireTransaction();
  t->Start();
  if (commit)
    t->Commit();
  else
    t->Rollback();
  return Open(e) + " " + t->Name();
}

const std::vector<std::string> kQueryParams = {"select=<object>", "storage=<object>"};

}  // namespace

// The number after the path tells whose transaction a call runs in: 0 for the start itself, which
// has no id yet, 1 for the cases that start their own through the helpers above, and 42 for the
// SQL and procedure calls that are given e.transaction.
std::vector<TCatalogueCase> TransactionCases() {
  return {
      {TransactionStart, "start",
       [](TCatalogueEnv& e) {
         RefPtr<ITransaction> t = e.session.AcquireTransaction();
         // Registered before Start, so the count can be asked for even if the start does not
         // succeed. The lambda holds e by reference and may be called only while that environment
         // exists.
         e.Watch([&e] { return Open(e); });
         // Sends transactionId=0 and takes the id from the answer, here 9.
         t->Start();
         // "9 1" is the id from the answer, now the transaction's name, and one open transaction
         // in the session.
         return t->Name() + " " + Open(e);
       },
       "/transaction/start", 0, {"transactionId=0"}, {}, TestServer::Result("transactionId", "9"), {}, "9 1",
       "transactionId"},
      {TransactionCommit, "commit", [](TCatalogueEnv& e) { return Ended(e, true); }, "/transaction/commit", 1, {},
       {}, "", {}, "0 1"},
      {TransactionRollback, "rollback", [](TCatalogueEnv& e) { return Ended(e, false); }, "/transaction/rollback", 1,
       {}, {}, "", {}, "0 1"},
      {QueryExists, "query exists",
       [](TCatalogueEnv& e) { return std::string(StartedQuery(e)->Exists() ? "yes" : "no"); },
       "/record/query/exists", 1, {"select=<object>", "storage=<object>", "selectMany=false"}, {},
       TestServer::Result("exists", "true"), {}, "yes"},
      {QueryReadData, "query read", [](TCatalogueEnv& e) { return Count(StartedQuery(e)->ReadData()); },
       "/record/query/select", 1, {"select=<object>", "storage=<object>", "selectMany=false"}, {}, "", {Row()},
       "1"},
      {QueryReadDataMany, "query read many",
       [](TCatalogueEnv& e) {
         std::string counts;
         // Uses the same path as the single read; selectMany=true is what differs in the request.
         // Each table adds its count, so Row(), an empty text and Row() give "101", with the empty
         // table keeping its place.
         for (const auto& data : StartedQuery(e)->ReadDataMany()) counts += Count(data);
         return counts;
       },
       "/record/query/select", 1, {"select=<object>", "storage=<object>", "selectMany=true"}, {}, "",
       {Row(), "", Row()}, "101"},
      {QueryInsertData, "query insert",
       [](TCatalogueEnv& e) {
         // The helper sets no field values, so the row lists the statement part merely as
         // insert=<any>. The update and delete rows work alike.
         StartedQuery(e)->InsertData();
         return std::string("done");
       },
       "/record/query/insert", 1, {"insert=<any>", "storage=<object>"}, {}, "", {}, "done"},
      {QueryUpdateData, "query update",
       [](TCatalogueEnv& e) {
         StartedQuery(e)->UpdateData();
         return std::string("done");
       },
       "/record/query/update", 1, {"update=<any>", "storage=<object>"}, {}, "", {}, "done"},
      {QueryDeleteData, "query delete",
       [](TCatalogueEnv& e) {
         StartedQuery(e)->DeleteData();
         return std::string("done");
       },
       "/record/query/delete", 1, {"delete=<any>", "storage=<object>"}, {}, "", {}, "done"},
      {QueryReadSQLs, "query texts",
       [](TCatalogueEnv& e) {
         // Keeps the whole answer in one object, since its four parts are read one after another
         // below.
         const TSQLs sqls = StartedQuery(e)->ReadSQLs();
         std::string out = sqls.SelectSQL();
         for (const auto& list : {sqls.InsertSQLs(), sqls.UpdateSQLs(), sqls.DeleteSQLs()}) {
           // Written before every list, including an empty one, so each kind of statement keeps
           // its position in the text.
           out += "|";
           // With S, [I1], [U1,U2] and an empty list of deletes, the text grows to
           // "S|I1;|U1;U2;|"; the last bar stands for the deletes, which add nothing.
           for (const auto& text : list) out += text + ";";
         }
         return out;
       },
       "/record/query/sqls", 1, {"sqls=<any>", "storage=<object>", "shortSqls=true"}, {},
       TestServer::Result("sqls_select", "\"S\"") + "," + TestServer::Result("sqls_inserts", R"(["I1"])") + "," +
           TestServer::Result("sqls_updates", R"(["U1","U2"])") + "," + TestServer::Result("sqls_deletes", "[]"),
       {}, "S|I1;|U1;U2;|", "sqls_select", TestServer::Result("sqls_inserts", R"(["I1"])")},
      {ExecuteSQL, "sql",
       [](TCatalogueEnv& e) { return Count(e.session.ExecuteSQL(e.transaction, Main(), "select 1", nullptr)); },
       "/record/query/runsql", 42, {"storage=<object>", "sql=\"select 1\""}, {}, "", {Row()}, "1"},
      {ExecuteSQLProcedure, "procedure",
       [](TCatalogueEnv& e) {
         RefPtr<TParameters> params(New<TParameters>());
         // "in" is the value sent. The answer returns the same parameter with "out", so the two
         // cannot be confused.
         params->Add("NAME", Variant("in"));
         // An empty storage list is passed, yet the row still has a storage parameter. The call
         // also writes the returned values back into params, so they are read after it.
         e.session.ExecuteSQLProcedure(e.transaction, {}, "P_RUN", params.get());
         return params->Value("NAME").AsString();
       },
       "/record/query/runproc", 42, {"storage=<object>", "sql=\"P_RUN\"", "params=<object>"}, {},
       TestServer::Result("params", TestServer::Quote(R"([{"name":"NAME","value":"out"}])")), {Row()}, "out"},
      {SchemaRead, "schema read",
       [](TCatalogueEnv& e) {
         RefPtr<ISchema> schema = StartedSchema(e, "");
         schema->Read();
         // The expected text equals the SCHDATA of the answer character for character, so loading
         // and saving again must keep both the order and the form of its entries.
         return schema->SaveToString();
       },
       "/dataclass/schema/read", 1, {"SCHSTORAGE=\"MAIN\"", "SCHCLS=\"ORDERS\""}, {},
       TestServer::Result("SCHDATA", TestServer::Quote(R"({"__supported":true,"__tables":[{"__table":"ORDERS"}]})")), {},
       R"({"__supported":true,"__tables":[{"__table":"ORDERS"}]})"},
      {SchemaDDL, "schema DDL", [](TCatalogueEnv& e) { return StartedSchema(e, kSchemaText)->DDL(); },
       "/dataclass/schema/ddl", 1, {"SCHSTORAGE=\"MAIN\"", "SCHCLS=\"ORDERS\"", "SCHDATA=" + TestServer::Quote(kSchemaText)}, {},
       TestServer::Result("SCHDATA", TestServer::Quote("CREATE TABLE ORDERS")), {}, "CREATE TABLE ORDERS"},
      {SchemaWrite, "schema write",
       [](TCatalogueEnv& e) {
         // The text loaded by StartedSchema goes out as SCHDATA in quoted form, because the schema
         // travels as a JSON string.
         StartedSchema(e, kSchemaText)->Write();
         return std::string("done");
       },
       "/dataclass/schema/write", 1, {"SCHSTORAGE=\"MAIN\"", "SCHCLS=\"ORDERS\"", "SCHDATA=" + TestServer::Quote(kSchemaText)}, {}, "", {},
       "done"},
  };
}

}  // namespace velmoran::test
