# The layer check: every #include of a project header must name a layer at or below the
# including file's own. Run as a script:
#   cmake -DROOT=<source tree> -P cmake/check_layers.cmake
# It fails (and names every offending line) when a file includes a higher layer, when a
# file of the v8 library includes anything of the project outside engine_bridge/ but the
# text codec and the rule of the file-access switches that it compiles in (platform/utf_codec.h,
# platform/file_access_switches.h) and the header-only annotated mutexes (platform/mutex.h,
# platform/thread_annotations.h), or when code outside engine_bridge/
# includes more of it than its C header. The C header (engine_bridge/v8_api.h, the
# boundary's records) may be included by every layer above platform.
#
# The layers, lowest first. A folder's rank is its place in this list; a file belongs to the
# longest folder that prefixes its path.
cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)

set(VELMORAN_LAYERS
  platform
  common/base common/containers common/services common/serialization common/model
  common/contracts common/query
  communication
  engine_bridge
  client/script_text client/binding client/marshalling client/records client/session
  client/documents client/application client/script_api
  programs)

# Inside a layer that has sub-folders, the same rule one level down: each entry names the
# layer and its sub-folders lowest first, "|" between ranks; sub-folders of one rank may
# include each other. A file in a listed layer's own folder may include all its sub-folders;
# a sub-folder the entry does not list is refused until it gets its place here.
# In client/records every folder has a rank of its own, in the order of what each needs: the
# record's declaration (core/, with the helpers that need no more than it) lies below its
# data class (classes/), which derives from it, so the record names its class and includes
# none of its headers; the list (list/) lies below the class, whose list of classes is a
# record list, and names its records and class without their headers; relations, searches,
# grantees, versions and change logs build on classes and lists; the record's
# operations (record/, its exclusive locks among them) come last, since they reach all of them. Of the orders that fit the
# code, this one asked the fewest includes to move (7, and the cache path's 4 by moving it
# into core/); a member that needs more than its folder sees is defined in the folder that
# sees it (the header says where).
set(VELMORAN_SUBLAYERS
  "client/binding: handles | templates | engine | debugger | async"
  "client/records: contracts | events | storages | core | list | classes | relations | searches | grantees | versions | change_log | record"
  "client/application: events commands | app ui | packages"
  "client/script_api: chain | global session records query attributes documents apps ui system management | registry")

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

# The rank of a file's sub-folder inside its layer: -1 when the layer has no sub-folder
# order or the file lies in the layer's own folder, -2 when the sub-folder is not listed.
function(_subrank_of path layer out_rank out_sub)
  set(${out_rank} -1 PARENT_SCOPE)
  set(${out_sub} "" PARENT_SCOPE)
  foreach(entry ${VELMORAN_SUBLAYERS})
    string(REGEX REPLACE ":.*" "" sub_layer "${entry}")
    if(NOT sub_layer STREQUAL layer)
      continue()
    endif()
    string(LENGTH "${layer}/" n)
    string(SUBSTRING "${path}" ${n} -1 rest)
    if(NOT rest MATCHES "/")
      return()
    endif()
    string(REGEX REPLACE "/.*" "" sub "${rest}")
    set(${out_sub} "${sub}" PARENT_SCOPE)
    string(REGEX REPLACE "^[^:]*:" "" ranks "${entry}")
    string(REPLACE "|" ";" ranks "${ranks}")
    set(rank 0)
    foreach(group ${ranks})
      string(REGEX MATCHALL "[^ \t]+" names "${group}")
      if(sub IN_LIST names)
        set(${out_rank} ${rank} PARENT_SCOPE)
        return()
      endif()
      math(EXPR rank "${rank} + 1")
    endforeach()
    set(${out_rank} -2 PARENT_SCOPE)
    return()
  endforeach()
endfunction()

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
    _subrank_of("${file}" "${own}" own_sub_rank own_sub)
    if(own_sub_rank EQUAL -2)
      string(APPEND faults "  ${file}: lies in ${own}/${own_sub}, which has no place in the sub-folder order of ${own}\n")
      continue()
    endif()
    get_filename_component(file_dir "${file}" DIRECTORY)
    file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${lines})
      if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
        continue()
      endif()
      set(target "${CMAKE_MATCH_1}")
      # A quoted name is looked up as the compiler does: beside the including file when it
      # exists there, else from the root (the include path); a name in angle brackets only
      # from the root. The check ranks the file so found, written as a path from the root.
      if(line MATCHES "#[ \t]*include[ \t]*\"" AND EXISTS "${ROOT}/${file_dir}/${target}")
        cmake_path(SET found NORMALIZE "${ROOT}/${file_dir}/${target}")
        cmake_path(SET root_dir NORMALIZE "${ROOT}")
        cmake_path(IS_PREFIX root_dir "${found}" NORMALIZE inside)
        if(NOT inside)
          continue()  # outside the tree: not a project header
        endif()
        cmake_path(RELATIVE_PATH found BASE_DIRECTORY "${root_dir}" OUTPUT_VARIABLE target)
      else()
        cmake_path(SET target NORMALIZE "${target}")
        if(target MATCHES "^\\.\\./")
          continue()  # above the root: not a project header
        endif()
      endif()
      string(REGEX REPLACE "/[^/]*$" "" target_dir "${target}")
      if(target_dir STREQUAL target)
        continue()  # no folder: a system header
      endif()
      _layer_of("${target_dir}" theirs)
      if(theirs STREQUAL "")
        continue()  # not a project folder
      endif()
      list(FIND VELMORAN_LAYERS "${theirs}" their_rank)
      if(own STREQUAL "engine_bridge" AND NOT theirs STREQUAL "engine_bridge"
         AND NOT target STREQUAL "platform/utf_codec.h" AND NOT target STREQUAL "platform/file_access_switches.h"
         AND NOT target STREQUAL "platform/mutex.h" AND NOT target STREQUAL "platform/thread_annotations.h")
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
      elseif(theirs STREQUAL own AND own_sub_rank GREATER_EQUAL 0)
        _subrank_of("${target}" "${own}" their_sub_rank their_sub)
        if(their_sub_rank GREATER own_sub_rank)
          string(APPEND faults "  ${file}: includes ${target}: ${own}/${their_sub} lies above ${own}/${own_sub}\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes that break the layer order (lowest first: ${VELMORAN_LAYERS}):\n${faults}")
endif()
