// A record list and its record for the tests of the base list, its streams and its
// benchmark: hooks that refuse chosen rows on loading and saving and that log what they
// are told, and a field list of ID, NAME (text), CODE (integer) and PARENT (text).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "common/base/var_utils.h"
#include "common/model/records.h"
#include "support/class_model_helpers.h"

namespace velmoran::test {

class TListRecord : public TRecord {
public:
  using TRecord::TRecord;
  using TRecord::StoreStatus;  // sets a status without events, as loading does
  RefPtr<TRecord> CreateRecord() override { return New<TListRecord>(Session(), __Fields(), nullptr); }
  std::string ObjectType() const override { return "TEST"; }
  std::string KeyField() const override { return "ID"; }
  void BeforeDelete(bool& allowDelete, bool& keepDeleted) override {
    allowDelete = AllowDelete;
    keepDeleted = KeepDeleted;
  }

  bool AllowDelete = true;
  bool KeepDeleted = false;
};

class TTestRecords : public TRecords {
public:
  using TRecords::TRecords;
  RefPtr<TRecords> CreateRecords() override { return New<TTestRecords>(Session(), __Fields()); }
  RefPtr<TRecord> CreateRecord() override { return New<TListRecord>(Session(), __Fields(), this); }
  std::string ObjectType() const override { return "TEST"; }
  std::string KeyField() const override { return "ID"; }
  void OnLoadingRecord(const std::string& source, int32_t index, bool& load) override {
    Loading.push_back(source + ":" + std::to_string(index));
    load = !RefuseLoading.contains(index);
  }
  void OnSavingRecord(int32_t index, TRecord* record, bool& save) override {
    save = !RefuseSaving.contains(V2Str(record->GetID()));
  }

  std::set<int32_t> RefuseLoading;      // row or element indices
  std::set<std::string> RefuseSaving;   // record ids
  std::vector<std::string> Loading;     // "<source>:<index>" as OnLoadingRecord was told
};

// ID, NAME (text), CODE (integer), PARENT (text).
struct ListFields {
  TClassFields list;
  ListFields() {
    AddDataField(list, "ID");
    AddDataField(list, "NAME");
    AddDataField(list, "CODE", dtInteger);
    AddDataField(list, "PARENT");
  }
};

// A record appended with the values given (texts for ID, NAME and PARENT).
inline RefPtr<TRecord> AddRow(TRecords& list, const std::string& id, const std::string& name, int32_t code,
                              const std::string& parent = {}) {
  RefPtr<TRecord> record = list.Add();
  record->SetValueByName("ID", Variant(id));
  record->SetValueByName("NAME", Variant(name));
  record->SetValueByName("CODE", Variant(code));
  if (!parent.empty()) record->SetValueByName("PARENT", Variant(parent));
  return record;
}

// The ids of the active records in order, joined by ",".
inline std::string Ids(const TRecords& list) {
  std::string text;
  for (int32_t k = 0; k < list.Count(); ++k) text += (k ? "," : "") + V2Str(list.Get(k)->GetID());
  return text;
}

}  // namespace velmoran::test
