#include "end_to_end/sample_run.h"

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
  for (const auto& [name, value] : run.environment) environment[name] = value;
  std::vector<std::string> args = {ProgramUnderTest(), "-host", SampleHost(server), "-user", "demo"};
  args.insert(args.end(), switches.begin(), switches.end());
  return RunProcess(args, ChangedEnvironment(environment), kSampleRunTimeLimitSeconds, signalWhen);
}

void ExpectNoFaultReport(const TProcessResult& run) {
  EXPECT_EQ(run.signal, 0) << run.output << run.errors;
  for (const char* report : {"Sanitizer", "runtime error:"})
    EXPECT_EQ(run.errors.find(report), std::string::npos) << run.errors;
}

}  // namespace velmoran::test
