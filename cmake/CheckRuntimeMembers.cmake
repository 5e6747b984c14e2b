# Fails the loader's link when it pulls in a piece of the static C or C++
# run-time that it did not pull in before: one innocent call (a stream, a
# std::to_string, a locale) can add tens of kilobytes to a program that is
# copied onto every medium. The linker's map names every object it took;
# scripts/loader-size reads it and names the members of the run-time's code
# libraries, which are held against the list kept beside the loader's
# sources. Import libraries (kernel32, user32, msvcrt's DLL entries, ...) add
# no code and are not listed.
#
# cmake -DMAP=setup.map -DEXPECTED=runtime-members-x86_64.txt -DREADER=scripts/loader-size
#       -P CheckRuntimeMembers.cmake
# With -DUPDATE=ON the list is written from the map instead.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND bash "${READER}" --members "${MAP}"
  OUTPUT_VARIABLE text RESULT_VARIABLE failed)
if(failed OR text STREQUAL "")
  message(FATAL_ERROR "${MAP}: no run-time members found")
endif()
string(REPLACE ";" "," text "${text}")
string(STRIP "${text}" text)
string(REPLACE "\n" ";" members "${text}")

if(UPDATE)
  list(JOIN members "\n" text)
  file(WRITE "${EXPECTED}" "${text}\n")
  message(STATUS "wrote ${EXPECTED}")
  return()
endif()

file(STRINGS "${EXPECTED}" expected)
set(added)
foreach(member IN LISTS members)
  if(NOT member IN_LIST expected)
    list(APPEND added "${member}")
  endif()
endforeach()
if(added)
  list(JOIN added "\n  " text)
  message(FATAL_ERROR "The loader now links run-time objects it did not link before:\n  ${text}\n"
    "Find the call that pulls them in (linking with -Wl,--verbose names the symbol each one was taken for); "
    "if they are meant to be there, add them to ${EXPECTED}.")
endif()
