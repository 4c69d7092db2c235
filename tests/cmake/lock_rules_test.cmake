# The lock rules are checked by the compiler: code that breaks one of them must not compile,
# naming the rule, and the control that keeps them must. Run as a script with clang:
#   cmake -DCXX=<compiler> -DROOT=<source tree> -DWORK=<scratch folder> -P <this file>
file(MAKE_DIRECTORY "${WORK}")
set(head "#include <condition_variable>\n#include \"platform/mutex.h\"\nusing namespace velmoran;\n\
struct S {\n  TMutex m;\n  std::condition_variable c;\n  int v GUARDED_BY(m) = 0;\n\
  void Held() REQUIRES(m) { v = 1; }\n  void Takes() EXCLUDES(m) { TMutexLock l(m); v = 2; }\n\
  TSharedMutex sm;\n  int sv GUARDED_BY(sm) = 0;\n};\n")
# name|body of void f(S& s), "@" standing for ";"|what the compiler must say (the control,
# which keeps every rule, says nothing and compiles)
set(cases
  "control|{ TMutexLock l(s.m)@ s.v = 1@ s.Held()@ l.Wait(s.c, [&]() REQUIRES(s.m) { return s.v > 0@ })@ l.Unlock()@ s.Takes()@ l.Lock()@ s.v = 3@ } { TSharedMutexReadLock r(s.sm)@ int x = s.sv@ (void)x@ } { TSharedMutexLock w(s.sm)@ s.sv = 1@ }"
  "unlocked_write|s.v = 1@|writing variable 'v' requires holding mutex 's.m' exclusively"
  "unlocked_read|int x = s.v@ (void)x@|reading variable 'v' requires holding mutex 's.m'"
  "write_after_unlock|TMutexLock l(s.m)@ l.Unlock()@ s.v = 1@|writing variable 'v' requires holding mutex 's.m' exclusively"
  "requires_unheld|s.Held()@|calling function 'Held' requires holding mutex 's.m' exclusively"
  "excludes_held|TMutexLock l(s.m)@ s.Takes()@|cannot call function 'Takes' while mutex 's.m' is held"
  "predicate_unannotated|TMutexLock l(s.m)@ l.Wait(s.c, [&] { return s.v > 0@ })@|reading variable 'v' requires holding mutex 's.m'"
  "write_under_read_lock|TSharedMutexReadLock r(s.sm)@ s.sv = 1@|writing variable 'sv' requires holding shared mutex 's.sm' exclusively")
foreach(entry ${cases})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 body)
  string(REPLACE "@" ";" body "${body}")
  list(LENGTH parts count)
  set(expected "")
  if(count GREATER 2)
    list(GET parts 2 expected)
  endif()
  file(WRITE "${WORK}/${name}.cpp" "${head}void f(S& s) { ${body} }\n")
  execute_process(COMMAND "${CXX}" -std=c++20 -fsyntax-only -Wthread-safety -Werror=thread-safety "-I${ROOT}"
                          "${WORK}/${name}.cpp"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "")
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${name}: does not compile:\n${out}")
    endif()
  elseif(rc EQUAL 0)
    message(FATAL_ERROR "${name}: compiled, though it breaks a lock rule")
  elseif(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "${name}: refused without naming the rule (${expected}):\n${out}")
  endif()
endforeach()
list(LENGTH cases total)
math(EXPR refused "${total} - 1")
message(STATUS "lock rules: the control compiles, ${refused} broken rules are refused")
