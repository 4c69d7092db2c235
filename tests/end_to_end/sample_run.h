// A run of the program against a test server's sample system, as a process of its own: it
// logs in to the server as "demo" (the server's certificate trusted through its test CA) and
// keeps everything below its home folder, to which every XDG folder falls back.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "end_to_end/spawned_process.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

namespace velmoran::test {

// Runs under the sanitizers start the engine in a few seconds; the limit only ends a run
// that hangs, so that it fails instead of holding the suite.
constexpr int kSampleRunTimeLimitSeconds = 300;

struct TSampleRun {
  std::string home;      // the program's HOME
  std::string password;  // handed over in VELMORAN_PASSWORD
  // More of the environment: a value replaces or adds the variable, an empty one removes it.
  std::map<std::string, std::string> environment = {};
  std::string user = testserver::kSampleUser;  // who logs in
  std::string input = {};                      // the program's standard input (empty: none)
  // Redirections of the program's descriptors, as a shell writes them ("<&- >/x/run.txt"):
  // the program then runs under /bin/sh -c 'exec "$0" "$@" <redirections>'.
  std::string redirections = {};
};

// "127.0.0.1:<port>" of the server.
std::string SampleHost(const testserver::TestServer& server);

// The program with "-host <the server> -user <the run's user>" and then the switches.
TProcessResult RunSample(const testserver::TestServer& server, const TSampleRun& run,
                         const std::vector<std::string>& switches, const TSignalWhen& signalWhen = {});

// Expects a run that ended by itself, with no report of the sanitizers on its standard error
// (a leak or a fault at the end of a run is reported while the run keeps its exit code).
void ExpectNoFaultReport(const TProcessResult& run);

// The test server with its store and the sample system loaded (from a copy of the sample
// folder when `folder` names one).
std::unique_ptr<testserver::TestServer> StartSampleServer(const testserver::SampleOptions& options,
                                                          const std::string& folder = testserver::SampleFolder());

// One application of the sample system run with arguments under a temporary HOME: the
// arguments in <home>/args.json, the result in <home>/result.json, its error file beside it.
struct TAppRun {
  velmoran::testing::TempDir home;
  std::string in, out, error;
  std::string user = testserver::kSampleUser;  // who logs in
  std::string input;                           // the program's standard input (empty: none)
  TProcessResult process;

  std::string Result() const;  // the result file's text
  std::string Error() const;   // the error file's text, "" without one
};

// A new run's files under a new temporary HOME (for a test that adds to that folder first).
std::unique_ptr<TAppRun> NewAppRun();
// Runs `app` with the arguments (JSON text); `moreSwitches` follow "-app … -in … -out …".
void RunSampleApp(TAppRun& run, const testserver::TestServer& server, const std::string& password,
                  const std::string& app, const std::string& arguments,
                  const std::vector<std::string>& moreSwitches = {});
std::unique_ptr<TAppRun> RunSampleApp(const testserver::TestServer& server, const std::string& password,
                                      const std::string& app, const std::string& arguments,
                                      const std::vector<std::string>& moreSwitches = {});

// Expects a run that started, ended by itself in time, without a fault report, with the exit
// code (the output and the error file's text shown when it differs).
void ExpectEnded(const TAppRun& run, int exitCode);

}  // namespace velmoran::test
