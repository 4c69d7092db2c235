// The sample application Demo.Layout run by the program: it builds editor attributes from
// dictionaries (the reader's edge cases among them), writes their script text, evaluates it
// again and compares, records what the value handlers hear and reads design properties.
#include <gtest/gtest.h>

#include <string>

#include "end_to_end/sample_run.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;

namespace {

constexpr const char kPassword[] = "layout-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

}  // namespace

TEST(LayoutSample, BuildsWritesAndRebuildsAttributes) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false, false});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Layout", "{}");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(), std::string(kBom) + "EXPECTED");
}
