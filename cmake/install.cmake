# Install layout, the CMake and pkg-config packages, and the Debian packages.
# Two components: "runtime" (the shared libraries) and "dev" (headers, the
# link-time names, package files, jsonfmt and its man page).
include(CMakePackageConfigHelpers)

set(VANDREL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vandrel)
set(VANDREL_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS vandrel qvlog EXPORT vandrelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT runtime
    NAMELINK_COMPONENT dev)
install(FILES
    ${PROJECT_SOURCE_DIR}/include/JsonData.h
    ${PROJECT_SOURCE_DIR}/include/json-builder.h
    ${PROJECT_SOURCE_DIR}/include/vandrel-api.h
    ${PROJECT_BINARY_DIR}/include/vandrel-version.h
    ${PROJECT_SOURCE_DIR}/platform/qvlog/qvlog.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vandrel
  COMPONENT dev)

if(TARGET jsonfmt)
  install(TARGETS jsonfmt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT dev)
  # The page names the version, which only project() knows.
  configure_file(${PROJECT_SOURCE_DIR}/docs/jsonfmt.1.in ${PROJECT_BINARY_DIR}/jsonfmt.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/jsonfmt.1
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT dev)
endif()

# The CMake package: relocatable, found under any prefix it is installed to.
install(EXPORT vandrelTargets NAMESPACE vandrel::
  DESTINATION ${VANDREL_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vandrelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vandrelConfig.cmake
  INSTALL_DESTINATION ${VANDREL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vandrelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/vandrelConfig.cmake
    ${PROJECT_BINARY_DIR}/vandrelConfigVersion.cmake
  DESTINATION ${VANDREL_CMAKE_DIR} COMPONENT dev)

# pkg-config: the prefix is found from the file's own place, so a tree
# installed with --prefix elsewhere still points at itself.
file(RELATIVE_PATH VANDREL_PC_PREFIX_FROM_PCFILEDIR /${VANDREL_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" VANDREL_PC_PREFIX_FROM_PCFILEDIR "${VANDREL_PC_PREFIX_FROM_PCFILEDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/vandrel.pc.in
  ${PROJECT_BINARY_DIR}/vandrel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vandrel.pc
  DESTINATION ${VANDREL_PKGCONFIG_DIR} COMPONENT dev)

# Debian packages: libvandrel1 (runtime) and libvandrel-dev.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vandrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR vandrel)
set(CPACK_PACKAGE_CONTACT "vandrel developers <vandrel@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# The armhf preset names its architecture; host builds ask dpkg.
if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE AND CMAKE_CROSSCOMPILING)
  message(WARNING "Cross build without CPACK_DEBIAN_PACKAGE_ARCHITECTURE: "
    "the packages would be labelled with the host's architecture")
endif()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libvandrel${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "JSON document binding and JSON text output - shared library
JsonData reads a JSON object into typed tables; the json-builder functions
build, reorder, merge and write JSON value trees.")
# An shlibs file lets packages linking the library get their dependency on it.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libvandrel-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "JSON document binding and JSON text output - development files
Headers, CMake and pkg-config packages, and the jsonfmt tool that formats,
sorts, merges and queries JSON files.")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
  "libvandrel${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION}), libjsonparser-dev")
# dpkg-shlibdeps finds what the libraries link (libjsonparser, libc,
# libstdc++). jsonfmt links nothing beyond libvandrel1's own needs, which the
# explicit dependency brings; dpkg-shlibdeps could not see that package yet.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)

include(CPack)
