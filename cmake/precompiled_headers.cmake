# Precompiled headers: every C++ target of the project parses the common standard headers
# (and the test executables GoogleTest) once instead of once per unit, which is most of a
# unit's compile time in the unoptimised sanitizer build. Only headers from outside the
# project go in, so a change to the project's own headers rebuilds no more than before.
option(VELMORAN_PCH "Precompile the standard headers (and GoogleTest) per target" ON)

function(velmoran_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    velmoran_targets_below("${sub}" sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(velmoran_precompile_headers)
  if(NOT VELMORAN_PCH)
    return()
  endif()
  velmoran_targets_below("${PROJECT_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc)$")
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
      target_precompile_headers(${target} PRIVATE
        "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/pch/tests.h>")
    else()
      target_precompile_headers(${target} PRIVATE
        "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/pch/standard.h>")
    endif()
  endforeach()
endfunction()
