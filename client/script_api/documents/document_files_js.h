// The script classes `DocumentFile` and `DocumentFiles` as far as the versions of document
// files need them: a list's rows by index and its length; a row's identity, name, local
// copy (`path`, `retrieve`), version numbers, its past versions (`versions`) and the revert
// of a version row (`revertoToThis`), and `DocumentFiles.add`, through which scripts add files
// to a document. Construction stays refused.
//
// Threads: the engine's thread.
#pragma once

namespace velmoran {

class Tv8Engine;

void RegisterDocumentFileChain(Tv8Engine& engine);
void RegisterDocumentFilesChain(Tv8Engine& engine);

}  // namespace velmoran
