// The sample application Demo.Lifetimes run by the program (the sanitizer build reports any
// read of freed memory): customers read under a second session stay whole after the script
// let go of the session; the session stays usable while the script can reach it (its context
// or its Session object kept) and is closed, with a clear error, once it cannot; and the files
// of records that the script let go refuse what needs their record, with a clear error.
#include <gtest/gtest.h>

#include <string>

#include "end_to_end/sample_run.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;

namespace {

constexpr const char kPassword[] = "lifetimes-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";
constexpr const char kClosed[] =
    "Error: The session of this object is closed: its script dropped the Session and every SessionContext of it.";
constexpr const char kFileGone[] = "Error: The record of this file is gone: keep the record while its file is in use.";

}  // namespace

TEST(LifetimesSample, ObjectsOutliveWhatTheyCameFromWithoutReadingFreedMemory) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false, false});
  const std::string arguments =
      R"({"system":")" + test::SampleHost(*server) + R"(","password":")" + kPassword + R"("})";
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Lifetimes", arguments);
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(), std::string(kBom) + R"({"closed":{"name":"string","listed":true,"saved":")" + kClosed +
                               R"(","notes":")" + kClosed + R"(","timer":")" + kClosed + R"("},"unclosed":")" +
                               kClosed +
                               R"(","keptContext":"saved","keptSession":[true,"saved"],)"
                               R"("files":{"contract":")" +
                               kFileGone + R"(","contractJson":")" + kFileGone + R"(","app":")" + kFileGone +
                               R"(","kept":["terms.txt",true],"versions":"string"}})");
  EXPECT_EQ(run->process.errors, "") << "a normal run writes nothing to standard error";
}
