// The version rules: which server versions fit the client, and the comparisons.
#include "client/session/session_version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmoran;

// The table pins the fit to the first two parts, compared whole. "1.3.12" and "1.3.x" both fit
// because the third part is not examined, while "1.30" fails although it begins with the
// characters "1.3". "01.3" fails too, so a leading zero counts as a difference.
TEST(SessionVersion, ServerVersionsThatFit) {
  struct Case {
    std::string version;
    bool fits;
  };
  for (const Case& c : std::vector<Case>{{"1.3", true},
                                         {"1.3.12", true},
                                         {"1.3.x", true},
                                         {"1.30", false},
                                         {"1.30.1", false},
                                         {"2.3", false},
                                         {"01.3", false},
                                         {"1", false},
                                         {"", false},
                                         {".", false}})
    EXPECT_EQ(ServerVersionFits(c.version), c.fits) << c.version;
}

// buildOptional forgives a missing third number and nothing else: "1.3" becomes {1, 3, 0}, but "1"
// is still refused. A fourth part is dropped, and a number too large for 32 bits, such as
// 99999999999, gives nullopt instead of a wrapped value.
TEST(SessionVersion, ParsingTakesThreeWholeNumbers) {
  struct Case {
    std::string text;
    bool buildOptional;
    std::optional<TVersionNumbers> numbers;
  };
  const std::vector<Case> cases = {
      {"1.3.12", false, TVersionNumbers{1, 3, 12}},
      {"1.3.12.99", false, TVersionNumbers{1, 3, 12}},
      {"1.3", false, std::nullopt},
      {"1.3", true, TVersionNumbers{1, 3, 0}},
      {"1", true, std::nullopt},
      {"", true, std::nullopt},
      {"1.3.x", false, std::nullopt},
      {"1.3.12a", false, std::nullopt},
      {"1..12", false, std::nullopt},
      {"1.3.99999999999", false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseVersion(c.text, c.buildOptional), c.numbers) << c.text;
}

// The version under test is the left operand, so vctSmaller asks whether v is below the given one.
// The first differing number decides: against {1, 4, 0}, 1.3.12 is smaller although 12 exceeds 0.
TEST(SessionVersion, EveryCheckTypeGivesADefiniteAnswer) {
  const TVersionNumbers v{1, 3, 12};
  struct Case {
    TVersionNumbers given;
    bool exact, smaller, exactAndSmaller, greater, exactAndGreater;  // of v against given
  };
  const std::vector<Case> cases = {
      {{1, 3, 12}, true, false, true, false, true},
      {{1, 3, 13}, false, true, true, false, false},
      {{1, 4, 0}, false, true, true, false, false},
      {{1, 3, 11}, false, false, false, true, true},
      {{0, 9, 99}, false, false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.given[0]) + "." + std::to_string(c.given[1]) + "." + std::to_string(c.given[2]));
    EXPECT_EQ(CompareVersion(v, c.given, vctExact), c.exact);
    EXPECT_EQ(CompareVersion(v, c.given, vctSmaller), c.smaller);
    EXPECT_EQ(CompareVersion(v, c.given, vctExactAndSmaller), c.exactAndSmaller);
    EXPECT_EQ(CompareVersion(v, c.given, vctGreater), c.greater);
    EXPECT_EQ(CompareVersion(v, c.given, vctExactAndGreater), c.exactAndGreater);
  }
}
