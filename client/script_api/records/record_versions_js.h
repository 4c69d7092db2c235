// The members of `__record` for the check-out, check-in and versions of documents:
// `checkOut`, `undoCheckOut`, `checkIn(comment?, versionMajor?, versionMinor?)` (a missing or
// non-numeric number keeps the current one), `finalize`, `pack(versions)`, `revertoToThis`
// (on a version record), the state tests (`isCheckedOut`, `isCheckedOutByMe`,
// `isCheckedOutNOTByMe`, `canCheckOut`, `canCheckIn`, `canCheckUndoOut`, `canFinalize`),
// the version number and date, the versions list and the record's files.
//
// Threads: the engine's thread.
#pragma once

namespace velmoran {

class Tv8Engine;

void RegisterRecordVersionMembers(Tv8Engine& engine);

}  // namespace velmoran
