// The fixture files of the test server, read from one folder:
//  - records/<CLASS>.json: an array of row objects, the records of the class <CLASS>; each
//    row has a text "ID", and its members become the stored row's fields ("ID" first, the
//    rest in file order, each value as compact JSON). Or, one file a row, the folder
//    records/<CLASS>/ of <ROW>.json files, each one row object, read in the order of their
//    names (not both for one class). A row of "SYS$CLASS" may give "ACL" as an object of
//    user name -> ACL text (answered per user, testserver/class_store.h), and its "MDAT",
//    when not null, is a date ({"type":"date","value":"<ISO 8601>"} or the ISO 8601 text).
//  - classes/<NAME>/class.xml, layout.js and script.js: the definition, layout code and
//    script of the class whose "SYS$CLASS" row (in the same fixtures) has that NAME; a
//    file that is missing gives an empty text.
// Both folders may be missing. Every fault - no such folder, a file that cannot be read,
// JSON that is not an array of row objects (of a row file: not one row object), a row
// without a text ID, a duplicate ID (also across the row files of a class) or field, a
// class given both ways, a bad ACL or MDAT of a class row, a class folder that no class
// row names, an unexpected file - raises FixtureError naming the file and the fault.
#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "testserver/class_store.h"
#include "testserver/record_store.h"

namespace velmoran::testserver {

class FixtureError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct Fixtures {
  std::map<std::string, std::vector<StoredRow>> records;  // by class name
  std::map<std::string, ClassTexts> classes;               // by class ID
};

Fixtures ReadFixtures(const std::string& folder);

// The bytes of a file of a fixture folder; raises FixtureError naming the file when it
// cannot be read.
std::string ReadFixtureFile(const std::filesystem::path& path);

// The folder of the fixtures that come with the test server: the rows and texts of
// "SYS$CLASS", "SYS$APP", "SYS$GRANTEE" and "LOG$DEFAULT".
std::string BundledFixtures();

}  // namespace velmoran::testserver
