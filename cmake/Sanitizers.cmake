# Sanitizers for everything built here; system libraries and Chromium stay uninstrumented.
#   -DFERNTRACE_SANITIZE=address,undefined   memory errors, leaks and undefined behaviour
#   -DFERNTRACE_SANITIZE=thread              data races
#   -DFERNTRACE_FUZZ=ON                      the libFuzzer targets in fuzz/ (clang), with address,undefined
set(FERNTRACE_SANITIZE "" CACHE STRING "Comma-separated sanitizers to build with, e.g. address,undefined or thread")
option(FERNTRACE_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)

set(ft_sanitizers "${FERNTRACE_SANITIZE}")
if(FERNTRACE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FERNTRACE_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  set(ft_sanitizers "fuzzer-no-link,address,undefined")
endif()
if(ft_sanitizers)
  # A report ends the program, so a test or fuzz run cannot pass over it.
  add_compile_options(-fsanitize=${ft_sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${ft_sanitizers})
endif()
