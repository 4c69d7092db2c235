// The values a storage is added or changed with: its own, then those of its data storage and
// of its file storage. The members stand in the order in which the server receives them
// (communication/catalogue_rows_storages.cpp names their keys). The passwords are as the
// storage record holds them (enciphered).
#pragma once

#include <string>

#include "common/base/types.h"

namespace velmoran {

struct TStorageSettings {
  std::string ID;
  TStorageType Type;
  std::string Name;
  std::string Label;
  std::string Description;
  bool ReplicateGrantees = false;
  bool ReadOnly = false;
  std::string Options;
  std::string DataName, DataHost, DataUser, DataPassword, DataCharset;
  bool DataUTC = false;
  std::string DataDriver;
  std::string FileName, FileHost, FileUser, FilePassword, FileDriver;
};

}  // namespace velmoran
