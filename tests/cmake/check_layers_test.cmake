# Runs the layer check over small trees made here: a sound one passes, and each kind of
# forbidden include fails with a line that names the file and the include.
if(NOT CHECK OR NOT WORK)
  message(FATAL_ERROR "CHECK and WORK must be set")
endif()

function(make_tree dir)
  file(REMOVE_RECURSE "${dir}")
  file(WRITE "${dir}/platform/stream.h" "#include <vector>\n#include \"platform/object.h\"\n")
  file(WRITE "${dir}/common/base/variant.h" "#include \"platform/stream.h\"\n")
  file(WRITE "${dir}/common/base/script_records.h" "#include \"engine_bridge/v8_api.h\"\n")
  file(WRITE "${dir}/common/model/data.h" "#include \"common/base/variant.h\"\n#include \"rapidjson/reader.h\"\n")
  file(WRITE "${dir}/communication/link.cpp" "#include \"common/model/data.h\"\n")
  file(WRITE "${dir}/engine_bridge/v8_api.h" "#include <stdint.h>\n")
  file(WRITE "${dir}/platform/utf_codec.h" "#include <string>\n")
  file(WRITE "${dir}/engine_bridge/engine.cpp" "#include \"engine_bridge/v8_api.h\"\n#include <node.h>\n#include \"platform/utf_codec.h\"\n")
  file(WRITE "${dir}/engine_bridge/inspector.h" "#include \"platform/mutex.h\"\n")
  file(WRITE "${dir}/client/binding/engine.cpp" "#include \"engine_bridge/v8_api.h\"\n#include \"communication/link.h\"\n")
  file(WRITE "${dir}/client/session/session.cpp" "#include \"client/binding/engine.h\"\n")
  file(WRITE "${dir}/client/records/record/data_record.cpp" "#include \"client/records/contracts/record_session.h\"\n#include \"client/records/list/data_records.h\"\n")
  file(WRITE "${dir}/client/records/records.cpp" "#include \"client/records/record/data_record.h\"\n")
  file(WRITE "${dir}/client/records/record/data_record.h" "#include \"../core/record_core.h\"\n#include \"record_hash.h\"\n")
  file(WRITE "${dir}/client/records/core/record_core.h" "#include <string>\n")
  file(WRITE "${dir}/client/session/session.h" "#include <string>\n")
  # client/binding: each folder includes the ones below it (handles, templates, engine,
  # debugger, async).
  file(WRITE "${dir}/client/binding/handles/script_handles.h" "#include \"client/binding/handles/script_callbacks.h\"\n")
  file(WRITE "${dir}/client/binding/templates/class_template.h" "#include \"client/binding/handles/script_handles.h\"\n")
  file(WRITE "${dir}/client/binding/engine/v8_context.h" "#include \"client/binding/templates/class_template.h\"\n#include \"../handles/script_handles.h\"\n")
  file(WRITE "${dir}/client/binding/debugger/v8_debugger.cpp" "#include \"client/binding/engine/v8_context.h\"\n")
  file(WRITE "${dir}/client/binding/async/async_call.cpp" "#include \"client/binding/debugger/v8_debugger.h\"\n#include \"client/binding/engine/v8_context.h\"\n")
  # The compiler finds a quoted name beside the includer first: this one is communication's
  # own file, not the layer above of the same name from the root.
  file(WRITE "${dir}/communication/client/binding/engine.h" "#include <string>\n")
  file(WRITE "${dir}/communication/tls.cpp" "#include \"client/binding/engine.h\"\n")
endfunction()

function(run_check dir out_rc out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${dir} -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${out_rc} "${rc}" PARENT_SCOPE)
  set(${out_text} "${out}${err}" PARENT_SCOPE)
endfunction()

make_tree("${WORK}/sound")
run_check("${WORK}/sound" rc text)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a sound tree was refused:\n${text}")
endif()

# Each case: file to add, its text, and what the report must say.
set(cases
  "common/base/format.h|#include \"common/model/data.h\"|common/base/format.h: includes common/model/data.h: common/model lies above common/base"
  "platform/io.cpp|#include \"common/base/variant.h\"|platform/io.cpp: includes common/base/variant.h: common/base lies above platform"
  "client/binding/ctx.cpp|#include \"client/session/session.h\"|client/binding/ctx.cpp: includes client/session/session.h: client/session lies above client/binding"
  "engine_bridge/values.cpp|#include \"platform/stream.h\"|engine_bridge/values.cpp: includes platform/stream.h: the v8 library uses nothing of the project"
  "engine_bridge/text.cpp|#include \"platform/utf_codec.h\"\n#include \"platform/object.h\"|engine_bridge/text.cpp: includes platform/object.h: the v8 library uses nothing of the project"
  "engine_bridge/codec.cpp|#include \"common/base/utf_codec.h\"|engine_bridge/codec.cpp: includes common/base/utf_codec.h: the v8 library uses nothing of the project"
  "client/records/rec.cpp|#include \"engine_bridge/engine_internal.h\"|client/records/rec.cpp: includes engine_bridge/engine_internal.h: only the v8 library's C header is public"
  "common/base/cells.h|#include \"engine_bridge/handle_cell.h\"|common/base/cells.h: includes engine_bridge/handle_cell.h: only the v8 library's C header is public"
  "platform/records.h|#include \"engine_bridge/v8_api.h\"|platform/records.h: includes engine_bridge/v8_api.h: platform lies below the v8 library's C header"
  "communication/x.cpp|#  include <client/binding/engine.h>|communication/x.cpp: includes client/binding/engine.h: client/binding lies above communication"
  "common/stray.h|#include <string>|common/stray.h: lies in no layer"
  "client/records/contracts/session.h|#include \"client/records/record/data_record.h\"|client/records/contracts/session.h: includes client/records/record/data_record.h: client/records/record lies above client/records/contracts"
  "client/records/core/data_record.h|#include \"client/records/classes/data_class.h\"|client/records/core/data_record.h: includes client/records/classes/data_class.h: client/records/classes lies above client/records/core"
  "client/records/stray/x.cpp|#include <string>|client/records/stray/x.cpp: lies in client/records/stray, which has no place in the sub-folder order of client/records"
  # One case for each boundary between the folders of client/records above core/: the lower
  # folder may not include the next one up.
  "client/records/list/data_records.cpp|#include \"client/records/classes/data_class.h\"|client/records/list/data_records.cpp: includes client/records/classes/data_class.h: client/records/classes lies above client/records/list"
  "client/records/classes/data_class.cpp|#include \"client/records/relations/data_record_relation.h\"|client/records/classes/data_class.cpp: includes client/records/relations/data_record_relation.h: client/records/relations lies above client/records/classes"
  "client/records/relations/relation.cpp|#include \"client/records/searches/search.h\"|client/records/relations/relation.cpp: includes client/records/searches/search.h: client/records/searches lies above client/records/relations"
  "client/records/searches/search.cpp|#include \"client/records/grantees/grantees.h\"|client/records/searches/search.cpp: includes client/records/grantees/grantees.h: client/records/grantees lies above client/records/searches"
  "client/records/grantees/grantee.cpp|#include \"client/records/versions/record_versions.h\"|client/records/grantees/grantee.cpp: includes client/records/versions/record_versions.h: client/records/versions lies above client/records/grantees"
  "client/records/versions/record_versions.cpp|#include \"client/records/change_log/log_changes.h\"|client/records/versions/record_versions.cpp: includes client/records/change_log/log_changes.h: client/records/change_log lies above client/records/versions"
  "client/records/change_log/log_changes.cpp|#include \"client/records/record/document_files_plan.h\"|client/records/change_log/log_changes.cpp: includes client/records/record/document_files_plan.h: client/records/record lies above client/records/change_log"
  # One case for each boundary between the folders of client/binding, and a folder it does
  # not list.
  "client/binding/handles/script_handles.cpp|#include \"client/binding/templates/class_template.h\"|client/binding/handles/script_handles.cpp: includes client/binding/templates/class_template.h: client/binding/templates lies above client/binding/handles"
  "client/binding/templates/class_template.cpp|#include \"client/binding/engine/v8_engine.h\"|client/binding/templates/class_template.cpp: includes client/binding/engine/v8_engine.h: client/binding/engine lies above client/binding/templates"
  "client/binding/engine/v8_context.cpp|#include \"client/binding/debugger/v8_debugger.h\"|client/binding/engine/v8_context.cpp: includes client/binding/debugger/v8_debugger.h: client/binding/debugger lies above client/binding/engine"
  "client/binding/debugger/devtools_server.cpp|#include \"client/binding/async/task_pool.h\"|client/binding/debugger/devtools_server.cpp: includes client/binding/async/task_pool.h: client/binding/async lies above client/binding/debugger"
  "client/binding/handles/context_bound.cpp|#include \"../engine/v8_context.h\"|client/binding/handles/context_bound.cpp: includes client/binding/engine/v8_context.h: client/binding/engine lies above client/binding/handles"
  "client/binding/stray/x.cpp|#include <string>|client/binding/stray/x.cpp: lies in client/binding/stray, which has no place in the sub-folder order of client/binding"
  # A quoted name is found as the compiler finds it: beside the including file when it is
  # there, so a path up and across is ranked by the file it reaches.
  "client/records/list/list_rows.cpp|#include \"../record/data_record.h\"|client/records/list/list_rows.cpp: includes client/records/record/data_record.h: client/records/record lies above client/records/list"
  "common/base/format.cpp|#include \"../model/data.h\"|common/base/format.cpp: includes common/model/data.h: common/model lies above common/base"
  "client/binding/engine/ctx.cpp|#include \"../../session/session.h\"|client/binding/engine/ctx.cpp: includes client/session/session.h: client/session lies above client/binding"
  "engine_bridge/values.cpp|#include \"../platform/stream.h\"|engine_bridge/values.cpp: includes platform/stream.h: the v8 library uses nothing of the project"
  # Only a quoted name is looked for beside the includer: in angle brackets the same name
  # is the root's, above communication/ (the sound tree has a file of that name beside).
  "communication/tls.cpp|#include <client/binding/engine.h>|communication/tls.cpp: includes client/binding/engine.h: client/binding lies above communication")
foreach(case ${cases})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(GET parts 2 expected)
  make_tree("${WORK}/case")
  file(WRITE "${WORK}/case/${file}" "${line}\n")
  run_check("${WORK}/case" rc text)
  if(rc EQUAL 0)
    message(FATAL_ERROR "the check let through ${file}: ${line}")
  endif()
  string(FIND "${text}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the report of ${file} lacks \"${expected}\":\n${text}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
list(LENGTH cases n)
message(STATUS "layer check: the sound tree passes, ${n} forbidden includes are refused")
