// A command channel whose object this user may not open: the failure's text stays as hosts
// know it, and the hint names the object, the system's reason and the object's owner.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/services/hinted_error.h"
#include "common/services/process_communicator_listener.h"
#include "common/services_threads/host_channel.h"

using namespace velmoran;
using velmoran::testing::THostChannel;

namespace {

// The user the listener runs as when the test runs as the superuser, who may open anything.
constexpr uid_t kOtherUser = 65534;

// Opens the channel as the listener does and ends the process: 0 when the refusal's message
// and hint are the expected ones, else 1 with what came instead on standard error.
[[noreturn]] void OpenAndCompare(const std::string& channel, bool asOtherUser, const std::string& message,
                                 const std::string& hint) {
  if (asOtherUser && (setgroups(0, nullptr) != 0 || setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
                      setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)) {
    std::fprintf(stderr, "the user could not be changed\n");
    std::_Exit(1);
  }
  try {
    TProcessCommunicatorListener listener(channel);
    std::fprintf(stderr, "the channel was opened\n");
  } catch (const EHintedError& e) {
    if (e.Message() == message && e.Hint() == hint) std::_Exit(0);
    std::fprintf(stderr, "message: %s\nhint: %s\n", e.Message().c_str(), e.Hint().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "raised: %s\n", e.what());
  }
  std::_Exit(1);
}

TEST(ChannelOwner, ARefusalForPermissionNamesTheOwner) {
  // As the superuser the listener runs as another user and the case's object stays the
  // superuser's (the others become the listener's); otherwise the object is closed to its
  // owner, this user, which the system refuses the same way.
  const bool asRoot = ::geteuid() == 0;
  const uid_t owner = asRoot ? 0 : ::geteuid();
  struct Case {
    const char* suffix;  // the object's name after the channel's
    const char* kind;
    bool semaphore;
  } cases[] = {{"", "shared memory", false}, {"Command", "semaphore", true}, {"Result", "semaphore", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + std::string(" ") + c.suffix);
    THostChannel host;
    const std::string refused = host.name + c.suffix;
    for (const std::string& object : {host.name, "sem." + host.name + "Command", "sem." + host.name + "Result"}) {
      const std::string file = "/dev/shm/" + object;
      const bool isCase = object == (c.semaphore ? "sem." + refused : refused);
      if (asRoot && !isCase) ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherUser), 0) << file;
      if (!asRoot && isCase) ASSERT_EQ(::chmod(file.c_str(), 0), 0) << file;
    }
    const std::string message =
        c.semaphore ? "Failed to create named events/semaphores for \"" + host.name + "\". Error: 13"
                    : "Failed to create shared memory at \"" + host.name + "\". Error: 13";
    const std::string hint = "The " + std::string(c.kind) + " \"/" + refused +
                             "\" cannot be opened: Permission denied; it belongs to uid " + std::to_string(owner) + ".";
    EXPECT_EXIT(OpenAndCompare(host.name, asRoot, message, hint), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
