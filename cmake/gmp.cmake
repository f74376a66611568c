# GMP as the imported target GMP::gmp: Debian's libgmp-dev on Linux; for
# the Windows cross build the static library that scripts/windows-deps.sh
# builds into DORVANE_WINDOWS_DEPS, which the toolchain file puts on the
# search path.
if(NOT TARGET GMP::gmp)
  find_path(GMP_INCLUDE_DIR gmp.h REQUIRED)
  if(WIN32)
    find_library(GMP_LIBRARY NAMES libgmp.a gmp REQUIRED)
  else()
    find_library(GMP_LIBRARY gmp REQUIRED)
  endif()
  add_library(GMP::gmp UNKNOWN IMPORTED)
  set_target_properties(GMP::gmp PROPERTIES
    IMPORTED_LOCATION ${GMP_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${GMP_INCLUDE_DIR})
endif()
