// The process-wide set-up of the TLS library (OpenSSL 3): its configuration, the system's
// OpenSSL configuration file, is read once per process by whichever user of the library
// starts first, and only that user's choice of section counts. The script engine shares the
// library and asks for a section of its own; a program that starts the engine while a
// connection may be opening on another thread calls InitialiseTlsLibrary first, so that the
// connections keep the system's settings, as when they start before the engine.
//
// Threads: any thread, any number of times; the library serialises its set-up.
#pragma once

namespace velmoran {

// Sets the TLS library up as the first TLS connection would. A failure is not reported
// here (the calling thread's error queue is left empty): the first connection meets it.
void InitialiseTlsLibrary() noexcept;

}  // namespace velmoran
