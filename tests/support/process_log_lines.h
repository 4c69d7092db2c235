// The lines of the process log's file that hold a text. The file is shared by every test
// process and kept between runs: callers compare counts before and after, with a text that
// only their case writes.
#pragma once

#include <fstream>
#include <string>

#include "common/services/log.h"

namespace velmoran::testing {

// -1 when the process log is not the file log.
inline int ProcessLogLinesWith(const std::string& text) {
  auto* log = dynamic_cast<TLog*>(&Log());
  if (!log) return -1;
  log->Save();
  std::ifstream in(log->FileName());
  int count = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find(text) != std::string::npos) ++count;
  return count;
}

}  // namespace velmoran::testing
