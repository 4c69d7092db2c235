# A value record must refuse to be copied at compile time, naming the reason. Run as a
# script: cmake -DCXX=<compiler> -DROOT=<source tree> -DWORK=<scratch folder> -P <this file>
# A control file that only declares a record must compile, so that the refusal is the copy's.
file(MAKE_DIRECTORY "${WORK}")
set(head "#include \"client/marshalling/value_record.h\"\n")
file(WRITE "${WORK}/control.cpp" "${head}void f() { velmoran::TArg<int> a; (void)a; }\n")
file(WRITE "${WORK}/copy.cpp" "${head}void f(velmoran::TArg<int>& a) { velmoran::TArg<int> b(a); (void)b; }\n")
foreach(name control copy)
  execute_process(COMMAND "${CXX}" -std=c++20 -fsyntax-only "-I${ROOT}" "${WORK}/${name}.cpp"
                  RESULT_VARIABLE rc_${name} OUTPUT_VARIABLE out_${name} ERROR_VARIABLE out_${name})
endforeach()
if(NOT rc_control EQUAL 0)
  message(FATAL_ERROR "the control file does not compile:\n${out_control}")
endif()
if(rc_copy EQUAL 0)
  message(FATAL_ERROR "copying a value record compiled")
endif()
if(NOT out_copy MATCHES "Coppying TArg<T> is not allowed!")
  message(FATAL_ERROR "the copy failed without naming the reason:\n${out_copy}")
endif()
