// TApplications: the record list of the data class "SYS$APP". It reads application records
// like any record list, always without the archive and with all fields in every update,
// and localises the labels of applications, folders and web applications.
//
// Threads: one thread at a time, as every record list.
#pragma once

#include <string>

#include "client/application/app/application.h"
#include "client/records/list/data_records.h"

namespace velmoran {

class TApplications : public TDataRecords {
public:
  // The data class given, else the session's "SYS$APP" class; searchArchive is ignored.
  TApplications(TSessionCachesAndSettings* session, IDataClass* dataClass, bool searchArchive = false);

  std::string ObjectType() const override { return "APP"; }
  // Accepts only another TApplications.
  void Assign(TRecords* source) override;
  RefPtr<TRecord> CreateRecord() override;
  RefPtr<TRecords> CreateRecords() override;
  TApplication* GetByID(const std::string& id) const;
  TApplication* GetByName(const std::string& name) const;
  TApplication* First() const;
  TApplication* Get(int32_t index) const;
  // Loads as every list does, then replaces the labels of types "A", "C" and "W" by their
  // localisation (without change flags or events) when the class has a localisation table.
  void Load(IData* data) override;
  // The applications root folder.
  std::string CacheDir() override;

  TSessionCachesAndSettings* Session() const noexcept { return fSession; }
  TApplication* fParent = nullptr;  // the application whose children the list holds; not owned

private:
  TSessionCachesAndSettings* fSession;  // not owned
};

}  // namespace velmoran
