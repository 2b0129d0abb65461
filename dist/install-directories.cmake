# The first step of `cmake --install` (install(SCRIPT) in the top
# CMakeLists.txt, with MARQ_INSTALL_DIRECTORIES set to the install's
# destination directories): notes which of them, and of the directories
# above them, do not exist yet, so that the record of the install names the
# directories it made (dist/install-record.cmake).
set(MARQ_INSTALL_NEW_DIRECTORIES)
foreach(_marq_dir IN LISTS MARQ_INSTALL_DIRECTORIES)
  if(NOT IS_ABSOLUTE "${_marq_dir}")
    set(_marq_dir "${CMAKE_INSTALL_PREFIX}/${_marq_dir}")
  endif()
  set(_marq_dir "$ENV{DESTDIR}${_marq_dir}")
  while(NOT EXISTS "${_marq_dir}")
    list(APPEND MARQ_INSTALL_NEW_DIRECTORIES "${_marq_dir}/")
    get_filename_component(_marq_dir "${_marq_dir}" DIRECTORY)
  endwhile()
endforeach()
