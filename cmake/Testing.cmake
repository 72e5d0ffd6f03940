find_package(GTest REQUIRED)
include(GoogleTest)
# Loopback HTTP(S) fixture servers for the tests; the Debian build has TLS support compiled in.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(OpenSSL REQUIRED)
# Compressed fixture bodies (gzip bombs) are built in the tests themselves.
find_package(ZLIB REQUIRED)

set(FERNTRACE_TEST_DATA_DIR ${CMAKE_SOURCE_DIR}/tests/fixtures)

# Every test carries one of these labels, so that `ctest -L unit` runs the fast part alone:
#   unit     no browser, no window, quick
#   browser  starts Chromium
#   window   drives the real window (offscreen)
#   slow     takes long (the map-search programs, which start Chromium too, and the largest workbooks)

# ft_add_test(NAME SOURCES a.cpp b.cpp LIBS ft_core ... [ENV VAR=VALUE] [LABEL browser|window|slow])
# LABEL defaults to unit. Discovered tests take their properties as one flat list, so an empty or
# many-valued property would shift the pairs after it: one label, and ENV only when given.
function(ft_add_test name)
  cmake_parse_arguments(T "" "ENV;LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE FT_TEST_DATA_DIR="${FERNTRACE_TEST_DATA_DIR}")
  set(properties TIMEOUT 300 LABELS ${T_LABEL})
  if(T_ENV)
    list(APPEND properties ENVIRONMENT ${T_ENV})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES ${properties})
endfunction()

# ft_add_test_folder(PREFIX [SOURCES shared.cpp ...] LIBS ft_x ... [BROWSER test_a ...] [SLOW test_b ...])
# Every test_*.cpp in the calling folder becomes its own test program PREFIX_test_*, built with
# the shared SOURCES, linked with LIBS and the loopback fixture servers, and able to include
# "support/..." headers. The programs named in SLOW take long and those in BROWSER start Chromium;
# the others are unit tests. FT_FOLDER_TESTS is set to the programs made, for per-folder additions.
function(ft_add_test_folder prefix)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;BROWSER;SLOW" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  set(made)
  foreach(source IN LISTS test_sources)
    get_filename_component(name ${source} NAME_WE)
    set(label unit)
    if(name IN_LIST T_SLOW)
      set(label slow)
    elseif(name IN_LIST T_BROWSER)
      set(label browser)
    endif()
    ft_add_test(${prefix}_${name} SOURCES ${source} ${T_SOURCES} LIBS ${T_LIBS} PkgConfig::HTTPLIB OpenSSL::SSL
                LABEL ${label})
    target_include_directories(${prefix}_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    list(APPEND made ${prefix}_${name})
  endforeach()
  set(FT_FOLDER_TESTS ${made} PARENT_SCOPE)
endfunction()
