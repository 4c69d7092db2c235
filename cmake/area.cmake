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

# One test executable per library: every *.cpp (and *.c) below tests/<dir>/, named <name>_tests.
# LABELS gives every test of the executable those CTest labels: "threads" marks the executables
# that the ThreadSanitizer pass builds and runs, "end_to_end" the runs of the program that the
# test command repeats against the optimised build; ONE_PROCESS runs the whole
# executable as one CTest entry.
function(velmoran_tests name dir)
  cmake_parse_arguments(A "ONE_PROCESS" "" "DEPS;LABELS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp"
       "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c")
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
    # one CTest entry runs them all in one process (a process per test would start the
    # engine per test, many times the cost).
    add_test(NAME ${name} COMMAND ${name}_tests)
    set_tests_properties(${name} PROPERTIES TIMEOUT 1200)
    if(A_LABELS)
      set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
    endif()
  elseif(A_LABELS)
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS "${A_LABELS}")
  else()
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()
