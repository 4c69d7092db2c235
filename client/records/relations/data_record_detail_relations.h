// The relations of a data record to lists of related records:
//
//   TDataRecordRelation: one record (the owner) tied to a list of records of another data
//     class, filtered by a rule whose reference items take the owner's field values and
//     ordered by a sorting. The list is made on the first Records() call; when it opens it
//     asks the relation to compute its condition (CheckRule): a copy of the rule with the
//     owner's current values put into the reference items (ProcesRule). Closing the list
//     makes the next opening compute it again.
//   TDataRecordDetailRelation: a master-detail relation; its list opens on Records() as
//     soon as the owner is stored, and is saved with it (ApplyChanges).
//   TDataRecordDetailRelations: a record's detail relations in the order of the class's
//     master-detail dependencies.
//
// A relation can also stand on a list that its maker gives (the name, whether it is
// master-dependent, the list): it then neither makes nor opens a list of its own.
//
// The relations are declared here, beside the record that holds them; their list work
// lives with the record lists (client/records/relations).
//
// Ownership: counted. The owner record holds its relation set, the set its relations, a
// relation its rule, sorting, data class and list; the relation does not count its owner
// record, and the list does not count the relation (a relation that goes away unhooks
// its list).
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/records/contracts/data_record_list.h"
#include "client/records/contracts/data_record_relation_interfaces.h"
#include "client/records/contracts/master_record_relation.h"
#include "common/base/interfaced_object.h"
#include "common/base/types.h"
#include "common/model/condition.h"
#include "common/model/data_class_interface.h"
#include "common/model/records.h"
#include "common/model/sorting.h"

namespace velmoran {

class TDataRecord;
class TDataRecords;

class TDataRecordRelation : public TInterfacedObject, public IMasterRecordRelation, public virtual IDataRecordRelation {
public:
  using DependencyType = TDataClassTypes::DependencyType;

  // Master-detail, empty rule and sorting, index 0, no data class, no list.
  explicit TDataRecordRelation(TDataRecord* ownerRecord);
  // Unhooks the list (when one was made) from the relation, then releases it.
  ~TDataRecordRelation() override;

  // --- IMasterRecordRelation ------------------------------------------------------------
  TDataRecord* OwnerRecord() override { return fOwnerRecord; }
  bool IsMasterDependent() override { return fType == DependencyType::MasterDetailDependency; }
  bool IsLookup() override { return fType == DependencyType::LookupDependency; }
  std::string Label() override { return fLabel; }
  RefPtr<ICondition> Rule() override;
  bool RuleCalculated() override { return fRuleCalculated; }
  void SetRuleCalculated(bool value) override { fRuleCalculated = value; }
  // The list's condition: a copy of the rule with the owner's values; the list's sorting:
  // the relation's. Nothing while the list does not exist.
  void CheckRule() override;
  TDataRecord* DefaultValueRecord() override { return fDefaultValueRecord; }

  // --- Building ---------------------------------------------------------------------------
  DependencyType Type() const noexcept { return fType; }
  void SetType(DependencyType value) noexcept { fType = value; }
  IDataClass* DataClass() const noexcept { return fDataClass.get(); }
  void SetDataClass(IDataClass* value) { fDataClass = value; }
  const std::string& Name() const noexcept { return fName; }
  void SetName(const std::string& value) { fName = value; }
  void SetLabel(const std::string& value) { fLabel = value; }
  int32_t Index() const noexcept { return fIndex; }
  void SetIndex(int32_t value) noexcept { fIndex = value; }
  // Not counted: the lookup definition that cached it holds it.
  void SetDefaultValueRecord(TDataRecord* value) noexcept { fDefaultValueRecord = value; }
  // Copies the condition into the relation's own rule; a null rule fails an assertion.
  void SetRule(ICondition* rule);
  RefPtr<ISorting> Sort();
  void SetSort(ISorting* sorting);
  // Adds a sort item for the field, or gives the field's item that order.
  void SetSort(const std::string& fieldName, const std::string& order);

  // --- The list ---------------------------------------------------------------------------
  // The related list, made on the first call (not opened here).
  virtual TDataRecords* Records();
  bool RecordsCreated() const noexcept { return fRecords != nullptr || fGivenList != nullptr; }
  // The list as the owner record sees it; null while it does not exist.
  IDataRecordList* Details() const;
  // The list's ApplyChanges when it exists.
  void ApplyChanges();
  // Puts the owner's values into the reference items of the condition, in place; a
  // reference to a field the owner lacks is reported and keeps its text.
  void ProcesRule(ICondition* condition);
  // Whether an owner value that the list's condition took differs from the owner's value
  // now; false while nothing was computed.
  bool IsRuleModified();

protected:
  // A relation on a list that its maker gives.
  TDataRecordRelation(std::string name, bool masterDependent, IDataRecordList* list);
  // Makes the list (Records' first call) through the related class's list maker.
  TDataRecords* MakeRecords();

  TDataRecord* fOwnerRecord;  // not counted
  int32_t fIndex = 0;
  DependencyType fType = DependencyType::MasterDetailDependency;
  RefPtr<IDataClass> fDataClass;
  std::string fName;
  std::string fLabel;
  bool fRuleCalculated = false;
  RefPtr<TCondition> fRule;
  RefPtr<TSorting> fSort;
  RefPtr<TRecords> fRecords;                // the list made by the relation
  RefPtr<IDataRecordList> fGivenList;       // the list its maker gave
  TDataRecord* fDefaultValueRecord = nullptr;  // not counted
  // The owner's values that the last CheckRule put into the list's condition, by field.
  std::vector<std::pair<int32_t, Variant>> fSubstituted;
};

class TDataRecordDetailRelation : public TDataRecordRelation, public virtual IDataRecordDetailRelation {
public:
  explicit TDataRecordDetailRelation(TDataRecord* ownerRecord) : TDataRecordRelation(ownerRecord) {}
  // A relation on a given list (see the header comment).
  TDataRecordDetailRelation(std::string name, bool masterDependent, IDataRecordList* details)
      : TDataRecordRelation(std::move(name), masterDependent, details) {}

  // The base Records; the list opens when the owner is stored and it is not open yet.
  TDataRecords* Records() override;
  // This relation's list becomes a copy of the source's (see TDataRecordDetailRelations).
  void CopyDetailRecords(TDataRecordDetailRelation* source);
  // The list and, below each of its records, every detail list, made and opened.
  void Expand();
};

class TDataRecordDetailRelations : public TInterfacedObject, public virtual IDataRecordRelations {
public:
  using DependencyType = TDataClassTypes::DependencyType;

  explicit TDataRecordDetailRelations(TDataRecord* ownerRecord = nullptr) : fOwnerRecord(ownerRecord) {}

  int32_t Count() const noexcept { return static_cast<int32_t>(fList.size()); }
  // An index outside the list raises EListError.
  TDataRecordDetailRelation* Get(int32_t index) const;
  // The first relation of that name, ASCII case ignored; null when none.
  TDataRecordDetailRelation* Get(const std::string& name) const;
  // The first relation whose data class has that name, ASCII case ignored; null when none.
  TDataRecordDetailRelation* GetByDataClassName(const std::string& dataClassName) const;
  // A new relation of the owner with copies of the rule and sorting (null: none), at the
  // end; its index is its position.
  TDataRecordDetailRelation* Add(DependencyType type, IDataClass* dataClass, const std::string& name,
                                 const std::string& label, ICondition* rule, ISorting* sort);
  TDataRecordDetailRelation* Add(RefPtr<TDataRecordDetailRelation> relation);
  void Clear() { fList.clear(); }
  // Relation i copies the detail list of the source's relation i; the counts must match.
  // Without a source each list that exists ends empty.
  void CopyDetailRecords(TDataRecordDetailRelations* source);

private:
  TDataRecord* fOwnerRecord;  // not counted
  std::vector<RefPtr<TDataRecordDetailRelation>> fList;
};

}  // namespace velmoran
