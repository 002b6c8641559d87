# kavulo_trace_layer(target [layer]): the prefix of the target's traces. Without `layer`, the
# folder the target is defined in, after "platform/" or "driver/" ("platform/ui/testing" -> "ui").
function(kavulo_trace_layer target)
  if(ARGC GREATER 1)
    set(layer ${ARGV1})
  else()
    file(RELATIVE_PATH layer ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REGEX REPLACE "^(platform|driver)/" "" layer "${layer}")
    string(REGEX REPLACE "/.*" "" layer "${layer}")
  endif()
  target_compile_definitions(${target} PRIVATE KAVULO_TRACE_LAYER="${layer}")
endfunction()

# kavulo_library(name SOURCES ... DEPS ...): one static library per folder.
function(kavulo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  kavulo_trace_layer(${name})
endfunction()

# kavulo_test(name SOURCES ... DEPS ... [PROCESSORS n]): a GoogleTest executable registered with
# CTest. Every test runs with its own data folders so that no test touches the user's own. A test
# that runs whole programs on a display of its own takes n of ctest's slots, so a parallel run
# leaves it the time its waits were written for.
include(GoogleTest)
function(kavulo_test name)
  cmake_parse_arguments(ARG "" "PROCESSORS" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_PROCESSORS)
    set(ARG_PROCESSORS 1)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kavulo_testsupport GTest::gmock GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KAVULO_BIN_DIR}/tests)
  kavulo_trace_layer(${name} test)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}."
    PROPERTIES TIMEOUT 120 ENVIRONMENT "KAVULO_TEST=1" PROCESSORS ${ARG_PROCESSORS})
endfunction()

# kavulo_bench(name SOURCES ... DEPS ...): a Google Benchmark executable.
function(kavulo_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KAVULO_BIN_DIR}/bench)
endfunction()
