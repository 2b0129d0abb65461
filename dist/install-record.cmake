# The last step of `cmake --install` (install(SCRIPT) in the top
# CMakeLists.txt): adds what this install put to the build's record of
# installs, which the uninstall target reads (dist/uninstall.cmake). The
# record has one path a line: every file installed, and each directory the
# install had to make, with a "/" at its end. cpack's staging installs
# (DESTDIR in its _CPack_Packages folder) put nothing on this machine and
# are left out; another DESTDIR install is recorded where it put its files.
set(_marq_destdir "$ENV{DESTDIR}")
if(NOT _marq_destdir MATCHES "/_CPack_Packages/")
  if(NOT "$ENV{MARQ_INSTALL_RECORD}" STREQUAL "")
    set(_marq_record "$ENV{MARQ_INSTALL_RECORD}")
  else()
    set(_marq_record "${MARQ_INSTALL_RECORD_DEFAULT}")
  endif()
  set(_marq_entries)
  if(EXISTS "${_marq_record}")
    file(STRINGS "${_marq_record}" _marq_entries)
  endif()
  foreach(_marq_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    list(APPEND _marq_entries "${_marq_destdir}${_marq_file}")
  endforeach()
  list(APPEND _marq_entries ${MARQ_INSTALL_NEW_DIRECTORIES})
  list(REMOVE_DUPLICATES _marq_entries)
  list(JOIN _marq_entries "\n" _marq_text)
  file(WRITE "${_marq_record}.new" "${_marq_text}\n")
  file(RENAME "${_marq_record}.new" "${_marq_record}")
  message(STATUS "Recorded for the uninstall target: ${_marq_record}")
endif()
