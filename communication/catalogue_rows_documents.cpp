// Catalogue rows: documents and their files.
#include "communication/catalogue_rows.h"

namespace velmoran {

// Builds a new vector on each call. A row holds, by position, the operation, a name, the request
// ID, a flag that is true throughout this group, the parameters, the results and, in some rows, a
// frame rule. The using directive inside the function keeps the short names R, M, F and Q out of
// the rest of the namespace.
std::vector<TCatalogueRow> DocumentRows() {
  using namespace catalogue_rows;
  // Values are matched by position, so the empty result list in DocumentCheckOut has to stay in
  // front of its frame rule; a row without a frame rule gets the default. Parameter names are
  // plain strings, and the compiler does not notice a changed one.
  return {
      // ---- Documents and files
      {DocumentAdd, "DocumentAdd", Q::DocumentAdd, true,
       {{"CLS"}, {"ID"}, {"CHECKIN"}, {"fields"}, {"changedFields", R::WhenGiven}, {"files", R::WhenGiven}},
       {{"files"}}},
      {DocumentEdit, "DocumentEdit", Q::DocumentEdit, true,
       {{"CLS"}, {"ID"}, {"fields"}, {"VER"}, {"files", R::WhenGiven}, {"CHECKIN"}, {"unlock"},
        {"changedFields", R::WhenGiven}},
       {{"files"}}},
      {DocumentDelete, "DocumentDelete", Q::DocumentDelete, true,
       {{"CLS"}, {"ID"}, {"unlock"}, {"changedFields", R::WhenGiven}}, {}},
      {DocumentCheckIn, "DocumentCheckIn", Q::DocumentCheckIn, true,
       {{"CLS"}, {"ID"}, {"WVER"}, {"MAJOR"}, {"MINOR"}, {"CMNT"}}, {}},
      {DocumentCheckOut, "DocumentCheckOut", Q::DocumentCheckOut, true,
       {{"CLS"}, {"ID"}, {"VER"}, {"WVER"}, {"CAPT"}}, {}, F::FirstGuarded},
      {DocumentUndoCheckOut, "DocumentUndoCheckOut", Q::DocumentUndoCheckOut, true, {{"CLS"}, {"ID"}, {"WVER"}}, {}},
      {DocumentFinalize, "DocumentFinalize", Q::DocumentFinalize, true, {{"CLS"}, {"ID"}, {"VERS"}}, {}},
      {DocumentPack, "DocumentPack", Q::DocumentPack, true, {{"CLS"}, {"ID"}, {"VERS"}}, {}},
      {DocumentVersionsRead, "DocumentVersionsRead", Q::DocumentVersionsRead, true,
       {{"CLS"}, {"storage", R::WhenGiven}, {"ID"}}, {}, F::Every},
      {FilesRead, "FilesRead", Q::FilesRead, true, {{"CLS"}, {"STORAGE", R::WhenGiven}, {"VER"}}, {}, F::FirstGuarded},
      {FileVersionsRead, "FileVersionsRead", Q::FileVersionsRead, true,
       {{"CLS"}, {"STORAGE", R::WhenGiven}, {"ID"}}, {}, F::FirstGuarded},
      {FileRetrieve, "FileRetrieve", Q::FileRetrieve, true,
       {{"CLS"}, {"STORAGE", R::WhenGiven}, {"ARCHID"}, {"GETEXT"}, {"GETFLAGS"}},
       {{"EXT", M::Default}, {"FLAG", M::Default}}, F::FirstToFile},
  };
}

}  // namespace velmoran
