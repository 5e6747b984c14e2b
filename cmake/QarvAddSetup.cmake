# qarv_add_setup(): makes a product's setup as part of its own CMake build,
# with `qarv create`. Installed with the qarv package; after find_package(qarv):
#
#   qarv_add_setup(<target> OUTPUT <file>
#                  [SFX <loader> | LOADER <loader> [LOADER_NAME <name>]]
#                  INSTALLER <file> [FILES <file>...] [DIRECTORIES <dir>...]
#                  [VOLUME_SIZE <size>] [WAIT] [KEEP_FOLDERS]
#                  [ICON <file.ico>] [VERSION_INFO <file>])
#
# OUTPUT is the program (with SFX) or volume 1 of the medium, relative to the
# current binary folder; SFX and LOADER take a loader's name (windows,
# windows-i686, linux, ...) or a path. Paths relative to the current source
# folder; generator expressions such as $<TARGET_FILE:installer> work in
# INSTALLER, FILES, ICON, VERSION_INFO and a loader's path. The target (in
# ALL) remakes the output only when an input changed: every file named, and
# every file under each of DIRECTORIES (a file added or removed there is
# noticed too). A failing `qarv create` fails the build with its message.

# The qarv tool of this package, else one on the PATH.
find_program(QARV_EXECUTABLE qarv HINTS "${QARV_TOOL_FOLDER}" DOC "the qarv tool qarv_add_setup runs")

function(qarv_add_setup target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WAIT;KEEP_FOLDERS"
    "OUTPUT;SFX;LOADER;LOADER_NAME;INSTALLER;VOLUME_SIZE;ICON;VERSION_INFO" "FILES;DIRECTORIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qarv_add_setup(${target}): unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  foreach(required OUTPUT INSTALLER)
    if(NOT arg_${required})
      message(FATAL_ERROR "qarv_add_setup(${target}): give ${required}")
    endif()
  endforeach()
  if(arg_SFX AND arg_LOADER)
    message(FATAL_ERROR "qarv_add_setup(${target}): SFX or LOADER, not both")
  endif()
  if(arg_LOADER_NAME AND NOT arg_LOADER)
    message(FATAL_ERROR "qarv_add_setup(${target}): LOADER_NAME names the loader that LOADER writes: give LOADER")
  endif()
  if(NOT QARV_EXECUTABLE)
    message(FATAL_ERROR "qarv_add_setup(${target}): the qarv tool is not installed (QARV_EXECUTABLE)")
  endif()

  # A path as qarv is to get it: absolute, unless a generator expression
  # makes it (and makes it absolute, as $<TARGET_FILE:...> does).
  macro(_qarv_input_path out path)
    if("${path}" MATCHES "^\\$<" OR IS_ABSOLUTE "${path}")
      set(${out} "${path}")
    else()
      set(${out} "${CMAKE_CURRENT_SOURCE_DIR}/${path}")
    endif()
  endmacro()

  set(output "${arg_OUTPUT}")
  if(NOT IS_ABSOLUTE "${output}")
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${output}")
  endif()
  set(command "${QARV_EXECUTABLE}" create -q -o "${output}")
  set(depends)
  foreach(kind SFX LOADER)
    if(arg_${kind})
      string(TOLOWER "--${kind}" option)
      # A name is looked up by qarv; a path (or a target's file) is an input.
      if("${arg_${kind}}" MATCHES "[/\\\\]|^\\$<")
        _qarv_input_path(loader "${arg_${kind}}")
        list(APPEND depends "${loader}")
      else()
        set(loader "${arg_${kind}}")
      endif()
      list(APPEND command ${option} "${loader}")
    endif()
  endforeach()
  if(arg_LOADER_NAME)
    list(APPEND command --loader-name "${arg_LOADER_NAME}")
  endif()
  if(arg_VOLUME_SIZE)
    list(APPEND command --volume-size "${arg_VOLUME_SIZE}")
  endif()
  if(arg_WAIT)
    list(APPEND command --wait)
  endif()
  if(arg_KEEP_FOLDERS)
    list(APPEND command --keep-folders)
  endif()
  foreach(kind ICON VERSION_INFO)
    if(arg_${kind})
      _qarv_input_path(file "${arg_${kind}}")
      string(TOLOWER "--${kind}" option)
      string(REPLACE "_" "-" option "${option}")
      list(APPEND command ${option} "${file}")
      list(APPEND depends "${file}")
    endif()
  endforeach()
  _qarv_input_path(installer "${arg_INSTALLER}")
  list(APPEND command --installer "${installer}")
  list(APPEND depends "${installer}")
  foreach(file IN LISTS arg_FILES)
    _qarv_input_path(file "${file}")
    list(APPEND command "${file}")
    list(APPEND depends "${file}")
  endforeach()
  foreach(dir IN LISTS arg_DIRECTORIES)
    _qarv_input_path(dir "${dir}")
    if("${dir}" MATCHES "^\\$<")
      message(FATAL_ERROR "qarv_add_setup(${target}): DIRECTORIES take no generator expressions: ${dir}")
    endif()
    # Globbed again at every build: a file added or removed there makes CMake
    # configure anew, and the setup is remade.
    file(GLOB_RECURSE contents CONFIGURE_DEPENDS LIST_DIRECTORIES false "${dir}/*")
    list(APPEND command "${dir}")
    list(APPEND depends ${contents})
  endforeach()

  add_custom_command(OUTPUT "${output}"
    COMMAND ${command}
    DEPENDS ${depends}
    COMMENT "Making the setup ${arg_OUTPUT} with qarv"
    VERBATIM COMMAND_EXPAND_LISTS)
  add_custom_target(${target} ALL DEPENDS "${output}")
endfunction()
