// The script classes Note and Notes over the notes of a data record (TRemark, TRemarks of
// client/session/lists/remarks.h), reached through `record.notes`: the record's one list of
// notes (TDataRecord::GetRemarks), read from the server once the record is stored; null for
// a record of a memory class. Neither class is made by scripts.
//
// Threads: the engine's thread.
#pragma once

namespace velmoran {

struct TScriptNative;
class Tv8Engine;
class TDataRecord;
template <class T>
class TClassTemplateOf;

void RegisterNoteChain(Tv8Engine& engine);
void RegisterNotesChain(Tv8Engine& engine);
// The native classes of Note and Notes (kNative<TRemark>, kNative<TRemarks>), given here so
// that the table's rows need not compile against the session's list.
extern const TScriptNative kNoteNative;
extern const TScriptNative kNotesNative;
// The member `notes` of `__record`, added to its class in its place of the table.
void RegisterRecordNotesMembers(TClassTemplateOf<TDataRecord>& cls);

}  // namespace velmoran
