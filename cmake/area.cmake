# One library per folder. Sources are taken from the folder (and its subfolders), so adding
# a unit needs no edit here. DEPS names the libraries of the layers below that it uses; the
# include check (cmake/check_layers.cmake) keeps the includes to the same order.
function(velmoran_area name dir)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    target_compile_options(${name} PRIVATE ${VELMORAN_WARNINGS})
    add_dependencies(${name} velmoran_check_layers)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# Test helpers that several test executables share (fakes, fixtures, probes): compiled once
# into a static library. Their sources are left out of the folders' own executables, which
# link the library instead.
function(velmoran_test_support name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  list(TRANSFORM A_SOURCES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  target_compile_options(${name} PRIVATE ${VELMORAN_WARNINGS})
  set_property(GLOBAL APPEND PROPERTY VELMORAN_TEST_SUPPORT_SOURCES ${A_SOURCES})
endfunction()

# One test executable per library: every *.cpp (and *.c) below tests/<dir>/, named <name>_tests.
# LABELS gives every test of the executable those CTest labels: "threads" marks the executables
# that the ThreadSanitizer pass builds and runs, "end_to_end" the runs of the program that the
# test command repeats against the optimised build. An executable is one CTest entry, or with
# SHARDS n, n entries that each run every n-th test (GoogleTest's sharding), in a process each:
# a process per test would spend most of the time starting sanitised processes (and the engine,
# where the tests need it). ONE_PROCESS marks the executables whose every test needs the
# script engine; they take longest, so they start first. SLOW names tests that take much longer
# than the rest: each is an entry of its own that starts first, and the shards leave it out.
# DISCOVER makes every test an entry of its own, for executables whose tests each run a program.
function(velmoran_tests name dir)
  cmake_parse_arguments(A "ONE_PROCESS;DISCOVER" "SHARDS" "DEPS;LABELS;SLOW" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp"
       "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c")
  get_property(support GLOBAL PROPERTY VELMORAN_TEST_SUPPORT_SOURCES)
  if(srcs AND support)
    list(REMOVE_ITEM srcs ${support})
  endif()
  if(NOT srcs)
    return()
  endif()
  if(VELMORAN_TSAN AND NOT "threads" IN_LIST A_LABELS)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_link_libraries(${name}_tests PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name}_tests PRIVATE ${VELMORAN_WARNINGS})
  target_compile_definitions(${name}_tests PRIVATE VELMORAN_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/data")
  if("threads" IN_LIST A_LABELS)
    add_dependencies(velmoran_threads_tests ${name}_tests)
  endif()
  if(A_DISCOVER)
    if(A_LABELS)
      gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS "${A_LABELS}")
    else()
      gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
    endif()
    return()
  endif()
  set(environment)
  if(A_SLOW)
    list(JOIN A_SLOW ":" slow)
    set(environment "GTEST_FILTER=-${slow}")
  endif()
  if(NOT A_SHARDS OR A_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name}_tests)
    set(entries ${name})
    if(environment)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    endif()
  else()
    set(entries)
    math(EXPR last "${A_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${name}.shard${i} COMMAND ${name}_tests)
      set_tests_properties(${name}.shard${i} PROPERTIES
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${i};${environment}")
      list(APPEND entries ${name}.shard${i})
    endforeach()
  endif()
  if(A_ONE_PROCESS)
    set_tests_properties(${entries} PROPERTIES TIMEOUT 1200 COST 1000)
  else()
    set_tests_properties(${entries} PROPERTIES TIMEOUT 1200 COST 100)
  endif()
  foreach(test IN LISTS A_SLOW)
    add_test(NAME ${test} COMMAND ${name}_tests --gtest_filter=${test})
    set_tests_properties(${test} PROPERTIES TIMEOUT 1200 COST 2000)
    list(APPEND entries ${test})
  endforeach()
  if(A_LABELS)
    set_tests_properties(${entries} PROPERTIES LABELS "${A_LABELS}")
  endif()
  # Each process its own temporary folder: the shards of one executable run side by side, and
  # what a test keeps under the temporary folder (copies named by record IDs, scratch files)
  # would otherwise be another shard's, or another build tree's, at the same time.
  # Made when the tree is configured, as every script does before it runs the tests (the
  # standard library's temporary folder must exist).
  foreach(entry IN LISTS entries)
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/test_tmp/${entry}")
    set_property(TEST ${entry} APPEND PROPERTY ENVIRONMENT "TMPDIR=${CMAKE_BINARY_DIR}/test_tmp/${entry}")
  endforeach()
endfunction()
