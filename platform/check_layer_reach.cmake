# A layer that includes "tarvo/..." must not compile. For every layer this
# compiles a file that includes one of the layer's own headers, then a
# library header, with the layer's include directories and nothing else, and
# passes only when the compiler finds the layer's header and stops at the
# library's.
#
#   cmake -DCOMPILER=<c++> -DWORK=<scratch dir> -DLAYERS=<name=header=dir|dir...;...> -P check_layer_reach.cmake
# (LAYERS separates layers by ',' and include directories by '|'.)
set(libraryHeader "tarvo/source/vs_base.h")
file(MAKE_DIRECTORY "${WORK}")
string(REPLACE "," ";" layers "${LAYERS}")
foreach(layer ${layers})
  string(REPLACE "=" ";" parts "${layer}")
  list(GET parts 0 name)
  list(GET parts 1 header)
  list(GET parts 2 dirs)
  string(REPLACE "|" ";" dirs "${dirs}")
  set(flags)
  foreach(dir ${dirs})
    list(APPEND flags "-I${dir}")
  endforeach()
  set(probe "${WORK}/reach_up_${name}.cpp")
  file(WRITE "${probe}" "#include <${header}>\n#include \"${libraryHeader}\"\n")
  execute_process(COMMAND "${COMPILER}" -std=c++17 -fsyntax-only ${flags} "${probe}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(result EQUAL 0)
    message(FATAL_ERROR "check_layer_reach - layer ${name} reaches ${libraryHeader}")
  endif()
  if(NOT out MATCHES "reach_up_${name}.cpp:2:[^\n]*${libraryHeader}")
    message(FATAL_ERROR "check_layer_reach - layer ${name} fails before the library header:\n${out}")
  endif()
  message(STATUS "${name}: ${libraryHeader} out of reach")
endforeach()
