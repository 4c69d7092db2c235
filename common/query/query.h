// TQuery, the query object of the system, with its where tree (TQueryWhere).
//
// Scripts and the data layer build a query; the transaction's query of the communication
// session derives from TQuery, overrides the seven execution operations and sends the
// query as JSON, which the server turns into SQL. A query that starts from a data class
// gets the tables of the class hierarchy joined on the key field "ID", and the rights and
// access-log tables; callers join further classes and raw tables with their ON
// predicates. A query is built, then executed once.
//
// Where tree: a node is a condition, a bracket whose children form a parenthesised group,
// or an exists node holding a sub-query; every node carries the bind that joins it to the
// node before it. Values bound to a query parameter follow the parameter's changes.
//
// Outside input: field names of join predicates and where conditions are checked as
// identifiers (letters, digits, "_", "$", one optional "table." prefix) and refused
// otherwise; values always travel as values, never inside a text the server reads as SQL.
//
// Threads: not synchronised; Lock / Unlock let callers that share one query bracket
// their use. PrepareReadDataMany takes the request on the query's thread, so that another
// thread sends it without touching the query.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <functional>
#include <string>
#include <vector>

#include "common/model/class_definition.h"
#include "common/model/condition.h"
#include "common/query/query_interfaces.h"
#include "common/query/query_parts.h"

namespace velmoran {

class ISession;

class TQueryWhere : public Tv8Object,
                    public virtual IWhereReader,
                    public virtual IQueryWhere,
                    public virtual IListSerialization,
                    public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  TQueryWhere(TQuery* query, TQueryWhere* parent, bool isRoot = false);
  ~TQueryWhere() override;

  // Building: the bind words set the pending bind of this level, which every later child
  // of the level gets until another one is set.
  TQueryWhere* Not() override { fNextBind = "not"; return this; }
  TQueryWhere* And() override { fNextBind = "and"; return this; }
  TQueryWhere* AndNot() override { fNextBind = "and not"; return this; }
  TQueryWhere* Or() override { fNextBind = "or"; return this; }
  TQueryWhere* OrNot() override { fNextBind = "or not"; return this; }
  void SetNextBind(const std::string& bind) { fNextBind = bind; }
  // Appends a bracket child and answers it: the level to fill next.
  TQueryWhere* OpenBracket() override;
  // The parent; refused at a root.
  TQueryWhere* CloseBracket() override;
  // Appends a condition child, bound to a query parameter when the value holds one, with
  // relative-date operators turned into their bounds.
  TQueryWhere* Where(const std::string& field, TConditionOperator op, const Variant& value,
                     TWhereFlags flags) override;
  // As Where, without parameter binding and relative dates.
  TQueryWhere* Having(const std::string& field, TConditionOperator op, const Variant& value,
                      TWhereFlags flags) override;
  // Appends an exists node holding the query (a TQuery); refused without one.
  TQueryWhere* WhereExists(IQuery* query) override;
  // Pours a saved condition into this level.
  void Evaluate(ICondition* condition);

  TQuery* Query() const { return fQuery; }
  TQueryWhere* Parent() const { return fParent; }
  const std::string& NextBind() const { return fNextBind; }
  // The node holds its query (the query then leaves this root alone when it goes).
  void TakeQueryOwnership();
  bool IsQueryOwner() const { return fQueryOwner; }
  TQuery* ExistsQuery() const { return fExists; }
  bool IsExistsOwner() const { return fExistsOwner; }

  // Refuses a field name (or a value naming a field) that is no identifier.
  static void CheckConditionNames(const std::string& field, const Variant& value, TWhereFlags flags);
  // Splits "table.field" at the first "."; no "." gives an empty table.
  static void SplitField(const std::string& text, std::string& table, std::string& field);

  // IWhereReader
  std::string Table() override { return fTable; }
  std::string Field() override { return fField; }
  TConditionOperator Condition() override { return fCondition; }
  Variant Value() override { return fValue; }
  const Variant* PValue() override { return &fValue; }
  std::string Bind() override { return fBind; }
  bool IsValueCaseInsensitive() override { return fValueFlags.Contains(TConditionValue::Flag::CaseInsensitive); }
  bool IsValueFieldName() override { return fValueFlags.Contains(TConditionValue::Flag::Field); }
  bool IsSubWhere() override { return fParent != nullptr; }
  int32_t Count() override { return static_cast<int32_t>(fList.size()); }
  RefPtr<IWhereReader> ByIndex(int32_t index) override { return RefPtr<IWhereReader>(Child(index)); }
  RefPtr<IQueryReader> Exists() override;
  TQueryWhere* Child(int32_t index) const { return fList.at(static_cast<size_t>(index)).get(); }

  // IListSerialization
  TObject* _Add() override;
  TObject* _Items(int32_t index) override { return Child(index); }
  void Clear() override { fList.clear(); }
  bool _IsSimpleList() override { return fIsRootWhere; }

private:
  TQueryWhere* AddCondition(const std::string& field, TConditionOperator op, const Variant& value,
                            TWhereFlags flags, bool bindAndRelative);
  TQueryWhere* ApplyBind(const std::string& bind);
  void BindParameter(TQueryParameter* parameter);
  void UnbindParameter();
  bool GetHasExists() const { return fExists != nullptr; }
  void SetHasExists(bool value);
  TObject* GetExistsObject() const;

  TQuery* fQuery;               // counted only while fQueryOwner
  bool fQueryOwner = false;
  TQueryWhere* fParent;         // not counted
  TQueryWhere* Append(TQueryWhere* child);
  std::vector<RefPtr<TQueryWhere>> fList;  // the children, one reference each
  TQuery* fExists = nullptr;    // counted only while fExistsOwner
  bool fExistsOwner = false;
  std::string fTable;
  std::string fField;
  Variant fValue;
  TWhereFlags fValueFlags;
  std::string fNextBind;
  std::string fBind;
  TConditionOperator fCondition = coEqual;
  RefPtr<TQueryParameter> fQueryParameter;
  bool fIsRootWhere;
};

class TQuery : public Tv8Object,
               public virtual IQueryReader,
               public virtual IQuery,
               public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  // The bare query.
  TQuery();
  // A query on a raw table, without data class. `clock` dates the relative-date conditions
  // (empty: the system clock); an exists sub-query takes its owner's.
  TQuery(ISession* session, const TQueryStorageArray& storages, const std::string& table, const std::string& alias,
         bool checkSecurity, TConditionClock clock = {});
  // A query rooted at a data class.
  TQuery(ISession* session, const TQueryStorageArray& storages, IDataClass* dataClass, const std::string& alias,
         bool checkSecurity, TConditionClock clock = {});
  // A query rooted at a data class, run against the class's primary storage followed, with
  // searchArchive, by each of its archive storages.
  TQuery(ISession* session, IDataClass* dataClass, const std::string& alias, bool searchArchive, bool checkSecurity);
  // The storages that constructor runs against.
  static TQueryStorageArray ClassStorages(IDataClass* dataClass, bool searchArchive);
  ~TQuery() override;

  // Refuses memory classes.
  static void CheckDataClass(IDataClass* dataClass);

  // --- Joins
  RefPtr<IQuery> Join(const std::string& table, const std::string& alias, const std::string& joinType) override;
  RefPtr<IQuery> Join(IDataClass* dataClass, const std::string& alias, const std::string& joinType) override;
  RefPtr<IQuery> On(const std::string& left, const std::string& right, const std::string& bind) override;
  RefPtr<IQuery> On(const std::string& left, const std::string& right) override { return On(left, right, ""); }
  RefPtr<IQuery> NotOn(const std::string& left, const std::string& right) override { return On(left, right, "not"); }
  RefPtr<IQuery> AndOn(const std::string& left, const std::string& right) override { return On(left, right, "and"); }
  RefPtr<IQuery> AndNotOn(const std::string& left, const std::string& right) override {
    return On(left, right, "and not");
  }
  RefPtr<IQuery> OrOn(const std::string& left, const std::string& right) override { return On(left, right, "or"); }
  RefPtr<IQuery> OrNotOn(const std::string& left, const std::string& right) override {
    return On(left, right, "or not");
  }

  // --- Where and having
  RefPtr<IQuery> Where(const std::string& field, TConditionOperator op, const Variant& value,
                       TWhereFlags flags = {}) override;
  RefPtr<IQuery> Where(ICondition* condition) override;
  RefPtr<IQuery> WhereExists(IQuery* query) override;
  RefPtr<IQuery> OpenBracket() override;
  RefPtr<IQuery> OpenBracket(const std::string& field, TConditionOperator op, const Variant& value,
                             TWhereFlags flags = {}) override;
  RefPtr<IQuery> CloseBracket() override;
  RefPtr<IQuery> Not() override { return SetBind("not"); }
  RefPtr<IQuery> Not(const std::string& field, TConditionOperator op, const Variant& value,
                     TWhereFlags flags = {}) override;
  RefPtr<IQuery> And() override { return SetBind("and"); }
  RefPtr<IQuery> And(const std::string& field, TConditionOperator op, const Variant& value,
                     TWhereFlags flags = {}) override {
    return BindAndAdd("and", field, op, value, flags);
  }
  RefPtr<IQuery> AndNot() override { return SetBind("and not"); }
  RefPtr<IQuery> AndNot(const std::string& field, TConditionOperator op, const Variant& value,
                        TWhereFlags flags = {}) override {
    return BindAndAdd("and not", field, op, value, flags);
  }
  RefPtr<IQuery> Or() override { return SetBind("or"); }
  RefPtr<IQuery> Or(const std::string& field, TConditionOperator op, const Variant& value,
                    TWhereFlags flags = {}) override {
    return BindAndAdd("or", field, op, value, flags);
  }
  RefPtr<IQuery> OrNot() override { return SetBind("or not"); }
  RefPtr<IQuery> OrNot(const std::string& field, TConditionOperator op, const Variant& value,
                       TWhereFlags flags = {}) override {
    return BindAndAdd("or not", field, op, value, flags);
  }
  RefPtr<IQuery> Having(const std::string& field, TConditionOperator op, const Variant& value,
                        TWhereFlags flags = {}) override;

  // --- Grouping, order, paging
  RefPtr<IQuery> GroupBy(const std::string& field) override;
  RefPtr<IQuery> OrderBy(const std::string& field, const std::string& sort) override;
  RefPtr<IQuery> OrderBy(ISorting* sorting) override;
  RefPtr<IQuery> Limit(int32_t count) override;
  RefPtr<IQuery> Offset(int32_t count) override;

  // --- Select list and execution
  void PrepareSelect(const std::vector<std::string>& fields) override;
  void PrepareSelect(const TQuerySelectArray& fields) override;
  TQueryDataArray Select(const std::vector<std::string>& fields) override;
  TQueryDataArray Select(const TQuerySelectArray& fields) override;
  TQueryDataArray SelectDistinct(const std::vector<std::string>& fields) override;
  TQueryDataArray SelectDistinct(const TQuerySelectArray& fields) override;
  void Insert(IParameters* values) override;
  void Insert(const std::vector<TParameterRec>& values) override;
  void Update(IParameters* values) override;
  void Update(const std::vector<TParameterRec>& values) override;
  void Delete() override;
  TSQLs SQLs() override;

  TSQLs ReadSQLs() override;
  RefPtr<IData> ReadData() override;
  TQueryDataArray ReadDataMany() override;
  // ReadDataMany in two steps, for a caller that sends on another thread: called on the thread
  // that owns the query, it takes the request as data (a copy of the query and the storages'
  // names); the function it answers sends that request alone and touches this query no more,
  // so the query may change while it runs.
  virtual std::function<TQueryDataArray()> PrepareReadDataMany();
  // A select in steps, for a caller that reads (ReadDataMany) elsewhere in between, on another
  // thread: BeginSelect raises for an executed query and adds the select list (distinct: a
  // distinct select); EndSelect, once the server answered, makes the query executed. Nothing
  // else may use the query between the two.
  void BeginSelect(const TQuerySelectArray& fields, bool distinct);
  void EndSelect() noexcept { fExecuted = true; }
  void UpdateData() override;
  void InsertData() override;
  void DeleteData() override;
  bool Exists() override;

  TQueryStorageArray Storages() override { return fStorages; }
  void FromString(const std::string& text, const TQueryStorageArray& storages) override;
  std::string ToString() override;
  RefPtr<IDataClass> RootDataClass() override;
  std::vector<RefPtr<IDataClass>> DataClasses() override { return fDataClasses; }
  RefPtr<IQueryParameters> Parameters() override;

  // --- IQueryReader
  void Lock() override { fLock.lock(); }
  void Unlock() override { fLock.unlock(); }
  TClassDefinitionSQLs* Sql() override { return fSql.get(); }
  bool Distinct() override { return fDistinct; }
  TQuerySelectFields* Fields() override { return fFields.get(); }
  TQueryTables* Tables() override { return fTables.get(); }
  TQueryFroms* From() override { return fFroms.get(); }
  RefPtr<IWhereReader> Where() override { return RefPtr<IWhereReader>(fWhere.get()); }
  RefPtr<IWhereReader> Having() override { return RefPtr<IWhereReader>(fHaving.get()); }
  TQueryGroupBy* GroupBy() override { return fGroupBy.get(); }
  TQueryOrderBy* OrderBy() override { return fOrderBy.get(); }
  int32_t Limit() override { return fLimit; }
  int32_t Offset() override { return fOffset; }
  std::string KeyField() override { return "ID"; }

  // --- Further state
  TQueryWhere* WhereRoot() const { return fWhere.get(); }
  TQueryWhere* HavingRoot() const { return fHaving.get(); }
  TQuery* OwnerQuery() const { return fQuery; }
  bool IsSubQuery() const { return fQuery != nullptr; }
  bool HasJoins() const { return fHasJoins; }
  bool HasDataClasssJoins() const { return fDataClasses.size() > 1; }
  bool IsExecuted() const { return fExecuted; }
  bool Security() const { return fSecurity; }
  const TConditionClock& ConditionClock() const { return fClock; }
  void SetVerifyQuery(bool value) { fVerifyQuery = value; }
  const std::vector<std::string>& DataClassAliases() const { return fDataClassAliases; }
  void CheckIfExecuted() const;

  // --- Script side: the `__class` object of the root class (set by whoever makes the query
  // for a script; the select of scripts requires it), and the field list that `update`
  // collects for `values`, with the kind of statement it completes (3: update; 0: none).
  Tv8Object* JSDataClass() const { return fJSDataClass.get(); }
  void SetJSDataClass(Tv8Object* value) { fJSDataClass = value; }
  IParameters* JSParameters() const { return fJSParameters.get(); }
  void SetJSParameters(IParameters* value) { fJSParameters = value; }
  int32_t JSFlags() const { return fJSFlags; }
  void SetJSFlags(int32_t value) { fJSFlags = value; }

  // Lookup joins, select lists and verification.
  void EnsureLookupJoins(TClassField* field, const std::string& fieldSource, const std::string& fieldName,
                         const std::string& fieldAlias);
  static void SelectAll(TQuerySelectArray& list, IDataClass* dataClass, const std::string& sourcePrefix,
                        const std::string& aliasPrefix);
  static TQuerySelectArray SelectLookup(TClassField* field, const std::string& source, const std::string& name,
                                        const std::string& alias);
  static TClassField* FindClassField(IDataClass* dataClass, const std::string& name);
  // Each adds its messages to the list; Verify raises them together.
  void VerifyJoins(std::string& messages);
  void VerifyWhere(std::string& messages);
  void VerifySelect(std::string& messages);

protected:
  // Appends a FROM entry, or the entries of a class hierarchy (answering the class's own).
  TQueryFrom* InternalJoin(const std::string& table, const std::string& alias, const std::string& joinType);
  TQueryFrom* InternalJoin(IDataClass* dataClass, const std::string& alias, const std::string& joinType);

private:
  friend class TQueryWhere;
  void ProcessSecurityAndAccess();
  RefPtr<IQuery> Self() { return RefPtr<IQuery>(static_cast<IQuery*>(this)); }
  RefPtr<IQuery> SetBind(const char* bind);
  RefPtr<IQuery> BindAndAdd(const char* bind, const std::string& field, TConditionOperator op, const Variant& value,
                            TWhereFlags flags);
  template <class TFields>
  TQueryDataArray ExecuteSelect(const TFields& fields);
  void ExecuteValues(const std::vector<TParameterRec>& values, bool insert);
  void ProcessParameters(const std::vector<TParameterRec>& values, bool insert);
  void ProcessFields(IDataClass* dataClass);
  void Verify();
  [[noreturn]] void NotImplemented(const char* operation) const;
  TClassDefinitionSQLs* GetSqlObject() const { return fSql.get(); }
  TObject* GetWhereObject() const { return fWhere.get(); }
  TObject* GetHavingObject() const { return fHaving.get(); }

  TQuery* fQuery = nullptr;  // the owning query of an exists sub-query; not counted
  RefPtr<ISession> fSession;
  std::unique_ptr<TClassDefinitionSQLs> fSql = std::make_unique<TClassDefinitionSQLs>();
  bool fDistinct = false;
  RefPtr<TQuerySelectFields> fFields{New<TQuerySelectFields>(this)};
  RefPtr<TQueryFroms> fFroms{New<TQueryFroms>(this)};
  RefPtr<TQueryWhere> fWhere{New<TQueryWhere>(this, nullptr, true)};
  RefPtr<TQueryGroupBy> fGroupBy{New<TQueryGroupBy>(this)};
  RefPtr<TQueryOrderBy> fOrderBy{New<TQueryOrderBy>(this)};
  RefPtr<TQueryWhere> fHaving{New<TQueryWhere>(this, nullptr, false)};
  int32_t fLimit = 0;
  int32_t fOffset = 0;
  TQueryStorageArray fStorages;
  bool fHasJoins = false;
  std::vector<RefPtr<IDataClass>> fDataClasses;
  std::vector<std::string> fDataClassAliases;
  RefPtr<TQueryTables> fTables{New<TQueryTables>(this)};
  bool fVerifyQuery = false;
  RefPtr<TQueryParameters> fParameters;
  bool fSecurity = true;
  TConditionClock fClock;
  TQueryFrom* fCurrentFrom = nullptr;          // into fFroms
  TQueryFromJoinOn* fCurrentJoinOn = nullptr;  // into fFroms
  TQueryWhere* fCurrentWhere = fWhere.get();   // into the where tree
  // How many leading FROM entries belong to the query's own table or class hierarchy:
  // the only tables a delete targets.
  int32_t fOwnEntries = 0;
  // Recursive (its holder may lock it again), so it carries no capability for the compiler's
  // thread-safety analysis, which has no re-entrant one.
  std::recursive_mutex fLock;
  bool fExecuted = false;
  RefPtr<Tv8Object> fJSDataClass;
  RefPtr<IParameters> fJSParameters;
  int32_t fJSFlags = 0;
};

}  // namespace velmoran
