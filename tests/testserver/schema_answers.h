// Schema requests answered from the test server's fixture classes: the table a class
// expects is its table as the server "has" it, unless a test put one of its own.
//  - "/dataclass/schema/read" (SCHCLS): "SCHDATA", the schema with that one table;
//  - "/classstorage/verify" (CLS): "VERIFY", the findings of the class's table against it
//    ("[]"-like: none for a class as expected);
//  - "/dataclass/schema/ddl" (SCHCLS, SCHDATA): "SCHDATA", one "CREATE TABLE", "ALTER TABLE"
//    or "DROP ..." line per table and part of the schema sent.
// An unknown class is refused with "Data class <name> does not exist". The classes are
// those the server holds when the answers are installed. A table the server has differs
// from the expected one where the tables folder says so: "<class>.json" there is a schema
// whose drop list names the columns the server's table of the class lacks.
#pragma once

#include <string>

#include "testserver/test_server.h"

namespace velmoran::testserver {

void AnswerSchemaRequests(TestServer& server, const std::string& tablesFolder = {});

}  // namespace velmoran::testserver
