# Our warnings sit on one interface target that each library and program of ours links, so the
# options reach our own sources only, never a dependency built here or a try_compile check.
#   -DFERNTRACE_WERROR=ON   every warning fails the build (the test run builds this way)
option(FERNTRACE_WERROR "Treat compiler warnings as errors" OFF)

add_library(ft_warnings INTERFACE)
target_compile_options(ft_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
if(FERNTRACE_WERROR)
  target_compile_options(ft_warnings INTERFACE -Werror)
endif()

# Links ft_warnings into every library and program defined in `directory` and below it; called
# once, after the whole tree is known.
function(ft_link_warnings_everywhere directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
      target_link_libraries(${target} PRIVATE ft_warnings)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    ft_link_warnings_everywhere(${subdirectory})
  endforeach()
endfunction()
