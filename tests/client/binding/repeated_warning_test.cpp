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
  std::chrono::steady_clock::time_point now_{};
  std::vector<std::string> written_;
  TRepeatedWarning warnings_{seconds(60), [this](const std::string& text) { written_.push_back(text); },
                             [this] { return now_; }};

  // What was written since the last call.
  std::vector<std::string> Taken() {
    std::vector<std::string> taken;
    taken.swap(written_);
    return taken;
  }
};

TEST_F(RepeatedWarningTest, OncePerKeyAndIntervalWithTheCountOfItsRepeats) {
  using Lines = std::vector<std::string>;
  warnings_.Note(1001, "refused 1001");
  EXPECT_EQ(Taken(), Lines{"refused 1001"}) << "the first at once";
  for (int i = 0; i < 3; ++i) warnings_.Note(1001, "refused 1001");
  EXPECT_EQ(Taken(), Lines{}) << "repeats within the interval are counted";
  warnings_.Note(1002, "refused 1002");
  EXPECT_EQ(Taken(), Lines{"refused 1002"}) << "another key has an interval of its own";

  now_ += seconds(59);
  warnings_.Note(1001, "refused 1001");
  EXPECT_EQ(Taken(), Lines{}) << "still within the interval";
  now_ += seconds(1);
  warnings_.Note(1001, "refused 1001 again");
  EXPECT_EQ(Taken(), (Lines{"Repeated 4 times since it was written: refused 1001", "refused 1001 again"}));

  warnings_.Note(1001, "refused 1001 again");
  warnings_.Flush();
  EXPECT_EQ(Taken(), Lines{"Repeated 1 time since it was written: refused 1001 again"})
      << "the stop writes what is counted; a key without repeats writes nothing";
  warnings_.Note(1001, "refused 1001");
  EXPECT_EQ(Taken(), Lines{"refused 1001"}) << "after a flush the next is written at once";
  warnings_.Flush();
  EXPECT_EQ(Taken(), Lines{});
}

}  // namespace
}  // namespace velmoran::test
