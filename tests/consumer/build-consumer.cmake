# Configures, builds and runs the outside project in WORK against PREFIX.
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
if(VIA STREQUAL "pkg-config")
  # pkg-config names only libvandrel; the linker must still find what it
  # needs (libqvlog) outside the standard folders.
  string(APPEND link_flags " -Wl,-rpath-link,${libdir}")
endif()
list(APPEND configure_arguments "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${link_flags}")

file(REMOVE_RECURSE ${WORK})
run_step(configure ${CMAKE_COMMAND} ${configure_arguments})
run_step(build ${CMAKE_COMMAND} --build ${WORK})

string(REPLACE "|" ";" emulator "${EMULATOR}")
set(ENV{LD_LIBRARY_PATH} ${libdir})
run_step(run ${emulator} ${WORK}/consumer)
