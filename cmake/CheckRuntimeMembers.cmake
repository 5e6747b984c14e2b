# Fails the loader's link when it pulls in a piece of the static C or C++
# run-time that it did not pull in before: one innocent call (a stream, a
# std::to_string, a locale) can add tens of kilobytes to a program that is
# copied onto every medium. The linker's map names every archive member it
# took; the members of the run-time's code libraries are held against the
# list kept beside the loader's sources. Import libraries (kernel32, user32,
# msvcrt's DLL entries, ...) add no code and are not listed.
#
# cmake -DMAP=setup.map -DEXPECTED=runtime-members-x86_64.txt -P CheckRuntimeMembers.cmake
# With -DUPDATE=ON the list is written from the map instead.
cmake_minimum_required(VERSION 3.25)
file(READ "${MAP}" map)
# Brackets and semicolons would break CMake's lists; neither matters here.
string(REPLACE ";" "," map "${map}")
string(REPLACE "[" "<" map "${map}")
string(REPLACE "]" ">" map "${map}")
string(FIND "${map}" "Archive member included" begin)
string(FIND "${map}" "\nDiscarded input sections" end)
if(begin LESS 0 OR end LESS begin)
  message(FATAL_ERROR "${MAP}: no list of archive members")
endif()
math(EXPR length "${end} - ${begin}")
string(SUBSTRING "${map}" ${begin} ${length} section)
# A member's line starts at the line's first column: lib.a(member.o).
string(REGEX MATCHALL "\n[^ \t\n][^\n(]*\\.a\\([^)\n]+\\)" taken "${section}")
set(members)
foreach(line IN LISTS taken)
  string(REGEX REPLACE "^\n.*/([^/]+\\.a)\\(([^)]+)\\)$" "\\1(\\2)" member "${line}")
  if(member MATCHES "^lib(stdc\\+\\+|supc\\+\\+|gcc|gcc_eh|mingw32|mingwex|pthread|winpthread|msvcrt)\\.a\\("
     AND NOT member MATCHES "_def[sh][0-9]*\\.o\\)$")
    list(APPEND members "${member}")
  endif()
endforeach()
list(REMOVE_DUPLICATES members)
list(SORT members)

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
    "Find the call that pulls them in (the map ${MAP} names the symbol each one satisfies); "
    "if they are meant to be there, add them to ${EXPECTED}.")
endif()
