// The main thread's wake descriptor: an event descriptor that becomes readable when work is
// queued for the main thread (MainThreadQueue) or a stop signal arrives, so that a main
// thread that blocks in poll() beside the script engine's loop wakes at once.
//
// Threads: every function may be called from any thread. WakeMainThread is also safe in a
// signal handler (one write to the descriptor, errno kept) once the descriptor exists;
// before that it does nothing.
#pragma once

namespace velmoran {

// The descriptor (made at the first call, never closed): poll it for POLLIN.
int MainThreadWakeDescriptor();
// Makes the descriptor readable.
void WakeMainThread();
// Blocks until the descriptor is readable or timeoutMs passed (-1: no limit); answers
// whether it is readable.
bool AwaitMainThreadWake(int timeoutMs);
// Makes it unreadable again until the next wake; the waiting thread calls it after it woke
// and before it looks at what woke it.
void ClearMainThreadWake();

}  // namespace velmoran
