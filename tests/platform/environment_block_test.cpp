// The strings of the environment the process started with are overwritten in place, so that
// /proc/self/environ no longer shows them; other strings stay as they were.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/environment_block.h"

using namespace velmoran;

namespace {

// The non-empty strings of /proc/self/environ.
std::vector<std::string> EnvironStrings() {
  std::ifstream file("/proc/self/environ", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> strings;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\0', at);
    const std::string one = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!one.empty()) strings.push_back(one);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return strings;
}

}  // namespace

// The block is the process's own: each case runs in a child (a fork shares the block's
// bytes as they were), which answers through its exit code.
TEST(EnvironmentBlock, OnlyTheNamedStringsAreOverwritten) {
  const std::vector<std::string> before = EnvironStrings();
  ASSERT_FALSE(before.empty()) << "the test needs an environment";
  const std::string first = before[0];
  const std::string name = first.substr(0, first.find('='));
  ASSERT_FALSE(name.empty());
  struct TCase {
    std::string name;
    int erased;
  } cases[] = {
      {name, 1},
      {name.substr(0, name.size() - 1), 0},  // a prefix of the name is another name
      {name + "X", 0},
      {first, 0},  // "NAME=value" names nothing
      {"", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (!c.name.empty()) unsetenv(c.name.c_str());
      if (EraseFromEnvironmentBlock(c.name.c_str()) != c.erased) _exit(1);
      std::vector<std::string> expected;
      for (const std::string& s : before)
        if (c.erased == 0 || s.compare(0, c.name.size() + 1, c.name + "=") != 0) expected.push_back(s);
      _exit(EnvironStrings() == expected ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}
