# Run by `cmake --install` (cmake/Windows.cmake sets T3208_EXECUTABLES,
# T3208_MODULES, T3208_DLL_DIRS, T3208_OBJDUMP and T3208_DLL_NAMES first):
# every DLL the programs and the plugins load, read from their PE imports and
# found in the Qt kit or the compiler's runtime folders, put beside the
# programs. Windows' own DLLs stay out.
#
# CMake reads PE import names in lower case; on a case-sensitive file system
# the DLLs are found through a folder of lower-case links to them.
file(REMOVE_RECURSE "${T3208_DLL_NAMES}")
file(MAKE_DIRECTORY "${T3208_DLL_NAMES}")
foreach(dir ${T3208_DLL_DIRS})
  file(GLOB dlls "${dir}/*.dll")
  foreach(dll ${dlls})
    get_filename_component(name "${dll}" NAME)
    string(TOLOWER "${name}" lower)
    if(NOT EXISTS "${T3208_DLL_NAMES}/${lower}")
      file(CREATE_LINK "${dll}" "${T3208_DLL_NAMES}/${lower}" COPY_ON_ERROR SYMBOLIC)
    endif()
  endforeach()
endforeach()

set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
if(T3208_OBJDUMP)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${T3208_OBJDUMP}")
endif()
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${T3208_EXECUTABLES}
  MODULES ${T3208_MODULES}
  DIRECTORIES "${T3208_DLL_NAMES}"
  RESOLVED_DEPENDENCIES_VAR found
  UNRESOLVED_DEPENDENCIES_VAR unresolved
  PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-")
# What is found in none of the folders is Windows' own; a Qt or compiler
# runtime DLL among them means a folder is missing.
foreach(dll ${unresolved})
  if(dll MATCHES "^(qt6|lib)")
    message(FATAL_ERROR "${dll} is in none of: ${T3208_DLL_DIRS}")
  endif()
endforeach()
set(files)
foreach(link ${found})
  file(REAL_PATH "${link}" real)
  list(APPEND files "${real}")
endforeach()
list(SORT files)
file(INSTALL ${files} DESTINATION "${CMAKE_INSTALL_PREFIX}")
# The compiler's runtime as Debian ships it carries debugging sections (most
# of libstdc++-6.dll's 23 MB): left out, as the programs' own are.
if(T3208_STRIP)
  foreach(file ${files})
    get_filename_component(name "${file}" NAME)
    if(name MATCHES "^lib.*\\.dll$")
      execute_process(COMMAND "${T3208_STRIP}" --strip-debug "${CMAKE_INSTALL_PREFIX}/${name}"
                      RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "${T3208_STRIP} failed on ${name}")
      endif()
    endif()
  endforeach()
endif()
