/*
 * Runs an SQL statement or a stored procedure for the logged-in user and hands the result back as
 * a list of records. The user's right is checked first, then the request goes to the communication
 * session, and the returned data is wrapped in a temporary class whose fields are made from the
 * result's columns. Both entry points share the check and the wrapping and differ only in the
 * request sent.
 */
#include "client/session/session_sql.h"

#include "client/records/classes/data_class.h"
#include "client/records/contracts/access_denied.h"
#include "client/records/grantees/grantee.h"
#include "client/records/list/data_records.h"
#include "client/session/roles/login_state.h"
#include "client/session/roles/script_host.h"
#include "client/session/script_objects/temporary_class_records.h"
#include "common/base/string_helpers.h"
#include "common/containers/string_list.h"
#include "common/model/class_fields.h"

namespace velmoran {

namespace {

void CheckSQLRight(TSessionLoginState& session) {
  TUser* user = session.LoggedUser();
  // With nobody logged in there are no rights to ask, so this counts as a refusal.
  if (!user) throw EAccessDenied("You do not have 'sql' right granted.");
  // Unknown rights ignored: a grantee class that does not define "sql" does not stop it.
  user->CheckRight("sql", true);
}

// One text field per column of the result, named by the column.
void TakeColumns(TDataClass& cls, int32_t key, IData* data) {
  // The key makes the name: key 7 gives "__anonymous_7", used for the class and its script name
  // alike.
  const std::string name = "__anonymous_" + std::to_string(key);
  cls.SetName(name);
  cls.SetJSName(name);
  TClassFields* fields = cls.GetDefinition()->Fields();
  // Emptied first, so that the result's columns are the only fields.
  fields->Clear();
  TStrings* columns = data->GetFields();
  for (int32_t i = 0; i < columns->Count(); ++i) {
    const std::string& column = columns->Get(i);
    fields->Add(column, LowerCaseFirstChar(column), column, TDataClassField::Kind::Data, dtVarString, Variant(), 0,
                0, false, false, -1, {}, "", false, name, false);
  }
  // Comes after the loop, so that the reload sees the new fields.
  cls.ReloadNormalizedFields();
}

RefPtr<TDataRecords> Records(TSessionScriptHost& session, RefPtr<IData> data) {
  // A request that returns no data gives a null list, not an empty one; callers must allow for it.
  if (!data) return nullptr;
  RefPtr<TDataRecords> list =
      NewTemporaryClassRecords(session, [&](TDataClass& made, int32_t key) { TakeColumns(made, key, data.get()); });
  // Loaded only after the class has its columns, since the rows are read into those fields.
  list->Load(data.get());
  list->SetReadOnly(true);
  list->SetOpened(true);
  return list;
}

}  // namespace

RefPtr<TDataRecords> ExecuteSQLRecords(TSessionLoginState& session, const TStorageArray& storages, const std::string& sql,
                                       IParameters* parameters, ITransaction* transaction) {
  // Must stay ahead of the request: the statement would otherwise have run before the refusal.
  CheckSQLRight(session);
  return Records(session.ScriptHost(), session.op()->ExecuteSQL(transaction, storages, sql, parameters));
}

RefPtr<TDataRecords> ExecuteSQLProcedureRecords(TSessionLoginState& session, const TStorageArray& storages,
                                                const std::string& procedure, IParameters* parameters,
                                                ITransaction* transaction) {
  CheckSQLRight(session);
  return Records(session.ScriptHost(), session.op()->ExecuteSQLProcedure(transaction, storages, procedure, parameters));
}

}  // namespace velmoran
