# A layer (or a folder of the library) that includes what stands above it
# must not compile. For every layer this compiles, with the layer's include
# directories and nothing else, first its own headers, which must compile
# (none of them reaches above); then, for each header from above, a file that
# includes the layer's first header and that one, which must stop at the one
# from above.
#
#   cmake -DCOMPILER=<c++> -DWORK=<scratch dir> -DLAYERS=<name=own+own...=above+above...=dir|dir...,...> -P check_layer_reach.cmake
# (LAYERS separates layers by ',', headers by '+' and include directories by '|'.)
file(MAKE_DIRECTORY "${WORK}")
string(REPLACE "," ";" layers "${LAYERS}")
foreach(layer ${layers})
  string(REPLACE "=" ";" parts "${layer}")
  list(GET parts 0 name)
  list(GET parts 1 ownHeaders)
  list(GET parts 2 aboveHeaders)
  list(GET parts 3 dirs)
  string(REPLACE "+" ";" ownHeaders "${ownHeaders}")
  string(REPLACE "+" ";" aboveHeaders "${aboveHeaders}")
  string(REPLACE "|" ";" dirs "${dirs}")
  set(flags)
  foreach(dir ${dirs})
    list(APPEND flags "-I${dir}")
  endforeach()
  set(own "${WORK}/own_${name}.cpp")
  file(WRITE "${own}" "")
  foreach(h ${ownHeaders})
    file(APPEND "${own}" "#include \"${h}\"\n")
  endforeach()
  execute_process(COMMAND "${COMPILER}" -std=c++17 -fsyntax-only ${flags} "${own}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "check_layer_reach - ${name}'s own headers do not compile on its own floor:\n${out}")
  endif()
  list(GET ownHeaders 0 header)
  foreach(above ${aboveHeaders})
    string(MAKE_C_IDENTIFIER "${above}" aboveId)
    set(probe "${WORK}/reach_up_${name}_${aboveId}.cpp")
    file(WRITE "${probe}" "#include \"${header}\"\n#include \"${above}\"\n")
    execute_process(COMMAND "${COMPILER}" -std=c++17 -fsyntax-only ${flags} "${probe}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(result EQUAL 0)
      message(FATAL_ERROR "check_layer_reach - ${name} reaches ${above}")
    endif()
    if(NOT out MATCHES "reach_up_${name}_${aboveId}.cpp:2:[^\n]*${above}")
      message(FATAL_ERROR "check_layer_reach - ${name} fails before ${above}:\n${out}")
    endif()
    message(STATUS "${name}: ${above} out of reach")
  endforeach()
endforeach()
