// What the query and SQL members ask of the session's temporary data classes
// (client/session/script_objects/temporary_data_class.h), declared without the classes
// themselves: a new temporary class that the caller shapes, with the record list made for
// it, and the look-up of a class by its script name.
//
// Threads: any thread; the classes are made on the context's thread (TTemporaryDataClasses).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/base/smart_pointer.h"

namespace velmoran {

class TDataClass;
class TDataRecords;
class TSessionScriptHost;

// A new temporary class of the session (TTemporaryDataClasses::Make), which `shape` names and
// fills, given the class and its key; answers a new empty record list of it (the list that
// flags the class unused when it goes), not opened.
RefPtr<TDataRecords> NewTemporaryClassRecords(TSessionScriptHost& session,
                                              const std::function<void(TDataClass& cls, int32_t key)>& shape);
// The session's first temporary class with that script name; null when none.
RefPtr<TDataClass> FindTemporaryDataClass(TSessionScriptHost& session, const std::string& jsName);

}  // namespace velmoran
