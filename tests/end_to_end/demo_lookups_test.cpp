// The sample application Demo.Lookups run by the program: the schema of the application class
// read from the server in its primary storage (at once and on the task pool), the schema of a
// class without a working storage refused, and the lookup of the sample's order followed to
// its customer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "testserver/request_params.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "lookups-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

TEST(DemoLookups, SchemaOfAClassAndALookupFollowed) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Lookups", R"({"order":"O1"})");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(),
            std::string(kBom) +
                R"({"schema":{"supported":true,"tables":1,"table":"SYS$APP","hasName":true,"keys":["ID"]},)"
                R"("same":true,"refused":"The data class Order has no working storage to read its schema from.",)"
                R"("customer":"Ada Lovelace"})");
  EXPECT_EQ(run->process.errors, "") << "a normal run writes nothing to standard error";
  // Both reads name the class and its primary storage.
  std::vector<std::string> reads;
  for (const RequestRecord& r : server->Requests())
    if (r.path == "/dataclass/schema/read") reads.push_back(TextParam(r, "SCHSTORAGE") + " " + TextParam(r, "SCHCLS"));
  EXPECT_EQ(reads, (std::vector<std::string>{"SYSTEM SYS$APP", "SYSTEM SYS$APP"}));
}

}  // namespace
