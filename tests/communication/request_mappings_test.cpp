/*
 * Pins down the table that ties request paths to numeric ids: look-ups in both directions, the
 * options of its rows, the rows that may be sent again, and the refusal of a table with repeats.
 * The look-ups are static methods of TRequestMappings and so share one table, which the fixture's
 * guard surrounds for each test. The expected values are written out here, so a change to the
 * table needs a matching change in these tests.
 */
#include "communication/request_mappings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "communication/request_table.h"
#include "platform/exception.h"
#include "support/scoped_request_mappings.h"

using namespace velmoran;

namespace {

class RequestMappingsTest : public ::testing::Test {
protected:
  // As a fixture member the guard is built before the test body and destroyed after it, so it
  // covers every look-up in between.
  velmoran::testing::ScopedRequestMappings fMappings;
};

TEST_F(RequestMappingsTest, PathsAndIdsLookUpBothWays) {
  struct Case {
    const char* path;
    int32_t id;
  };
  const Case cases[] = {
      {"/record/get", 121},   {"/record/read", 109},          {"/keepalive", 220},
      {"/login", 201},        {"/license/server/info", 1303}, {"/search/add", 1101},
      {"/search/definition/set", 1106}, {"/*", 12001},        {"/restart", 11000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(TRequestMappings::IdOf(c.path), c.id);
    EXPECT_EQ(TRequestMappings::PathOf(c.id), c.path);
  }
}

TEST_F(RequestMappingsTest, UnknownPathsAndIdsAreRefused) {
  // Paths are matched exactly: a capital letter, a trailing slash or a missing leading slash makes
  // a path unknown.
  for (const char* path : {"/Record/get", "/record/get/", "", "record/get"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(TRequestMappings::IdOf(path), -1);
  }
  // The two look-ups fail differently: IdOf answers -1, while PathOf throws. 1100 and 1107 lie
  // just outside 1101 and 1106, which are valid ids.
  for (int32_t id : {0, -1, 99999, 1100, 1107}) {
    SCOPED_TRACE(id);
    try {
      TRequestMappings::PathOf(id);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      // The catch also accepts derived classes, so the class name is compared to make sure the
      // base Exception itself was thrown.
      EXPECT_STREQ(e.ClassName(), "Exception");
      EXPECT_EQ(e.Message(), "Unrecoginzed TSocketRequest.Request");
    }
  }
}

TEST_F(RequestMappingsTest, TheTableIsCompleteAndOnlyTheWildcardRowsHaveNoOptions) {
  const auto& table = RequestTable();
  EXPECT_EQ(table.size(), 114u);
  // Collects the ids of rows without rmoDecodeBodyToParams; comparing the whole set fails both for
  // a row that loses the option and for a wildcard row that gains it.
  std::set<int32_t> bare;
  for (const auto& row : table)
    if (!row.Options.Contains(rmoDecodeBodyToParams)) bare.insert(row.ID);
  EXPECT_EQ(bare, (std::set<int32_t>{12001, 12003, 12005, 10052}));
  TRequestMapping row;
  ASSERT_TRUE(TRequestMappings::Find("/app/*", row));
  EXPECT_EQ(row.ID, 10052);
  EXPECT_TRUE(row.Options.Empty());
  ASSERT_TRUE(TRequestMappings::Find(220, row));
  EXPECT_EQ(row.Name, "/keepalive");
  // -1 is what IdOf answers for an unknown path, so it must never find a row.
  EXPECT_FALSE(TRequestMappings::Find(-1, row));
}

TEST_F(RequestMappingsTest, TheRowsSafeToSendAgainAreTheReadsAndTheLogout) {
  std::set<std::string> again;
  for (const auto& row : RequestTable())
    if (row.SafeToSendAgain) again.insert(row.Name);
  const std::set<std::string> expected = {
      "/keepalive",          "/license/server/info",   "/sessions/read",      "/logout",
      "/record/read",        "/record/get",            "/record/remark/read", "/record/query/exists",
      "/document/files",     "/document/file",         "/document/file/versions", "/document/versions",
      "/right/read",         "/storage/read",          "/generator/read",     "/grantee/read",
      "/grantee/members",    "/grantee/memberof",      "/settings/read",      "/search/read",
      "/search/definition/get", "/dataclass/metadata", "/dataclass/dependency/read", "/dataclass/schema/read",
      "/stats/lockedrecords", "/stats/loggedusers",    "/stats/logs",
  };
  // Comparing whole sets also catches a row marked by mistake, which could make a change run twice
  // if it were sent again.
  EXPECT_EQ(again, expected);
  for (const std::string& path : expected) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(TRequestMappings::SafeToSendAgain(TRequestMappings::IdOf(path)));
  }
  EXPECT_FALSE(TRequestMappings::SafeToSendAgain(TRequestMappings::IdOf("/record/add")));
}

TEST_F(RequestMappingsTest, ARepeatedIdOrPathStopsTheStartUp) {
  // Each table breaks just one rule: the first repeats id 1 under two paths, the second repeats
  // "/a" under ids 1 and 2.
  const std::vector<TRequestMapping> repeatedId = {{1, "/a", {}}, {1, "/b", {}}};
  const std::vector<TRequestMapping> repeatedPath = {{1, "/a", {}}, {2, "/a", {}}};
  for (const auto* table : {&repeatedId, &repeatedPath}) {
    // The refusal has to come before the current table is replaced, or the look-up that follows
    // would no longer find "/record/get".
    EXPECT_THROW(TRequestMappings::InitMappings(*table), EListError);
    EXPECT_EQ(TRequestMappings::IdOf("/record/get"), 121);  // the table in use stays
  }
}

}  // namespace
