/*
 * Ties each script class name of the group to its native class and to the function that registers
 * its members; each call builds a new vector.
 */
#include "client/script_api/session/session_rows.h"

#include "client/script_api/session/note_js.h"
#include "client/script_api/session/session_js.h"

namespace velmoran {

std::vector<TScriptClassRow> SessionClassRows() {
  return {
      {"Session", "", &kNative<TSessionJS>, &RegisterSessionChain},
      {"SessionContext", "", &kNative<TSessionContextJS>, &RegisterSessionContextChain},
      {"Note", "", &kNoteNative, &RegisterNoteChain},
      {"Notes", "", &kNotesNative, &RegisterNotesChain},
  };
}

}  // namespace velmoran
