# Links tests/link/uses-record.cpp against the library with the linker
# LINKER, with a main of its own (OWN_MAIN=ON) or without, and checks that
# the linker warns about main exactly when the program takes the library's,
# and that the main that runs is the one expected. Lists are joined by '|'.
foreach(list INCLUDES LINK FLAGS EMULATOR)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()
set(defines "")
if(OWN_MAIN)
  set(defines -DOWN_MAIN)
endif()

execute_process(
  COMMAND ${COMPILER} -std=c++17 ${FLAGS} -fuse-ld=${LINKER} ${defines} ${INCLUDES}
    ${SOURCE} -o ${PROGRAM} ${LINK}
  RESULT_VARIABLE result OUTPUT_VARIABLE diagnostics ERROR_VARIABLE diagnostics)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the link failed:\n${diagnostics}")
endif()
string(FIND "${diagnostics}" "warning: main comes from libvandrel" warning)
if(OWN_MAIN AND NOT warning EQUAL -1)
  message(FATAL_ERROR "the linker warned about main, which the program has:\n${diagnostics}")
elseif(NOT OWN_MAIN AND warning EQUAL -1)
  message(FATAL_ERROR "the linker gave the library's main without a word:\n${diagnostics}")
endif()

execute_process(COMMAND ${EMULATOR} ${PROGRAM}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the program exited with ${result}:\n${output}")
endif()
string(FIND "${output}" "Init vandrel, Version" banner)
string(FIND "${output}" "the program's own main" own)
if(OWN_MAIN AND (NOT banner EQUAL -1 OR own EQUAL -1))
  message(FATAL_ERROR "the program's own main did not run alone:\n${output}")
elseif(NOT OWN_MAIN AND banner EQUAL -1)
  message(FATAL_ERROR "the library's main did not write the banner:\n${output}")
endif()
message(STATUS "link: ok")
