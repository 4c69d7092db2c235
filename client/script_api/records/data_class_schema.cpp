// `__class.schema` and `schemaAsync`: the tables of the class in its primary storage as the
// server reports them, handed to scripts in the schema's JSON form as a plain object.
#include <memory>
#include <string>
#include <vector>

#include "client/binding/engine/type_helper.h"
#include "client/binding/handles/script_handles.h"
#include "client/marshalling/script_calls.h"
#include "client/marshalling/script_eval.h"
#include "client/records/classes/data_class.h"
#include "client/records/contracts/record_session.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/script_api/records/data_class_js.h"
#include "client/session/roles/caches_and_settings.h"
#include "common/base/base_error.h"
#include "common/contracts/transaction_contract.h"
#include "common/query/schema_interfaces.h"

namespace velmoran {

namespace {

// The JSON text as a script value, parsed by the engine's own JSON.parse.
Variant ParsedJson(Tv8Context* context, const std::string& text) {
  const Variant parse = Eval<Variant>(context, "__class.schema", "(text)=> JSON.parse(text)");
  Tv8Object* function = TTypeHelper::VariantAsObject<Tv8Object>(parse);
  if (!function) throw Exception("JSON.parse is not available in this context.");
  const std::vector<Variant> args{Variant(), Variant(text)};  // no receiver: the global object
  return Tv8ObjectHelper::Call<Variant, Variant>(function, "call", args);
}

}  // namespace

RefPtr<ISchema> TDataClassJS::SchemaRequest(Tv8Context* context) {
  auto& session = ScriptRole<TSessionCachesAndSettings>(context);
  RefPtr<ITransaction> transaction = session.ScopeTransaction();
  if (!transaction) transaction = session.RecordGateway().op()->AcquireTransaction();
  // The class makes its storage list under its own lock.
  RefPtr<IStorage> storage = _data_class->GetPrimaryStorage();
  if (!storage)
    throw EClientError(ClassName(), "Schema", -1, esError,
                       "The data class " + _data_class->GetName() + " has no working storage to read its schema from.");
  RefPtr<ISchema> schema = transaction->Schema(storage.get(), _data_class.get());
  if (!schema) throw EClientError(ClassName(), "Schema", -1, esError, "The transaction gave no schema to read.");
  return schema;
}

Variant TDataClassJS::Schema(Tv8Context* context) {
  RefPtr<ISchema> schema = SchemaRequest(context);
  schema->Read();
  return ParsedJson(context, schema->SaveToString());
}

TAsyncSteps<Variant> TDataClassJS::SchemaAsync(Tv8Context* context) {
  // The schema object is the request: made here, read on the pool, its text parsed into a
  // script value back on the script thread.
  RefPtr<ISchema> schema = SchemaRequest(context);
  auto text = std::make_shared<std::string>();
  TAsyncSteps<Variant> steps;
  steps.Work = [schema, text] {
    schema->Read();
    *text = schema->SaveToString();
  };
  steps.Apply = [context, text] { return ParsedJson(context, *text); };
  return steps;
}

}  // namespace velmoran
