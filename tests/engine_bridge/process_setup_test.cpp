/*
 * Checks what belongs to the process and not to one script: starting the engine through v8_init,
 * the record it fills, isolates, and the options Node.js runs with. The engine starts once per
 * process, and EngineProcess holds its record and shared isolate, so these tests look at that
 * first start or call v8_init again with records of their own. Tests that must evaluate script use
 * ProcessContextTest, which adds a context.
 */
#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/file_access_switches.h"

using namespace velmoran;
using namespace velmoran::test;

TEST(EngineProcessTest, SecondInitReturnsOneAndLeavesItsRecordUntouched) {
  Tv8Platform again;
  // A recognizable fill makes any write by the second call show up in the byte comparison. The two
  // argument fields are set before the copy is taken, so they count as unchanged.
  std::memset(&again, 0xAB, sizeof again);
  VELMORAN_V8_RECORD_SET(&again, _argc, int32_t{0});
  VELMORAN_V8_RECORD_SET(&again, _argv, static_cast<char**>(nullptr));
  Tv8Platform before = again;
  EXPECT_EQ(v8_init(&again), 1);
  EXPECT_EQ(std::memcmp(&again, &before, sizeof again), 0);
}

// The engine cannot confine file access: a host that asks for it gets no engine (0, and the
// reason in its log), in every form of the switches (the engine's own two-dash spelling
// too), also after the engine has started.
TEST(EngineProcessTest, InitRefusesTheFileAccessSwitches) {
  // The log callback is a plain function pointer, so its lambda cannot capture; a static vector is
  // reachable without that.
  static std::vector<std::string> logged;
  v8_set_log([](int32_t, const char* text, void*) { logged.emplace_back(text); }, nullptr);
  const std::vector<std::vector<std::string>> cases = {
      {"-allow-fs-read", "/tmp"}, {"-x", "-ALLOW-FS-WRITE=/tmp"}, {"-ide", "-allow-fs-write"},
      {"--allow-fs-read", "/tmp"}, {"-x", "--Allow-Fs-Write=/tmp"}};
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    std::vector<char*> argv;
    // The pointers refer to the strings in `cases`, which outlive each call.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    Tv8Platform record;
    // Starting from zero, a null _alloc afterwards shows that a refused start hands out no heap
    // functions.
    std::memset(&record, 0, sizeof record);
    VELMORAN_V8_RECORD_SET(&record, _argc, static_cast<int32_t>(argv.size()));
    VELMORAN_V8_RECORD_SET(&record, _argv, argv.data());
    logged.clear();
    EXPECT_EQ(v8_init(&record), 0);
    EXPECT_EQ(logged, std::vector<std::string>{kFileAccessSwitchesRefused});
    EXPECT_EQ(VELMORAN_V8_RECORD_GET(&record, _alloc), nullptr);
  }
  v8_set_log(nullptr, nullptr);
}

TEST(EngineProcessTest, FirstInitHandsOutTheLibraryHeap) {
  V8Alloc alloc = VELMORAN_V8_RECORD_GET(&EngineProcess::platform, _alloc);
  V8Free release = VELMORAN_V8_RECORD_GET(&EngineProcess::platform, _free);
  ASSERT_NE(alloc, nullptr);
  ASSERT_NE(release, nullptr);
  // Writing all 16 bytes and then releasing them checks that the two functions work as a pair on
  // real memory.
  void* block = alloc(16);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, 16);
  release(block);
}

TEST(EngineProcessTest, IsolatesCanBeMadeAndFreedBesideTheSharedOne) {
  V8Isolate other = v8_isolate_new();
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, EngineProcess::isolate);
  V8Context context = v8_context_new(other, 9, nullptr, nullptr, nullptr);
  ASSERT_NE(context, nullptr);
  // The context belongs to this isolate, so it is freed first.
  v8_context_free(other, context);
  v8_isolate_free(other);
}

TEST(EngineProcessTest, ExternalMemoryAdjustmentReturnsTheNewTotal) {
  // An adjustment of 0 changes nothing and returns the current total. Adding 4096 and taking it
  // away again must end at that same number, which leaves the shared isolate as it was.
  int64_t base = v8_isolate_adjust_amount_of_external_allocated_memory(EngineProcess::isolate, 0);
  EXPECT_EQ(v8_isolate_adjust_amount_of_external_allocated_memory(EngineProcess::isolate, 4096), base + 4096);
  EXPECT_EQ(v8_isolate_adjust_amount_of_external_allocated_memory(EngineProcess::isolate, -4096), base);
}

class ProcessContextTest : public ContextTest {};

TEST_F(ProcessContextTest, VersionIsTheEngineVersionCutAtFiftyBytes) {
  std::string version = EvalText(u"process.versions.v8");
  ASSERT_FALSE(version.empty());
  char expected[50] = {};
  // strncpy fills the rest of the 50 bytes with zeros, or writes no terminator if the text fills
  // them all. Hence the comparison covers all 50 bytes and does not treat them as a C string.
  std::strncpy(expected, version.c_str(), sizeof expected);
  char got[50];
  std::memcpy(got, reinterpret_cast<const char*>(&EngineProcess::platform) + offsetof(Tv8Platform, _version),
              sizeof got);
  EXPECT_EQ(std::memcmp(got, expected, sizeof got), 0);
}

TEST_F(ProcessContextTest, NodeGetsOnlyTheLibraryOptions) {
  // No permission model and no inspector of Node.js's own in this engine; the host's other
  // arguments never reach Node.js.
  EXPECT_EQ(EvalText(u"process.execArgv.join(' ')"),
            "--title=Velmoran --expose-gc --expose-internals --allow-natives-syntax --experimental-vm-modules "
            "--no-node-snapshot");
  EXPECT_EQ(EvalText(u"process.argv.slice(1).join(' ')"), "");
}

// What the two engine options open to scripts: Node.js's internal modules through require,
// and the engine's natives syntax in any evaluated text.
TEST_F(ProcessContextTest, InternalsAndNativesSyntaxAreOpen) {
  EXPECT_EQ(EvalText(u"typeof require('internal/options').getOptionValue"), "function");
  EXPECT_EQ(EvalText(u"String(require('internal/options').getOptionValue('--expose-internals'))"), "true");
  // V8 keeps the small integer 1 as a Smi but not the fraction 0.5, so the two answers differ.
  // Without the natives option the % syntax would not even parse.
  EXPECT_EQ(EvalText(u"String(%IsSmi(1)) + '/' + String(%IsSmi(0.5))"), "true/false");
}

TEST_F(ProcessContextTest, ProcessExitInAScriptDoesNotEndTheHost) {
  int32_t value = 0;
  TArg arg{kV8Int32, &value, 0, nullptr};
  // The evaluation goes on after process.exit(3) and yields the 5 that follows it.
  ASSERT_TRUE(Eval(u"process.exit(3); 5", &arg));
  EXPECT_EQ(value, 5);
}
