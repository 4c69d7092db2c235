// The command channel against a host that breaks its own block: a block shrunk after a
// command ends the loop instead of the process, and objects open to other users are
// refused by name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "common/services/process_communicator_listener.h"
#include "common/services_threads/host_channel.h"

using namespace velmoran;
using velmoran::testing::THostChannel;

namespace {

// The host's own change of its block's size.
void Resize(const THostChannel& host, off_t size) {
  const int fd = shm_open(("/" + host.name).c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ftruncate(fd, size), 0);
  close(fd);
}

}  // namespace

// After one command the host shrinks the block and signals again: the loop ends, the
// process lives on.
TEST(CommandChannelBlock, AShrunkBlockEndsTheLoop) {
  for (const off_t size : {off_t{0}, off_t{kSharedDataSize - 1}, off_t{6}}) {
    SCOPED_TRACE(size);
    THostChannel host;
    std::thread hostThread([&] {
      uint8_t* data = host.block.Data();
      data[kChannelFlagsOffset] = TSharedData::ArgsInMemory | TSharedData::NeedResult;
      WriteChannelText(data, kChannelCommand, "Demo");
      WriteChannelText(data, kChannelArgs, "{}");
      host.command.Signal();
      host.result.Wait();
      Resize(host, size);
      host.command.Signal();
    });
    std::vector<std::string> served;
    {
      TProcessCommunicatorListener listener(host.name);
      listener.OnCommand([&](const std::string& c, const std::string& a, std::string* r, std::string*, std::string*) {
        served.push_back(c + "|" + a);
        if (r) *r = "done";
      });
      hostThread.join();
    }
    EXPECT_EQ(served, std::vector<std::string>{"Demo|{}"});
    struct stat info {};
    ASSERT_EQ(stat(("/dev/shm/" + host.name).c_str(), &info), 0);
    EXPECT_EQ(info.st_size, size) << "closing writes nothing into the shrunk block";
  }
}

// A block or a semaphore that others may open is refused with its name and the reason.
TEST(CommandChannelBlock, ObjectsOpenToOthersAreRefused) {
  struct TCase {
    std::string suffix;  // of the object opened to others
    const char* kind;
  } cases[] = {{"", "shared memory"}, {"Command", "semaphore"}, {"Result", "semaphore"}};
  for (const TCase& c : cases) {
    THostChannel host;
    const std::string path = "/dev/shm/" + std::string(c.suffix.empty() ? "" : "sem.") + host.name + c.suffix;
    ASSERT_EQ(chmod(path.c_str(), 0666), 0) << path;
    try {
      TProcessCommunicatorListener listener(host.name);
      ADD_FAILURE() << path << " was used";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "The " + std::string(c.kind) + " \"" + host.name + c.suffix +
                                 "\" is open to other users (mode 0666); it must be mode 0600");
    }
  }
}
