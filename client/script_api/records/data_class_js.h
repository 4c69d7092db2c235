// The script class `__class` over TDataClassJS: one data class of the session as a query
// sees it, under its script name, an optional query alias and possibly reached through a
// lookup field of another class (its parent). The module generated for each data class
// derives "<JSNAME>__Class" from it and keeps one instance as the static data class of its
// record class.
//
// `new __class(dcDBName, dcJSname, dcAlias, parentClass)` looks the class up by database
// name in the session's class list, then among the session's temporary classes by script
// name; an unknown name fails with the assertion "Cannot create <name> record object because
// Data Class cannot be found. ...". A missing alias or parent is none. The members read the
// names given, the parent, the class record's texts, flags and rights, and start queries:
// each query member makes a query of the class in the session's scope transaction (or a
// newly acquired one), with the security check unless the user is an administrator, and
// applies the query member of the same name (query/query_js.h). `schema` reads the class's
// tables in its primary storage in that transaction; the schema has no script class, so
// scripts get its JSON form ("__supported", "__tables" with "__table", "__fields",
// "__indices", "__constraints") as a plain object.
//
// Ownership: the wrapper holds a reference on its data class and on its parent's wrapper.
// Threads: the engine's thread. selectAsync and selectDistinctAsync make their query there
// and read it on the task pool (TQueryJS::_select_async); schemaAsync makes the schema
// request there, reads it on the task pool and makes the script object back on the engine's
// thread.
#pragma once

#include <string>

#include "client/binding/templates/member_handlers.h"
#include "common/query/query.h"
#include "common/query/schema_interfaces.h"
#include "common/base/v8_object.h"

namespace velmoran {

class TDataClass;
class TDataRecords;
class Tv8Context;
class Tv8Engine;

class TDataClassJS : public Tv8Object {
public:
  TDataClassJS(TDataClass* dataClass, TDataClassJS* parent, std::string name, std::string jsName,
               std::string alias);
  // Leaves the class, which forgets it when it was the class's script object.
  ~TDataClassJS() override;

  // The constructor's routine: raises the assertion when the session has no class of
  // that database name.
  static TDataClassJS* _new(Tv8Context* context, const std::string& dcDBName, const std::string& dcJSname,
                            const std::string& dcAlias, TDataClassJS* parentClass);

  TDataClass* DataClass() const noexcept { return _data_class.get(); }
  TDataClassJS* ParentDataClassJS() const noexcept { return _parent_js_data_class.get(); }
  const std::string& Name() const noexcept { return _name; }
  const std::string& NameJS() const noexcept { return _jsName; }
  // Name and Alias are also the query texts' sql_Name and sql_Alias: one getter for each field.
  const std::string& Alias() const noexcept { return _alias; }
  // `_alias` followed by "_" when not empty; the alias, else the name (with "_").
  std::string sql_AliasPrefix() const { return _alias.empty() ? _alias : _alias + "_"; }
  std::string sql_AliasOrName() const { return _alias.empty() ? _name : _alias; }
  std::string sql_AliasOrNamePrefix() const {
    const std::string text = sql_AliasOrName();
    return text.empty() ? text : text + "_";
  }

  // A new query of the class for a script of the context, carrying this object.
  RefPtr<TQuery> QueryStart(Tv8Context* context);
  // The schema of the class in its primary storage, read from the server in the
  // transaction a query would take, as a script object of the schema's JSON form
  // (data_class_schema.cpp). Raises for a class without working storage.
  Variant Schema(Tv8Context* context);
  // schemaAsync: the schema to read, taken on the script thread; read on the pool.
  TAsyncSteps<Variant> SchemaAsync(Tv8Context* context);
  // The data class's selectAsync and selectDistinctAsync: the query's steps (TQueryJS).
  TAsyncSteps<RefPtr<TDataRecords>> SelectAsync(Tv8Context* context, const std::vector<Variant>& fields,
                                                bool distinct);

private:
  RefPtr<ISchema> SchemaRequest(Tv8Context* context);

  RefPtr<TDataClass> _data_class;
  RefPtr<TDataClassJS> _parent_js_data_class;
  std::string _name;
  std::string _jsName;
  std::string _alias;
};

// The constructor and members of `__class`, whose class the engine has already.
void RegisterDataClassChain(Tv8Engine& engine);

}  // namespace velmoran
