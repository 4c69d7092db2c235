# The installed layout (cmake --install <tree> --prefix <P>) and the Debian package (CPack,
# scripts/package.sh):
#   <P>/bin/velmoran.command
#   <P>/lib/velmoran/libv8.so          private to the program, found through $ORIGIN
#   <P>/share/velmoran/                the definition and field files the program reads
#   <P>/include/velmoran/v8_api.h      the C interface of the library v8
#   <P>/share/doc/velmoran/README.md, copyright, changelog.Debian.gz
# Nothing installed names a folder of the build or the source tree: the program finds its
# library and its files relative to its own folder, and libnode comes from the system
# (Debian's libnode108, a dependency of the package).
include(GNUInstallDirs)

# The version of the project is the client's version (client/session/session_version.h).
file(STRINGS "${PROJECT_SOURCE_DIR}/client/session/session_version.h" _velmoran_version_line
     REGEX "kClientVersion = \"[0-9.]+\"")
if(NOT _velmoran_version_line MATCHES "\"([0-9.]+)\"")
  message(FATAL_ERROR "no kClientVersion in client/session/session_version.h")
endif()
set(VELMORAN_VERSION "${CMAKE_MATCH_1}")

set(VELMORAN_INSTALL_LIBDIR "${CMAKE_INSTALL_LIBDIR}/velmoran")
set(VELMORAN_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/velmoran")
# Where the program's library and files lie seen from the program's folder.
file(RELATIVE_PATH VELMORAN_LIBDIR_FROM_BIN "/${CMAKE_INSTALL_BINDIR}" "/${VELMORAN_INSTALL_LIBDIR}")
file(RELATIVE_PATH VELMORAN_DATADIR_FROM_BIN "/${CMAKE_INSTALL_BINDIR}" "/${VELMORAN_INSTALL_DATADIR}")

# Installing and packaging take a tree as it is built, and never start a build of the whole
# tree (scripts/package.sh builds the optimised tree first; the test command packages its own
# tree after building it).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Source file names that the compiler writes into the program (__FILE__ in assertions) are
# relative to the source tree.
add_compile_options("-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")

# Runs at the end of the top folder, once every target exists.
function(velmoran_install_rules)
  # The one unit that knows where an installed program keeps its files; compiled without the
  # shared precompiled header, which is made without this definition.
  set_source_files_properties("${PROJECT_SOURCE_DIR}/common/services/program_files.cpp"
    DIRECTORY "${PROJECT_SOURCE_DIR}/common/services"
    PROPERTIES COMPILE_DEFINITIONS "VELMORAN_INSTALLED_PROGRAM_FILES=\"${VELMORAN_DATADIR_FROM_BIN}/\""
               SKIP_PRECOMPILE_HEADERS ON)

  set_target_properties(velmoran_command PROPERTIES INSTALL_RPATH "$ORIGIN/${VELMORAN_LIBDIR_FROM_BIN}")
  install(TARGETS velmoran_command RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(TARGETS v8 LIBRARY DESTINATION "${VELMORAN_INSTALL_LIBDIR}")
  install(FILES ${VELMORAN_CLASS_DEFS} DESTINATION "${VELMORAN_INSTALL_DATADIR}")
  install(FILES "${PROJECT_SOURCE_DIR}/engine_bridge/v8_api.h" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/velmoran")
  install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

  # The Debian package: cpack --config <tree>/CPackConfig.cmake (scripts/package.sh).
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME velmoran)
  set(CPACK_PACKAGE_VERSION "${VELMORAN_VERSION}")
  # The package's own revision after the project's version ("1.3-1"): the package is made
  # apart from the sources, so its changelog is changelog.Debian.gz.
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(VELMORAN_PACKAGE_VERSION "${VELMORAN_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
  set(CPACK_PACKAGE_CONTACT "Velmoran developers <developers@velmoran.example>")

  # Debian's policy: the copyright file and the changelog (compressed with gzip -9n, which
  # keeps no name or time in it) in the package's documentation folder. The changelog's one
  # entry is the package's version, dated when the tree was configured.
  install(FILES "${PROJECT_SOURCE_DIR}/cmake/debian/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
  string(TIMESTAMP VELMORAN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file("${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in" "${PROJECT_BINARY_DIR}/debian/changelog" @ONLY)
  execute_process(COMMAND gzip -9nc "${PROJECT_BINARY_DIR}/debian/changelog"
                  OUTPUT_FILE "${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz" RESULT_VARIABLE _velmoran_gzip)
  if(NOT _velmoran_gzip EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${PROJECT_BINARY_DIR}/debian/changelog")
  endif()
  install(FILES "${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "command-line client of a Velmoran application server")
  # Lines of at most 80 characters (CPack does not wrap them).
  string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "velmoran.command logs a user into a Velmoran document and application server\n"
    "over TLS, loads an application stored on the server into its embedded\n"
    "JavaScript runtime (Node.js 18 from Debian's libnode), runs it with JSON\n"
    "arguments and writes its result to a file. It can also serve a hosting\n"
    "program through a command channel.\n"
    "The package also holds the library v8, a C interface over libnode's engine,\n"
    "and its header.")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # The dependencies come from the binaries (dpkg-shlibdeps). libnode is linked from the
  # private copy unpacked from Debian's package; the shlibs file of that package, kept beside
  # the copy (scripts/setup.sh), names the Debian package that provides it.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${LIBNODE_LIBRARY_DIR}")
  # dpkg-shlibdeps leaves out a library whose package it cannot tell: without the shlibs file
  # the package would lack libnode, so it is not made.
  set(CPACK_VELMORAN_LIBNODE_SHLIBS "${LIBNODE_ROOT}/DEBIAN/shlibs")
  set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/package_check.cmake")
  include(CPack)
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL velmoran_install_rules)
