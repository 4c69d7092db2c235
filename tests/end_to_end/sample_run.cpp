/*
 * Starts a test server loaded with the sample system, runs the program against it as a child
 * process and checks how that run ended. The usual order is StartSampleServer, then RunSampleApp,
 * which writes the arguments file and goes through RunSample, then ExpectEnded. A TAppRun carries
 * the file paths into the run and the process result out of it. Tests that need their own
 * environment or redirections fill a TSampleRun and call RunSample directly.
 */
#include "end_to_end/sample_run.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace velmoran::test {

std::string SampleHost(const testserver::TestServer& server) { return "127.0.0.1:" + std::to_string(server.Port()); }

TProcessResult RunSample(const testserver::TestServer& server, const TSampleRun& run,
                         const std::vector<std::string>& switches, const TSignalWhen& signalWhen) {
  std::map<std::string, std::string> environment = {{"HOME", run.home},
                                                    {"XDG_CONFIG_HOME", ""},
                                                    {"XDG_CACHE_HOME", ""},
                                                    {"XDG_DATA_HOME", ""},
                                                    {"XDG_STATE_HOME", ""},
                                                    {"XDG_DOCUMENTS_DIR", ""},
                                                    {"XDG_RUNTIME_DIR", ""},
                                                    {"VELMORAN_CA_FILE", server.CaFile()},
                                                    {"VELMORAN_PASSWORD", run.password}};
  // Applied after the defaults, so a run's own value wins over any of them, even HOME or
  // VELMORAN_PASSWORD.
  for (const auto& [name, value] : run.environment) environment[name] = value;
  std::vector<std::string> args = {ProgramUnderTest(), "-host", SampleHost(server), "-user", run.user};
  // The program's path follows the script text and so becomes $0, with "-host" and the rest as
  // "$@", which keeps each argument whole. The redirections are pasted in unquoted because the
  // shell has to parse them. With exec the program takes the shell's place, so the exit code or
  // signal seen is its own.
  if (!run.redirections.empty()) args.insert(args.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + run.redirections});
  args.insert(args.end(), switches.begin(), switches.end());
  return RunProcess(args, ChangedEnvironment(environment), kSampleRunTimeLimitSeconds, signalWhen, run.input);
}

void ExpectNoFaultReport(const TProcessResult& run) {
  EXPECT_EQ(run.signal, 0) << run.output << run.errors;
  for (const char* report : {"Sanitizer", "runtime error:"})
    EXPECT_EQ(run.errors.find(report), std::string::npos) << run.errors;
}

std::unique_ptr<testserver::TestServer> StartSampleServer(const testserver::SampleOptions& options,
                                                          const std::string& folder) {
  testserver::ServerOptions serverOptions;
  serverOptions.store = true;
  auto server = std::make_unique<testserver::TestServer>(serverOptions);
  testserver::LoadSample(*server, options, folder);
  return server;
}

// Unlike Error(), this does not look whether the file exists first.
std::string TAppRun::Result() const { return velmoran::testing::ReadFileText(out); }

std::string TAppRun::Error() const {
  return std::filesystem::exists(error) ? velmoran::testing::ReadFileText(error) : std::string();
}

// Only sets the paths and creates none of the files, so a test can first put a link, a FIFO or a
// folder at `out`.
std::unique_ptr<TAppRun> NewAppRun() {
  auto run = std::make_unique<TAppRun>();
  run->in = run->home / "args.json";
  run->out = run->home / "result.json";
  run->error = run->home / "result.error";
  return run;
}

void RunSampleApp(TAppRun& run, const testserver::TestServer& server, const std::string& password,
                  const std::string& app, const std::string& arguments, const std::vector<std::string>& moreSwitches) {
  velmoran::testing::WriteFileText(run.in, arguments);
  std::vector<std::string> switches{"-app", app, "-in", run.in, "-out", run.out};
  switches.insert(switches.end(), moreSwitches.begin(), moreSwitches.end());
  // The empty braces are the extra environment; redirections keep their empty default, so no shell
  // is involved here.
  run.process = RunSample(server, {run.home.path(), password, {}, run.user, run.input}, switches);
}

std::unique_ptr<TAppRun> RunSampleApp(const testserver::TestServer& server, const std::string& password,
                                      const std::string& app, const std::string& arguments,
                                      const std::vector<std::string>& moreSwitches) {
  std::unique_ptr<TAppRun> run = NewAppRun();
  RunSampleApp(*run, server, password, app, arguments, moreSwitches);
  return run;
}

// A failed ASSERT leaves only this function, and the calling test goes on. The exit code is
// compared only for a run that started and ended in time.
void ExpectEnded(const TAppRun& run, int exitCode) {
  ASSERT_TRUE(run.process.started);
  ASSERT_FALSE(run.process.timedOut) << run.process.output;
  ExpectNoFaultReport(run.process);
  EXPECT_EQ(run.process.exitCode, exitCode) << run.process.output << run.process.errors << run.Error();
}

}  // namespace velmoran::test
