/*
 * Measures the largest single allocation the current thread requests while a probe is alive.
 * Sanitizer builds learn the sizes from malloc hooks; other builds replace operator new, so direct
 * malloc calls go unseen there. Both routes end in Note, whose state is per thread and shared by
 * nested probes.
 */
#include "allocation_probe.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMORAN_PROBE_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELMORAN_PROBE_HOOKS 1
#endif
#endif

namespace {

thread_local bool tArmed = false;
thread_local size_t tLargest = 0;

void Note(size_t size) noexcept {
  if (tArmed && size > tLargest) tLargest = size;
}

}  // namespace

#ifdef VELMORAN_PROBE_HOOKS

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                          void (*freeHook)(const volatile void*));

namespace {

void MallocHook(const volatile void*, size_t size) { Note(size); }
void FreeHook(const volatile void*) {}

void InstallHooks() {
  // The static initializer runs once, however many probes are made, so the hooks are not added
  // again.
  static const int installed = __sanitizer_install_malloc_and_free_hooks(&MallocHook, &FreeHook);
  (void)installed;
}

}  // namespace

#else

namespace {

void InstallHooks() {}

void* Allocate(size_t size) {
  for (;;) {
    // malloc(0) may return null, which would look like exhausted memory.
    if (void* p = std::malloc(size ? size : 1)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    // The handler may free memory, so the request is tried again.
    handler();
  }
}

}  // namespace

void* operator new(size_t size) {
  Note(size);
  return Allocate(size);
}

void* operator new[](size_t size) {
  Note(size);
  return Allocate(size);
}

#endif

namespace velmoran::testing {

AllocationProbe::AllocationProbe() {
  InstallHooks();
  tLargest = 0;
  tArmed = true;
}

AllocationProbe::~AllocationProbe() { tArmed = false; }

size_t AllocationProbe::Largest() const { return tLargest; }

}  // namespace velmoran::testing
