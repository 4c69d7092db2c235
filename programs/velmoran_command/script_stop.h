// Ending a script that never yields when a stop signal asks the run to stop. The main
// loop sees a stop only between scripts; a script that never returns to it would keep the
// run until the stop's grace ran out, with no error file and no logout. So the signal's
// watcher, when the main thread has not taken the stop within kScriptStopGraceMs, asks the
// engine to end the running script (Request); the main thread, once it has taken the stop,
// lets the engine run scripts again (Release) for the run's own end: the application's
// close and the logout. A main loop that takes the stop in time ends no script.
//
// Threads: Request on the watcher thread of the stop signals, Release on the main thread
// (the isolate's); fSync orders the two, so that no request lands after the release.
#pragma once

#include <condition_variable>

#include "engine_bridge/v8_api.h"
#include "platform/mutex.h"

namespace velmoran {

// How long the main thread has to take a stop before the running script is ended.
constexpr int kScriptStopGraceMs = 200;

class TScriptStop {
public:
  explicit TScriptStop(v8bridge::V8Isolate isolate) : fIsolate(isolate) {}
  TScriptStop(const TScriptStop&) = delete;
  TScriptStop& operator=(const TScriptStop&) = delete;

  // Waits up to kScriptStopGraceMs for Release; without it, ends the script running on the
  // main thread, or the next one it starts.
  void Request() noexcept;
  // Scripts may run again; a request now or later does nothing.
  void Release() noexcept;

private:
  TMutex fSync;
  std::condition_variable fReleasedChanged;
  v8bridge::V8Isolate fIsolate;
  bool fReleased GUARDED_BY(fSync) = false;
};

}  // namespace velmoran
