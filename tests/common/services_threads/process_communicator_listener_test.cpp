// The client's side of the command channel against a host on another thread: the host writes
// each command into the shared block, signals and reads the answer after the result signal,
// while the listener serves on the test's thread until "quit".
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/services/process_communicator_listener.h"
#include "common/services_threads/host_channel.h"
#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::THostChannel;
using velmoran::testing::UniqueChannel;

namespace {

struct TExchange {
  const char* name;
  std::string command;
  uint8_t flags;
  std::string args;         // the args text, or with TSharedData::ArgsInFile the file's content
  uint8_t status;           // expected
  std::string result;       // expected "result" text; "<file>" for a result file
  std::string meta;         // expected
  std::string handlerArgs;  // what the handler must have seen
};

// Echoes what it got; "fail" sets the error output, "raise" raises, "big:<n>" answers n
// characters, "long-meta" answers more metadata than fits.
void Handler(const std::string& command, const std::string& args, std::string* result, std::string* meta,
             std::string* error, std::vector<std::string>& seen) {
  seen.push_back(command + "|" + args + "|" + (result ? "r" : "-") + (meta ? "m" : "-") + (error ? "e" : "-"));
  if (command == "raise") throw std::runtime_error("the handler raised");
  if (command == "fail" && error) *error = "it failed";
  if (command.starts_with("big:") && result) {
    *result = std::string(std::stoul(command.substr(4)), 'x');
    return;
  }
  if (command == "long-meta" && meta) *meta = std::string(kChannelMeta.units + 10, 'm');
  if (result) *result = "R:" + command + ":" + args;
  if (meta && meta->empty()) *meta = "M";
}

constexpr uint8_t kAll =
    TSharedData::ArgsInMemory | TSharedData::NeedResult | TSharedData::NeedMeta | TSharedData::NeedError;

}  // namespace

TEST(ProcessCommunicatorListener, AnswersEveryCommandUntilQuit) {
  velmoran::testing::TempDir folder;
  THostChannel host;
  const std::vector<TExchange> exchanges = {
      {"memory", "Demo", kAll, "{\"a\":1}", 1, "R:Demo:{\"a\":1}", "M", "{\"a\":1}"},
      {"file", "Demo", TSharedData::ArgsInFile | TSharedData::NeedResult, "{\"f\":\"\xC3\xA4\"}", 1,
       "R:Demo:{\"f\":\"\xC3\xA4\"}", "", "{\"f\":\"\xC3\xA4\"}"},
      {"no args flag", "Demo", TSharedData::NeedResult, "ignored", 1, "R:Demo:", "", ""},
      {"no result wanted", "Demo", TSharedData::ArgsInMemory | TSharedData::NeedMeta, "x", 1, "", "M", "x"},
      {"error wins", "fail", kAll, "x", 3, "it failed", "M", "x"},
      {"error not wanted", "fail", TSharedData::ArgsInMemory | TSharedData::NeedResult, "x", 1, "R:fail:x", "", "x"},
      {"raising handler", "raise", kAll, "x", 3, "the handler raised", "", "x"},
      {"exactly the limit", "big:131072", kAll, "", 1, std::string(131072, 'x'), "", ""},
      {"above the limit", "big:131073", kAll, "", 2, "<file>", "", ""},
      {"meta cut", "long-meta", kAll, "", 1, "R:long-meta:", std::string(kChannelMeta.units - 1, 'm'), ""},
  };
  std::vector<std::string> seen;
  std::vector<std::string> failures;
  std::thread hostThread([&] {
    uint8_t* data = host.block.Data();
    for (const TExchange& x : exchanges) {
      std::string args = x.args;
      std::string argsFile;
      if (x.flags & TSharedData::ArgsInFile) {
        argsFile = folder / (std::string("args-") + x.name);
        std::ofstream(argsFile, std::ios::binary) << x.args;
        args = argsFile;
      }
      data[kChannelFlagsOffset] = x.flags;
      data[kChannelStatusOffset] = 0;
      WriteChannelText(data, kChannelCommand, x.command);
      WriteChannelText(data, kChannelArgs, args);
      host.command.Signal();
      host.result.Wait();
      const std::string result = ReadChannelText(data, kChannelResult);
      std::string what = std::string(x.name) + ": ";
      if (host.Status() != x.status) failures.push_back(what + "status " + std::to_string(host.Status()));
      if (x.result == "<file>") {
        if (!result.ends_with(".~tmp")) failures.push_back(what + "result file " + result);
        std::ifstream file(result, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (content != std::string(131073, 'x')) failures.push_back(what + "result file content");
        std::filesystem::remove(result);
      } else if (result != x.result) {
        failures.push_back(what + "result " + result.substr(0, 80));
      }
      if (ReadChannelText(data, kChannelMeta) != x.meta) failures.push_back(what + "meta");
      if (!argsFile.empty() && std::filesystem::exists(argsFile)) failures.push_back(what + "the file was kept");
    }
    WriteChannelText(data, kChannelCommand, "QUIT");
    host.command.Signal();
    host.result.Wait();
  });
  {
    TProcessCommunicatorListener listener(host.name);
    listener.OnCommand([&](const std::string& c, const std::string& a, std::string* r, std::string* m, std::string* e) {
      Handler(c, a, r, m, e, seen);
    });
    hostThread.join();
    EXPECT_EQ(host.Status(), 5) << "quit";
    EXPECT_FALSE(host.result.TryWait()) << "quit is answered by one signal";
  }
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
  ASSERT_EQ(seen.size(), exchanges.size());
  for (size_t i = 0; i < exchanges.size(); ++i) {
    const TExchange& x = exchanges[i];
    EXPECT_TRUE(seen[i].starts_with(x.command + "|" + x.handlerArgs + "|")) << x.name << ": " << seen[i];
  }
  EXPECT_TRUE(seen[3].ends_with("|-m-")) << "an output the host did not ask for is absent: " << seen[3];
  EXPECT_TRUE(seen[0].ends_with("|rme")) << seen[0];
  // Closing the listener tells the host once more that the client is gone.
  EXPECT_TRUE(host.result.TryWait());
  uint32_t pid = 1;
  std::memcpy(&pid, host.block.Data(), 4);
  EXPECT_EQ(pid, 0u);
  EXPECT_EQ(host.Status(), 5);
}

TEST(ProcessCommunicatorListener, AFailedCommandLeavesTheLoopServing) {
  THostChannel host;
  std::string firstResult;
  uint8_t firstStatus = 0;
  std::thread hostThread([&] {
    uint8_t* data = host.block.Data();
    data[kChannelFlagsOffset] = TSharedData::ArgsInFile | TSharedData::NeedResult;
    WriteChannelText(data, kChannelCommand, "Demo");
    WriteChannelText(data, kChannelArgs, "/nonexistent/velmoran/args.json");
    host.command.Signal();
    host.result.Wait();
    firstStatus = host.Status();
    firstResult = ReadChannelText(data, kChannelResult);
    // A command field without terminator is read up to its end, never past it.
    for (size_t i = 0; i < kChannelCommand.units; ++i) {
      data[kChannelCommand.offset + 2 * i] = 'q';
      data[kChannelCommand.offset + 2 * i + 1] = 0;
    }
    data[kChannelFlagsOffset] = TSharedData::NeedResult;
    host.command.Signal();
    host.result.Wait();
    WriteChannelText(data, kChannelCommand, "quit");
    host.command.Signal();
    host.result.Wait();
  });
  std::vector<std::string> commands;
  TProcessCommunicatorListener listener(host.name);
  listener.OnCommand([&](const std::string& c, const std::string&, std::string* r, std::string*, std::string*) {
    commands.push_back(c);
    if (r) *r = "done";
  });
  hostThread.join();
  EXPECT_EQ(firstStatus, 3);
  EXPECT_NE(firstResult.find("/nonexistent/velmoran/args.json"), std::string::npos) << firstResult;
  ASSERT_EQ(commands.size(), 1u) << "the unreadable arguments never reach the handler";
  EXPECT_EQ(commands[0], std::string(kChannelCommand.units, 'q'));
}

// The client sends the error and ends at once; the host may wake only after it is gone and
// still reads the error.
TEST(ProcessCommunicatorListener, SendErrorOutlivesTheListener) {
  THostChannel host;
  {
    TProcessCommunicatorListener listener(host.name);
    listener.SendError("Failed login to h:1 with demo/****");
  }
  EXPECT_TRUE(host.result.TryWait());
  EXPECT_EQ(host.Status(), 3);
  EXPECT_EQ(ReadChannelText(host.block.Data(), kChannelResult), "Failed login to h:1 with demo/****");
  EXPECT_TRUE(host.result.TryWait()) << "closing signals once more";
  uint32_t pid = 1;
  std::memcpy(&pid, host.block.Data(), 4);
  EXPECT_EQ(pid, 0u);
}

// A command answered with an error, then the program ends (a stop) before the host wakes: the
// host still reads the error, not the closing status.
TEST(ProcessCommunicatorListener, ACommandsErrorOutlivesTheListener) {
  THostChannel host;
  uint8_t* data = host.block.Data();
  data[kChannelFlagsOffset] = kAll;
  WriteChannelText(data, kChannelCommand, "fail");
  host.command.Signal();
  {
    TProcessCommunicatorListener listener(host.name);
    std::vector<std::string> seen;
    listener.OnCommand([&](const std::string& c, const std::string& a, std::string* r, std::string* m, std::string* e) {
      Handler(c, a, r, m, e, seen);
      listener.Stop();
    });
    ASSERT_EQ(seen.size(), 1u);
  }
  EXPECT_TRUE(host.result.TryWait());
  EXPECT_EQ(host.Status(), 3);
  EXPECT_EQ(ReadChannelText(data, kChannelResult), "it failed");
}

TEST(ProcessCommunicatorListener, MissingObjectsAreNamed) {
  const std::string missing = UniqueChannel();
  try {
    TProcessCommunicatorListener listener(missing);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Failed to create shared memory at \"" + missing + "\". Error: 2");
  }
  THostChannel host;
  TNamedSemaphore::Unlink(host.name + "Result");
  try {
    TProcessCommunicatorListener listener(host.name);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Failed to create named events/semaphores for \"" + host.name + "\". Error: 2");
  }
  // The semaphore is gone before the listener closes: nothing is signalled, nothing breaks.
}

TEST(CommandChannelText, CutsWithoutSplittingASurrogatePair) {
  std::vector<uint8_t> block(kSharedDataSize, 0xFF);
  constexpr TChannelField kSmall{10, 4};
  EXPECT_TRUE(WriteChannelText(block.data(), kSmall, "abc"));
  EXPECT_EQ(ReadChannelText(block.data(), kSmall), "abc");
  // "ab" and U+1F600 (two units) need five units with the terminator: the pair goes whole.
  EXPECT_FALSE(WriteChannelText(block.data(), kSmall, "ab\xF0\x9F\x98\x80"));
  EXPECT_EQ(ReadChannelText(block.data(), kSmall), "ab");
  EXPECT_EQ(block[10 + 2 * 4], 0xFF) << "nothing is written past the field";
}
