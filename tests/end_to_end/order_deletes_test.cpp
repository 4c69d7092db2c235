// The sample application Demo.OrderDeletes run by the program: the order's save that deletes
// two items (or deletes one and edits one) fails on a third one and is rolled back; the next
// save of the order sends the deletes and the edit again, and they stay done.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "testserver/request_params.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "order-deletes-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

// The order's requests that change data, each with its class, ID and whether it ran in a
// transaction.
std::vector<std::string> Changes(const TestServer& server) {
  std::vector<std::string> changes;
  for (const RequestRecord& r : server.Requests())
    if (r.path.rfind("/transaction/", 0) == 0 || r.path == "/record/add" || r.path == "/record/edit" ||
        r.path == "/record/delete")
      changes.push_back(r.path + (r.path.rfind("/record/", 0) == 0
                                      ? " " + TextParam(r, "CLS") + " " + TextParam(r, "ID") +
                                            (r.tid == 0 ? std::string() : " in a transaction")
                                      : std::string()));
  return changes;
}

}  // namespace

TEST(OrderDeletesSample, RolledBackDeletesAreSentAgainWithTheNextSave) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false, false});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.OrderDeletes",
                                      R"({"order":"O1","deleted":["Bread","Flour"],"changed":"Butter"})");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(),
            std::string(kBom) + R"({"refused":true,"changedAfterRefusal":true,"changedAfterSave":false})");

  EXPECT_EQ(Changes(*server), (std::vector<std::string>{
                         // Butter, deleted behind the order's back.
                         "/record/delete OrderItem I3",
                         // The first save: refused at Butter's change, rolled back.
                         "/transaction/start", "/record/edit Order O1 in a transaction",
                         "/record/delete OrderItem I2 in a transaction", "/record/delete OrderItem I1 in a transaction",
                         "/record/edit OrderItem I3 in a transaction", "/transaction/rollback",
                         // The next save sends the deletes again.
                         "/transaction/start", "/record/edit Order O1 in a transaction",
                         "/record/delete OrderItem I2 in a transaction", "/record/delete OrderItem I1 in a transaction",
                         "/transaction/commit"}));
  int left = 0;
  for (const StoredRow& item : server->StoredRecords("OrderItem")) left += RowField(item, "ORDER_ID") == "\"O1\"";
  EXPECT_EQ(left, 0);
}

TEST(OrderDeletesSample, RolledBackEditsOfItemsAreSentAgainWithTheNextSave) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false, false});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.OrderDeletes",
                                      R"({"order":"O1","deleted":["Bread"],"edited":"Flour","changed":"Butter"})");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(),
            std::string(kBom) + R"({"refused":true,"changedAfterRefusal":true,"changedAfterSave":false})");
  EXPECT_EQ(Changes(*server), (std::vector<std::string>{
                                  "/record/delete OrderItem I3",
                                  // The first save: Flour's edit is done, Butter's refused, rolled back.
                                  "/transaction/start", "/record/edit Order O1 in a transaction",
                                  "/record/delete OrderItem I1 in a transaction",
                                  "/record/edit OrderItem I2 in a transaction",
                                  "/record/edit OrderItem I3 in a transaction", "/transaction/rollback",
                                  // The next save sends the delete and Flour's edit again.
                                  "/transaction/start", "/record/edit Order O1 in a transaction",
                                  "/record/delete OrderItem I1 in a transaction",
                                  "/record/edit OrderItem I2 in a transaction", "/transaction/commit"}));
  std::vector<std::string> left;
  for (const StoredRow& item : server->StoredRecords("OrderItem"))
    if (RowField(item, "ORDER_ID") == "\"O1\"") left.push_back(RowField(item, "NAME"));
  EXPECT_EQ(left, std::vector<std::string>{"\"Flour+\""});
}
