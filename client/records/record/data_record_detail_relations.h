// TDataRecordDetailRelations: a record's relations to the lists of its detail records,
// as far as saving the record reads them: whether each is master-dependent and its list
// (null until the list exists). The relation's rule, data class and label belong to the
// relation itself and grow on top of this.
//
// Counted; the record holds one reference. One thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/records/contracts/data_record_list.h"
#include "common/base/interfaced_object.h"

namespace velmoran {

class TDataRecordDetailRelation : public TInterfacedObject {
public:
  TDataRecordDetailRelation(std::string name, bool masterDependent, IDataRecordList* details)
      : fName(std::move(name)), fMasterDependent(masterDependent), fDetails(details) {}

  const std::string& Name() const noexcept { return fName; }
  bool IsMasterDependent() const noexcept { return fMasterDependent; }
  // The detail list; null while it does not exist.
  IDataRecordList* Details() const noexcept { return fDetails.get(); }
  void SetDetails(IDataRecordList* details) { fDetails = details; }

private:
  std::string fName;
  bool fMasterDependent;
  RefPtr<IDataRecordList> fDetails;
};

class TDataRecordDetailRelations : public TInterfacedObject {
public:
  int32_t Count() const noexcept { return static_cast<int32_t>(fList.size()); }
  // An index outside the list raises EListError.
  TDataRecordDetailRelation* Get(int32_t index) const;
  TDataRecordDetailRelation* Add(RefPtr<TDataRecordDetailRelation> relation);
  void Clear() { fList.clear(); }

private:
  std::vector<RefPtr<TDataRecordDetailRelation>> fList;
};

}  // namespace velmoran
