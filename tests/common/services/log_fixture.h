// Test helper of the log tests: a log in a temporary folder without console echo, and the
// record texts of a log file.
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "common/services/log.h"
#include "support/temp_env.h"

namespace velmoran::testing_support {

inline RefPtr<TLog> MakeLog(const velmoran::testing::TempDir& dir, TLogSettings settings = {},
                            const std::string& session = "", TLog::TTickSource tickSource = {}) {
  RefPtr<TLog> log(New<TLog>(dir.path() + "/", "app", session, settings, std::move(tickSource)));
  log->SetConsoleEcho(false);
  return log;
}

// The record texts of a log file (the part after "] [thread] ").
inline std::vector<std::string> Texts(const std::string& file) {
  std::string all = velmoran::testing::ReadFileText(file);
  std::vector<std::string> out;
  std::regex record(R"(\[\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d{3}\] \[\d+\] )");
  std::sregex_token_iterator it(all.begin(), all.end(), record, -1), end;
  for (; it != end; ++it)
    if (it->length()) out.push_back(*it);
  return out;
}

}  // namespace velmoran::testing_support
