// IMasterRecordRelation: what a data record list asks of the relation that makes it a
// detail or lookup list of a record (the record relations implement it).
#pragma once

#include <string>

#include "common/base/interfaced_object.h"
#include "common/model/condition.h"

namespace velmoran {

class TDataRecord;

// What a list asks of the relation that makes it a detail or lookup list of a record (the
// record relations implement it). The relation outlives its list's use of it: the owner
// record holds the relation, the relation holds the list.
class IMasterRecordRelation {
public:
  // The record the relation belongs to (not counted).
  virtual TDataRecord* OwnerRecord() = 0;
  // The list's records are saved and deleted with their master.
  virtual bool IsMasterDependent() = 0;
  // A lookup relation (of a lookup field), rather than a detail relation.
  virtual bool IsLookup() = 0;
  virtual std::string Label() = 0;
  // The unprocessed rule; null when the relation has none.
  virtual RefPtr<ICondition> Rule() = 0;
  // The list's condition holds the processed rule; the list clears it when it closes.
  virtual bool RuleCalculated() = 0;
  virtual void SetRuleCalculated(bool value) = 0;
  // Writes the rule, with the owner's values, into the list's condition and sorting.
  virtual void CheckRule() = 0;
  // A lookup relation's record shown first in the list; null without one.
  virtual TDataRecord* DefaultValueRecord() = 0;

protected:
  ~IMasterRecordRelation() = default;
};

}  // namespace velmoran
