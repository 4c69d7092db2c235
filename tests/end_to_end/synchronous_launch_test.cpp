// An application that launches others with the synchronous newInstance from inside its own
// run (a continuation of the generic application's await, so the launch's wait begins inside
// a microtask): the launch's import and construction still finish, before and after an
// asynchronous launch of the same application (whose module is then loaded), and a launch
// that rejects raises its error to the caller. On a copy of the sample folder with the two
// applications added.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

namespace fs = std::filesystem;

constexpr const char kPassword[] = "synchronous-launch-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

// The launching application: each launch's outcome, in order.
constexpr const char kLaunching[] = R"JS(
const record = (name) => App.where(App.name, WhereOperator.Equal, name).select()[0];
const outcome = (launch) => {
  try {
    return launch();
  } catch (e) {
    return "raised: " + (e && e.message ? e.message : String(e));
  }
};
export class Launching extends App {
  async run() {
    const args = new AppArguments();
    args.count = 2;
    args.values = [1, 2];
    const first = outcome(() => record("Demo.Hello").newInstance(args).name);
    const later = await record("Demo.Hello").newInstanceAsync(args);
    const second = outcome(() => record("Demo.Hello").newInstance(args).name);
    const refused = outcome(() => record("Demo.Refusing").newInstance(args).name);
    const instance = record("Demo.Hello").newInstance(args);
    return { first, async: later.name, second, refused, ran: await instance.run() };
  }
}
)JS";

// An application whose construction raises: its launch rejects.
constexpr const char kRefusing[] = R"JS(
export class Refusing extends App {
  constructor(args) {
    super(args);
    throw new Error("Demo.Refusing does not start.");
  }
}
)JS";

void AddApplication(const fs::path& sample, const std::string& name, const std::string& id, const std::string& version,
                    const std::string& main) {
  velmoran::testing::WriteFileText((sample / "records/SYS$APP" / (name + ".json")).string(),
                                   R"({"ID": ")" + id + R"(", "NAME": ")" + name + R"(", "TYP": "A", "LABEL": ")" +
                                       name + R"(", "CAT": "Demo", "VER": ")" + version +
                                       R"(", "ACL": "demo:r,x,fa"})");
  fs::create_directories(sample / "files" / name);
  velmoran::testing::WriteFileText((sample / "files" / name / "index.mjs").string(), main);
}

TEST(SynchronousLaunch, FinishesFromInsideARunAndRaisesARejectedLaunch) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  velmoran::testing::TempDir sample;
  fs::copy(SampleFolder(), sample.path(), fs::copy_options::recursive);
  AddApplication(sample.path(), "Demo.Launching", "5A3E1C0000000000000000000000DF01",
                 "5A3E1C0000000000000000000000DF0A", kLaunching);
  AddApplication(sample.path(), "Demo.Refusing", "5A3E1C0000000000000000000000DF02",
                 "5A3E1C0000000000000000000000DF1A", kRefusing);
  const auto server = test::StartSampleServer({kPassword}, sample.path());
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Launching", "{}");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(), std::string(kBom) +
                               R"({"first":"Demo.Hello","async":"Demo.Hello","second":"Demo.Hello",)"
                               R"("refused":"raised: Uncaught Error: Demo.Refusing does not start.",)"
                               R"("ran":{"app":"Demo.Hello","count":2,"sum":3}})");
  EXPECT_EQ(run->process.errors, "") << "a normal run writes nothing to standard error";
}

}  // namespace
