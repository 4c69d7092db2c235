# Run by CPack before it makes the package (CPACK_PRE_BUILD_SCRIPTS, cmake/install.cmake).
if(NOT EXISTS "${CPACK_VELMORAN_LIBNODE_SHLIBS}")
  message(FATAL_ERROR "${CPACK_VELMORAN_LIBNODE_SHLIBS} is missing, so the package could not depend on "
    "libnode's Debian package: run scripts/setup.sh, which keeps it beside the libnode copy")
endif()
