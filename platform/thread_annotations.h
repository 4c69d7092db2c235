// The attributes of clang's thread-safety analysis (-Wthread-safety, an error in the clang
// builds): a mutex type is a CAPABILITY, a lock object that holds one for its scope a
// SCOPED_CAPABILITY, a member that only its mutex's holder may touch is GUARDED_BY it, a
// function that its caller must call holding a mutex REQUIRES it, one that takes the mutex
// itself EXCLUDES it, and ACQUIRE/RELEASE (_SHARED for a reader's share) mark the functions
// that take and leave one; ASSERT_CAPABILITY marks a function that tells the analysis the
// mutex is held where it cannot follow the holder (a call through a callback). Other compilers see empty macros, so the code compiles unchanged
// there.
//
// Locks that their holder enters again (std::recursive_mutex, TRecursiveLightweightMREW) carry
// none of them: the analysis has no re-entrant capability, and would refuse the second entry.
//
// Threads: no shared state.
#pragma once

#if defined(__clang__)
#define VELMORAN_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define VELMORAN_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) VELMORAN_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY VELMORAN_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) VELMORAN_THREAD_ATTRIBUTE(guarded_by(x))
#define PT_GUARDED_BY(x) VELMORAN_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define REQUIRES(...) VELMORAN_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) VELMORAN_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) VELMORAN_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) VELMORAN_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) VELMORAN_THREAD_ATTRIBUTE(acquire_shared_capability(__VA_ARGS__))
#define RELEASE_SHARED(...) VELMORAN_THREAD_ATTRIBUTE(release_shared_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) VELMORAN_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) VELMORAN_THREAD_ATTRIBUTE(assert_capability(x))
#define RETURN_CAPABILITY(x) VELMORAN_THREAD_ATTRIBUTE(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS VELMORAN_THREAD_ATTRIBUTE(no_thread_safety_analysis)
