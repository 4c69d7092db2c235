// The document files of the sample system, with their versions: the folder
// documents/<class>/<document ID>/<version ID>/ holds the files of that version of the
// document (a record of records/<class>/). Each file becomes a row of "SYS$DATA$F" with
// its content in the document store: the same name has the same file ID in every version of
// a document, and the files of the n-th version folder (in name order) have the
// last-write time 2026-05-0n 10:00 UTC. The rows of the document's current version (its
// VER) are records of the record store; the rows of every version are kept in the version
// store's archive (testserver/version_store.h).
// A fault of the folder raises FixtureError.
#pragma once

#include <string>

#include "testserver/test_server.h"

namespace velmoran::testserver {

void LoadSampleDocuments(TestServer& server, const std::string& folder);

}  // namespace velmoran::testserver
