// Search queries: the definition of a saved search (client/records/searches/search.h) is a
// tree of queries. TSearchQueries is one level of it, a collection of TSearchQuery items;
// the top level belongs to the search, every lower level to the query above it.
//
// A query names one data class (by name, resolved through the session's class list on first
// use) and carries a condition, a sorting, a grouping, a having condition, a limit, an
// offset, a distinct switch, an archive switch and its own sub-queries.
//
// Stored form: the JSON text (UTF-8) of the top level, a bare array of query objects with
// the keys "Type", "ID", "Name", "Label", "DataClassName", "SearchArchive", "Condition",
// "SubQueries", "MaxRecordCount", "Limit", "Offset", "Sorting", "Grouping",
// "HavingCondition", "Distinct" in that order; defaults (type qtNormal, empty texts, false,
// 0) and empty lists are left out. "MaxRecordCount" and "Limit" both carry the limit.
//
// Running: a top-level query opens a record list of its class with its condition, limit,
// sorting and archive switch. Grouping, having condition, offset and distinct switch are
// stored with the query and not applied to the list (the record read has no place for
// them). A query whose data class cannot be resolved refuses to run with EClientError.
//
// Modified marks travel upwards only: a change of a query marks its level, the level's
// parent query, that query's level and so on; nothing is marked while a level loads.
//
// Ownership: the levels are not counted (TOrvCollection); a query owns its condition,
// sorting, grouping, sub-query level and record list. The session is not owned and
// outlives the tree.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/records/contracts/record_session.h"
#include "client/records/list/data_records.h"
#include "common/model/class_fields.h"
#include "common/model/condition.h"
#include "common/model/grouping.h"
#include "common/model/sorting.h"
#include "common/query/storage_interface.h"
#include "common/serialization/orv_collection.h"

namespace velmoran {

enum TSearchQueryType : uint8_t { qtNormal = 0, qtSubqry = 1, qtDetailSubqry = 2 };
VELMORAN_ENUM_NAMES(TSearchQueryType, "qtNormal", "qtSubqry", "qtDetailSubqry");

class TSearch;
class TSearchQueries;
class TSearchQuery;

// A handler called with a query of a level before or after it runs.
using TSearchQueryExecuteEvent = std::function<void(TSearchQuery*)>;

class TSearchQuery : public TOrvCollectionItem, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  // A query of the level: a new lower-case identifier, the name "Query<n>" (n the item's
  // running number in the level), no data class, type qtNormal, limit 0.
  explicit TSearchQuery(TCollection* collection);
  // A query without level; only the collection's sort makes these.
  explicit TSearchQuery(TObject* parent);
  // A query of its own, without level, on the session of the class, given the class
  // (SetDataClass). A null class fails the assertion "Cannot create SearchQuery without a
  // data class!".
  explicit TSearchQuery(IDataClass* dataClass);
  ~TSearchQuery() override;

  // --- Values (a setter marks the query modified only when the value differs)
  const std::string& ID() const noexcept { return fID; }
  std::string GetName() const { return fName; }
  void SetName(std::string value);
  std::string GetLabel() const { return fLabel; }
  void SetLabel(std::string value);
  std::string GetDataClassName() const { return fDataClassName; }
  // Forgets the resolved class, clears the sub-queries and marks the query modified.
  void SetDataClassName(std::string value);
  TSearchQueryType GetType() const noexcept { return fType; }
  void SetType(TSearchQueryType value) { fType = value; }
  bool GetSearchArchive() const { return fSearchArchive; }
  void SetSearchArchive(bool value);
  int32_t GetLimit() const { return fLimit; }
  void SetLimit(int32_t value);
  int32_t GetOffset() const { return fOffset; }
  void SetOffset(int32_t value);
  bool GetDistinct() const { return fDistinct; }
  void SetDistinct(bool value);
  std::string GetHavingCondition() const { return fHavingCondition; }
  void SetHavingCondition(std::string value);
  // The query's own objects; any change of them marks the query modified.
  TCondition* GetQueryCondition() const noexcept { return fCondition.get(); }
  TSorting* GetSorting() const noexcept { return fSorting.get(); }
  TGrouping* GetGrouping() const noexcept { return fGrouping.get(); }
  // Copy the given one into the query's own; always mark the query modified.
  void SetSorting(ISorting* value);
  void SetGrouping(IGrouping* value);

  // --- Data class
  // The resolved class; looked up by NAME (exact) in the session's class list while none
  // is resolved; null when it cannot be resolved.
  IDataClass* GetDataClass();
  // The class's definition; null while the class cannot be resolved.
  TClassDefinition* GetDataClassDefinition();
  bool GetReadOnly() { return GetDataClass() == nullptr; }
  // Clears the sub-queries; null forgets the class and its name. Another class clears the
  // query (limit 5000), takes the class's name as name and its label as label, relabels a
  // search labelled "New Search" that is in edit (top-level queries only) and builds the
  // default condition: one item per searchable field that is no system field.
  void SetDataClass(IDataClass* dataClass);

  // --- Tree
  TSearchQueries* GetQueries() const noexcept;
  TSearchQuery* GetParentQuery() const noexcept;
  bool GetIsRoot() const noexcept { return GetParentQuery() == nullptr; }
  TSearch* GetSearch() const noexcept;
  TRecordSession* Session() const noexcept;
  // The record-list class the query runs with: its own when set, else its search's, else the
  // plain TDataRecords (a query keeps to its own, not to its data class's).
  TDataRecordsClass GetDataRecordsClass() const noexcept;
  void SetDataRecordsClass(TDataRecordsClass value) noexcept { fDataRecordsClass = value; }
  bool GetLoading() const noexcept;
  bool GetHasSubQueries() const noexcept;
  // Made on first use with this query as parent.
  TSearchQueries* GetSubQueries() const;
  // The label of a top-level query; below, the parent's path, "/" and the label.
  std::string GetDisplayPath() const;

  // The result fields: copies of the class's normalized fields that show in the result or
  // in the search, in field order, named after the class; made on first use and kept until
  // Clear. Null while the data class cannot be resolved.
  TClassFields* GetQueryFields();

  // --- Values still needed before the query can run
  bool GetConditionNeedsValue() { return fCondition->ConditionNeedsValue(); }
  bool GetVisibleConditionNeedsValue() { return fCondition->VisibleConditionNeedsValue(); }
  bool GetMustConditionNeedsValue() { return fCondition->MustConditionNeedsValue(); }
  // EClientError (esWarning) "A required field in the view condition is missing (<label>)!"
  // (also with an empty label) for this query, then its sub-queries in order.
  void CheckMustConditionNeedsValue();

  // --- Running
  // The list of the last run; null before. Sub and detail queries never get one and raise.
  TDataRecords* GetRecords() const;
  // Top-level queries only: makes the list (InitQueryRecords), checks the must values,
  // clears the list's cache when asked and opens it. Nothing while it runs already.
  void Execute(bool clearCache);
  // A new list of the class with the query's name, label, limit, condition, sorting and
  // archive switch; EClientError when the data class cannot be resolved.
  void InitQueryRecords();
  // Drops the result (and those of the sub-queries), unless the query runs.
  void ClearResults();
  // Drops the result, empties the condition and the sub-queries, forgets the resolved
  // class (the name stays), limit 5000.
  void Clear();
  // Takes ID, name, label, type, class name, condition, sorting, grouping, having
  // condition, limit, offset, distinct switch and the sub-queries of another query; not
  // the archive switch or the record-list class. EConvertError for another source.
  void Assign(TPersistent* source) override;

  // Passes the mark to the query's level (none without level).
  void SetModified(bool value);

private:
  void Changed() { SetModified(true); }
  void CreateDefaultCondition();

  std::string fID;
  std::string fName;
  std::string fLabel;
  std::string fDataClassName;
  bool fSearchArchive = false;
  TSearchQueryType fType = qtNormal;
  mutable std::unique_ptr<TSearchQueries> fSubQueries;
  bool fExecuting = false;
  RefPtr<TCondition> fCondition;
  RefPtr<TSorting> fSorting;
  RefPtr<TGrouping> fGrouping;
  std::string fHavingCondition;
  int32_t fOffset = 0;
  int32_t fLimit = 0;
  bool fDistinct = false;
  RefPtr<TDataRecords> fRecords;
  RefPtr<IDataClass> fDataClass;
  std::unique_ptr<TClassFields> fQueryFields;
  TDataRecordsClass fDataRecordsClass = nullptr;
  TRecordSession* fSession = nullptr;  // a query without level: its class's; not owned
};

class TSearchQueries : public TOrvCollection<TSearchQuery> {
public:
  // An empty level of the session (not owned), for the search (null: none) and below the
  // parent query (null: the top level).
  TSearchQueries(TRecordSession* session, TSearch* search, TSearchQuery* parentQuery = nullptr);
  ~TSearchQueries() override;

  TRecordSession* Session() const noexcept { return fSession; }
  TSearch* Search() const noexcept { return fSearch; }
  TSearchQuery* ParentQuery() const noexcept { return fParentQuery; }

  // A new query of the class (EAssertionFailed "Data class is not set to a query in
  // (Queries.Add...)!" for null): qtSubqry below a parent query, else qtNormal. The storage
  // is taken and not used: a query searches the storages its class gives it.
  TSearchQuery* Add(IDataClass* dataClass, IStorage* storage = nullptr);
  // The class named so (exact) in the session's class list; an unknown name fails as null.
  TSearchQuery* Add(const std::string& dataClassName, IStorage* storage = nullptr);
  // Null when none. Class names exact; IDs and names without regard to ASCII case.
  TSearchQuery* GetByDataClassName(const std::string& name) const;
  TSearchQuery* GetByDataClassName(IDataClass* dataClass) const;
  TSearchQuery* GetByID(const std::string& id) const;
  TSearchQuery* GetByName(const std::string& name) const;

  bool IsModified() const noexcept { return fIsModified; }
  // Ignored while this level or one above loads; otherwise sets the mark and passes it up.
  void SetModified(bool value);
  // This level, or the level of its parent query (and so on), loads.
  bool GetLoading() const noexcept;
  bool Executing() const noexcept { return fExecuting; }

  // Reads the level (replacing its queries); afterwards, also on failure, the level is not
  // loading and not modified. An empty stream empties the level.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream);
  std::string ToJSON();
  // The clear handler, then every query goes. Hides the collection's own Clear, which the
  // serializer's read and Assign use and which calls no handler.
  void Clear();
  void ClearResults();
  // Another level: this level's queries go (without the clear handler) and every query of
  // the source is copied into a new query of this level. Any other source, or null, fails
  // as the base's Assign does.
  void Assign(TPersistent* source) override;
  void CheckMustConditionNeedsValue();
  // Checks every query's must values first, then runs the queries in order between the
  // before- and after-execute handlers. Nothing while the level runs already.
  void Execute();

  // Called with each query before, respectively after, it runs; with the level before it
  // is emptied (also when it goes); with the level when it goes, before it is emptied. A
  // handler's failure while the level goes is dropped.
  void SetOnBeforeQueryExecute(TSearchQueryExecuteEvent handler) { fOnBeforeQueryExecute = std::move(handler); }
  void SetOnAfterQueryExecute(TSearchQueryExecuteEvent handler) { fOnAfterQueryExecute = std::move(handler); }
  void SetOnClear(TNotifyEvent handler) { fOnClear = std::move(handler); }
  void SetOnDestroy(TNotifyEvent handler) { fOnDestroy = std::move(handler); }

private:
  TSearchQueryExecuteEvent fOnBeforeQueryExecute;
  TSearchQueryExecuteEvent fOnAfterQueryExecute;
  TNotifyEvent fOnClear;
  TNotifyEvent fOnDestroy;
  TSearchQuery* fParentQuery;  // not owned
  TSearch* fSearch;            // not owned
  bool fIsModified = false;
  bool fLoading = false;
  bool fExecuting = false;
  TRecordSession* fSession;  // not owned
  int32_t fNextNumber = 0;   // the running number of the next query

  friend class TSearchQuery;
};

}  // namespace velmoran
