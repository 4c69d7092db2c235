// The field lists of storage records: the storages' own list, read from "storages.fields"
// next to the program, and the process-wide list of attachments of data classes, the same
// fields followed by CLS, STATE, VERIFY and ACTV, made once.
//
// Threads: any thread: the process-wide list of attachments is made once under a lock of its
// own and not changed afterwards.
#pragma once

#include <string>

#include "common/base/base_interface.h"
#include "common/model/class_fields.h"

namespace velmoran {

inline constexpr const char* kStorageClass = "SYS$STORAGE";
inline constexpr const char* kStorageFieldsFile = "storages.fields";

// A new list read from the file; EFOpenError or the reader's error when it cannot be read.
RefPtr<TClassFields> LoadStorageFields(const std::string& fileName);
// The storages' fields from the program's files folder.
RefPtr<TClassFields> StorageFields();
// The attachments' fields, made on first use under a lock and kept.
TClassFields* ClassStorageFields();
// The attachments' fields made from the given storages' fields.
RefPtr<TClassFields> MakeClassStorageFields(TClassFields* storageFields);

}  // namespace velmoran
