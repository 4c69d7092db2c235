// A program run as a process of its own, to its end or to a time limit: its standard
// output and standard error are collected, its standard input holds the text given (empty
// without one).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velmoran::test {

struct TProcessResult {
  bool started = false;
  bool timedOut = false;  // killed at the time limit
  int exitCode = -1;      // -1 unless it exited by itself
  int signal = 0;         // the signal that ended it, 0 when it exited by itself
  std::string output;     // standard output
  std::string errors;     // standard error
  double processorSeconds = 0;  // user and system time of the process and the children it waited for
};

// The environment of this process with `changes` applied: a value replaces (or adds) the
// variable, an empty value removes it.
std::vector<std::string> ChangedEnvironment(const std::map<std::string, std::string>& changes);

// The program the end-to-end runs start: the environment variable VELMORAN_E2E_PROGRAM when
// set (the test command runs them once more against the optimised build), else the program
// of this build.
std::string ProgramUnderTest();

// A signal sent to the process once, as soon as its standard output holds the text and, when
// given, ready answers true (asked again every few milliseconds: the test's own side, such as
// a host that has read its answer, may still be on its way).
struct TSignalWhen {
  std::string output;
  int signal = 0;  // none
  std::function<bool()> ready = nullptr;
};

// args[0] is looked up in PATH when it holds no "/". The input is written whole before the
// process starts, so it must fit a pipe's buffer (a few KiB are safe).
TProcessResult RunProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                          int timeLimitSeconds, const TSignalWhen& signalWhen = {}, const std::string& input = {});

}  // namespace velmoran::test
