# Read by cpack before it makes a package (CPACK_PROJECT_CONFIG_FILE).
# The Debian package's Depends are worked out by dpkg-shlibdeps from the
# programs; without it cpack would write a package that depends on nothing.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(_marq_shlibdeps dpkg-shlibdeps)
  if(NOT _marq_shlibdeps)
    message(FATAL_ERROR "cpack -G DEB needs dpkg-shlibdeps to work out the package's Depends: "
                        "apt-get install dpkg-dev")
  endif()
endif()
