# Configures, builds and runs the outside project in WORK against PREFIX,
# the way the README tells a user to: nothing but the prefix is given.
# UNPACKED=ON: PREFIX is the /usr of packages unpacked into a scratch root,
# which the linker and loader are told of as a sysroot would be.
function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "consumer (${VIA}): ${what} failed: ${result}")
  endif()
endfunction()

set(libdir ${PREFIX}/${LIBDIR})
set(ENV{PKG_CONFIG_PATH} ${libdir}/pkgconfig)
set(configure_arguments -S ${SOURCE} -B ${WORK} -G ${GENERATOR}
  -DCMAKE_PREFIX_PATH=${PREFIX} -DVANDREL_CONSUMER_VIA=${VIA})
if(TOOLCHAIN)
  list(APPEND configure_arguments -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
set(link_flags ${FLAGS})
if(UNPACKED)
  string(APPEND link_flags " -Wl,-rpath-link,${libdir}")
  set(ENV{LD_LIBRARY_PATH} ${libdir})
elseif(VIA STREQUAL "pkg-config")
  # As the README has it: the program is told where the library is.
  string(APPEND link_flags " -Wl,-rpath,${libdir}")
endif()
list(APPEND configure_arguments "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${link_flags}")

file(REMOVE_RECURSE ${WORK})
run_step(configure ${CMAKE_COMMAND} ${configure_arguments})
run_step(build ${CMAKE_COMMAND} --build ${WORK})

if(VIA STREQUAL "static")
  execute_process(COMMAND readelf -d ${WORK}/consumer OUTPUT_VARIABLE dynamic)
  if(dynamic MATCHES "libvandrel")
    message(FATAL_ERROR "consumer (static): linked to the shared library:\n${dynamic}")
  endif()
endif()

string(REPLACE "|" ";" emulator "${EMULATOR}")
run_step(run ${emulator} ${WORK}/consumer)
