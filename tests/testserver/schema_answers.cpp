/*
 * Answers the schema read, verify and DDL requests from class definitions copied out of the server
 * when AnswerSchemaRequests runs. Each handler looks its class up in that copy and rebuilds it
 * with its base classes per request, so classes must be loaded before the answers are installed,
 * and later changes to them go unseen. Read and verify start from the table derived from the
 * class, cut down by the tables folder, while DDL renders the schema text that the request
 * carries. The handlers share the copied maps and only read them.
 */
#include "testserver/schema_answers.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "common/query/schema.h"
#include "common/query/schema_verify.h"
#include "platform/stream.h"
#include "support/fake_data_class.h"
#include "testserver/request_params.h"

namespace velmoran::testserver {

namespace {

namespace fs = std::filesystem;

Reply Answer(const std::string& results) {
  Reply reply;
  reply.json = TestServer::ResponseJson(results);
  return reply;
}

Reply Refuse(const std::string& message) {
  Reply reply;
  reply.json = TestServer::ErrorResponseJson("Exception", "Schema", "0", message);
  return reply;
}

std::string Field(const StoredRow& row, const std::string& name) {
  // Strips the two quotes of a JSON text and leaves escapes inside it as they are: "Order" in
  // quotes gives Order. A number, a null or an absent field gives the empty text, which
  // FixtureClass takes as no base.
  for (const auto& [key, value] : row)
    if (key == name && value.size() >= 2 && value.front() == '"') return value.substr(1, value.size() - 2);
  return {};
}

// The rows and definitions of the classes, taken when the answers are installed (the
// answers run under the server's lock and cannot ask it).
struct TClassTable {
  std::map<std::string, std::pair<std::string, std::string>> byName;  // name -> base, definition
};

// The fixture class of that name with its base classes, from their stored definitions.
RefPtr<IDataClass> FixtureClass(const TClassTable& classes, const std::string& name) {
  const auto it = classes.byName.find(name);
  if (name.empty() || it == classes.byName.end()) return nullptr;
  // Builds the chain from the root down, since each class needs its base when it is made. The
  // recursion ends at an empty or unknown name, which gives a null base.
  RefPtr<IDataClass> base = FixtureClass(classes, it->second.first);
  RefPtr<test::TFakeDataClass> cls(New<test::TFakeDataClass>(name, "", base.get()));
  TMemoryStream stream(it->second.second);
  cls->GetDefinition()->LoadFromStream(stream);
  // Set after loading, so that the name from the class row holds whatever the definition text
  // contains.
  cls->GetDefinition()->SetName(name);
  return cls;
}

// The texts of the sample's tables folder by class name ("<class>.json"); none without one.
std::map<std::string, std::string> LackedParts(const std::string& folder) {
  std::map<std::string, std::string> texts;
  std::error_code error;
  // The error_code form keeps a missing folder from throwing; every class then has its full
  // expected table.
  if (folder.empty() || !fs::is_directory(folder, error)) return texts;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".json") {
      std::ifstream in(entry.path(), std::ios::binary);
      // The file name without its extension is the key, so Order.json applies to the class whose
      // name is exactly Order.
      texts[entry.path().stem().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  return texts;
}

// The class's table as the server has it: the table it expects, less the columns that the
// drop list of its entry in the tables folder names.
RefPtr<TSchema> ServerTable(IDataClass* cls, const std::map<std::string, std::string>& lacked) {
  RefPtr<TSchema> schema(New<TSchema>(cls));
  TSchemaTable* table = schema->TableList()->Add();
  schema->SchemaFromDataClass(table, AllSchemaKinds());
  const auto entry = lacked.find(cls->GetName());
  if (entry == lacked.end()) return schema;
  RefPtr<TSchema> lacks(New<TSchema>(cls));
  lacks->LoadFromString(entry->second);
  TSchemaTable* gone = lacks->DropList()->Find(cls->GetName());
  // A schema text whose drop list does not name this class takes nothing away.
  if (!gone) return schema;
  // The fields to keep are held by reference across the Clear and then appended in their old
  // order: from A, B and C with B in the drop list, A and C remain.
  std::vector<RefPtr<TSchemaField>> kept;
  for (int32_t k = 0; k < table->FieldList()->Count(); ++k)
    if (!gone->FieldByName(table->FieldList()->Get(k)->Name())) kept.emplace_back(table->FieldList()->Get(k));
  table->FieldList()->Clear();
  for (const RefPtr<TSchemaField>& field : kept) table->AppendField(field.get());
  return schema;
}

std::string Ddl(TSchema& schema) {
  std::string out;
  // Writes one list under its verb: a table T with fields A and B gives "CREATE TABLE T (A, B);",
  // and one without fields gives "DROP TABLE T;". Lines for its constraints and indexes follow,
  // before the next table.
  auto lines = [&](TSchemaTables* list, const char* verb) {
    for (int32_t i = 0; i < list->Count(); ++i) {
      TSchemaTable* t = list->Get(i);
      out += std::string(verb) + " TABLE " + t->TableName();
      for (int32_t k = 0; k < t->FieldList()->Count(); ++k) out += (k ? ", " : " (") + t->FieldList()->Get(k)->Name();
      out += t->FieldList()->Count() ? ");\n" : ";\n";
      for (int32_t k = 0; k < t->ConstraintList()->Count(); ++k)
        out += std::string(verb) + " " + t->ConstraintList()->Get(k)->SqlText() + ";\n";
      for (int32_t k = 0; k < t->IndexList()->Count(); ++k)
        out += std::string(verb) + " INDEX " + t->IndexList()->Get(k)->Name() + ";\n";
    }
  };
  lines(schema.CreateList(), "CREATE");
  lines(schema.AlterList(), "ALTER");
  lines(schema.DropList(), "DROP");
  lines(schema.DeleteList(), "DELETE");
  return out;
}

}  // namespace

void AnswerSchemaRequests(TestServer& server, const std::string& tablesFolder) {
  // Shared ownership lets the handlers use both maps after this function has returned.
  auto classes = std::make_shared<TClassTable>();
  auto lacked = std::make_shared<const std::map<std::string, std::string>>(LackedParts(tablesFolder));
  for (const StoredRow& row : server.StoredRecords("SYS$CLASS"))
    if (const auto texts = server.StoredClassTexts(Field(row, "ID")))
      classes->byName[Field(row, "NAME")] = {Field(row, "BASE"), texts->definition};
  server.SetAnswerer("/dataclass/schema/read", [classes, lacked](const RequestRecord& request) {
    const std::string name = TextParam(request, "SCHCLS");
    RefPtr<IDataClass> cls = FixtureClass(*classes, name);
    if (!cls) return Refuse("Data class " + name + " does not exist");
    return Answer(TestServer::Result("SCHDATA", TestServer::Quote(ServerTable(cls.get(), *lacked)->SaveToString())));
  });
  server.SetAnswerer("/classstorage/verify", [classes, lacked](const RequestRecord& request) {
    const std::string name = TextParam(request, "CLS");
    RefPtr<IDataClass> cls = FixtureClass(*classes, name);
    if (!cls) return Refuse("Data class " + name + " does not exist");
    RefPtr<ISchemaVerifies> found = ServerTable(cls.get(), *lacked)->Verify();
    // A null result of Verify is sent as an empty object, so VERIFY is present in the answer
    // either way.
    return Answer(TestServer::Result("VERIFY", TestServer::Quote(found ? found->SaveToString() : "{}")));
  });
  server.SetAnswerer("/dataclass/schema/ddl", [classes](const RequestRecord& request) {
    const std::string name = TextParam(request, "SCHCLS");
    RefPtr<IDataClass> cls = FixtureClass(*classes, name);
    if (!cls) return Refuse("Data class " + name + " does not exist");
    RefPtr<TSchema> schema(New<TSchema>(cls.get()));
    // Text that raises Exception while loading becomes a refusal with its message instead of
    // leaving the handler.
    try {
      schema->LoadFromString(TextParam(request, "SCHDATA"));
    } catch (const Exception& e) {
      return Refuse(e.Message());
    }
    return Answer(TestServer::Result("SCHDATA", TestServer::Quote(Ddl(*schema))));
  });
}

}  // namespace velmoran::testserver
