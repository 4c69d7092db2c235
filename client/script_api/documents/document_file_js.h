// The script classes `DocumentFile` (over TDocumentFile) and `DocumentFiles` (over
// TDocumentFiles): the files of a document as scripts see them, reached through a record's
// `files`. Scripts may make both, but a file or list made so belongs to no document: the
// members that need one (the local path, fetching, signing, converting) raise a clear
// error on it. An index outside a list reads as undefined.
//
// The file helper (TDocumentFileHelper) gives what the script class shows beyond the row
// itself: the document the file belongs to, its container (the folder holding it, else the
// document), whether it is of the current version, and the commands the document's script
// offers for it.
//
// Threads: the engine's thread.
#pragma once

#include <string>

#include "client/application/commands/command.h"
#include "common/base/variant.h"

namespace velmoran {

class TDataRecord;
class TDocumentFile;
class Tv8Engine;

struct TDocumentFileHelper {
  // The record the file belongs to; null for a file of no document.
  static TDataRecord* Document(TDocumentFile* file);
  // The folder holding the file, else its document; empty when it has neither.
  static Variant Container(TDocumentFile* file);
  // False for a file of a stored version of a document.
  static bool IsLatestVersion(TDocumentFile* file);
  // The commands of the document's script property "fileCommands", owned by this file (their
  // functions run with the file as `this`); none for a file of no document. An answer that is
  // neither empty nor an array raises the command error of TCommand::FromArray.
  static TCommandArray Commands(TDocumentFile* file);
};

// "folder" for a folder, else "file" followed by the extension with its dot, in lower case
// ("file.pdf").
std::string DocumentFileIcon(TDocumentFile* file);

// The members of `DocumentFile` and `DocumentFiles`, whose classes the engine has already.
void RegisterDocumentFileChain(Tv8Engine& engine);
void RegisterDocumentFilesChain(Tv8Engine& engine);

}  // namespace velmoran
