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

// Runs the application with the arguments and checks what reached the server: the requests
// that change data (each with its class, ID and whether it ran in a transaction) and the
// names of the order's items left.
void ExpectSavedAgain(const char* args, const std::vector<std::string>& changes, const std::vector<std::string>& left) {
  const auto server = test::StartSampleServer({kPassword, false, false});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.OrderDeletes", args);
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(),
            std::string(kBom) + R"({"refused":true,"changedAfterRefusal":true,"changedAfterSave":false})");

  std::vector<std::string> sent;
  for (const RequestRecord& r : server->Requests())
    if (r.path.rfind("/transaction/", 0) == 0 || r.path == "/record/add" || r.path == "/record/edit" ||
        r.path == "/record/delete")
      sent.push_back(r.path + (r.path.rfind("/record/", 0) == 0
                                   ? " " + TextParam(r, "CLS") + " " + TextParam(r, "ID") +
                                         (r.tid == 0 ? std::string() : " in a transaction")
                                   : std::string()));
  EXPECT_EQ(sent, changes);
  std::vector<std::string> names;
  for (const StoredRow& item : server->StoredRecords("OrderItem"))
    if (RowField(item, "ORDER_ID") == "\"O1\"") names.push_back(RowField(item, "NAME"));
  EXPECT_EQ(names, left);
}

}  // namespace

TEST(OrderDeletesSample, RolledBackDeletesAreSentAgainWithTheNextSave) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  ExpectSavedAgain(R"({"order":"O1","deleted":["Bread","Flour"],"changed":"Butter"})",
                   {// Butter, deleted behind the order's back.
                    "/record/delete OrderItem I3",
                    // The first save: refused at Butter's change, rolled back.
                    "/transaction/start", "/record/edit Order O1 in a transaction",
                    "/record/delete OrderItem I2 in a transaction", "/record/delete OrderItem I1 in a transaction",
                    "/record/edit OrderItem I3 in a transaction", "/transaction/rollback",
                    // The next save sends the deletes again.
                    "/transaction/start", "/record/edit Order O1 in a transaction",
                    "/record/delete OrderItem I2 in a transaction", "/record/delete OrderItem I1 in a transaction",
                    "/transaction/commit"},
                   {});
}

TEST(OrderDeletesSample, RolledBackEditsOfItemsAreSentAgainWithTheNextSave) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  ExpectSavedAgain(R"({"order":"O1","deleted":["Bread"],"edited":"Flour","changed":"Butter"})",
                   {"/record/delete OrderItem I3",
                    // The first save: Flour's edit is done, Butter's refused, rolled back.
                    "/transaction/start", "/record/edit Order O1 in a transaction",
                    "/record/delete OrderItem I1 in a transaction", "/record/edit OrderItem I2 in a transaction",
                    "/record/edit OrderItem I3 in a transaction", "/transaction/rollback",
                    // The next save sends the delete and Flour's edit again.
                    "/transaction/start", "/record/edit Order O1 in a transaction",
                    "/record/delete OrderItem I1 in a transaction", "/record/edit OrderItem I2 in a transaction",
                    "/transaction/commit"},
                   {"\"Flour+\""});
}
