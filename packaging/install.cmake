# What `cmake --install` puts where, and the Debian packages cpack makes of it.
#
#   libtarvo       libtarvo.so.N (N: the major version)                          (component library)
#   libtarvo-dev   tarvo.h, libtarvo.so, CMake config, tarvo.pc (component development)
#   tarvo-tools    bin/tarvo, its man page and the samples (component tools)
#   libtarvo-java  tarvo_jni, glimra and the jar          (component java)
#   python3-tarvo  the Python module, for Debian's Python  (component python)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set_target_properties(tarvo PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  PUBLIC_HEADER ${CMAKE_SOURCE_DIR}/tarvo/interface/tarvo.h)
install(TARGETS tarvo EXPORT tarvoTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

set(tarvo_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/tarvo)
install(EXPORT tarvoTargets NAMESPACE tarvo:: DESTINATION ${tarvo_cmake_dir} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/tarvoConfig.cmake.in
  ${CMAKE_BINARY_DIR}/packaging/tarvoConfig.cmake INSTALL_DESTINATION ${tarvo_cmake_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/tarvoConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/packaging/tarvoConfig.cmake ${CMAKE_BINARY_DIR}/packaging/tarvoConfigVersion.cmake
  DESTINATION ${tarvo_cmake_dir} COMPONENT development)
# The .pc file finds the prefix from its own place, so any install prefix works.
file(RELATIVE_PATH tarvo_pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
set(TARVO_PC_PREFIX "\${pcfiledir}/${tarvo_pc_to_prefix}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/tarvo.pc.in ${CMAKE_BINARY_DIR}/packaging/tarvo.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/tarvo.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)

install(TARGETS tarvo_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(FILES ${CMAKE_SOURCE_DIR}/tools/tarvo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
# `tarvo samples` finds them beside the program: bin/../share/tarvo/samples.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/samples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvo/samples COMPONENT tools)

# Where Debian's Python finds the modules of its packages (under the prefix /usr).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/python/tarvo DESTINATION lib/python3/dist-packages COMPONENT python
  FILES_MATCHING PATTERN "*.py")

if(TARVO_JAVA)
  install(TARGETS tarvo_jni glimra LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/jni COMPONENT java)
  install_jar(tarvo_java DESTINATION ${CMAKE_INSTALL_DATADIR}/java COMPONENT java)
endif()

# The binding finds libtarvo where it was installed.
if(TARVO_JAVA)
  set_target_properties(tarvo_jni PROPERTIES INSTALL_RPATH "$ORIGIN/..")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "tarvo developers <tarvo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "frames of video files, image lists and still images, with time stamps")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps sees one package at a time: it finds the Debian libraries
# libtarvo links, not libtarvo itself in its sibling packages, which name it.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_COMPONENTS_ALL library development tools python)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libtarvo)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtarvo-dev)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME tarvo-tools)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libtarvo (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "libtarvo (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION video)
# The module is Python alone: it loads libtarvo at run time. Its PyTorch and
# Dask parts need those only when imported.
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-tarvo)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "libtarvo (= ${PROJECT_VERSION}), python3, python3-numpy")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-torch, python3-dask, python3-distributed")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
if(TARVO_JAVA)
  list(APPEND CPACK_COMPONENTS_ALL java)
  set(CPACK_DEBIAN_JAVA_PACKAGE_NAME libtarvo-java)
  set(CPACK_DEBIAN_JAVA_PACKAGE_SECTION java)
  set(CPACK_DEBIAN_JAVA_PACKAGE_DEPENDS
    "libtarvo (= ${PROJECT_VERSION}), libx11-6, default-jre | java17-runtime")
endif()
include(CPack)
