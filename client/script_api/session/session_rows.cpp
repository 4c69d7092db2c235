#include "client/script_api/session/session_rows.h"

#include "client/session/remarks.h"
#include "client/script_api/session/note_js.h"

namespace velmoran {

std::vector<TScriptClassRow> SessionClassRows() {
  return {
      {"Session", "", kStandIn, nullptr},
      {"SessionContext", "", kStandIn, nullptr},
      {"Note", "", &kNative<TRemark>, &RegisterNoteChain},
      {"Notes", "", &kNative<TRemarks>, &RegisterNotesChain},
  };
}

}  // namespace velmoran
