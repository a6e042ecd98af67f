# Install layout and the CMake and pkg-config packages. The Debian packages
# (debian/) split this tree: libvandrel1, libvandrel-dev (with libvandrel.a),
# libvandrel-doc (the API reference, when VANDREL_BUILD_DOCS is on), jsonfmt,
# and the logging stand-in in libqvlog1.
include(CMakePackageConfigHelpers)

set(VANDREL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vandrel)
set(VANDREL_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Under a prefix of its own, the library finds the logging library beside
# it, and jsonfmt the library, when a program links and when it runs. Built
# for a folder the loader searches anyway (/usr, as the packages are) neither
# carries a path: there a stray stand-in beside the library would win over
# the maker's library found through ld.so.conf.
list(FIND CMAKE_C_IMPLICIT_LINK_DIRECTORIES ${CMAKE_INSTALL_FULL_LIBDIR} libdir_is_searched)
if(libdir_is_searched EQUAL -1)
  set_target_properties(vandrel PROPERTIES INSTALL_RPATH "$ORIGIN")
  if(TARGET jsonfmt)
    file(RELATIVE_PATH libdir_from_bindir /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
    set_target_properties(jsonfmt PROPERTIES INSTALL_RPATH "$ORIGIN/${libdir_from_bindir}")
  endif()
endif()

install(TARGETS vandrel vandrel_static EXPORT vandrelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The stand-in is only run against, never linked to by name: no .so link,
# no header, and no CMake target, so that the maker's library can take its
# place on a device.
install(TARGETS qvlog LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP)
install(FILES
    ${PROJECT_SOURCE_DIR}/include/JsonData.h
    ${PROJECT_SOURCE_DIR}/include/json-builder.h
    ${PROJECT_SOURCE_DIR}/include/vandrel-api.h
    ${PROJECT_BINARY_DIR}/include/vandrel-version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vandrel)

if(TARGET jsonfmt)
  install(TARGETS jsonfmt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The page names the version, which only project() knows.
  configure_file(${PROJECT_SOURCE_DIR}/docs/jsonfmt.1.in ${PROJECT_BINARY_DIR}/jsonfmt.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/jsonfmt.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The CMake package: relocatable, found under any prefix it is installed to.
install(EXPORT vandrelTargets NAMESPACE vandrel:: DESTINATION ${VANDREL_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vandrelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vandrelConfig.cmake
  INSTALL_DESTINATION ${VANDREL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vandrelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/vandrelConfig.cmake
    ${PROJECT_BINARY_DIR}/vandrelConfigVersion.cmake
    ${CMAKE_CURRENT_LIST_DIR}/json-parser.cmake
  DESTINATION ${VANDREL_CMAKE_DIR})

# pkg-config: the prefix is found from the file's own place, so a tree
# installed with --prefix elsewhere still points at itself.
file(RELATIVE_PATH VANDREL_PC_PREFIX_FROM_PCFILEDIR /${VANDREL_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" VANDREL_PC_PREFIX_FROM_PCFILEDIR "${VANDREL_PC_PREFIX_FROM_PCFILEDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/vandrel.pc.in
  ${PROJECT_BINARY_DIR}/vandrel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vandrel.pc DESTINATION ${VANDREL_PKGCONFIG_DIR})
