# Writes the dynamic list of the symbols that a loadable module takes from
# the program that loads it: the ones it leaves undefined, and the ones it
# defines only weakly (inline and template code and data, of which the
# program's copy must stay the one copy both use). The program exports these
# and nothing else.
#
# cmake -DNM=nm -DMODULE=setup-window.so -DOUTPUT=setup-window.imports -P ModuleImports.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${NM}" -D "${MODULE}" OUTPUT_VARIABLE text RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} -D ${MODULE} failed")
endif()
string(REPLACE ";" "," text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(list "{\n")
foreach(line IN LISTS lines)
  # "[value] type name[@version]"
  if(line MATCHES "^[0-9a-f]* *[UwWVvu] ([^ @]+)")
    string(APPEND list "  ${CMAKE_MATCH_1};\n")
  endif()
endforeach()
string(APPEND list "};\n")
file(WRITE "${OUTPUT}" "${list}")
