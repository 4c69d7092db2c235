# The layer check: every #include of a project header must name a layer at or below the
# including file's own. Run as a script:
#   cmake -DROOT=<source tree> -P cmake/check_layers.cmake
# It fails (and names every offending line) when a file includes a higher layer, when a
# file of the v8 library includes anything of the project outside engine_bridge/ but the
# text codec it compiles in (platform/utf_codec.h), or when code outside engine_bridge/
# includes more of it than its C header. The C header (engine_bridge/v8_api.h, the
# boundary's records) may be included by every layer above platform.
#
# The layers, lowest first. A folder's rank is its place in this list; a file belongs to the
# longest folder that prefixes its path.
set(VELMORAN_LAYERS
  platform
  common/base common/containers common/services common/serialization common/model
  common/contracts common/query
  communication
  engine_bridge
  client/binding client/marshalling client/records client/session client/application
  client/documents client/script_api
  programs)

if(NOT ROOT)
  message(FATAL_ERROR "check_layers: ROOT is not set")
endif()

function(_layer_of path out)
  set(best "")
  foreach(layer ${VELMORAN_LAYERS})
    string(LENGTH "${layer}" n)
    string(FIND "${path}/" "${layer}/" at)
    if(at EQUAL 0)
      string(LENGTH "${best}" b)
      if(n GREATER b)
        set(best "${layer}")
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(roots "")
foreach(layer ${VELMORAN_LAYERS})
  string(REGEX REPLACE "/.*" "" top "${layer}")
  list(APPEND roots "${top}")
endforeach()
list(REMOVE_DUPLICATES roots)

set(faults "")
foreach(top ${roots})
  file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${top}/*.h" "${ROOT}/${top}/*.cpp" "${ROOT}/${top}/*.c")
  foreach(file ${files})
    _layer_of("${file}" own)
    if(own STREQUAL "")
      string(APPEND faults "  ${file}: lies in no layer (put it in one of the layer folders)\n")
      continue()
    endif()
    list(FIND VELMORAN_LAYERS "${own}" own_rank)
    file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${lines})
      if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
        continue()
      endif()
      set(target "${CMAKE_MATCH_1}")
      string(REGEX REPLACE "/[^/]*$" "" target_dir "${target}")
      if(target_dir STREQUAL target)
        continue()  # no folder: a system header or a file beside the includer
      endif()
      _layer_of("${target_dir}" theirs)
      if(theirs STREQUAL "")
        continue()  # not a project folder
      endif()
      list(FIND VELMORAN_LAYERS "${theirs}" their_rank)
      if(own STREQUAL "engine_bridge" AND NOT theirs STREQUAL "engine_bridge"
         AND NOT target STREQUAL "platform/utf_codec.h")
        string(APPEND faults "  ${file}: includes ${target}: the v8 library uses nothing of the project\n")
      elseif(theirs STREQUAL "engine_bridge" AND NOT own STREQUAL "engine_bridge"
             AND NOT target STREQUAL "engine_bridge/v8_api.h")
        string(APPEND faults "  ${file}: includes ${target}: only the v8 library's C header is public\n")
      elseif(target STREQUAL "engine_bridge/v8_api.h")
        # The C header holds the boundary's records and includes nothing of the project, so
        # every layer that needs the records may include it; only platform lies below it.
        if(own STREQUAL "platform")
          string(APPEND faults "  ${file}: includes ${target}: platform lies below the v8 library's C header\n")
        endif()
      elseif(their_rank GREATER own_rank)
        string(APPEND faults "  ${file}: includes ${target}: ${theirs} lies above ${own}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes that break the layer order (lowest first: ${VELMORAN_LAYERS}):\n${faults}")
endif()
