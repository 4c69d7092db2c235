// The sample application Demo.VersionRows run by the program as an administrator: the icon
// of a new contract's file, the refusals that a script meets on the rows and lists of past
// versions (the stored content untouched), and the versions of a file read again after a
// check-in that uploaded its new content.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "end_to_end/sample_run.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "version-rows-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";
constexpr const char kD1[] = "5A3E1CDC000000000000000000000D01";

}  // namespace

TEST(VersionRowsSample, IconsRefusalsOnPastVersionsAndVersionsReadAgainAfterACheckIn) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false, true});
  const auto run = test::NewAppRun();
  const std::string work = run->home.path() + "/work";
  std::filesystem::create_directories(work);
  test::RunSampleApp(*run, *server, kPassword, "Demo.VersionRows",
                     std::string(R"({"dir":")") + work + R"(","document":")" + kD1 + R"("})");
  test::ExpectEnded(*run, 0);
  // A silent abort reaches the script as an error without a message.
  const std::string refused = R"({"readOnly":true,"rename":"Cannot rename read-only file!",)"
                              R"("replace":"Cannot replace file version!","remove":"",)"
                              R"("add":"Cannot add file. File version object is read-only!","unchanged":true)";
  EXPECT_EQ(run->Result(), std::string(kBom) +
                               R"({"icon":{"name":"report.PDF","ext":".pdf","icon":"file.pdf"},)"
                               R"("documentVersion":)" + refused + "},"
                               R"("fileVersion":)" + refused + R"(,"keptContent":true},)"
                               R"("before":["0.1","1.0"],"after":["0.1","1.0","1.1"],"renewed":true,)"
                               R"("oldList":["0.1","1.0"]})");
  // The versions of the terms were read once before the check-in and once after it.
  int reads = 0;
  for (const RequestRecord& r : server->Requests())
    if (r.path == "/document/file/versions") ++reads;
  EXPECT_EQ(reads, 2);
}
