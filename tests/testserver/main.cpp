// The test server as a program, for trying a client by hand: listens on 127.0.0.1, prints
// its port (and the CA file to trust when TLS is on) and answers "/keepalive" and every
// other request with an empty success.
//   velmoran_testserver [--plain] [--split-handshake] [--refuse REASON]
//   velmoran_testserver --sample [--sample-folder DIR] [--corrupt] [--fixtures DIR] [--log FILE] [--plain]
// Without --sample it runs until standard input ends. With --sample it serves the sample
// system (testserver/sample_system.h; the password of "demo" is the environment variable
// VELMORAN_SAMPLE_PASSWORD, so that it never shows on a command line; --sample-folder reads
// it from a copy of tests/testserver/sample, such as one with an application added;
// --corrupt stores one file that does not match its hash, in a class that checks its files'
// hashes; --fixtures loads a fixture folder over the sample, such as more classes to profile
// a run with) and runs
// until SIGTERM or SIGINT. On its way out it
// prints how many requests it served, and with --log writes their paths to FILE, one a
// line, in the order they came.
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran::testserver;

namespace {

constexpr const char kPasswordVariable[] = "VELMORAN_SAMPLE_PASSWORD";

int Usage(const char* program) {
  std::cerr << "usage: " << program << " [--plain] [--split-handshake] [--refuse REASON]\n"
            << "       " << program
            << " --sample [--sample-folder DIR] [--corrupt] [--fixtures DIR] [--log FILE] [--plain]\n";
  return 2;
}

// Blocks the stop signals in this thread and in every thread it starts, so that only the
// wait below takes them.
sigset_t BlockStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return set;
}

void WriteLog(const std::string& file, const std::vector<RequestRecord>& requests) {
  std::ofstream out(file, std::ios::trunc);
  for (const auto& request : requests) out << request.path << "\n";
  out.flush();
  if (!out) throw std::runtime_error("cannot write the log " + file);
}

}  // namespace

int main(int argc, char** argv) {
  ServerOptions options;
  bool sample = false, corrupt = false, sampleFolderGiven = false;
  std::string logFile, fixtures, sampleFolder = SampleFolder();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--plain") == 0) {
      options.tls = false;
    } else if (std::strcmp(argv[i], "--split-handshake") == 0) {
      options.splitHandshakeReply = true;
    } else if (std::strcmp(argv[i], "--refuse") == 0 && i + 1 < argc) {
      options.refuseHandshake = true;
      options.refusedReason = argv[++i];
    } else if (std::strcmp(argv[i], "--sample") == 0) {
      sample = true;
    } else if (std::strcmp(argv[i], "--sample-folder") == 0 && i + 1 < argc) {
      sampleFolder = argv[++i];
      sampleFolderGiven = true;
    } else if (std::strcmp(argv[i], "--corrupt") == 0) {
      corrupt = true;
    } else if (std::strcmp(argv[i], "--fixtures") == 0 && i + 1 < argc) {
      fixtures = argv[++i];
    } else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
      logFile = argv[++i];
    } else {
      return Usage(argv[0]);
    }
  }
  if (!sample && (corrupt || sampleFolderGiven || !logFile.empty() || !fixtures.empty())) return Usage(argv[0]);
  SampleOptions sampleOptions;
  if (sample) {
    const char* password = std::getenv(kPasswordVariable);
    if (!password || !*password) {
      std::cerr << "test server: --sample needs the password of \"demo\" in " << kPasswordVariable << "\n";
      return 2;
    }
    sampleOptions.password = password;
    sampleOptions.corrupt = corrupt;
    options.store = true;
  }
  try {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    if (sample) stopSignals = BlockStopSignals();
    TestServer server(options);
    server.SetReply("/keepalive", Reply{});
    if (sample) LoadSample(server, sampleOptions, sampleFolder);
    if (!fixtures.empty()) server.LoadFixtures(fixtures);
    std::cout << "port " << server.Port() << "\n";
    if (options.tls) std::cout << "ca " << server.CaFile() << "\n";
    std::cout.flush();
    if (sample) {
      int signal = 0;
      sigwait(&stopSignals, &signal);
    } else {
      std::string line;
      while (std::getline(std::cin, line)) {
      }
    }
    server.Stop();
    const auto requests = server.Requests();
    if (!logFile.empty()) WriteLog(logFile, requests);
    std::cout << "requests " << requests.size() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "test server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
