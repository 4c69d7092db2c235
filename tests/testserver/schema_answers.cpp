#include "testserver/schema_answers.h"

#include <map>
#include <memory>

#include "common/query/schema.h"
#include "common/query/schema_verify.h"
#include "platform/stream.h"
#include "support/fake_data_class.h"
#include "testserver/request_params.h"

namespace velmoran::testserver {

namespace {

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
  RefPtr<IDataClass> base = FixtureClass(classes, it->second.first);
  RefPtr<test::TFakeDataClass> cls(New<test::TFakeDataClass>(name, "", base.get()));
  TMemoryStream stream(it->second.second);
  cls->GetDefinition()->LoadFromStream(stream);
  cls->GetDefinition()->SetName(name);
  return cls;
}

std::string Ddl(TSchema& schema) {
  std::string out;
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

void AnswerSchemaRequests(TestServer& server) {
  auto classes = std::make_shared<TClassTable>();
  for (const StoredRow& row : server.StoredRecords("SYS$CLASS"))
    if (const auto texts = server.StoredClassTexts(Field(row, "ID")))
      classes->byName[Field(row, "NAME")] = {Field(row, "BASE"), texts->definition};
  server.SetAnswerer("/dataclass/schema/read", [classes](const RequestRecord& request) {
    const std::string name = TextParam(request, "SCHCLS");
    RefPtr<IDataClass> cls = FixtureClass(*classes, name);
    if (!cls) return Refuse("Data class " + name + " does not exist");
    RefPtr<TSchema> schema(New<TSchema>(cls.get()));
    schema->SchemaFromDataClass(schema->TableList()->Add(), AllSchemaKinds());
    return Answer(TestServer::Result("SCHDATA", TestServer::Quote(schema->SaveToString())));
  });
  server.SetAnswerer("/classstorage/verify", [classes](const RequestRecord& request) {
    const std::string name = TextParam(request, "CLS");
    RefPtr<IDataClass> cls = FixtureClass(*classes, name);
    if (!cls) return Refuse("Data class " + name + " does not exist");
    RefPtr<TSchema> schema(New<TSchema>(cls.get()));
    schema->SchemaFromDataClass(schema->TableList()->Add(), AllSchemaKinds());
    RefPtr<ISchemaVerifies> found = schema->Verify();
    return Answer(TestServer::Result("VERIFY", TestServer::Quote(found ? found->SaveToString() : "{}")));
  });
  server.SetAnswerer("/dataclass/schema/ddl", [classes](const RequestRecord& request) {
    const std::string name = TextParam(request, "SCHCLS");
    RefPtr<IDataClass> cls = FixtureClass(*classes, name);
    if (!cls) return Refuse("Data class " + name + " does not exist");
    RefPtr<TSchema> schema(New<TSchema>(cls.get()));
    try {
      schema->LoadFromString(TextParam(request, "SCHDATA"));
    } catch (const Exception& e) {
      return Refuse(e.Message());
    }
    return Answer(TestServer::Result("SCHDATA", TestServer::Quote(Ddl(*schema))));
  });
}

}  // namespace velmoran::testserver
