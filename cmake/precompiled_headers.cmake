# Precompiled headers: the C++ targets of the project parse the common standard headers (and
# the test executables GoogleTest) once per group of targets compiled alike instead of once per
# unit, which is most of a unit's compile time in the unoptimised sanitizer build. Only headers
# from outside the project go in, so a change to the project's own headers rebuilds no more
# than before.
option(VELMORAN_PCH "Precompile the standard headers (and GoogleTest), shared by targets compiled alike" ON)

function(velmoran_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    velmoran_targets_below("${sub}" sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# A target's compile options that reach what is parsed: its own, without the warning switches.
function(velmoran_pch_options target out)
  get_target_property(options ${target} COMPILE_OPTIONS)
  if(NOT options)
    set(options "")
  endif()
  list(FILTER options EXCLUDE REGEX "^-W")
  set(${out} "${options}" PARENT_SCOPE)
endfunction()

# What decides whether two targets' units can share a precompiled header: the kind of target
# (an executable's units are compiled as position-independent executables, a library's as
# position-independent code), the header, the visibility presets and the options above. The
# folder's options are the same for every target of a build tree.
function(velmoran_pch_key target header out)
  get_target_property(type ${target} TYPE)
  velmoran_pch_options(${target} options)
  string(REPLACE ";" " " options "${options}")
  get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
  get_target_property(inlines ${target} VISIBILITY_INLINES_HIDDEN)
  if(type STREQUAL "EXECUTABLE")
    set(kind executable)
  else()
    set(kind library)
  endif()
  set(${out} "${kind}|${header}|${visibility}|${inlines}|${options}" PARENT_SCOPE)
endfunction()

# A precompiled header of the target's own.
function(velmoran_pch_own target header)
  target_precompile_headers(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/pch/${header}.h>")
endfunction()

# The small target that makes the shared header of a group, compiled as its first member is.
function(velmoran_pch_owner owner first header)
  get_target_property(type ${first} TYPE)
  if(type STREQUAL "EXECUTABLE")
    add_executable(${owner} EXCLUDE_FROM_ALL "${PROJECT_SOURCE_DIR}/cmake/pch/owner.cpp")
  else()
    add_library(${owner} STATIC EXCLUDE_FROM_ALL "${PROJECT_SOURCE_DIR}/cmake/pch/owner.cpp")
  endif()
  velmoran_pch_options(${first} options)
  if(options)
    target_compile_options(${owner} PRIVATE ${options})
  endif()
  foreach(property CXX_VISIBILITY_PRESET VISIBILITY_INLINES_HIDDEN)
    get_target_property(value ${first} ${property})
    if(value)
      set_property(TARGET ${owner} PROPERTY ${property} ${value})
    endif()
  endforeach()
  if(header STREQUAL "tests")
    # GoogleTest's imported targets are known where the tests found them; found here too.
    if(NOT TARGET GTest::gtest)
      find_package(GTest REQUIRED)
    endif()
    target_link_libraries(${owner} PRIVATE GTest::gtest)
  endif()
  velmoran_pch_own(${owner} ${header})
endfunction()

# Targets whose units are compiled alike share one precompiled header instead of each
# parsing its own (about 4 s of a core per target in the sanitizer build); the compiler
# refuses a header made under other options. Each shared header is made by a small target of
# its own (one empty unit), so that no target waits for another one's whole build. The
# targets' own definitions do not reach the standard headers and GoogleTest. A target alone
# in its group, one with C units (a shared header serves one language) and a fuzz target (it
# links the fuzzer's own main) make their own.
function(velmoran_precompile_headers)
  if(NOT VELMORAN_PCH)
    return()
  endif()
  velmoran_targets_below("${PROJECT_SOURCE_DIR}" targets)
  set(keys)
  set(headers)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(c_sources ${sources})
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc)$")
    list(FILTER c_sources INCLUDE REGEX "\\.c$")
    list(LENGTH sources count)
    # One unit gains nothing from a header of its own.
    if(count LESS 2)
      continue()
    endif()
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # Without a time stamp in the precompiled header a compiler cache can keep it and the
      # units that use it.
      target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    if(links AND "GTest::gtest" IN_LIST links)
      set(header tests)
    else()
      set(header standard)
    endif()
    velmoran_pch_options(${target} options)
    if(c_sources OR "-fsanitize=fuzzer" IN_LIST options)
      velmoran_pch_own(${target} ${header})
      continue()
    endif()
    velmoran_pch_key(${target} ${header} key)
    list(FIND keys "${key}" index)
    if(index EQUAL -1)
      list(LENGTH keys index)
      list(APPEND keys "${key}")
      list(APPEND headers ${header})
    endif()
    set_property(GLOBAL APPEND PROPERTY VELMORAN_PCH_GROUP_${index} ${target})
  endforeach()
  list(LENGTH keys groups)
  foreach(index RANGE ${groups})
    get_property(members GLOBAL PROPERTY VELMORAN_PCH_GROUP_${index})
    if(NOT members)
      continue()
    endif()
    list(GET headers ${index} header)
    list(LENGTH members count)
    if(count LESS 2)
      velmoran_pch_own(${members} ${header})
      continue()
    endif()
    list(GET members 0 first)
    velmoran_pch_owner(velmoran_pch_${index} ${first} ${header})
    foreach(target IN LISTS members)
      target_precompile_headers(${target} REUSE_FROM velmoran_pch_${index})
    endforeach()
  endforeach()
endfunction()
