// The values of -password and -logintoken are overwritten in the process's arguments, in
// place and at their length; nothing else is touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/velmoran_command/secret_switches.h"

namespace velmoran {
namespace {

TEST(SecretSwitches, OnlyTheSecretValuesAreOverwritten) {
  struct TCase {
    std::vector<std::string> params, hidden;
  } cases[] = {
      {{"-user", "demo", "-password", "secret", "-app", "A"}, {"-user", "demo", "-password", "xxxxxx", "-app", "A"}},
      {{"-PASSWORD", "s", "-LoginToken", "tok.en"}, {"-PASSWORD", "x", "-LoginToken", "xxxxxx"}},
      // The value of a next-value switch is taken whatever it reads like.
      {{"-password", "-debug", "-app", "A"}, {"-password", "xxxxxx", "-app", "A"}},
      {{"-password", "-password", "-logintoken", "t"}, {"-password", "xxxxxxxxx", "-logintoken", "x"}},
      // Every time the switch is given.
      {{"-password", "a", "-password", "bc"}, {"-password", "x", "-password", "xx"}},
      // A switch's value named like one, and a path, are no switches.
      {{"-user", "-password", "secret"}, {"-user", "-password", "secret"}},
      {{"/password", "kept", "-passwordstdin", "-password:x"}, {"/password", "kept", "-passwordstdin", "-password:x"}},
      {{"-app", "A", "-password"}, {"-app", "A", "-password"}},
      {{"-password", ""}, {"-password", ""}},
      {{}, {}},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> storage{"velmoran.command"};
    storage.insert(storage.end(), c.params.begin(), c.params.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    HideSecretSwitchValues(c.params, argv.data());
    std::vector<std::string> seen;
    for (size_t i = 1; i < storage.size(); ++i) seen.emplace_back(argv[i]);
    EXPECT_EQ(seen, c.hidden) << ::testing::PrintToString(c.params);
    EXPECT_EQ(std::string(argv[0]), "velmoran.command");
    // The copy handed on is the same as what argv shows.
    EXPECT_EQ(WithSecretValuesHidden(c.params), c.hidden) << ::testing::PrintToString(c.params);
  }
}

}  // namespace
}  // namespace velmoran
