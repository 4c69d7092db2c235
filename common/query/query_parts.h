// The parts a query is assembled from: the FROM entries with their join predicates, the
// select fields, the order-by and group-by fields, the target tables with their column
// values (inserts, updates, deletes) and the named query parameters.
//
// Ownership: every part keeps a plain (not counted) back reference to its owner; owners
// hold their parts through counted references or an owning TInterfacedObjectList. Every
// list is written as a bare JSON array of its items, in list order; the JSON keys are the
// property names of the tables below. Name lookups ignore the case of ASCII letters and
// answer the first match in list order, or null.
//
// Threads: a query and its parts are used by one thread at a time (callers that share a query
// bracket their use with IQueryReader::Lock / Unlock).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "common/base/base_interface.h"
#include "common/base/types.h"
#include "common/base/v8_object.h"
#include "common/base/variant.h"
#include "common/containers/interfaced_object_list.h"
#include "common/model/data_class_interface.h"
#include "common/query/query_part_interfaces.h"
#include "common/serialization/published_properties.h"
#include "common/serialization/serialization_context.h"

namespace velmoran {

class TClassField;
class TQuery;
class IQuery;

// True for a field reference that is safe to send, since the server builds SQL from it:
// letters, digits, "_" and "$", with at most one "table." prefix, neither part empty.
bool IsFieldIdentifier(const std::string& text);
// True for a side of a join condition: a field reference as above, or "." and a field name
// (a field without its table).
bool IsJoinSideIdentifier(const std::string& text);

// A list part: an owning list of items that know their owner, written as a bare array, with
// the Count of its reader interface. Each list's ByIndex (Get for the predicates) overrides
// the reader's with a covariant result: code that holds the list gets the part's class, code
// that holds the reader gets the part's reader.
template <class Item, class Owner, class Reader>
class TQueryPartList : public virtual IListSerialization, public virtual Reader {
public:
  explicit TQueryPartList(Owner* owner) : fOwner(owner) {}
  int32_t Count() override { return fList.Count(); }
  void Clear() override { fList.Clear(); }
  TObject* _Add() override { return Append(); }
  TObject* _Items(int32_t index) override { return fList.Get(index); }
  bool _IsSimpleList() override { return true; }

protected:
  Item* Part(int32_t index) const { return fList.Get(index); }
  Item* Append() { return fList.AddSelf(New<Item>(fOwner)); }
  Item* Find(const std::function<bool(Item*)>& match) const {
    for (int32_t i = 0; i < fList.Count(); ++i)
      if (match(fList.Get(i))) return fList.Get(i);
    return nullptr;
  }

  Owner* fOwner;  // not counted
  TInterfacedObjectList<Item> fList;
};

// ---- FROM entries -------------------------------------------------------------------------

class TQueryFromJoinOn;

class TQueryFromJoinOnPredicate : public TInterfacedObject,
                                  public virtual IPublished,
                                  public virtual IQueryFromJoinOnPredicateReader,
                                  public virtual IQueryFromJoinOnPredicate {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  explicit TQueryFromJoinOnPredicate(TQueryFromJoinOn* owner) : fJoinOn(owner) {}
  std::string Bind() override { return fBind; }
  std::string Left() override { return fLeft; }
  std::string Right() override { return fRight; }

private:
  friend class TQueryFromJoinOn;
  [[maybe_unused]] TQueryFromJoinOn* fJoinOn;  // not counted
  std::string fBind;
  std::string fLeft;
  std::string fRight;
};

class TQueryFrom;

// The ON predicates of one FROM entry. Each call appends one predicate and answers the
// list, so calls chain.
class TQueryFromJoinOn : public TInterfacedObject,
                         public TQueryPartList<TQueryFromJoinOnPredicate, TQueryFromJoinOn, IQueryFromJoinOnReader>,
                         public virtual IQueryFromJoinOn {
public:
  explicit TQueryFromJoinOn(TQueryFrom* from) : TQueryPartList(this), fFrom(from) {}
  TQueryFromJoinOnPredicate* Get(int32_t index) override { return Part(index); }
  TQueryFromJoinOn* On(const std::string& left, const std::string& right, const std::string& bind) override;
  TQueryFromJoinOn* Not(const std::string& left, const std::string& right) override {
    return On(left, right, "not");
  }
  TQueryFromJoinOn* And(const std::string& left, const std::string& right) override {
    return On(left, right, "and");
  }
  TQueryFromJoinOn* AndNot(const std::string& left, const std::string& right) override {
    return On(left, right, "and not");
  }
  TQueryFromJoinOn* Or(const std::string& left, const std::string& right) override { return On(left, right, "or"); }
  TQueryFromJoinOn* OrNot(const std::string& left, const std::string& right) override {
    return On(left, right, "or not");
  }

private:
  [[maybe_unused]] TQueryFrom* fFrom;  // not counted
};

class TQueryFroms;

class TQueryFrom : public Tv8Object,
                   public virtual IPublished,
                   public virtual IQueryFromReader,
                   public virtual IQueryFrom {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  explicit TQueryFrom(TQueryFroms* owner);

  std::string Table() override { return fTable; }
  std::string Alias() override { return fAlias; }
  std::string JoinType() override { return fJoinType; }
  // The predicate list; null for an entry without join type (the first of a query).
  TQueryFromJoinOn* Join() override { return fJoinType.empty() ? nullptr : fJoinOn.get(); }
  // The predicate list whatever the join type.
  TQueryFromJoinOn* Predicates() const { return fJoinOn.get(); }
  // The alias when set, else the table name: the name by which the query knows the entry.
  const std::string& AliasOrTable() const { return fAlias.empty() ? fTable : fAlias; }
  // Appends a predicate; refused on an entry without join type.
  TQueryFromJoinOn* JoinOn(const std::string& left, const std::string& right, const std::string& bind);

private:
  friend class TQueryFroms;
  [[maybe_unused]] TQueryFroms* fFroms;  // not counted
  std::string fTable;
  std::string fAlias;
  std::string fJoinType;
  RefPtr<TQueryFromJoinOn> fJoinOn;  // created with the entry, never replaced
};

class TQueryFroms : public TInterfacedObject,
                    public TQueryPartList<TQueryFrom, TQueryFroms, IQueryFromsReader>,
                    public virtual IQueryFroms {
public:
  explicit TQueryFroms(TQuery* query) : TQueryPartList(this), fQuery(query) {}
  TQuery* Query() const { return fQuery; }
  TQueryFrom* ByIndex(int32_t index) override { return Part(index); }
  TQueryFrom* Add(const std::string& table, const std::string& alias, const std::string& joinType);
  TQueryFrom* Get(int32_t index) const { return Part(index); }
  TQueryFrom* ByAlias(const std::string& alias) const;
  TQueryFrom* ByTable(const std::string& table) const;
  // The entry known by that name (AliasOrTable): the test by which a name is joined.
  TQueryFrom* ByAliasOrTable(const std::string& name) const;
  void Swap(int32_t index1, int32_t index2);

private:
  TQuery* fQuery;  // not counted
};

// ---- Select fields ------------------------------------------------------------------------

class TQuerySelectFields;

class TQuerySelectField : public TInterfacedObject,
                          public virtual IPublished,
                          public virtual IQuerySelectFieldReader,
                          public virtual IQuerySelectField {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  explicit TQuerySelectField(TQuerySelectFields* owner) : fParent(owner) {}

  std::string Table() override { return fTable; }
  std::string Name() override { return fName; }
  std::string Alias() override { return fAlias; }
  std::string Aggregate() override { return fAggregate; }
  void Set(const std::string& table, const std::string& name, const std::string& alias,
           const std::string& aggregate);

  // Splits "table.field as alias" into its three parts (each may come out empty).
  static void SplitField(const std::string& text, std::string& table, std::string& field, std::string& alias);

private:
  static bool IsAliasStored(TObject* self);
  [[maybe_unused]] TQuerySelectFields* fParent;  // not counted
  std::string fTable;
  std::string fName;
  std::string fAlias;
  std::string fAggregate;
};

class TQuerySelectFields : public Tv8Object,
                           public TQueryPartList<TQuerySelectField, TQuerySelectFields, IQuerySelectFieldsReader>,
                           public virtual IQuerySelectFields {
public:
  explicit TQuerySelectFields(TQuery* query) : TQueryPartList(this), fQuery(query) {}
  TQuerySelectField* ByIndex(int32_t index) override { return Part(index); }
  TQuerySelectField* Add() { return Append(); }
  TQuerySelectField* ByName(const std::string& source, const std::string& name) const;

private:
  [[maybe_unused]] TQuery* fQuery;  // not counted
};

// ---- Order by, group by -------------------------------------------------------------------

class TQueryOrderBy;

class TQueryOrderByField : public TInterfacedObject,
                           public virtual IPublished,
                           public virtual IQueryOrderByFieldReader,
                           public virtual IQueryOrderByField {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  explicit TQueryOrderByField(TQueryOrderBy* owner) : fOrderBy(owner) {}
  std::string Field() override { return fField; }
  std::string Sort() override { return fSort; }

private:
  friend class TQueryOrderBy;
  [[maybe_unused]] TQueryOrderBy* fOrderBy;  // not counted
  std::string fField;
  std::string fSort;
};

class TQueryOrderBy : public Tv8Object,
                      public TQueryPartList<TQueryOrderByField, TQueryOrderBy, IQueryOrderByReader>,
                      public virtual IQueryOrderBy {
public:
  explicit TQueryOrderBy(TQuery* query) : TQueryPartList(this), fQuery(query) {}
  TQueryOrderByField* ByIndex(int32_t index) override { return Part(index); }
  // Appends the field with its direction; the owning query, so that building chains.
  RefPtr<IQuery> OrderBy(const std::string& field, const std::string& sort);

private:
  TQuery* fQuery;  // not counted
};

class TQueryGroupBy;

class TQueryGroupByField : public TInterfacedObject,
                           public virtual IPublished,
                           public virtual IQueryGroupByFieldReader,
                           public virtual IQueryGroupByField {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  explicit TQueryGroupByField(TQueryGroupBy* owner) : fGroupBy(owner) {}
  std::string Field() override { return fField; }

private:
  friend class TQueryGroupBy;
  [[maybe_unused]] TQueryGroupBy* fGroupBy;  // not counted
  std::string fField;
};

class TQueryGroupBy : public Tv8Object,
                      public TQueryPartList<TQueryGroupByField, TQueryGroupBy, IQueryGroupByReader>,
                      public virtual IQueryGroupBy {
public:
  explicit TQueryGroupBy(TQuery* query) : TQueryPartList(this), fQuery(query) {}
  TQueryGroupByField* ByIndex(int32_t index) override { return Part(index); }
  // Appends the field; the owning query, so that building chains.
  RefPtr<IQuery> GroupBy(const std::string& field);

private:
  TQuery* fQuery;  // not counted
};

// ---- Target tables and their values -------------------------------------------------------

class TQueryValues;

class TQueryValue : public TInterfacedObject,
                    public virtual IPublished,
                    public virtual IQueryValueReader,
                    public virtual IQueryValue {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  explicit TQueryValue(TQueryValues* owner) : fValues(owner) {}
  std::string Name() override { return fName; }
  Variant Value() override { return fValue; }
  const Variant* PValue() override { return &fValue; }

private:
  friend class TQueryValues;
  [[maybe_unused]] TQueryValues* fValues;  // not counted
  std::string fName;
  Variant fValue;
};

class TQueryTable;

class TQueryValues : public TInterfacedObject,
                     public TQueryPartList<TQueryValue, TQueryValues, IQueryValuesReader>,
                     public virtual IQueryValues {
public:
  explicit TQueryValues(TQueryTable* table) : TQueryPartList(this), fTable(table) {}
  TQueryValue* ByIndex(int32_t index) override { return Part(index); }
  // With updateExisting, a value of that name (first match) takes the new value in place;
  // otherwise a new value is appended.
  TQueryValue* Add(const std::string& name, const Variant& value, bool updateExisting);
  // With updateExisting, a value of that name moves to position and takes the new value;
  // otherwise a new value is inserted there.
  TQueryValue* Insert(int32_t position, const std::string& name, const Variant& value, bool updateExisting);
  TQueryValue* ByName(const std::string& name) override;

private:
  [[maybe_unused]] TQueryTable* fTable;  // not counted
};

class TQueryTables;

class TQueryTable : public TInterfacedObject,
                    public virtual IPublished,
                    public virtual IQueryTableReader,
                    public virtual IQueryTable {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  explicit TQueryTable(TQueryTables* owner);

  std::string Table() override { return fTable; }
  std::string Alias() override { return fAlias; }
  TQueryValues* Values() override { return fValues.get(); }
  TQueryValues* ValueList() const { return fValues.get(); }
  TQueryValue* AddValue(const std::string& name, const Variant& value, bool updateExisting) {
    return fValues->Add(name, value, updateExisting);
  }
  TQueryValue* InsertValue(int32_t position, const std::string& name, const Variant& value, bool updateExisting) {
    return fValues->Insert(position, name, value, updateExisting);
  }

private:
  friend class TQueryTables;
  [[maybe_unused]] TQueryTables* fTables;  // not counted
  std::string fTable;
  std::string fAlias;
  RefPtr<TQueryValues> fValues;
};

class TQueryTables : public TInterfacedObject,
                     public TQueryPartList<TQueryTable, TQueryTables, IQueryTablesReader>,
                     public virtual IQueryTables {
public:
  explicit TQueryTables(TQuery* query) : TQueryPartList(this), fQuery(query) {}
  TQueryTable* ByIndex(int32_t index) override { return Part(index); }
  TQueryTable* Add(const std::string& name, const std::string& alias);
  // The first table whose name and alias both match.
  TQueryTable* Get(const std::string& name, const std::string& alias) const;
  TQueryTable* GetOrAdd(const std::string& name, const std::string& alias);

private:
  [[maybe_unused]] TQuery* fQuery;  // not counted
};

// ---- Named parameters ---------------------------------------------------------------------

class IQueryParameter;

// What changed on a parameter.
enum class TQueryParameterChangeKind : uint8_t { Value = 2, Operator = 3 };
using TQueryParameterChange = std::function<void(IQueryParameter* parameter, TQueryParameterChangeKind kind)>;

class IQueryParameter : public virtual IBaseInterface {
public:
  virtual std::string Name() = 0;
  virtual RefPtr<IDataClass> DataClass() = 0;
  virtual TClassField* Field() = 0;
  virtual TConditionOperator Operator() = 0;
  virtual Variant Value() = 0;
  virtual const Variant* PValue() = 0;
  virtual Variant Values() = 0;
  // Registers the handler under the target (once per target); no handler removes it.
  virtual void OnChange(void* target, TQueryParameterChange handler) = 0;
};

// A named value that where nodes can be bound to; bound nodes follow its changes.
class TQueryParameter : public Tv8Object, public virtual IQueryParameter {
public:
  TQueryParameter(const std::string& name, TConditionOperator op, const Variant& value,
                  IDataClass* dataClass = nullptr, TClassField* field = nullptr, const Variant& values = {});

  std::string Name() override { return fName; }
  RefPtr<IDataClass> DataClass() override { return fDataClass; }
  TClassField* Field() override { return fField; }
  TConditionOperator Operator() override { return fOperator; }
  Variant Value() override { return fValue; }
  const Variant* PValue() override { return &fValue; }
  Variant Values() override { return fValues; }
  void OnChange(void* target, TQueryParameterChange handler) override;

  void SetName(const std::string& value) { fName = value; }
  void SetDataClass(IDataClass* value) { fDataClass = value; }
  void SetField(TClassField* value) { fField = value; }
  // Notifies a value change even when the value is the same.
  void SetValue(const Variant& value);
  // Notifies only when the operator differs.
  void SetOperator(TConditionOperator value);

private:
  void Notify(TQueryParameterChangeKind kind);

  std::string fName;
  Variant fValue;
  Variant fValues;
  RefPtr<IDataClass> fDataClass;
  TClassField* fField = nullptr;  // not owned
  TConditionOperator fOperator = coEqual;
  std::map<void*, TQueryParameterChange> fOnChange;
};

class IQueryParameters : public virtual IBaseInterface {
public:
  virtual void Add(IQueryParameter* parameter) = 0;
  virtual RefPtr<IQueryParameter> AddSelf(IQueryParameter* parameter) = 0;
  virtual int32_t Count() = 0;
  virtual RefPtr<IQueryParameter> ByIndex(int32_t index) = 0;
  virtual RefPtr<IQueryParameter> ByName(const std::string& name) = 0;
};

class TQueryParameters : public Tv8Object, public virtual IQueryParameters {
public:
  void Add(IQueryParameter* parameter) override;
  RefPtr<IQueryParameter> AddSelf(IQueryParameter* parameter) override;
  int32_t Count() override { return fList.Count(); }
  RefPtr<IQueryParameter> ByIndex(int32_t index) override { return RefPtr<IQueryParameter>(fList.Get(index)); }
  RefPtr<IQueryParameter> ByName(const std::string& name) override;

private:
  TInterfacedObjectList<TQueryParameter> fList;
};

}  // namespace velmoran
