// The code cache of data class modules: the enciphered file beside the module, handed to the
// loader only for the text and engine it was made from, and kept once per load.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app_engine_fixture.h"
#include "client/records/classes/data_class.h"
#include "support/temp_env.h"
#include "client/binding/engine/v8_engine.h"
#include "client/marshalling/script_calls.h"
#include "client/script_api/global/module_code_cache.h"
#include "client/script_api/global/velmoran_modules.h"
#include "common/base/var_utils.h"
#include "common/services/enciphered_text.h"
#include "common/services/environment.h"

using namespace velmoran;

namespace {

using velmoran::testing::AppEngineTest;

using velmoran::testing::ReadFileText;
using velmoran::testing::WriteFileText;

class ModuleCodeCache : public AppEngineTest {
protected:
  void TearDown() override {
    session().developer = false;
    AppEngineTest::TearDown();
  }
  RefPtr<Tv8JsObject> Record() {
    RefPtr<Tv8JsObject> record = Tv8JsObject::New(context());
    record->Set<std::string>("__format", "");
    record->Set<std::string>("__source", "");
    record->Set<Variant>("__cache", Variant());
    record->Set<bool>("__keepCache", false);
    return record;
  }
  static std::string CacheOf(Tv8JsObject* record) {
    const std::vector<uint8_t> bytes =
        TVarUtils::VariantArrayToBytes(Tv8ObjectHelper::Get<Variant>(record, "__cache"));
    return std::string(bytes.begin(), bytes.end());
  }
  static bool KeepOf(Tv8JsObject* record) { return Tv8ObjectHelper::Get<bool>(record, "__keepCache"); }
};

TEST_F(ModuleCodeCache, TheFileGivesItsBytesBackOnlyForItsTextAndEngine) {
  const std::string module = Environment().CacheRootDir() + "CodeCacheCases/class.mjs";
  const std::string file = ModuleCodeCachePath(module);
  const std::string hash = ModuleTextHash("export const a = 1;\n");
  const std::string bytes = std::string("engine cache \0 bytes of the class Secretive", 43);
  std::filesystem::create_directories(std::filesystem::path(module).parent_path());
  const struct {
    const char* what;
    std::function<void()> change;  // after the cache was written
    std::string textHash, version;
    bool handedOver;
  } cases[] = {
      {"as written", [] {}, hash, "10.2.154", true},
      {"another text", [] {}, ModuleTextHash("export const a = 2;\n"), "10.2.154", false},
      {"another engine", [] {}, hash, "10.2.155", false},
      {"no file", [&] { std::filesystem::remove(file); }, hash, "10.2.154", false},
      {"an empty file", [&] { WriteFileText(file, ""); }, hash, "10.2.154", false},
      {"cut short", [&] { WriteFileText(file, ReadFileText(file).substr(0, ReadFileText(file).size() - 16)); }, hash,
       "10.2.154", false},
      {"one byte changed", [&] {
         std::string content = ReadFileText(file);
         content[content.size() / 2] = static_cast<char>(content[content.size() / 2] ^ 0x20);
         WriteFileText(file, content);
       }, hash, "10.2.154", false},
      {"a block more", [&] { WriteFileText(file, ReadFileText(file) + std::string(16, 'x')); }, hash, "10.2.154", false},
      {"a folder", [&] {
         std::filesystem::remove(file);
         std::filesystem::create_directories(file);
       }, hash, "10.2.154", false},
      {"a link to a good cache", [&] {
         WriteModuleCodeCache(module + ".other", hash, "10.2.154", bytes);
         std::filesystem::remove(file);
         std::filesystem::create_symlink(ModuleCodeCachePath(module + ".other"), file);
       }, hash, "10.2.154", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(file);
    WriteModuleCodeCache(module, hash, "10.2.154", bytes);
    // Enciphered: neither the cache's names nor the engine's version show.
    const std::string content = ReadFileText(file);
    EXPECT_EQ(content.find("Secretive"), std::string::npos);
    EXPECT_EQ(content.find("10.2.154"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    c.change();
    EXPECT_EQ(ReadModuleCodeCache(module, c.textHash, c.version), c.handedOver ? bytes : "");
  }
  // No bytes write no file.
  std::filesystem::remove_all(file);
  WriteModuleCodeCache(module, hash, "10.2.154", "");
  EXPECT_FALSE(std::filesystem::exists(file));
}

// An accepted cache is never written again, so its read removes the temporary files that
// killed writes of it left; one whose writer is at work (it holds its lock) stays, and so do
// they all while the cache is not accepted.
TEST_F(ModuleCodeCache, AnAcceptedCacheTakesTheStaleTemporariesBesideIt) {
  const std::string module = Environment().CacheRootDir() + "CodeCacheTemporaries/class.mjs";
  const std::string file = ModuleCodeCachePath(module);
  const std::string hash = ModuleTextHash("export const a = 1;\n");
  std::filesystem::create_directories(std::filesystem::path(module).parent_path());
  WriteModuleCodeCache(module, hash, "10.2.154", "cache bytes");
  const std::string stale = file + ".tmp-Stal3x", atWork = file + ".tmp-Work4x";
  WriteFileText(stale, "left by a killed write");
  WriteFileText(atWork, "being written");
  const int writer = open(atWork.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(flock(writer, LOCK_EX | LOCK_NB), 0);

  EXPECT_EQ(ReadModuleCodeCache(module, hash, "10.2.155"), "");
  EXPECT_TRUE(std::filesystem::exists(stale)) << "a cache that is not accepted will be written again";
  EXPECT_EQ(ReadModuleCodeCache(module, hash, "10.2.154"), "cache bytes");
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(atWork));
  close(writer);
  std::filesystem::remove_all(std::filesystem::path(module).parent_path());
}

// A data class's module: its load asks for the cache and hands over the kept one; the cache is
// kept once per load, under the text that load handed over.
TEST_F(ModuleCodeCache, LoadAndKeepOfADataClassModule) {
  const std::string module = session().AppClass()->CacheDir() + "class.mjs";
  const std::string file = ModuleCodeCachePath(module);
  std::filesystem::remove(file);
  ASSERT_TRUE(DownloadDataClass(session().ScriptHost(), "Application", "", nullptr));

  RefPtr<Tv8JsObject> first = Record();
  ASSERT_TRUE(LoadModule(session().RecordGateway(), module, first.get()));
  EXPECT_TRUE(KeepOf(first.get()));
  EXPECT_EQ(CacheOf(first.get()), "");
  const std::string bytes = "the engine's cache of the Application module";
  EXPECT_TRUE(KeepModuleCache(module, bytes));
  // Once per load.
  EXPECT_FALSE(KeepModuleCache(module, "other bytes"));
  EXPECT_EQ(ReadModuleCodeCache(module, ModuleTextHash(Tv8ObjectHelper::Get<std::string>(first.get(), "__source")),
                                Tv8Engine::Version()),
            bytes);

  RefPtr<Tv8JsObject> second = Record();
  ASSERT_TRUE(LoadModule(session().RecordGateway(), module, second.get()));
  EXPECT_TRUE(KeepOf(second.get()));
  EXPECT_EQ(CacheOf(second.get()), bytes);

  // Another text in the module file: the cache does not fit it.
  WriteFileText(module, EncipherText("export const other = 1;\n", kEncipheredModuleMarker));
  RefPtr<Tv8JsObject> changed = Record();
  ASSERT_TRUE(LoadModule(session().RecordGateway(), module, changed.get()));
  EXPECT_TRUE(KeepOf(changed.get()));
  EXPECT_EQ(CacheOf(changed.get()), "");
  // Empty bytes keep nothing.
  EXPECT_FALSE(KeepModuleCache(module, ""));
}

TEST_F(ModuleCodeCache, OtherScriptFilesHaveNoCache) {
  const std::string path = Environment().AppsRootDir() + "CacheLess/main.mjs";
  std::filesystem::create_directories(Environment().AppsRootDir() + "CacheLess");
  WriteFileText(path, EncipherText("export const a = 1;\n", kEncipheredModuleMarker));
  RefPtr<Tv8JsObject> result = Record();
  ASSERT_TRUE(LoadModule(session().RecordGateway(), path, result.get()));
  EXPECT_FALSE(KeepOf(result.get()));
  EXPECT_EQ(CacheOf(result.get()), "");
  EXPECT_FALSE(KeepModuleCache(path, "bytes"));
  EXPECT_FALSE(std::filesystem::exists(ModuleCodeCachePath(path)));
  // Nor does a path that is no module at all.
  EXPECT_FALSE(KeepModuleCache(Environment().CacheRootDir() + "anything", "b"));
}

}  // namespace
