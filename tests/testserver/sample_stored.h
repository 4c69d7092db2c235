// Application files of the sample system stored in other forms than plain (the fixture
// files sample/stored/<application NAME>.json, read after the plain files are loaded):
//   {"compressed": ["<file NAME>", ...], "links": {"<new NAME>": "<application>/<file NAME>"}}
//  - a compressed file's content is stored as a zip archive of one entry (the file under its
//    short name, stored without compression), its row with FLAG 2 and the archive's FSIZE
//    and FHASH;
//  - a link is a new row of the application (ID after the other file rows) whose ARCHID,
//    FSIZE and FHASH are those of the linked file, with LINKC "SYS$APP" and LINKD the
//    linked application's ID.
// A fault (an unknown application or file, a fixture that is no such object) raises
// FixtureError.
#pragma once

#include <filesystem>
#include <string>

#include "testserver/test_server.h"

namespace velmoran::testserver {

void LoadStoredForms(TestServer& server, const std::filesystem::path& folder);

// A zip archive of one entry, stored without compression.
std::string StoredZip(const std::string& entryName, const std::string& bytes);

}  // namespace velmoran::testserver
