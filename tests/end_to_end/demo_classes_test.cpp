// The sample application Demo.Classes run by the program: every data class of the sample is
// imported by its "class:" specifier, and each module exports the four classes that the
// declaration file declares for it.
#include <gtest/gtest.h>

#include <string>

#include "end_to_end/sample_run.h"

using namespace velmoran;

namespace {

constexpr const char kPassword[] = "classes-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

TEST(DemoClasses, EverySampleClassImportsWithItsFourClasses) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Classes", "{}");
  test::ExpectEnded(*run, 0);
  std::string expected = std::string(kBom) + "{";
  bool first = true;
  for (const char* name : {"Contract", "Customer", "Memo", "Order", "OrderItem", "Sealed"}) {
    const std::string n = name;
    expected += (first ? "\"" : ",\"") + n + "\":{\"exports\":[\"" + n + "\",\"" + n + "__Class\",\"" + n +
                "__LookupField\",\"" + n + "s\"],\"record\":true,\"list\":true}";
    first = false;
  }
  EXPECT_EQ(run->Result(), expected + "}");
}

}  // namespace
