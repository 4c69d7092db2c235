// The sample application Demo.Members run by the program: an attribute keeps any script
// object as its value getter and setter (and refuses to call one that is no function), a
// font read from a plain object shares the style object it names, a folder lists its files
// whose names begin with ".", a library that cannot be loaded is named by its Linux file
// names, and a join takes sides that name fields without their class.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "testserver/request_params.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;
using ::testing::HasSubstr;

namespace {

constexpr const char kPassword[] = "members-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

}  // namespace

TEST(MembersSample, KeepsSharesListsAndRefusesAsTheMembersSay) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false, false});
  auto run = test::NewAppRun();
  const std::string dir = run->home.path() + "/work";
  std::filesystem::create_directories(dir);
  test::RunSampleApp(*run, *server, kPassword, "Demo.Members", R"({"dir":")" + dir + R"("})");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(),
            std::string(kBom) +
                R"({"kept":[true,true],"read":"Error: Attribute's value getter is not a function.",)"
                R"("written":"Error: Attribute's value setter is not a function.","cleared":[null,null,null],)"
                R"("font":{"shared":true,"italic":true},)"
                R"("listed":{"all":[".env","a.txt"],"star":[".env","a.txt"],"txt":["a.txt"]},)"
                R"("library":"Error: Library <dir>/missing.so or <dir>/missing.x64.so) does not exists!",)"
                R"("joined":true,"refused":"Error: Query.on() field .Order.CUSTOMER is not a valid field name"})");
  EXPECT_EQ(run->process.errors, "") << "a normal run writes nothing to standard error";

  // The join went to the server with both sides as the script named them, without a class.
  std::vector<std::string> selects;
  for (const RequestRecord& r : server->Requests())
    if (r.path == "/record/query/select") selects.push_back(*Param(r, "select"));
  ASSERT_EQ(selects.size(), 1u);
  EXPECT_THAT(selects[0], HasSubstr(R"("left":".CUSTOMER","right":".ID")"));
}
