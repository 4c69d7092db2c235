// The sample application Demo.DocVersions run by the program as an administrator: check-out
// with a writable local copy, check-in as the next minor version, the version lists, the
// revert of a file and of a document version, the undo of another user's check-out and
// finalize; the server's log shows the requests with their versions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "testserver/json_values.h"
#include "testserver/request_params.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "doc-versions-run-password";
// The UTF-8 byte order mark, which the result text starts with.
constexpr const char kBom[] = "\xEF\xBB\xBF";
constexpr const char kD1[] = "5A3E1CDC000000000000000000000D01";
// The document that another user has checked out; in this run its one version request is the undo.
constexpr const char kD2[] = "5A3E1CDC000000000000000000000D02";
constexpr const char kBobsWorkingVersion[] = "5A3E1CDC0000000000000000000B2002";

}  // namespace

TEST(DocVersionsSample, ChecksOutInRevertsUndoesAndFinalizes) {
#ifndef VELMORAN_END_TO_END
  // The skip returns from the test body, so without the build option the rest is compiled but not
  // run.
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false, true});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.DocVersions",
                                      std::string(R"({"document":")") + kD1 + R"(","other":")" + kD2 + R"("})");
  test::ExpectEnded(*run, 0);
  // The text is compared whole, so the order of the keys counts too. The numbers climb by one
  // minor version per change: 1.0 before, 1.1 after the first check-in, 1.2 after the file's
  // revert and 1.3 after the version's revert.
  EXPECT_EQ(run->Result(),
            std::string(kBom) +
                R"({"before":"1.0",)"
                R"("checkedOut":{"byMe":true,"number":"1.1","written":"Terms, edited\n"},)"
                R"("checkedIn":{"checkedOut":false,"number":"1.1"},)"
                R"("versions":["0.1","1.0","1.1"],"termVersions":["0.1","1.0","1.1"],)"
                R"("fileReverted":{"text":"Terms, first draft\n","number":"1.2","checkedOut":false},)"
                R"("lastVersion":"Cannot revert to the last version!",)"
                R"("versionReverted":{"terms":"Terms, signed\n","annex":"Annex: prices 2026\n","number":"1.3"},)"
                R"("undone":{"before":[true,true],"after":false},)"
                R"("finalized":{"isFinalized":true,"checkOut":"Finalized data can not be changed!"}})");

  // The version requests in order, with what decides them.
  std::vector<std::string> requests;
  for (const RequestRecord& r : server->Requests()) {
    // A prefix test keeps the document requests; the file transfers and file lists are dropped, so
    // that the expected list holds just the steps that read or change versions.
    if (r.path.rfind("/document/", 0) != 0 || r.path == "/document/file" || r.path == "/document/files") continue;
    std::string line = r.path + " " + TextParam(r, "ID");
    // The comment comes last and may be empty, which leaves the line ending in a space, as in "1.2
    // " in the expected list.
    if (r.path == "/document/checkin") line += " " + *Param(r, "MAJOR") + "." + *Param(r, "MINOR") + " " + TextParam(r, "CMNT");
    // The working version sent along shows that the undo names the other user's version, not just
    // the document.
    if (r.path == "/document/undocheckout") line += " " + TextParam(r, "WVER");
    if (r.path == "/document/finalize") line += " " + TextParam(r, "VERS");
    requests.push_back(line);
  }
  const std::string d1 = kD1, d2 = kD2;
  // Comparing the whole vector makes an extra, missing or reordered request fail. The first
  // check-in shows as an edit alone, while each revert is a check-out, an edit and a check-in with
  // its new number. The finalize line is built from the version that the server holds after the
  // run, followed by the line break that the request carries.
  EXPECT_EQ(requests, (std::vector<std::string>{
                          "/document/checkout " + d1,
                          // The local copy changed: the check-in is a save with its flag.
                          "/document/edit " + d1,
                          "/document/versions " + d1,
                          "/document/file/versions 5A3E1CDF000000000000000000000001",
                          "/document/checkout " + d1,
                          "/document/versions " + d1,
                          "/document/edit " + d1,
                          "/document/checkin " + d1 + " 1.2 ",
                          "/document/versions " + d1,
                          "/document/checkout " + d1,
                          "/document/versions " + d1,
                          "/document/edit " + d1,
                          "/document/checkin " + d1 + " 1.3 ",
                          "/document/versions " + d1,
                          "/document/undocheckout " + d2 + " " + kBobsWorkingVersion,
                          "/document/finalize " + d1 + " " + JsonText(RowField(*server->StoredRecord("Contract", d1), "VER")) + "\r\n",
                      }));
  const auto stored = server->StoredRecord("Contract", d1);
  // A missing record ends the test here, before the fields below are read through the optional.
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(RowField(*stored, "STATUS"), "8");
  // Agrees with the last check-in, 1.3: finalizing adds no further minor version.
  EXPECT_EQ(RowField(*stored, "MINOR"), "3");
  // The second document is read from the server as well, so the undo is checked in the stored
  // record and not only in the script's own report.
  EXPECT_EQ(RowField(*server->StoredRecord("Contract", d2), "STATUS"), "0");
}
