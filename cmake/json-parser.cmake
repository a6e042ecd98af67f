# json-parser's header and library as the imported target
# vandrel::json-parser, for the build and for the installed CMake package.
# find_path and find_library search the target's folders (the sysroot or the
# find root of a cross build, the multiarch folder); what pkg-config reports,
# when there is one, is searched last, since a cross build may be running the
# host's.
if(NOT TARGET vandrel::json-parser)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(VANDREL_PC_JSONPARSER QUIET json-parser)
  endif()
  find_path(VANDREL_JSONPARSER_INCLUDE_DIR json.h PATH_SUFFIXES json-parser
    PATHS ${VANDREL_PC_JSONPARSER_INCLUDE_DIRS})
  find_library(VANDREL_JSONPARSER_LIBRARY jsonparser
    PATHS ${VANDREL_PC_JSONPARSER_LIBRARY_DIRS})
  if(VANDREL_JSONPARSER_INCLUDE_DIR AND VANDREL_JSONPARSER_LIBRARY)
    add_library(vandrel::json-parser UNKNOWN IMPORTED)
    set_target_properties(vandrel::json-parser PROPERTIES
      IMPORTED_LOCATION ${VANDREL_JSONPARSER_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${VANDREL_JSONPARSER_INCLUDE_DIR})
  endif()
endif()
