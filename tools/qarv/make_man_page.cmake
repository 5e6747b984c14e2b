# Writes the manual of qarv: the page qarv.1.in, with the synopsis and each
# command's description and options written from the program's own --help,
# so the two never disagree.
# Run with -DQARV=<program> -DTEMPLATE=<qarv.1.in> -DVERSION=<version>
# -DDOC_DIR=<where README.md is installed> -DOUTPUT=<path of qarv.1>: it
# writes <OUTPUT>.unfinished, the page without its documentation folder, and
# the page for DOC_DIR as OUTPUT and OUTPUT.gz. Included, it only defines
# qarv_finish_man_page(), with which installing names the folder of its prefix.
cmake_policy(VERSION 3.25)

# The page for the documentation folder `doc_dir`, and its gzip beside it.
function(qarv_finish_man_page unfinished doc_dir output)
  file(READ "${unfinished}" page)
  string(REPLACE "@QARV_DOC_DIR@" "${doc_dir}" page "${page}")
  file(WRITE "${output}" "${page}")
  # gzip -n: neither the file's name nor its time in the header, so the same
  # page always gives the same bytes (the packages are reproducible).
  execute_process(COMMAND gzip -n -9 -c "${output}" OUTPUT_FILE "${output}.gz" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip of ${output} failed")
  endif()
endfunction()
if(NOT DEFINED QARV)
  return()
endif()

include("${CMAKE_CURRENT_LIST_DIR}/help_options.cmake")

# Text as roff takes it: backslashes and hyphens escaped, no line starting
# with a control character.
function(qarv_roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REPLACE "${QARV_HELP_SEMICOLON}" ";" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

qarv_read_help("${QARV}" "" top)
set(synopsis "")
set(commands "")
foreach(command IN LISTS top_COMMANDS)
  qarv_read_help("${QARV}" "${command}" c)
  string(REGEX REPLACE "^qarv ${command} ?" "" usage "${c_USAGE}")
  qarv_roff(usage "${usage}")
  string(APPEND synopsis "\\fBqarv ${command}\\fR ${usage}\n.br\n")
  qarv_roff(summary "${c_SUMMARY}")
  string(APPEND commands ".SS \"${command}\"\n\\fBqarv ${command}\\fR ${usage}\n.PP\n${summary}.\n")
  # The footer: its lines fill one paragraph; an example starts its own.
  set(started FALSE)
  foreach(line IN LISTS c_FOOTER)
    qarv_roff(line "${line}")
    if(line MATCHES "^Example: (.*)$")
      string(APPEND commands ".PP\nExample:\n.EX\n${CMAKE_MATCH_1}\n.EE\n")
      set(started FALSE)
      continue()
    endif()
    if(NOT started)
      string(APPEND commands ".PP\n")
      set(started TRUE)
    endif()
    string(APPEND commands "${line}\n")
  endforeach()
  foreach(i RANGE 1 ${c_COUNT})
    if(i EQUAL 0 OR c_NAMES_${i} STREQUAL "-h;--help")
      continue()
    endif()
    set(shown "")
    foreach(name IN LISTS c_NAMES_${i})
      qarv_roff(name "${name}")
      if(c_KIND_${i} STREQUAL "positional")
        list(APPEND shown "\\fI${name}\\fR")
      else()
        list(APPEND shown "\\fB${name}\\fR")
      endif()
    endforeach()
    list(JOIN shown ", " shown)
    if(NOT c_TYPE_${i} STREQUAL "")
      qarv_roff(type "${c_TYPE_${i}}")
      string(APPEND shown " \\fI${type}\\fR")
    endif()
    # What this machine has ("here 8") is no part of the manual.
    string(REGEX REPLACE "${QARV_HELP_SEMICOLON} here [0-9]+\\)" ")" desc "${c_DESC_${i}}")
    qarv_roff(desc "${desc}")
    string(APPEND commands ".TP\n${shown}\n${desc}\n")
  endforeach()
endforeach()

file(READ "${TEMPLATE}" page)
set(QARV_VERSION "${VERSION}")
set(QARV_DOC_DIR "@QARV_DOC_DIR@")  # named when the page is finished
set(QARV_SYNOPSIS "${synopsis}")
set(QARV_COMMANDS "${commands}")
string(CONFIGURE "${page}" page @ONLY)
file(WRITE "${OUTPUT}.unfinished" "${page}")
qarv_finish_man_page("${OUTPUT}.unfinished" "${DOC_DIR}" "${OUTPUT}")
