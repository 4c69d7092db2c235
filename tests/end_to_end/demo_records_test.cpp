// The sample application Demo.Records run by the program: the application record Demo.Hello
// read by a query reads its notes, versions and files from the storage it was read from
// (the class's primary storage SYSTEM), once each; its notes are one list; a new record's
// notes are not read; granting and revoking a right each make the next look at the
// record's change log read it again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "testserver/request_params.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "records-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

TEST(DemoRecords, CompanionsAreReadWhereTheRecordWasRead) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false, true});  // demo is an administrator
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Records", R"({"name":"Demo.Hello"})");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(), std::string(kBom) +
                               R"({"notes":{"before":0,"after":1,"same":true,"text":"a note of the run"},)"
                               R"("freshNotes":0,"versions":0,"changes":[0,0,0]})");

  // Each companion of Demo.Hello is read once, naming the storage the record came from; so
  // are the files of every application record the run reads (its own among them).
  for (const char* path : {"/record/remark/read", "/document/versions"}) {
    SCOPED_TRACE(path);
    std::vector<std::string> storages;
    for (const RequestRecord& r : server->Requests())
      if (r.path == path && TextParam(r, "ID") == "5A3E1C0000000000000000000000D001")
        storages.push_back(Param(r, "storage") ? TextParam(r, "storage") : std::string("-"));
    EXPECT_EQ(storages, std::vector<std::string>{"SYSTEM"});
  }
  int fileLists = 0;
  for (const RequestRecord& r : server->Requests())
    if (r.path == "/document/files") {
      ++fileLists;
      EXPECT_EQ(Param(r, "STORAGE") ? TextParam(r, "STORAGE") : std::string("-"), "SYSTEM") << r.json;
    }
  EXPECT_GE(fileLists, 2) << "the run's application and Demo.Hello";
  // The change log: read, kept once, read again after the grant and after the revoke.
  int logReads = 0, grants = 0, revokes = 0;
  for (const RequestRecord& r : server->Requests()) {
    logReads += r.path == "/record/read" && TextParam(r, "CLS") == "LOG$DEFAULT";
    grants += r.path == "/right/grant";
    revokes += r.path == "/right/revoke";
  }
  EXPECT_EQ(logReads, 3);
  EXPECT_EQ(grants, 1);
  EXPECT_EQ(revokes, 1);
}

}  // namespace
