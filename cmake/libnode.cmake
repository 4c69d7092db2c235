# libnode (Node.js 18) comes only from the private copy that scripts/setup.sh unpacks.
# The system's /usr/include/node belongs to another Node.js version and is never used.
set(LIBNODE_ROOT "${PROJECT_SOURCE_DIR}/third_party/libnode")
set(LIBNODE_INCLUDE_DIR "${LIBNODE_ROOT}/usr/include/node")
set(LIBNODE_INSPECTOR_DIR "${LIBNODE_ROOT}/inspector")
set(LIBNODE_LIBRARY "${LIBNODE_ROOT}/usr/lib/x86_64-linux-gnu/libnode.so.108")
set(LIBNODE_LIBRARY_DIR "${LIBNODE_ROOT}/usr/lib/x86_64-linux-gnu")

if(NOT EXISTS "${LIBNODE_INCLUDE_DIR}/node.h" OR NOT EXISTS "${LIBNODE_INSPECTOR_DIR}/v8-inspector.h"
   OR NOT EXISTS "${LIBNODE_LIBRARY}")
  message(FATAL_ERROR "libnode is missing under ${LIBNODE_ROOT}: run scripts/setup.sh first")
endif()

add_library(libnode SHARED IMPORTED GLOBAL)
set_target_properties(libnode PROPERTIES
  IMPORTED_LOCATION "${LIBNODE_LIBRARY}"
  IMPORTED_NO_SONAME OFF
  INTERFACE_INCLUDE_DIRECTORIES "${LIBNODE_INSPECTOR_DIR};${LIBNODE_INCLUDE_DIR}")

# Compile and link a file that includes node.h and v8-inspector.h against libnode.
if(NOT LIBNODE_CHECKED)
  set(_check_dir "${CMAKE_BINARY_DIR}/libnode_check")
  file(WRITE "${_check_dir}/check.cpp"
    "#include <node.h>\n#include <v8-inspector.h>\nint main(){ return v8::V8::GetVersion() ? 0 : 1; }\n")
  try_compile(_libnode_ok "${_check_dir}/build" SOURCES "${_check_dir}/check.cpp"
    CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${LIBNODE_INSPECTOR_DIR};${LIBNODE_INCLUDE_DIR}"
    LINK_LIBRARIES "${LIBNODE_LIBRARY}"
    CXX_STANDARD 20
    OUTPUT_VARIABLE _libnode_out)
  if(NOT _libnode_ok)
    message(FATAL_ERROR "libnode check failed (run scripts/setup.sh):\n${_libnode_out}")
  endif()
  set(LIBNODE_CHECKED ON CACHE INTERNAL "")
endif()
