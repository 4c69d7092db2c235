// The script class "OS" over TOSJS (the prelude calls it `os`): statics only. Programs start
// with each argument as its own argv entry (never through a shell), documents open with
// "xdg-open" and print with "lp", shortcuts are freedesktop ".desktop" files
// (platform/shell_process.h, platform/desktop_shortcut.h). `exec` answers a value above 32
// on success and 2 (not found), 5 (access denied) or 31 (no association) on failure;
// `lastError` is errno and the error texts are the system's. The printer members go
// through the session's user-interface manager. `halt` logs the session out on the server
// from the main thread's queue and then asks the program to end with exit code 0.
//
// Threads: the engine's thread; execAsync copies the program and its arguments there and runs
// the program from a task-pool thread.
#pragma once

#include "common/base/v8_object.h"

namespace velmoran {

class Tv8Engine;

class TOSJS : public Tv8Object {
public:
  TOSJS() = delete;
};

void RegisterOSChain(Tv8Engine& engine);

}  // namespace velmoran
