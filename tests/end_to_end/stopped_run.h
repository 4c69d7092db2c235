// What a run that a stop signal ended shows, whenever the signal came: the stop's exit code,
// its text in the error file, no result file, nothing on standard error, no fault report,
// and the user logged out last.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/test_server.h"

namespace velmoran::test {

inline void ExpectStoppedRun(const TProcessResult& run, const testserver::TestServer& server, int exitCode,
                             const std::string& text, const std::string& out, const std::string& error) {
  ASSERT_TRUE(run.started);
  ASSERT_FALSE(run.timedOut) << run.output;
  ExpectNoFaultReport(run);
  EXPECT_EQ(run.exitCode, exitCode) << run.output << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(velmoran::testing::ReadFileText(error), "\xEF\xBB\xBF" + text) << run.output << run.errors;
  const std::vector<testserver::RequestRecord> requests = server.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().path, "/logout");
}

}  // namespace velmoran::test
