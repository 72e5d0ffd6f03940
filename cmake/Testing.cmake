find_package(GTest REQUIRED)
include(GoogleTest)

set(FERNTRACE_TEST_DATA_DIR ${CMAKE_SOURCE_DIR}/tests/fixtures)

# ft_add_test(NAME SOURCES a.cpp b.cpp LIBS ft_core ... [ENV VAR=VALUE ...])
function(ft_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE FT_TEST_DATA_DIR="${FERNTRACE_TEST_DATA_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300 ENVIRONMENT "${T_ENV}")
endfunction()
