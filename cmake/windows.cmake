# What the Windows build (MinGW-w64, cmake/toolchain-*.cmake) needs beside
# the library's own CMake files.

# Boost is used header-only, so the host's headers serve the cross build too.
# Only Boost itself goes on the include path, through a link in the build
# tree: the host's /usr/include would put its C library before MinGW's.
find_path(TARVO_HOST_BOOST_DIR boost/version.hpp PATHS /usr/include /usr/local/include NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH)
if(NOT TARVO_HOST_BOOST_DIR)
  message(FATAL_ERROR "windows.cmake - no Boost headers on the host (scripts/setup-windows.sh installs libboost-dev)")
endif()
set(tarvo_boost_include ${CMAKE_BINARY_DIR}/host-boost)
file(MAKE_DIRECTORY ${tarvo_boost_include})
file(CREATE_LINK ${TARVO_HOST_BOOST_DIR}/boost ${tarvo_boost_include}/boost SYMBOLIC)
add_library(Boost::headers INTERFACE IMPORTED)
set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${tarvo_boost_include})

# <windows.h> would otherwise define min and max as macros.
add_compile_definitions(NOMINMAX)
# The C++ run time, libgcc and the POSIX threads go into each DLL and
# program, so that they load with nothing beside them but the system's DLLs.
add_link_options(-static)

# The JNI libraries compile against the host JDK's jni.h and jawt.h, which
# are the same for every platform; the platform's parts (jni_md.h,
# jawt_md.h) are ours, in platform/windows. Only that directory goes on the
# include path, not the host's platform headers beneath it.
if(TARVO_JAVA)
  file(GLOB tarvo_jdk_includes /usr/lib/jvm/*/include)
  find_path(TARVO_HOST_JNI_DIR jni.h PATHS /usr/lib/jvm/default-java/include ${tarvo_jdk_includes}
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT TARVO_HOST_JNI_DIR)
    message(FATAL_ERROR "windows.cmake - no jni.h of a JDK under /usr/lib/jvm (scripts/setup-windows.sh installs one)")
  endif()
  set(JNI_INCLUDE_DIRS ${TARVO_HOST_JNI_DIR} ${CMAKE_SOURCE_DIR}/platform/windows)
endif()

# tarvo_import_library(<dll name> <.def file>): an imported target <dll name>
# whose import library dlltool makes from the .def. 32-bit callers name the
# entry points with their stdcall decoration, which the DLL does not
# (--kill-at); 64-bit Windows has no decoration, so there the names go into
# the .def without it.
if(NOT CMAKE_DLLTOOL)
  message(FATAL_ERROR "windows.cmake - no dlltool: configure with a toolchain file of cmake/")
endif()
function(tarvo_import_library name def)
  file(READ ${def} entries)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    string(REGEX REPLACE "@[0-9]+" "" entries "${entries}")
  endif()
  set(generated_def ${CMAKE_CURRENT_BINARY_DIR}/${name}.def)
  file(GENERATE OUTPUT ${generated_def} CONTENT "${entries}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  set(import ${CMAKE_CURRENT_BINARY_DIR}/lib${name}.a)
  add_custom_command(OUTPUT ${import}
    COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def ${generated_def} --dllname ${name}.dll --output-lib ${import}
    DEPENDS ${generated_def}
    COMMENT "Making the import library of ${name}.dll")
  add_custom_target(${name}_import_library DEPENDS ${import})
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${import})
  add_dependencies(${name} ${name}_import_library)
endfunction()
