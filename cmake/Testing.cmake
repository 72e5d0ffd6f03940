find_package(GTest REQUIRED)
include(GoogleTest)
# Loopback HTTP(S) fixture servers for the tests; the Debian build has TLS support compiled in.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(OpenSSL REQUIRED)

set(FERNTRACE_TEST_DATA_DIR ${CMAKE_SOURCE_DIR}/tests/fixtures)

# ft_add_test(NAME SOURCES a.cpp b.cpp LIBS ft_core ... [ENV VAR=VALUE ...])
function(ft_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE FT_TEST_DATA_DIR="${FERNTRACE_TEST_DATA_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300 ENVIRONMENT "${T_ENV}")
endfunction()
