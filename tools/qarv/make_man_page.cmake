# Writes the man page of qarv from its own --help texts: help2man takes the
# overview, and each command's help becomes a section of its own.
# Run with -DQARV=<program> -DHELP2MAN=<help2man> -DOUTPUT=<path of qarv.1>.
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
execute_process(
  COMMAND "${HELP2MAN}" --no-info --no-discard-stderr --section 1 --name "setup archive tool"
          --include "${OUTPUT}.include" --output "${OUTPUT}" "${QARV}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed")
endif()
file(ARCHIVE_CREATE OUTPUT "${OUTPUT}.gz" PATHS "${OUTPUT}" FORMAT raw COMPRESSION GZip)
