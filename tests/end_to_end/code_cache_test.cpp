// The engine's code cache of the data class modules over runs of the program in one HOME: the
// first run keeps a cache beside every system class's module, enciphered like the module; a
// warm run compiles from them and leaves them alone; a damaged cache costs a compile and is
// made again, and the run's result stays the same.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "end_to_end/sample_run.h"
#include "support/temp_env.h"

using namespace velmoran;

namespace {

constexpr const char kPassword[] = "code-cache-password";

using velmoran::testing::ReadFileText;
using velmoran::testing::WriteFileText;

struct TFileState {
  ino_t inode = 0;
  std::string bytes;
  bool operator==(const TFileState&) const = default;
};

// Every class module's cache below HOME, by class folder.
std::map<std::string, TFileState> Caches(const std::string& home) {
  std::map<std::string, TFileState> caches;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
    if (entry.path().filename() != "class.mjs.cache") continue;
    struct stat st {};
    EXPECT_EQ(lstat(entry.path().c_str(), &st), 0);
    caches[entry.path().parent_path().filename().string()] = {st.st_ino, ReadFileText(entry.path())};
  }
  return caches;
}

TEST(CodeCache, WarmRunsCompileClassModulesFromTheirKeptCaches) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false, false});
  auto run = test::NewAppRun();
  test::RunSampleApp(*run, *server, kPassword, "Demo.Hello", R"({"count":2,"values":[1,2]})");
  test::ExpectEnded(*run, 0);
  const std::string result = run->Result();
  ASSERT_NE(result.find("\"sum\":3"), std::string::npos) << result;

  const std::map<std::string, TFileState> first = Caches(run->home.path());
  ASSERT_GE(first.size(), 5u) << "a cache beside every system class's module";
  for (const auto& [folder, state] : first) {
    SCOPED_TRACE(folder);
    EXPECT_GT(state.bytes.size(), 64u);
    // Enciphered: the class's script name does not show.
    EXPECT_EQ(state.bytes.find(folder), std::string::npos);
    const std::filesystem::path module =
        std::filesystem::path(run->home.path()) / "Documents/Sample/demo/Classes" / folder / "class.mjs";
    EXPECT_TRUE(std::filesystem::exists(module)) << module;
  }

  // A warm run takes every cache as it is.
  test::RunSampleApp(*run, *server, kPassword, "Demo.Hello", R"({"count":2,"values":[1,2]})");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(), result);
  EXPECT_EQ(Caches(run->home.path()), first);

  // Damaged caches: cut short, one byte changed, other bytes, empty. The run is the same and
  // each is made again.
  const std::string classes = std::string(run->home.path()) + "/Documents/Sample/demo/Classes/";
  const std::function<std::string(const std::string&)> damages[] = {
      [](const std::string& b) { return b.substr(0, b.size() / 2); },
      [](const std::string& b) {
        std::string changed = b;
        changed[changed.size() - 40] = static_cast<char>(changed[changed.size() - 40] ^ 0x01);
        return changed;
      },
      [](const std::string&) { return std::string(4096, 'z'); },
      [](const std::string&) { return std::string(); },
  };
  std::map<std::string, std::string> damaged;
  for (const auto& [folder, state] : first) {
    if (damaged.size() == std::size(damages)) break;
    damaged[folder] = damages[damaged.size()](state.bytes);
    WriteFileText(classes + folder + "/class.mjs.cache", damaged[folder]);
  }
  test::RunSampleApp(*run, *server, kPassword, "Demo.Hello", R"({"count":2,"values":[1,2]})");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(), result);
  const std::map<std::string, TFileState> remade = Caches(run->home.path());
  ASSERT_EQ(remade.size(), first.size());
  for (const auto& [folder, state] : first) {
    SCOPED_TRACE(folder);
    const TFileState& now = remade.at(folder);
    const auto hurt = damaged.find(folder);
    if (hurt == damaged.end()) {
      EXPECT_EQ(now, state) << "an intact cache is left alone";
    } else {
      EXPECT_NE(now.bytes, hurt->second);
      EXPECT_GT(now.bytes.size(), 64u);
    }
  }
  // And the next run takes the new ones as they are.
  test::RunSampleApp(*run, *server, kPassword, "Demo.Hello", R"({"count":2,"values":[1,2]})");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(Caches(run->home.path()), remade);
}

}  // namespace
