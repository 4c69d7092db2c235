// TRepeatedWarning: a warning that a peer can make repeat at its own pace (the debugger's
// server refusing another user's connections, or closing the own user's beyond its limit),
// written at most once per key (a user id) and interval: the first at once, the repeats
// within the interval counted, and their count written before the key's next warning once
// the interval has passed, or by Flush (the server's stop). A flood of refusals so costs the
// log one line per user and interval, and the older records of the log stay in its files.
//
// Threads: any thread; one mutex guards the counts, and the log is written outside it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/mutex.h"

namespace velmoran {

// The interval of the debugger's server's repeated warnings.
constexpr std::chrono::seconds kDevToolsWarningInterval{60};

class TRepeatedWarning {
public:
  using TClock = std::function<std::chrono::steady_clock::time_point()>;
  using TWrite = std::function<void(const std::string& text)>;

  // Without a writer, the process log's warnings (LogWarning); without a clock, the
  // steady clock.
  explicit TRepeatedWarning(std::chrono::milliseconds interval, TWrite write = {}, TClock now = {});

  // Writes the text at once when the key had no warning within the interval (after the count
  // of its repeats before, if any); else counts it.
  void Note(int64_t key, const std::string& text);
  // Writes the count of every key's repeats not yet written, and forgets the keys.
  void Flush();

private:
  struct TEntry {
    std::chrono::steady_clock::time_point written;
    std::string text;       // the last text written for the key
    int64_t repeats = 0;    // counted since, not yet written
  };
  static std::string RepeatsText(const TEntry& entry);

  const std::chrono::milliseconds fInterval;
  TWrite fWrite;
  TClock fNow;
  TMutex fMutex;
  std::map<int64_t, TEntry> fEntries GUARDED_BY(fMutex);
};

}  // namespace velmoran
