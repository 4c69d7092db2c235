// The script classes Note and Notes over the notes of a data record (TRemark, TRemarks of
// client/session/remarks.h), reached through `record.notes`: a new list of the record's
// notes, read from the server, on every read. Neither class is made by scripts.
//
// Threads: the engine's thread.
#pragma once

namespace velmoran {

class Tv8Engine;

void RegisterNoteChain(Tv8Engine& engine);
void RegisterNotesChain(Tv8Engine& engine);
// The member `notes` of `__record`, whose class the engine has already.
void RegisterRecordNotesMembers(Tv8Engine& engine);

}  // namespace velmoran
