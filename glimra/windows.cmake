# The painter for Windows: the same drawing through the system's own GDI into
# the JAWT surface's context. jawt.dll's import library is made from
# jawt.def; the JNI name is exported undecorated (--kill-at), as the JVM
# looks it up on 32-bit Windows too.
add_library(glimra_parts STATIC util_w32.cpp dib_from_frame.cpp)
target_include_directories(glimra_parts PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(glimra_parts PUBLIC gdi32)

tarvo_import_library(jawt ${CMAKE_CURRENT_SOURCE_DIR}/jawt.def)

add_library(glimra SHARED native_player.cpp surface_dc_w32.cpp)
target_include_directories(glimra PRIVATE ${JNI_INCLUDE_DIRS})
target_link_libraries(glimra PRIVATE glimra_parts jawt)
set_target_properties(glimra PROPERTIES PREFIX "")
target_link_options(glimra PRIVATE -Wl,--kill-at)
add_test(NAME check_glimra_exports_windows COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check_dll_exports.sh
  ${CMAKE_OBJDUMP} $<TARGET_FILE:glimra> Java_dorvan_kelto_NativePlayer_iscrtajSe)
