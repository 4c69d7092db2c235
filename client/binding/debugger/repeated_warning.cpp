/*
 * Both public methods gather their lines under the lock and call the writer only after releasing
 * it, so a slow writer delays no other thread's count. Note either adds to a key's count or starts
 * a new entry for it; Flush empties the map, so a key's next Note writes at once.
 */
#include "client/binding/debugger/repeated_warning.h"

#include <utility>
#include <vector>

#include "common/services/log_warning.h"

namespace velmoran {

TRepeatedWarning::TRepeatedWarning(std::chrono::milliseconds interval, TWrite write, TClock now)
    : fInterval(interval), fWrite(std::move(write)), fNow(std::move(now)) {
  if (!fWrite) fWrite = [](const std::string& text) { LogWarning(text); };
  if (!fNow) fNow = [] { return std::chrono::steady_clock::now(); };
}

std::string TRepeatedWarning::RepeatsText(const TEntry& entry) {
  return "Repeated " + std::to_string(entry.repeats) + (entry.repeats == 1 ? " time" : " times") +
         " since it was written: " + entry.text;
}

void TRepeatedWarning::Note(int64_t key, const std::string& text) {
  const auto now = fNow();
  std::vector<std::string> lines;
  {
    TMutexLock lock(fMutex);
    auto found = fEntries.find(key);
    // The interval runs from the last written text, and repeats do not extend it. With 60 s and a
    // text written at 0, notes at 20 s and 59 s are counted, and one at 60 s is written after
    // "Repeated 2 times".
    if (found != fEntries.end() && now - found->second.written < fInterval) {
      ++found->second.repeats;
      return;
    }
    if (found != fEntries.end() && found->second.repeats > 0) lines.push_back(RepeatsText(found->second));
    // Keys whose interval passed without repeats have nothing left to write.
    std::erase_if(fEntries, [&](const auto& entry) {
      // An expired key with repeats stays, because dropping it would lose a count that only its
      // own next Note or Flush writes.
      return entry.first != key && entry.second.repeats == 0 && now - entry.second.written >= fInterval;
    });
    fEntries.insert_or_assign(key, TEntry{now, text, 0});
    lines.push_back(text);
  }
  for (const std::string& line : lines) fWrite(line);
}

void TRepeatedWarning::Flush() {
  std::vector<std::string> lines;
  {
    TMutexLock lock(fMutex);
    for (const auto& [key, entry] : fEntries)
      if (entry.repeats > 0) lines.push_back(RepeatsText(entry));
    fEntries.clear();
  }
  for (const std::string& line : lines) fWrite(line);
}

}  // namespace velmoran
