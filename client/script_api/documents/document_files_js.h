// The members of the document file script classes built so far: a document record's
// `files` (its top-level `DocumentFiles`, null without the file-access right) and
// `DocumentFiles.add`, through which scripts add files to a document. The other members
// of `DocumentFiles` and `DocumentFile` are not provided yet.
//
// Threads: the engine's thread.
#pragma once

namespace velmoran {

class Tv8Engine;

// The chain of `DocumentFiles`: a constructor that refuses, and `add`.
void RegisterDocumentFilesChain(Tv8Engine& engine);
// The member `files` of `__record`.
void RegisterRecordFilesMembers(Tv8Engine& engine);

}  // namespace velmoran
