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
# test command repeats against the optimised build; ONE_PROCESS runs the whole executable as
# one CTest entry, or with SHARDS n as n entries that each run every n-th test (GoogleTest's
# sharding), in a process each. SLOW names tests of a discovered executable that take long,
# so that CTest starts them first.
function(velmoran_tests name dir)
  cmake_parse_arguments(A "ONE_PROCESS" "SHARDS" "DEPS;LABELS;SLOW" ${ARGN})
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
  if(A_ONE_PROCESS)
    # Executables whose every test needs the script engine, which a process sets up once:
    # the tests share one process (a process per test would start the engine per test, many
    # times the cost), or one process per shard. They take longest, so they start first.
    if(NOT A_SHARDS OR A_SHARDS LESS 2)
      add_test(NAME ${name} COMMAND ${name}_tests)
      set(entries ${name})
    else()
      set(entries)
      math(EXPR last "${A_SHARDS} - 1")
      foreach(i RANGE ${last})
        add_test(NAME ${name}.shard${i} COMMAND ${name}_tests)
        set_tests_properties(${name}.shard${i} PROPERTIES
          ENVIRONMENT "GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${i}")
        list(APPEND entries ${name}.shard${i})
      endforeach()
    endif()
    set_tests_properties(${entries} PROPERTIES TIMEOUT 1200 COST 1000)
    if(A_LABELS)
      set_tests_properties(${entries} PROPERTIES LABELS "${A_LABELS}")
    endif()
  elseif(A_LABELS)
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS "${A_LABELS}")
  else()
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
  if(A_SLOW)
    # Read by CTest after the discovered tests (the include files run in order).
    set(slow_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_slow_tests.cmake")
    set(text "")
    foreach(test IN LISTS A_SLOW)
      # CTest passes over a name that no longer names a test.
      string(APPEND text "set_tests_properties([==[${test}]==] PROPERTIES COST 500)\n")
    endforeach()
    file(WRITE "${slow_file}" "${text}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${slow_file}")
  endif()
endfunction()
