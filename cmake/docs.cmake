# The API reference: HTML from the public headers' doc comments and
# docs/design.md, built with the docs target and installed with the dev
# component under share/doc/vandrel/html.
find_package(Doxygen REQUIRED)

set(DOXYGEN_PROJECT_NAME vandrel)
set(DOXYGEN_PROJECT_NUMBER ${PROJECT_VERSION})
set(DOXYGEN_PROJECT_BRIEF "JSON document binding and JSON text output")
set(DOXYGEN_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/docs)
set(DOXYGEN_USE_MDFILE_AS_MAINPAGE ${PROJECT_SOURCE_DIR}/docs/api.md)
set(DOXYGEN_JAVADOC_AUTOBRIEF YES)
set(DOXYGEN_SORT_MEMBER_DOCS NO)
set(DOXYGEN_FULL_PATH_NAMES NO)
set(DOXYGEN_WARN_IF_UNDOCUMENTED YES)
set(DOXYGEN_WARN_AS_ERROR FAIL_ON_WARNINGS)
# The export mark is noise in a reference; extern "C" is read as C++ sees it.
set(DOXYGEN_ENABLE_PREPROCESSING YES)
set(DOXYGEN_MACRO_EXPANSION YES)
set(DOXYGEN_EXPAND_ONLY_PREDEF YES)
set(DOXYGEN_PREDEFINED "VANDREL_API=" "__cplusplus")
# The same pages from the same sources, whenever they are built.
set(DOXYGEN_HTML_TIMESTAMP NO)
set(DOXYGEN_GENERATE_TREEVIEW YES)

doxygen_add_docs(docs
    ${PROJECT_SOURCE_DIR}/include/json-builder.h
    ${PROJECT_SOURCE_DIR}/include/JsonData.h
    ${PROJECT_SOURCE_DIR}/include/vandrel-api.h
    ${PROJECT_SOURCE_DIR}/docs/api.md
    ${PROJECT_SOURCE_DIR}/docs/design.md
  ALL
  COMMENT "API reference in ${DOXYGEN_OUTPUT_DIRECTORY}/html")

install(DIRECTORY ${DOXYGEN_OUTPUT_DIRECTORY}/html/
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/html COMPONENT dev)
