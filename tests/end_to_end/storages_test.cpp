// The sample application Demo.Storages run by the program: it lists the working storages of
// the application class, renames the storage MAIN, changes its database password and saves
// it, then tries to change the saved storage's type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/services/crypto.h"
#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/request_params.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "storages-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

}  // namespace

TEST(StoragesSample, ListsRenamesAndKeepsThePasswordEnciphered) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false, true});  // demo is an administrator
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Storages", R"({"password":"db-s3cret"})");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(),
            std::string(kBom) +
                R"({"working":[{"name":"SYSTEM","type":"W","system":true},{"name":"MAIN","type":"W","system":false}],)"
                R"("label":"Main storage, renamed","password":"db-s3cret","type":"W",)"
                R"("refused":"It is not allowed to change existing Storage's type!"})");

  std::vector<RequestRecord> edits;
  for (const RequestRecord& r : server->Requests())
    if (r.path == "/storage/edit") edits.push_back(r);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(TextParam(edits[0], "NAME"), "MAIN");
  EXPECT_EQ(TextParam(edits[0], "LABEL"), "Main storage, renamed");
  const std::string sent = TextParam(edits[0], "DSPWD");
  EXPECT_NE(sent.find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(sent.find("db-s3cret"), std::string::npos) << sent;
  EXPECT_EQ(DecryptPassword(sent), "db-s3cret");
}
