// A warning a peer can repeat at its pace: once per key and interval, the repeats counted and
// their count written before the key's next warning, or by Flush. The clock is the test's.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "client/binding/debugger/repeated_warning.h"

namespace velmoran::test {
namespace {

using std::chrono::seconds;

class RepeatedWarningTest : public ::testing::Test {
protected:
  std::chrono::steady_clock::time_point fNow{};
  std::vector<std::string> fWritten;
  TRepeatedWarning fWarnings{seconds(60), [this](const std::string& text) { fWritten.push_back(text); },
                             [this] { return fNow; }};

  // What was written since the last call.
  std::vector<std::string> Taken() {
    std::vector<std::string> taken;
    taken.swap(fWritten);
    return taken;
  }
};

TEST_F(RepeatedWarningTest, OncePerKeyAndIntervalWithTheCountOfItsRepeats) {
  using Lines = std::vector<std::string>;
  fWarnings.Note(1001, "refused 1001");
  EXPECT_EQ(Taken(), Lines{"refused 1001"}) << "the first at once";
  for (int i = 0; i < 3; ++i) fWarnings.Note(1001, "refused 1001");
  EXPECT_EQ(Taken(), Lines{}) << "repeats within the interval are counted";
  fWarnings.Note(1002, "refused 1002");
  EXPECT_EQ(Taken(), Lines{"refused 1002"}) << "another key has an interval of its own";

  fNow += seconds(59);
  fWarnings.Note(1001, "refused 1001");
  EXPECT_EQ(Taken(), Lines{}) << "still within the interval";
  fNow += seconds(1);
  fWarnings.Note(1001, "refused 1001 again");
  EXPECT_EQ(Taken(), (Lines{"Repeated 4 times since it was written: refused 1001", "refused 1001 again"}));

  fWarnings.Note(1001, "refused 1001 again");
  fWarnings.Flush();
  EXPECT_EQ(Taken(), Lines{"Repeated 1 time since it was written: refused 1001 again"})
      << "the stop writes what is counted; a key without repeats writes nothing";
  fWarnings.Note(1001, "refused 1001");
  EXPECT_EQ(Taken(), Lines{"refused 1001"}) << "after a flush the next is written at once";
  fWarnings.Flush();
  EXPECT_EQ(Taken(), Lines{});
}

}  // namespace
}  // namespace velmoran::test
