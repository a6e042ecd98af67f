# Runs one libFuzzer harness for SECONDS on a fresh copy of the SEEDS folder
# in WORK. A crash fails the test and leaves its input in WORK/artifacts.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
file(GLOB seeds ${SEEDS}/*)
if(NOT seeds)
  message(FATAL_ERROR "no seeds in ${SEEDS}")
endif()
file(COPY ${seeds} DESTINATION ${WORK}/corpus)

execute_process(COMMAND ${HARNESS} -max_total_time=${SECONDS} -timeout=30
    -dict=${DICTIONARY} -artifact_prefix=${WORK}/artifacts/ -print_final_stats=1
    ${WORK}/corpus
  RESULT_VARIABLE status)
file(REMOVE_RECURSE ${WORK}/corpus)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${HARNESS} failed (${status}); its input is in ${WORK}/artifacts")
endif()
