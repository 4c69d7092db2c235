// TPackageClass: one data class of an application package, with the data records the
// package carries for it (or none). Its folder holds "class.xml" (the class's exported
// metadata), "script.js" and "layout.js" (each only when the class has that text) and "data"
// (the exported records, only when the entry has records).
//
// Ownership: the package owns its entries; the entry's back reference to the package is not
// counted. The entry holds its data class and its records.
//
// Threads: one thread at a time.
#pragma once

#include <string>

#include "client/records/list/data_records.h"
#include "common/base/v8_object.h"
#include "common/model/data_class_interface.h"

namespace velmoran {

class TPackage;
class TRecordSession;

inline constexpr const char* IID_IPackageClass = "{8b8dfa0f-6106-4b56-a449-6e24b82dba01}";

class IPackageClass : public virtual IBaseInterface {
public:
  virtual RefPtr<IDataClass> GetDataClass() = 0;
  virtual void SetDataClass(IDataClass* value) = 0;
  // The records the package carries for the class; null when none.
  virtual TDataRecords* GetData() = 0;
  // Takes the records (null drops them).
  virtual void SetData(TDataRecords* value) = 0;
  virtual void Load(const std::string& folder) = 0;
  virtual void Save(const std::string& folder) = 0;
};

class TPackageClass : public Tv8Object, public virtual IPackageClass {
public:
  explicit TPackageClass(TPackage* package);

  RefPtr<IDataClass> GetDataClass() override { return fDataClass; }
  void SetDataClass(IDataClass* value) override { fDataClass = RefPtr<IDataClass>(value); }
  TDataRecords* GetData() override { return fData.get(); }
  void SetData(TDataRecords* value) override { fData = RefPtr<TDataRecords>(value); }
  // Nothing without "class.xml" in the folder; otherwise a new class record of the session
  // (not saved) with its defaults, the exported metadata, the layout code and the script of
  // the folder becomes the entry's class, and its records are read (LoadData).
  void Load(const std::string& folder) override;
  // With "data" in the folder: a new record list of the class, filled by importing "data"
  // (every record created on the server, each in a transaction of its own; the right "fi"),
  // becomes the entry's data. Without it the entry has no data.
  void LoadData(const std::string& folder);
  // Writes the folder (see the top of this file); an earlier "data" goes first. The records
  // are exported with their files (the right "fe").
  void Save(const std::string& folder) override;

  TPackage* Package() const noexcept { return fPackage; }
  // The class's NAME; "" without a class.
  std::string Name();

private:
  TRecordSession& Session() const;

  TPackage* fPackage;  // the owner, not counted
  RefPtr<IDataClass> fDataClass;
  RefPtr<TDataRecords> fData;
};

}  // namespace velmoran
