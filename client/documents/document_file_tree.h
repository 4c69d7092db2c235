// The files of a record's whole folder tree, and their fetch for the module loader.
#pragma once

#include <vector>

#include "client/records/contracts/document_files_interface.h"

namespace velmoran {

// Every row of the list and, below each folder row, of its child list, at any depth: in
// list order, a folder before its rows (ForEachDocumentFile).
std::vector<RefPtr<IDocumentFile>> AllDocumentFiles(IDocumentFiles* files);

// Makes the local copy of every row of the tree current (in the order of AllDocumentFiles),
// each in its place below the record's files cache folder, as the module loader needs them:
// outside developer mode script files (".mjs", ".js", in any case) stay enciphered behind
// the module marker; folders are asked with no header. The first failure goes on unchanged.
void RetrieveModuleFiles(IDocumentFiles* files, bool developerMode);

}  // namespace velmoran
