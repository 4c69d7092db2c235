// The script classes `__log` (over TLogChange, extending `__record`) and `__logs` (over
// TLogChanges, extending `__records`): one entry of a change log and a list of entries.
// Scripts read a record's log through the record; `new __log(action, label, recordClass,
// recordId, attributes)` writes an entry of its own to the default log class
// ("LOG$DEFAULT"), with the attributes as JSON made by the engine itself. `__logs` cannot be
// made by scripts.
//
// Threads: the engine's thread.
#pragma once

#include <string>

#include "client/records/change_log/log_changes.h"
#include "common/base/variant.h"

namespace velmoran {

class Tv8Context;
class Tv8Engine;

struct TLogChangeJS {
  // A new entry of the default log class, saved, without a reference held (the script
  // wrapper takes the first). A session without that class raises EClientError; errors of
  // the save and of the JSON conversion reach the script, and nothing is stored then.
  static TLogChange* _new(Tv8Context* context, const std::string& action, const std::string& label,
                          const std::string& recordClass, const std::string& recordId, const Variant& attributes);
  // One plain script object (name, value, oldValue) per changed attribute, in list order.
  static Variant _attributes(Tv8Context* context, TLogChange* change);
  // The detail changes as an array of `__log` objects.
  static Variant _details(TLogChange* change);
};

// The members of `__log` and `__logs`, whose classes the engine has already.
void RegisterLogChangeChain(Tv8Engine& engine);
void RegisterLogChangesChain(Tv8Engine& engine);

}  // namespace velmoran
