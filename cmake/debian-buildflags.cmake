# Debian's hardening flags (stack protector, fortify, relro, bind-now) and its
# -ffile-prefix-map, as dpkg-buildflags gives them for the target
# architecture, without its -g and -O: the build type sets those.
# -Wdate-time is left out: the banner's date and time come from
# SOURCE_DATE_EPOCH, so they do not stop a reproducible build.
function(vandrel_debian_buildflags target)
  find_program(VANDREL_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  find_program(VANDREL_DPKG_ARCHITECTURE dpkg-architecture REQUIRED)
  set(environment DEB_BUILD_MAINT_OPTIONS=hardening=+all)
  if(CMAKE_LIBRARY_ARCHITECTURE)
    execute_process(
      COMMAND ${VANDREL_DPKG_ARCHITECTURE} -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
      OUTPUT_VARIABLE host_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
      COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND environment DEB_HOST_ARCH=${host_arch})
  endif()
  foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env ${environment} ${VANDREL_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^(-g|-O.*|-Wdate-time)$")
    set(${kind} ${flags})
  endforeach()
  target_compile_options(${target} INTERFACE ${CPPFLAGS}
    "$<$<COMPILE_LANGUAGE:C>:${CFLAGS}>" "$<$<COMPILE_LANGUAGE:CXX>:${CXXFLAGS}>")
  target_link_options(${target} INTERFACE ${LDFLAGS})
endfunction()
