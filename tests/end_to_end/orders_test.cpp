// The sample application Demo.Orders run by the program: it opens an order with its items,
// gives the order another customer, adds an item and saves the order once, then sorts the
// items and keeps some in a record array.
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

constexpr const char kPassword[] = "orders-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

}  // namespace

TEST(OrdersSample, OpensAnOrderChangesItAndSavesItOnce) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false, false});
  const auto run =
      test::RunSampleApp(*server, kPassword, "Demo.Orders", R"({"order":"O1","customer":"C2","item":"Eggs"})");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(), std::string(kBom) +
                               R"({"walked":["Bread","Flour","Butter"],)"
                               R"("customer":{"before":"Ada Lovelace","after":"Blaise Pascal"},)"
                               R"("addedTo":"First order","sorted":["Bread","Butter","Eggs","Flour"],)"
                               R"("ordered":["Butter","Flour","Bread","Eggs"],)"
                               R"("kept":[3,"Butter",true,"First order",true,3],"isOrder":true})");

  // One transaction: its start, the order's edit, the new item's add and the commit.
  std::vector<std::string> changes;
  for (const RequestRecord& r : server->Requests())
    if (r.path.rfind("/transaction/", 0) == 0 || r.path == "/record/add" || r.path == "/record/edit" ||
        r.path == "/record/delete")
      changes.push_back(r.path + (r.path.rfind("/record/", 0) == 0 ? " " + TextParam(r, "CLS") : std::string()));
  EXPECT_EQ(changes, (std::vector<std::string>{"/transaction/start", "/record/edit Order", "/record/add OrderItem",
                                               "/transaction/commit"}));
  const auto order = server->StoredRecord("Order", "O1");
  ASSERT_TRUE(order.has_value());
  EXPECT_EQ(RowField(*order, "CUSTOMER"), "\"C2\"");
  int eggs = 0;
  for (const StoredRow& item : server->StoredRecords("OrderItem"))
    eggs += RowField(item, "NAME") == "\"Eggs\"" && RowField(item, "ORDER_ID") == "\"O1\"";
  EXPECT_EQ(eggs, 1);
}
