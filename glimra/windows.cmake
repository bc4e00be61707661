# The painter for Windows: the same drawing through the system's own GDI into
# the JAWT surface's context. jawt.dll's import library is made from
# jawt.def; the JNI name is exported undecorated (--kill-at), as the JVM
# looks it up on 32-bit Windows too.
add_library(glimra_parts STATIC util_w32.cpp dib_from_frame.cpp)
target_include_directories(glimra_parts PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(glimra_parts PUBLIC gdi32)

file(READ ${CMAKE_CURRENT_SOURCE_DIR}/jawt.def jawt_def)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  string(REGEX REPLACE "@[0-9]+" "" jawt_def "${jawt_def}")
endif()
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/jawt.def CONTENT "${jawt_def}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/jawt.def)
set(jawt_import ${CMAKE_CURRENT_BINARY_DIR}/libjawt.a)
add_custom_command(OUTPUT ${jawt_import}
  COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def ${CMAKE_CURRENT_BINARY_DIR}/jawt.def
          --dllname jawt.dll --output-lib ${jawt_import}
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/jawt.def
  COMMENT "Making the import library of jawt.dll")
add_custom_target(jawt_import_library DEPENDS ${jawt_import})
add_library(jawt STATIC IMPORTED)
set_target_properties(jawt PROPERTIES IMPORTED_LOCATION ${jawt_import})
add_dependencies(jawt jawt_import_library)

add_library(glimra SHARED native_player.cpp surface_dc_w32.cpp)
target_include_directories(glimra PRIVATE ${JNI_INCLUDE_DIRS})
target_link_libraries(glimra PRIVATE glimra_parts jawt)
set_target_properties(glimra PROPERTIES PREFIX "")
target_link_options(glimra PRIVATE -Wl,--kill-at)
add_test(NAME check_glimra_exports_windows COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check_jni_exports_windows.sh
  ${CMAKE_OBJDUMP} $<TARGET_FILE:glimra> Java_dorvan_kelto_NativePlayer_iscrtajSe)
