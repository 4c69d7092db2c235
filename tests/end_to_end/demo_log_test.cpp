// The sample application Demo.Log run by the program: `new __log(...)` stores a record of
// "LOG$DEFAULT" through "/record/add" with the logged user, the record it names and the
// attributes as the engine's own JSON text; an entry without attributes has no RATTRS;
// `new __logs()` is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "testserver/record_store.h"
#include "testserver/request_params.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "log-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

TEST(DemoLog, AnEntryOfTheScriptIsStoredInTheDefaultChangeLog) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false, false});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Log", R"({"id":"C1"})");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(),
            std::string(kBom) +
                R"({"attributes":[{"name":"A","value":1}],"bareAttributes":0,"details":0,)"
                R"("listRefused":"Cannot create __logs in javascript! Use record.changes property."})");

  std::vector<RequestRecord> adds;
  for (const RequestRecord& request : server->Requests())
    if (request.path == "/record/add" && TextParam(request, "CLS") == "LOG$DEFAULT") adds.push_back(request);
  ASSERT_EQ(adds.size(), 2u);
  const std::vector<StoredRow> rows = server->StoredRecords("LOG$DEFAULT");
  ASSERT_EQ(rows.size(), 2u);
  const std::string firstID = TextParam(adds[0], "ID");
  ASSERT_EQ(firstID.size(), 32u);
  EXPECT_EQ(firstID.find_first_of("ABCDEF"), std::string::npos) << "lower-case digits: " << firstID;
  const auto first = server->StoredRecord("LOG$DEFAULT", firstID);
  ASSERT_TRUE(first);
  EXPECT_EQ(RowField(*first, "ACTION"), "\"edit\"");
  EXPECT_EQ(RowField(*first, "LABEL"), "\"label\"");
  EXPECT_EQ(RowField(*first, "RCLS"), "\"Customer\"");
  EXPECT_EQ(RowField(*first, "RID"), "\"C1\"");
  EXPECT_EQ(RowField(*first, "USR"), "\"demo\"");
  EXPECT_EQ(RowField(*first, "DAT").rfind(R"({"type":"date")", 0), 0u) << RowField(*first, "DAT");
  // JSON.stringify writes without blanks, in the order of the script object's members.
  EXPECT_EQ(RowField(*first, "RATTRS"), TestServer::Quote(R"([{"name":"A","value":1}])"));
  const auto bare = server->StoredRecord("LOG$DEFAULT", TextParam(adds[1], "ID"));
  ASSERT_TRUE(bare);
  EXPECT_EQ(RowField(*bare, "ACTION"), "\"note\"");
  const std::string bareAttributes = RowField(*bare, "RATTRS");
  EXPECT_TRUE(bareAttributes.empty() || bareAttributes == "null") << "no attributes, no RATTRS: " << bareAttributes;
}

}  // namespace
