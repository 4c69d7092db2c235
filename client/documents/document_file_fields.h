// The fields of the file class "SYS$DATA$F": the columns of every document file row. They
// are read once per process from the field file "files.fields" in the program's files folder and
// shared by every row and list.
#pragma once

#include <string>

#include "common/model/class_fields.h"

namespace velmoran {

inline constexpr const char* kDocumentFileClass = "SYS$DATA$F";
inline constexpr const char* kDocumentFileFieldsFile = "files.fields";

// The shared field list (counted), loaded on the first call. A field file that is missing
// or faulty raises its error; the next call tries again.
TClassFields* DocumentFileFields();

// The fields of the rows of a file's version list: the shared field list followed by MAJOR
// (default 1), MINOR (default 0) and BUILD (default 0), the version number of the stored
// content, as integer data fields. A name the field file defines already is found there
// first. Loaded on the first call as DocumentFileFields is.
TClassFields* DocumentFileVersionFields();

// The version fields over a file field list (see DocumentFileVersionFields).
RefPtr<TClassFields> MakeDocumentFileVersionFields(TClassFields* fileFields);

// The field list of the field file at the path, named after the file class; raises the
// file's error.
RefPtr<TClassFields> LoadDocumentFileFields(const std::string& fileName);

}  // namespace velmoran
