// The fields of the file class "SYS$DATA$F": the columns of every document file row. They
// are read once per process from the field file "files.fields" in the program's files folder and
// shared by every row and list (TDocumentFiles::InitFileFields and InitFileVersionFields).
//
// Threads: any thread: each shared list is made once under a lock of its own and not changed
// afterwards.
#pragma once

#include <string>

#include "common/model/class_fields.h"

namespace velmoran {

inline constexpr const char* kDocumentFileClass = "SYS$DATA$F";
inline constexpr const char* kDocumentFileFieldsFile = "files.fields";

// The version fields over a file field list (see TDocumentFiles::InitFileVersionFields).
RefPtr<TClassFields> MakeDocumentFileVersionFields(TClassFields* fileFields);

// The field list of the field file at the path, named after the file class; raises the
// file's error.
RefPtr<TClassFields> LoadDocumentFileFields(const std::string& fileName);

}  // namespace velmoran
