# Runs jsonfmt once in a fresh WORK folder and checks what it did: exit code,
# standard output (byte for byte), standard error, the files it left.
# Lists arrive joined by '|'.
foreach(list_name EMULATOR ARGS COPY FILES)
  string(REPLACE "|" ";" ${list_name} "${${list_name}}")
endforeach()

function(fail message)
  message(FATAL_ERROR "${message}\n--- stderr ---\n${stderr}")
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(expected_names stdout.txt)
foreach(name IN LISTS COPY)
  file(COPY ${DATA}/${name} DESTINATION ${WORK})
  list(APPEND expected_names ${name})
endforeach()

set(input_option "")
if(STDIN)
  set(input_option INPUT_FILE ${DATA}/${STDIN})
endif()
execute_process(COMMAND ${EMULATOR} ${JSONFMT} ${ARGS}
  WORKING_DIRECTORY ${WORK}
  ${input_option}
  OUTPUT_FILE ${WORK}/stdout.txt
  ERROR_VARIABLE stderr
  RESULT_VARIABLE exit_code)

if(NOT exit_code STREQUAL EXIT)
  fail("exit code ${exit_code}, expected ${EXIT}")
endif()
if(STDERR)
  if(NOT stderr MATCHES "${STDERR}")
    fail("standard error does not match '${STDERR}'")
  endif()
elseif(NOT stderr STREQUAL "")
  fail("standard error is not empty")
endif()
if(EXIT EQUAL 2 AND NOT stderr MATCHES "\nUsage: jsonfmt ")
  fail("a usage error without the usage")
endif()

# A failure writes nothing, unless the case names what the others wrote.
if(STDOUT)
  get_filename_component(stdout_expected ${STDOUT} ABSOLUTE BASE_DIR ${EXPECTED})
else()
  set(stdout_expected ${WORK}/nothing)
  file(WRITE ${stdout_expected} "")
  list(APPEND expected_names nothing)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/stdout.txt ${stdout_expected}
  RESULT_VARIABLE differs)
if(differs)
  file(READ ${WORK}/stdout.txt stdout)
  fail("standard output differs from ${STDOUT}:\n${stdout}")
endif()

# FILES holds name=golden pairs: WORK/name must equal the golden file.
foreach(pair IN LISTS FILES)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 golden)
  list(APPEND expected_names ${name})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${name} ${golden}
    RESULT_VARIABLE differs)
  if(differs)
    fail("${name} differs from ${golden}")
  endif()
endforeach()

# No temporary file may stay behind.
file(GLOB left RELATIVE ${WORK} ${WORK}/* ${WORK}/.*)
list(SORT left)
list(REMOVE_DUPLICATES expected_names)
list(SORT expected_names)
if(NOT left STREQUAL expected_names)
  fail("files left: ${left}, expected: ${expected_names}")
endif()
