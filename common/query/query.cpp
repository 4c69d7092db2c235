// The query object: construction, joins, where-building calls, execution and text form.
#include "common/query/query.h"

#include <utility>

#include "common/base/format.h"
#include "common/contracts/session_contract.h"
#include "common/model/class_fields.h"
#include "common/model/lookup_definition.h"
#include "common/serialization/serialization_helpers.h"
#include "platform/ascii_text.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

constexpr const char* SOnOnlyAfterJoin = "Query.on() can be called only after join(...)";
constexpr const char* SExecutedOnce =
    "A Query object can be executed only once. To execute it again you need to create a new Query";

// Quoted for SQL: single quotes around, inner quotes doubled.
std::string QuotedStr(const std::string& text) {
  // The text it's becomes 'it''s', and an empty text becomes two quotes, so the result is a
  // complete SQL literal in either case.
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// Turns a lookup's class object into the interface the joins need. A missing object and one of
// another kind both make the cast null and end in the exception, so callers may use the result
// without a check.
IDataClass* LookupDataClass(TClassFieldLookupDefinition* lookup) {
  auto* dataClass = dynamic_cast<IDataClass*>(lookup->DataClassObject());
  if (!dataClass)
    throw EAssertionFailed("LookUp.DataClass object not initialized. Expecting class " + lookup->GetDataClass());
  return dataClass;
}

// Accepts null because a select entry need not carry a class field. System lookups are left out,
// so they get their own column but no lookup columns or joins.
bool IsPlainLookup(TClassField* field) { return field && field->IsLookup() && !field->IsSystem(); }

}  // namespace

// ---- Construction -------------------------------------------------------------------------

TQuery::TQuery() = default;

TQuery::TQuery(ISession* session, const TQueryStorageArray& storages, const std::string& table,
               const std::string& alias, bool checkSecurity, TConditionClock clock)
    : fSession(session), fStorages(storages), fSecurity(checkSecurity), fClock(std::move(clock)) {
  // A query on a bare table records no data class. RootDataClass therefore stays null, no rights
  // or access joins are added, and later values are taken without a check against class fields.
  fCurrentFrom = InternalJoin(table, alias, "");
  fOwnEntries = fFroms->Count();
}

TQuery::TQuery(ISession* session, const TQueryStorageArray& storages, IDataClass* dataClass, const std::string& alias,
               bool checkSecurity, TConditionClock clock)
    : fSession(session), fStorages(storages), fSecurity(checkSecurity), fClock(std::move(clock)) {
  // Comes first, so a memory class is refused before anything of it is recorded.
  CheckDataClass(dataClass);
  fDataClasses.emplace_back(dataClass);
  fDataClassAliases.push_back(alias);
  // A null class has been recorded by now, but it gets no FROM entry, and RootDataClass returns
  // null for it.
  if (!dataClass) return;
  // A custom class brings its own SQL from its definition, so no FROM entries or security joins
  // are built for it.
  if (dataClass->IsCustomClass()) {
    if (TClassDefinitionSQLs* sql = dataClass->GetDefinition()->SQL()) fSql->Assign(sql);
    return;
  }
  fCurrentFrom = InternalJoin(dataClass, alias, "");
  // Taken before the security joins are added, because Delete relies on this count to tell the
  // query's own tables from joined ones. For class C derived from B derived from A it is 3.
  fOwnEntries = fFroms->Count();
  ProcessSecurityAndAccess();
}

TQuery::TQuery(ISession* session, IDataClass* dataClass, const std::string& alias, bool searchArchive,
               bool checkSecurity)
    : TQuery(session, ClassStorages(dataClass, searchArchive), dataClass, alias, checkSecurity) {}

// Lists the primary storage first and then, if asked for, the archives in their own order. A class
// without a primary storage contributes just its archives, and a null class gives an empty list.
TQueryStorageArray TQuery::ClassStorages(IDataClass* dataClass, bool searchArchive) {
  TQueryStorageArray storages;
  if (!dataClass) return storages;
  if (RefPtr<IStorage> primary = dataClass->GetPrimaryStorage()) storages.push_back(primary);
  if (IStorages* archives = searchArchive ? dataClass->GetArchiveStorages() : nullptr)
    for (int32_t i = 0; i < archives->Count(); ++i) storages.push_back(archives->Get(i));
  return storages;
}

TQuery::~TQuery() {
  fParameters = nullptr;
  fTables = nullptr;
  fFroms = nullptr;
  fFields = nullptr;
  // A where root that took ownership holds this query, not the other way round.
  if (fWhere && fWhere->IsQueryOwner())
    fWhere.Detach();
  else
    fWhere = nullptr;
  fGroupBy = nullptr;
  fOrderBy = nullptr;
  fHaving = nullptr;
}

// Published under the JSON keys themselves, so no ISerialization _MapProperty has to rename them.
const TPropertyTable& TQuery::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TQuery::GetSqlObject>("sql"),
      Property<&TQuery::fFields>("fields").ReadOnly(),
      Property<&TQuery::fDistinct>("distinct"),
      Property<&TQuery::fLimit>("limit"),
      Property<&TQuery::fOffset>("offset"),
      Property<&TQuery::fFroms>("from").ReadOnly(),
      Property<&TQuery::fTables>("tables").ReadOnly(),
      Property<&TQuery::GetWhereObject>("where"),
      Property<&TQuery::fOrderBy>("order").ReadOnly(),
      Property<&TQuery::fGroupBy>("group").ReadOnly(),
      Property<&TQuery::GetHavingObject>("having"),
      Property<&TQuery::fSecurity>("security"),
  });
  return table;
}

void TQuery::CheckDataClass(IDataClass* dataClass) {
  // Null passes, since a query may be built without a class.
  if (dataClass && dataClass->IsMemoryClass())
    throw Exception(Format("%s (%s) is a memory data class. Query methods do not support memory data classes.",
                           {dataClass->GetLabel(), dataClass->GetName()}));
}

TQueryFrom* TQuery::InternalJoin(const std::string& table, const std::string& alias, const std::string& joinType) {
  return fFroms->Add(table, alias, joinType);
}

TQueryFrom* TQuery::InternalJoin(IDataClass* dataClass, const std::string& alias, const std::string& joinType) {
  CheckDataClass(dataClass);
  // With alias "x" and class C derived from B derived from A, the entries become x_A with the
  // given join type, then x_B and x_C as inner joins on ID. Without an alias the prefix is empty
  // and the tables go by their own names. The entry of the most derived class is returned and so
  // takes the later On calls.
  const std::string prefix = alias.empty() ? std::string() : alias + "_";
  // Root-most class first, with the given join type; each derived class inner-joined on ID.
  auto process = [&](auto&& self, IDataClass* c) -> TQueryFrom* {
    const std::string name = c->GetName();
    const std::string entryAlias = prefix.empty() ? std::string() : prefix + name;
    RefPtr<IDataClass> base = c->GetBaseClass();
    if (!base) return fFroms->Add(name, entryAlias, joinType);
    // The base goes in first because the condition below names its entry, and in SQL a table must
    // be joined before an ON clause can refer to it.
    self(self, base.get());
    TQueryFrom* from = fFroms->Add(name, entryAlias, "inner join");
    from->Predicates()->On(prefix + base->GetName() + ".ID", prefix + name + ".ID", "");
    return from;
  };
  return process(process, dataClass);
}

void TQuery::ProcessSecurityAndAccess() {
  RefPtr<IDataClass> root = RootDataClass();
  if (!root || fFroms->Count() == 0) return;
  TQueryFrom* first = fFroms->Get(0);
  // Entry 0 is the root-most class table, whose ID the rights, ACL and access joins all refer to.
  const std::string source = first->AliasOrTable();
  std::string granteeID;
  if (fSession)
    if (RefPtr<ISessionGrantee> grantee = fSession->Grantee()) granteeID = grantee->GetID();
  const std::string grantee = QuotedStr(granteeID);
  // These joins only shape what the client asks for; the server enforces the user's rights
  // and access logging itself and must never trust them.
  if (root->HasSecurity()) {
    // With security on, the inner join drops rows that have no rights row for this grantee. With
    // it off, the outer join keeps every row and just makes the ACL columns available.
    if (fSecurity)
      fFroms->Add("V_RIGHTS", "", "inner join")
          ->Predicates()
          ->On("V_RIGHTS.ID", source + ".ID", "")
          ->On("V_RIGHTS.GRANTEE", grantee, "and");
    else
      fFroms->Add("SYS$ACL", "", "left outer join")->Predicates()->On("SYS$ACL.ID", source + ".ID", "");
  }
  if (root->IsMonitoredUserAccess()) {
    // The access table is named after the root-most table: ORDERS gives ORDERS$A. The grantee test
    // belongs in the ON clause; as a where condition it would drop the rows without an access
    // record, which the outer join is there to keep.
    const std::string access = first->Table() + "$A";
    fFroms->Add(access, "", "left outer join")
        ->Predicates()
        ->On(access + ".ID", source + ".ID", "")
        ->On(access + ".ACSUSR", grantee, "and");
  }
}

RefPtr<IDataClass> TQuery::RootDataClass() { return fDataClasses.empty() ? nullptr : fDataClasses.front(); }

// ---- Joins --------------------------------------------------------------------------------

RefPtr<IQuery> TQuery::Join(const std::string& table, const std::string& alias, const std::string& joinType) {
  fCurrentFrom = InternalJoin(table, alias, joinType);
  fCurrentJoinOn = nullptr;  // ON calls after a join extend that join
  fHasJoins = true;
  return Self();
}

RefPtr<IQuery> TQuery::Join(IDataClass* dataClass, const std::string& alias, const std::string& joinType) {
  fDataClasses.emplace_back(dataClass);
  fDataClassAliases.push_back(alias);
  fCurrentJoinOn = nullptr;
  fCurrentFrom = InternalJoin(dataClass, alias, joinType);
  fHasJoins = true;
  return Self();
}

RefPtr<IQuery> TQuery::On(const std::string& left, const std::string& right, const std::string& bind) {
  // The entries made by the constructor do not count as joins, so On is refused on a fresh query
  // even though fCurrentFrom is already set.
  if (!fHasJoins) throw Exception(SOnOnlyAfterJoin);
  // Each side is "table.field", ".field" (no table) or a bare field name.
  for (const std::string* side : {&left, &right})
    if (!IsJoinSideIdentifier(*side))
      throw Exception(Format("Query.on() field %s is not a valid field name", {*side}));
  std::string leftTable, leftField, rightTable, rightField;
  TQueryWhere::SplitField(left, leftTable, leftField);
  TQueryWhere::SplitField(right, rightTable, rightField);
  // The tables are looked up just when both sides name one. With "A.ID" and "ID" neither side is
  // looked up here, so a misspelt table in such a pair is not reported by this call.
  if (!leftTable.empty() && !rightTable.empty()) {
    if (!fFroms->ByAliasOrTable(leftTable))
      throw Exception(Format("Query.on() field %s not found in any of joined classes", {left}));
    if (!fFroms->ByAliasOrTable(rightTable))
      throw Exception(Format("Query.on() field %s not found in any of joined classes", {right}));
  }
  // The first On after a join fetches that join's predicates and later calls extend them. A where,
  // having or bind call in between resets the pointer, but fCurrentFrom stays, so the next On
  // still goes to the last join.
  if (!fCurrentJoinOn) {
    if (!fCurrentFrom) throw Exception(SOnOnlyAfterJoin);
    fCurrentJoinOn = fCurrentFrom->Predicates();
  }
  fCurrentJoinOn->On(left, right, bind);
  return Self();
}

// ---- Where and having ---------------------------------------------------------------------

void TQueryWhere::CheckConditionNames(const std::string& field, const Variant& value, TWhereFlags flags) {
  // An empty field name is let through; any other has to be an identifier.
  if (!field.empty() && !IsFieldIdentifier(field))
    throw Exception(Format("Query.where() field %s is not a valid field name", {field}));
  // With the Field flag the value is itself a column name and must pass the same test as the
  // field. Arrays are exempt, as they have no single name to test.
  if (flags.Contains(TConditionValue::Flag::Field) && !value.IsArray() && !IsFieldIdentifier(value.AsString()))
    throw Exception(Format("Query.where() field %s is not a valid field name", {value.AsString()}));
}

RefPtr<IQuery> TQuery::Where(const std::string& field, TConditionOperator op, const Variant& value,
                             TWhereFlags flags) {
  // The first condition at a level needs no bind, each later one does. Where, SetBind("and"),
  // Where is accepted, while two Where calls in a row throw at the second.
  if (fCurrentWhere->Count() > 0 && fCurrentWhere->NextBind().empty())
    throw Exception("Query.where() is missing a bind and/or/andNot/orNot");
  fCurrentJoinOn = nullptr;
  fCurrentWhere->Where(field, op, value, flags);
  return Self();
}

RefPtr<IQuery> TQuery::Where(ICondition* condition) {
  fCurrentJoinOn = nullptr;
  // A null condition adds nothing, though the call still ends the current run of On calls.
  if (condition) fCurrentWhere->Evaluate(condition);
  return Self();
}

RefPtr<IQuery> TQuery::WhereExists(IQuery* query) {
  fCurrentJoinOn = nullptr;
  fCurrentWhere->WhereExists(query);
  return Self();
}

RefPtr<IQuery> TQuery::OpenBracket() {
  if (fCurrentWhere->Count() > 0 && fCurrentWhere->NextBind().empty())
    throw Exception("Query.openBracket is missing a bind and/or/andNot/orNot");
  // The current node becomes the nested one, so conditions that follow go inside the bracket until
  // CloseBracket moves back out.
  fCurrentWhere = fCurrentWhere->OpenBracket();
  return Self();
}

RefPtr<IQuery> TQuery::OpenBracket(const std::string& field, TConditionOperator op, const Variant& value,
                                   TWhereFlags flags) {
  TQueryWhere::CheckConditionNames(field, value, flags);  // before the bracket is opened
  OpenBracket();
  fCurrentWhere->Where(field, op, value, flags);
  return Self();
}

RefPtr<IQuery> TQuery::CloseBracket() {
  fCurrentWhere = fCurrentWhere->CloseBracket();
  return Self();
}

RefPtr<IQuery> TQuery::SetBind(const char* bind) {
  fCurrentJoinOn = nullptr;
  fCurrentWhere->SetNextBind(bind);
  return Self();
}

RefPtr<IQuery> TQuery::BindAndAdd(const char* bind, const std::string& field, TConditionOperator op,
                                  const Variant& value, TWhereFlags flags) {
  TQueryWhere::CheckConditionNames(field, value, flags);  // the bind stays as it was on refusal
  // The bind has to be in place before the condition is added, as it links that condition to what
  // stands before it.
  SetBind(bind);
  fCurrentWhere->Where(field, op, value, flags);
  return Self();
}

RefPtr<IQuery> TQuery::Not(const std::string& field, TConditionOperator op, const Variant& value,
                           TWhereFlags flags) {
  // At a level that already has conditions, "not" alone would not say how to join the new one;
  // andNot and orNot do that.
  if (fCurrentWhere->Count() > 0) throw Exception("Query.not can be only used for the first condition");
  return BindAndAdd("not", field, op, value, flags);
}

RefPtr<IQuery> TQuery::Having(const std::string& field, TConditionOperator op, const Variant& value,
                              TWhereFlags flags) {
  fCurrentJoinOn = nullptr;
  // Having conditions live in a tree of their own, so the pending bind and the open brackets of
  // the where part do not affect them.
  fHaving->Having(field, op, value, flags);
  return Self();
}

// ---- Grouping, order, paging --------------------------------------------------------------

RefPtr<IQuery> TQuery::GroupBy(const std::string& field) {
  fGroupBy->GroupBy(field);
  return Self();
}

RefPtr<IQuery> TQuery::OrderBy(const std::string& field, const std::string& sort) {
  fOrderBy->OrderBy(field, sort);
  return Self();
}

RefPtr<IQuery> TQuery::OrderBy(ISorting* sorting) {
  // Appends to the order already set and does not replace it; a null sorting adds nothing.
  if (sorting)
    for (int32_t i = 0; i < sorting->Count(); ++i) {
      RefPtr<ISortingItem> item = sorting->Get(i);
      fOrderBy->OrderBy(item->GetField(), item->GetSort());
    }
  return Self();
}

RefPtr<IQuery> TQuery::Limit(int32_t count) {
  fLimit = count;
  return Self();
}

RefPtr<IQuery> TQuery::Offset(int32_t count) {
  fOffset = count;
  return Self();
}

RefPtr<IQueryParameters> TQuery::Parameters() {
  // Created on first use, so code that reads fParameters directly has to expect null in a query
  // that never asked for parameters.
  if (!fParameters) fParameters = New<TQueryParameters>();
  return RefPtr<IQueryParameters>(fParameters.get());
}

// ---- Select list and execution ------------------------------------------------------------

void TQuery::CheckIfExecuted() const {
  if (fExecuted) throw Exception(SExecutedOnce);
}

void TQuery::PrepareSelect(const std::vector<std::string>& fields) {
  for (const std::string& text : fields) {
    std::string table, name, alias;
    // Entries given as text carry no class field. This form therefore adds no lookup joins and
    // does not verify; a column from a lookup table needs its join made by the caller.
    TQuerySelectField::SplitField(text, table, name, alias);
    fFields->Add()->Set(table, name, alias, "");
  }
}

void TQuery::PrepareSelect(const TQuerySelectArray& fields) {
  for (const TQuerySelect& s : fields) {
    fFields->Add()->Set(s.FieldSource, s.FieldName, s.FieldAlias, s.Function);
    // A lookup field brings along the joins its displayed columns are read from, so the caller
    // need not make them.
    if (IsPlainLookup(s.Field)) EnsureLookupJoins(s.Field, s.FieldSource, s.FieldName, s.FieldAlias);
  }
  // Has to follow the loop: before the lookup joins exist, columns selected from those tables
  // would be reported as belonging to no joined class.
  if (fVerifyQuery) Verify();
}

// Serves both select forms; the type of the fields picks the matching PrepareSelect. If preparing
// or reading throws, the query is not marked as executed.
template <class TFields>
TQueryDataArray TQuery::ExecuteSelect(const TFields& fields) {
  CheckIfExecuted();
  PrepareSelect(fields);
  TQueryDataArray result = ReadDataMany();
  fExecuted = true;  // only once the server answered
  return result;
}

// Does the first half of a select, without reading. fExecuted is not set here, so the code that
// carries out the read has to see to that. A false distinct leaves an earlier true in place.
void TQuery::BeginSelect(const TQuerySelectArray& fields, bool distinct) {
  CheckIfExecuted();
  if (distinct) fDistinct = true;
  PrepareSelect(fields);
}

TQueryDataArray TQuery::Select(const std::vector<std::string>& fields) { return ExecuteSelect(fields); }
TQueryDataArray TQuery::Select(const TQuerySelectArray& fields) { return ExecuteSelect(fields); }

TQueryDataArray TQuery::SelectDistinct(const std::vector<std::string>& fields) {
  fDistinct = true;
  return Select(fields);
}

TQueryDataArray TQuery::SelectDistinct(const TQuerySelectArray& fields) {
  fDistinct = true;
  return Select(fields);
}

namespace {
std::vector<TParameterRec> ToArray(IParameters* values) {
  std::vector<TParameterRec> array;
  // Null, or an implementation other than TParameters, gives an empty array.
  if (auto* params = dynamic_cast<TParameters*>(values)) ParametersToArray(params, array);
  return array;
}
}  // namespace

void TQuery::Insert(IParameters* values) {
  CheckIfExecuted();
  Insert(ToArray(values));
}

void TQuery::Insert(const std::vector<TParameterRec>& values) { ExecuteValues(values, true); }

void TQuery::Update(IParameters* values) {
  CheckIfExecuted();
  Update(ToArray(values));
}

void TQuery::Update(const std::vector<TParameterRec>& values) { ExecuteValues(values, false); }

void TQuery::ExecuteValues(const std::vector<TParameterRec>& values, bool insert) {
  CheckIfExecuted();
  // Spreads the values over the target tables before anything is sent, so an unknown field name
  // throws while no data has changed.
  ProcessParameters(values, insert);
  if (insert)
    InsertData();
  else
    UpdateData();
  fExecuted = true;
}

void TQuery::Delete() {
  CheckIfExecuted();
  // Only the query's own table or class hierarchy, derived classes first: never the rights
  // view, the ACL, the access log, lookup tables or tables that callers joined.
  for (int32_t i = fOwnEntries - 1; i >= 0; --i) {
    // With three own entries A, B and C, where C is the most derived, the tables are added as C,
    // B, A. Entries from index 3 on came from security, lookup or caller joins and are never
    // reached.
    TQueryFrom* from = fFroms->Get(i);
    fTables->GetOrAdd(from->Table(), from->Alias());
  }
  DeleteData();
  fExecuted = true;
}

// Needs a data class, as the columns come from its definition. It adds them to this query's own
// field and table lists and does not mark the query as executed.
TSQLs TQuery::SQLs() {
  RefPtr<IDataClass> root = RootDataClass();
  if (!root) throw Exception("Query.SQLs can be called only on data class Query");
  ProcessFields(root.get());
  return ReadSQLs();
}

void TQuery::ProcessParameters(const std::vector<TParameterRec>& values, bool insert) {
  RefPtr<IDataClass> root = RootDataClass();
  if (root) {
    // Each target table goes by the alias its FROM entry has (alias given, "_", table).
    const std::string& rootAlias = fDataClassAliases.front();
    auto target = [&](const std::string& table) {
      return fTables->GetOrAdd(table, rootAlias.empty() ? std::string() : rootAlias + "_" + table);
    };
    // An insert must create a row in each table of the hierarchy, even one that receives no value,
    // because reading inner-joins them on ID and a missing row would hide the object. An update
    // touches just the tables that get a value.
    if (insert) {
      auto addClass = [&](auto&& self, IDataClass* c) -> void {
        if (RefPtr<IDataClass> base = c->GetBaseClass()) self(self, base.get());
        target(c->GetName());
      };
      addClass(addClass, root.get());
    }
    const TParameterRec* key = nullptr;
    // The name is compared without regard to case, so "id" is found too; if several match, the
    // first one counts.
    for (const TParameterRec& v : values)
      if (!key && AsciiSameText(v.Name, "ID")) key = &v;
    for (const TParameterRec& v : values) {
      TClassField* field = FindClassField(root.get(), v.Name);
      if (!field)
        throw Exception(Format("Invalid parameter! Paramemter %s in Query.values(...) does not exists in data class "
                               "%s passed to Query.update(...)",
                               {v.Name, root->GetName()}));
      // The field's source decides the table, so the values of one call can spread over several
      // tables of the hierarchy.
      target(field->GetSource())->AddValue(field->GetName(), v.Value, false);
    }
    // Runs after the values are placed, because by then the list of tables is complete. The key
    // goes to position 0 of each table, so every one of them can address its row.
    if (key)
      for (int32_t i = 0; i < fTables->Count(); ++i) fTables->ByIndex(i)->InsertValue(0, key->Name, key->Value, true);
  } else if (fCurrentFrom) {
    // Without a class there is nothing to check the names against, so they are passed on as given.
    TQueryTable* table = fTables->GetOrAdd(fCurrentFrom->Table(), fCurrentFrom->Alias());
    for (const TParameterRec& v : values) table->AddValue(v.Name, v.Value, false);
  }
  if (fVerifyQuery) Verify();
}

void TQuery::ProcessFields(IDataClass* dataClass) {
  // Base classes go first, so the columns come out from the root of the hierarchy down to the
  // given class.
  if (RefPtr<IDataClass> base = dataClass->GetBaseClass()) ProcessFields(base.get());
  TClassFields* own = dataClass->GetDefinition()->Fields();
  for (int32_t i = 0; own && i < own->Count(); ++i) {
    TClassField* field = own->Get(i);
    if (field->IsCalculated()) continue;
    const std::string source = field->GetSource();
    // A column is identified by source and name together: the same name in two tables gives two
    // entries, while one already selected is not added again.
    if (!fFields->ByName(source, field->GetName())) fFields->Add()->Set(source, field->GetName(), "", "");
    if (IsPlainLookup(field)) EnsureLookupJoins(field, source, field->GetName(), field->GetName());
  }
  TClassFields* normalized = dataClass->GetNormalizedFields();
  for (int32_t i = 0; normalized && i < normalized->Count(); ++i) {
    TClassField* field = normalized->Get(i);
    // Besides references and calculated fields the ID is skipped, in any letter case. The
    // remaining fields are entered with an empty value, since SQLs wants statements and has no
    // data to store.
    if (field->IsReference() || field->IsCalculated() || AsciiSameText(field->GetName(), "ID")) continue;
    fTables->GetOrAdd(field->GetSource(), "")->AddValue(field->GetName(), Variant(), true);
  }
}

// The execution operations of the bare query only fail; the transaction's query sends them.
void TQuery::NotImplemented(const char* operation) const {
  // Names the actual class at run time, so the message shows which derived query lacks the
  // operation.
  throw Exception(std::string("TQuery.") + operation + " is not implemented in " + ClassName());
}

// No return follows the call in these methods, so NotImplemented must always throw. If it came
// back, the ones with a result would run off their end, which is undefined behaviour in C++.
TSQLs TQuery::ReadSQLs() { NotImplemented("ReadSQLs"); }
RefPtr<IData> TQuery::ReadData() { NotImplemented("ReadData"); }
TQueryDataArray TQuery::ReadDataMany() { NotImplemented("ReadDataMany"); }
std::function<TQueryDataArray()> TQuery::PrepareReadDataMany() { NotImplemented("ReadDataMany"); }
void TQuery::UpdateData() { NotImplemented("UpdateData"); }
void TQuery::InsertData() { NotImplemented("InsertData"); }
void TQuery::DeleteData() { NotImplemented("DeleteData"); }
bool TQuery::Exists() { NotImplemented("Exists"); }

// ---- Text form ----------------------------------------------------------------------------

std::string TQuery::ToString() {
  // Registered before the serializer runs, here and in FromString, so either of them can be the
  // first call made.
  RegisterConditionOperatorKeywords();
  return ObjectToString(this, soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON);
}

void TQuery::FromString(const std::string& text, const TQueryStorageArray& storages) {
  RegisterConditionOperatorKeywords();
  StringToObject(text, this, soPreferText | soJSON);
  // The storages are not among the published properties, so the caller supplies them; they are
  // replaced only once the text has been read.
  fStorages = storages;
}

// ---- Lookup joins, select lists, verification ---------------------------------------------

void TQuery::EnsureLookupJoins(TClassField* field, const std::string& fieldSource, const std::string& fieldName,
                               const std::string& fieldAlias) {
  if (!field || !field->IsLookup()) return;
  TClassFieldLookupDefinition* lookup = field->GetLookUp();
  // A lookup that does not go by reference needs no join, since SelectLookup reads its columns
  // from the field's own table.
  if (!lookup || !field->IsLookupByReference()) return;
  const std::string prefix = fieldAlias.empty() ? std::string() : fieldAlias + "_";
  IDataClass* lookupClass = LookupDataClass(lookup);
  TClassField* key = lookupClass->GetNormalizedFields()->ByName(lookup->GetKeyField());
  if (!key)
    throw EAssertionFailed("LookUp key field " + lookup->GetKeyField() + " not found in class " +
                           lookupClass->GetName());
  // A mandatory reference may use an inner join. For an optional one that would lose the rows
  // whose reference is empty, hence the outer join.
  const std::string joinType = field->IsMust() ? "inner join" : "left outer join";
  // For field CUSTOMER of ORDERS with key table CLIENT, the path is ORDERS_CUSTOMER_ and the alias
  // ORDERS_CUSTOMER_CLIENT. Because the field name is part of it, two fields that look up the same
  // table get separate joins.
  const std::string path = fieldSource + "_" + fieldName + "_";
  const std::string keyAlias = path + key->GetSource();
  // Makes the call repeatable: selecting the same lookup twice does not join its table twice.
  if (!fFroms->ByAliasOrTable(keyAlias))
    fFroms->Add(key->GetSource(), keyAlias, joinType)
        ->Predicates()
        ->On(fieldSource + "." + fieldName, keyAlias + "." + key->GetName(), "");
  TClassFields* shown = lookup->GetFields();
  for (int32_t i = 0; shown && i < shown->Count(); ++i) {
    TClassField* f = shown->Get(i);
    const std::string alias = path + f->GetSource();
    // A displayed column in the key's own table gives the alias just joined and needs nothing
    // more. One from another table of the lookup class is tied to the key entry by ID.
    if (!fFroms->ByAliasOrTable(alias))
      fFroms->Add(f->GetSource(), alias, joinType)->Predicates()->On(keyAlias + ".ID", alias + ".ID", "");
    // A displayed column can be a lookup itself; its joins then start from the alias made here, so
    // the path grows with each level.
    if (f->IsLookup() && f->IsLookupByReference()) EnsureLookupJoins(f, alias, f->GetName(), prefix + f->GetName());
  }
}

void TQuery::SelectAll(TQuerySelectArray& list, IDataClass* dataClass, const std::string& sourcePrefix,
                       const std::string& aliasPrefix) {
  if (RefPtr<IDataClass> base = dataClass->GetBaseClass()) SelectAll(list, base.get(), sourcePrefix, aliasPrefix);
  TClassFields* own = dataClass->GetDefinition()->Fields();
  for (int32_t i = 0; own && i < own->Count(); ++i) {
    TClassField* f = own->Get(i);
    if (f->IsCalculated()) continue;
    std::string script = f->GetJavaScriptName();
    // An empty script name stays empty; with the prefix alone it would turn into a name that
    // several fields share.
    if (!aliasPrefix.empty() && !script.empty()) script = aliasPrefix + script;
    const std::string source = sourcePrefix + f->GetSource();
    list.push_back(velmoran::Select(f, source, f->GetName(), aliasPrefix + f->GetName(), script, ""));
    if (IsPlainLookup(f)) {
      // The displayed columns come directly after the lookup field they belong to.
      TQuerySelectArray shown = SelectLookup(f, source, f->GetName(), aliasPrefix + f->GetName());
      list.insert(list.end(), shown.begin(), shown.end());
    }
  }
}

TQuerySelectArray TQuery::SelectLookup(TClassField* field, const std::string& source, const std::string& name,
                                       const std::string& alias) {
  TQuerySelectArray list;
  TClassFieldLookupDefinition* lookup = field->GetLookUp();
  if (!lookup) return list;
  const std::string prefix = alias.empty() ? std::string() : alias + "_";
  // The result is not needed; the call is made for its exception when the lookup class is not
  // initialized.
  LookupDataClass(lookup);
  const bool byReference = field->IsLookupByReference();
  TClassFields* shown = lookup->GetFields();
  for (int32_t i = 0; shown && i < shown->Count(); ++i) {
    TClassField* f = shown->Get(i);
    if (byReference) {
      // Must be built exactly as in EnsureLookupJoins, which names the join; if the two differ,
      // the column refers to a table that is not in the query.
      const std::string joined = source + "_" + name + "_" + f->GetSource();
      list.push_back(velmoran::Select(f, joined, f->GetName(), prefix + f->GetName(), "", ""));
      if (f->IsLookup() && f->IsLookupByReference()) {
        TQuerySelectArray nested = SelectLookup(f, joined, f->GetName(), prefix + f->GetName());
        list.insert(list.end(), nested.begin(), nested.end());
      }
    } else {
      list.push_back(velmoran::Select(f, source, f->GetName(), prefix + f->GetName(), "", ""));
    }
  }
  return list;
}

TClassField* TQuery::FindClassField(IDataClass* dataClass, const std::string& name) {
  // Searches from the given class upwards, so where a derived class and its base both have the
  // name, the derived one is found.
  for (IDataClass* c = dataClass; c;) {
    if (TClassFields* own = c->GetDefinition()->Fields())
      if (TClassField* f = own->ByName(name)) return f;
    RefPtr<IDataClass> base = c->GetBaseClass();
    c = base.get();  // the class chain is held by the root class's references
  }
  return nullptr;
}

void TQuery::VerifyJoins(std::string& messages) {
  for (int32_t i = 0; i < fFroms->Count(); ++i) {
    TQueryFromJoinOn* on = fFroms->Get(i)->Join();
    for (int32_t k = 0; on && k < on->Count(); ++k) {
      // Only right sides are examined. "B.ID" has its dot at 1, so "B" is looked up among the
      // entries; a bare name, or a text with more than one dot, is passed over.
      const std::string& right = on->Get(k)->Right();
      const size_t dot = right.find('.');
      // A side without a table part (".field") names no entry to look for.
      if (dot == std::string::npos || dot == 0 || right.find('.', dot + 1) != std::string::npos) continue;
      if (!fFroms->ByAliasOrTable(right.substr(0, dot)))
        messages += Format("JoinOn(...) join field %s is not found in any of joined class. If this is a lookup "
                           "field, please add it to Select() statement.\r\n",
                           {right});
    }
  }
}

void TQuery::VerifyWhere(std::string& messages) {
  std::string names;
  auto walk = [&](auto&& self, TQueryWhere* node) -> void {
    // Nodes without a table, such as conditions on a bare field name, cannot be checked and pass.
    // The others are gathered over all bracket levels as "A.X, B.Y, ", whose trailing separator is
    // cut off before the message is made.
    if (!node->Table().empty() && !fFroms->ByAliasOrTable(node->Table()))
      names += node->Table() + "." + node->Field() + ", ";
    for (int32_t i = 0; i < node->Count(); ++i) self(self, node->Child(i));
  };
  walk(walk, fWhere.get());
  while (!names.empty() && (names.back() == ' ' || names.back() == ',')) names.pop_back();
  if (!names.empty())
    messages += Format("Query.where(...) field(s) %s are not found in any of joined classes.", {names});
}

void TQuery::VerifySelect(std::string& messages) {
  for (int32_t i = 0; i < fFields->Count(); ++i) {
    TQuerySelectField* f = fFields->ByIndex(i);
    // A column without a table part is accepted, as there is no entry name to compare.
    if (!f->Table().empty() && !fFroms->ByAliasOrTable(f->Table()))
      messages += Format("Query.select(...) field %s.%s is not found in any of joined classes.\r\n",
                         {f->Table(), f->Name()});
  }
}

void TQuery::Verify() {
  // The three checks gather their findings before anything is thrown, so the caller learns of all
  // unknown names at once.
  std::string messages;
  VerifyJoins(messages);
  VerifyWhere(messages);
  VerifySelect(messages);
  if (!messages.empty()) throw Exception(messages);
}

}  // namespace velmoran
