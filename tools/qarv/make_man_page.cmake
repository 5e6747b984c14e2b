# Writes the man page of qarv from its own --help texts: help2man takes the
# overview, and each command's help becomes a section of its own.
# Run with -DQARV=<program> -DHELP2MAN=<help2man> -DOUTPUT=<path of qarv.1>
# -DSOURCE_DIR=<the sources>. The page is dated by SOURCE_DATE_EPOCH, else by
# the last commit of the sources, so that it is the same whenever it is made;
# qarv.1.gz is written only when its bytes change.
set(commands create list test extract verinfo encode decode)
set(include "[DESCRIPTION]\nqarv creates, lists, tests and extracts the archives (setup.1, setup.2, ...) that the setup\nloader unpacks, and prints the version information of Windows programs.\n\n[COMMANDS]\n")
foreach(command IN LISTS commands)
  execute_process(COMMAND "${QARV}" ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${QARV} ${command} --help failed")
  endif()
  string(REPLACE "\\" "\\\\" help "${help}")
  string(APPEND include ".SS \"qarv ${command}\"\n.nf\n${help}.fi\n")
endforeach()
string(APPEND include "\n[EXIT STATUS]\n0 success, 1 failure (every failure is named on standard error), 2 usage error.\n\n[SEE ALSO]\nThe README of the qarv sources.\n")
file(WRITE "${OUTPUT}.include" "${include}")
# The page's texts and its month in English, whatever the builder's locale.
set(ENV{LC_ALL} C)
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND git -C "${SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  endif()
endif()
execute_process(
  COMMAND "${HELP2MAN}" --no-info --no-discard-stderr --section 1 --name "setup archive tool"
          --include "${OUTPUT}.include" --output "${OUTPUT}" "${QARV}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed")
endif()
# gzip -n: neither the file's name nor its time in the header.
execute_process(COMMAND gzip -n -9 -c "${OUTPUT}" OUTPUT_FILE "${OUTPUT}.gz.new" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed")
endif()
file(COPY_FILE "${OUTPUT}.gz.new" "${OUTPUT}.gz" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.gz.new")
