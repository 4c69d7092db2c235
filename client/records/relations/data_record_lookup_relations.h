// The lookup relations of a data record, one per lookup field, made on the first request
// for the field:
//
//   TDataRecordLookupRelation: which record the field points at (LookupRecord: found in
//     the relation's list or read from the server by the key, then held), which records
//     may be chosen (LookupRecords, list lookups: what the owner's script function
//     "lookupData" answers, else the relation's list, filtered by the lookup's rule, with
//     the default-value record first), which query searches for them (LookupQuery, search
//     and master lookups: what the owner's script function "lookupQuery" answers, else a
//     query of the looked-up class built from the rule, relation_lookup_query.cpp), and
//     which record is offered first (the default-value record, read once per field
//     definition and cached there). The owner's script functions are looked for once, on
//     the first call that needs them.
//   TDataRecordLookupRelations: the relations of one record, by field.
//
// Ownership: counted. The owner record holds the set, the set its relations, a relation
// its looked-up record (one reference) besides what every relation holds, except when the
// looked-up record is the owner itself or the owner's master: then the relation finds it
// through the owner each time; the lookup field
// belongs to the class definition and is not counted.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "client/records/relations/data_record_detail_relations.h"
#include "common/model/class_fields.h"
#include "common/query/query_interfaces.h"

namespace velmoran {

class Tv8Callable;
class TDataClass;

class TDataRecordLookupRelation : public TDataRecordRelation, public virtual IDataRecordLookupRelation {
public:
  explicit TDataRecordLookupRelation(TDataRecord* ownerRecord);
  ~TDataRecordLookupRelation() override;

  TClassField* LookupField() const noexcept { return fLookupField; }
  void SetLookupField(TClassField* value) noexcept { fLookupField = value; }
  bool IsListLookup() const { return fLookupField && fLookupField->IsListLookup(); }
  bool IsSearchLookup() const { return fLookupField && fLookupField->IsSearchLookup(); }
  bool IsMasterLookup() const { return fLookupField && fLookupField->IsMasterLookup(); }
  // The lookup's class is "SYS$DATA": the key may name a record of any class.
  bool IsDataLink() const;
  // The selectable records of a list lookup: the owner's script function "lookupData"
  // called with the field's name (its list becomes the relation's), else the relation's
  // list; null for other kinds.
  TDataRecords* LookupRecords();
  // The search query of a search or master lookup: the owner's script function
  // "lookupQuery" called with the field's name, else a query of the looked-up class with
  // the rule (the owner's values put in) or, without a rule, an "or" of equalities on the
  // class's Search fields, each value-less parameter turned into a query parameter. Null
  // for other kinds, and when the query cannot be built: the reason goes to the session's
  // error report (no script class of the looked-up class, or nothing to search by).
  RefPtr<IQuery> LookupQuery();
  // Turns the value-less parameters of the condition's value items (depth first) into
  // query parameters of the query, named after the looked-up class's field of the item
  // (its label; " From" / " To" for a range, else the position, when the item has more
  // than one), and puts each into its condition parameter's value.
  static void ProcesRuleParams(ICondition* condition, IQuery* query, TDataClass* lookedUp);
  // The looked-up record, found or read on first demand; null when the owner's field is
  // empty or nothing matches.
  TDataRecord* GetLookupRecord();
  // Holds the record (null: none); the owner's field stays as it is.
  void SetLookupRecord(TDataRecord* value);
  // The record held now, without finding or reading one.
  TDataRecord* HeldRecord() const;

private:
  // The record the relation points at without holding it: the owner itself or the owner's
  // master (which holds the owner through its detail list), so that no reference cycle
  // keeps them alive.
  enum class TUncounted : uint8_t { None, Owner, Master };
  TDataRecord* UncountedRecord() const;

  // The owner's script function of that name; null when the property is not set. Raises
  // when it holds something else or the owner cannot reach its script object.
  RefPtr<Tv8Callable> OwnerScriptFunction(const char* name);
  // The query of the lookup's rule for the looked-up class (steps after the script class).
  RefPtr<IQuery> BuildLookupQuery(TDataClass& lookedUp, Tv8Object* scriptDataClass);

  TClassField* fLookupField = nullptr;  // not counted
  RefPtr<TRecord> fLookupRecord;        // a TDataRecord
  TUncounted fUncounted = TUncounted::None;
  RefPtr<Tv8Callable> fLookupRecordsFunc;
  bool fLookupRecordsFuncCheck = false;
  RefPtr<Tv8Callable> fLookupQueryFunc;
  bool fLookupQueryFuncCheck = false;
};

class TDataRecordLookupRelations : public TInterfacedObject, public virtual IDataRecordRelations {
public:
  explicit TDataRecordLookupRelations(TDataRecord* ownerRecord) : fOwnerRecord(ownerRecord) {}

  int32_t Count() const noexcept { return static_cast<int32_t>(fRelations.size()); }
  // The field's relation, made when the field is a lookup field and has none yet; null
  // for no field or another kind of field.
  TDataRecordLookupRelation* Get(TClassField* lookupField);
  // The relation of the owner's field of that name (ASCII case ignored); null when none.
  TDataRecordLookupRelation* Get(const std::string& name);
  TDataRecordLookupRelation* Add(TClassField* lookupField);
  void Clear() { fRelations.clear(); }
  // The relations of the source's fields with the records the source holds; the set
  // itself as source fails an assertion; null changes nothing.
  void CopyLookupRecords(TDataRecordLookupRelations* source);

private:
  TDataRecord* fOwnerRecord;  // not counted
  std::vector<std::pair<TClassField*, RefPtr<TDataRecordLookupRelation>>> fRelations;
};

}  // namespace velmoran
