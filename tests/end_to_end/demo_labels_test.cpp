// The sample application Demo.Labels run by the program: the labels of a class's fields in
// the language of the session ("-langs de": the translations of "de-DE"), and without one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "labels-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

TEST(DemoLabels, FieldLabelsInTheSessionsLanguage) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword});
  const struct {
    std::vector<std::string> switches;
    const char* fields;
  } cases[] = {
      {{"-langs", "de"}, R"(["ID","Bezeichnung","Kunde"])"},
      {{"-langs", "xx"}, R"(["ID","Name","Customer"])"},
  };
  for (const auto& c : cases) {
    const auto run = test::RunSampleApp(*server, kPassword, "Demo.Labels", "{}", c.switches);
    test::ExpectEnded(*run, 0);
    EXPECT_EQ(run->process.errors, "") << "a normal run writes nothing to standard error";
    EXPECT_EQ(run->Result(), std::string(kBom) + R"({"fields":)" + c.fields + "}") << c.switches[1];
  }
}

}  // namespace
