# Windows: each program's resources (icon, manifest, version information), the
# self-contained folder `cmake --install` makes, and the packages made of it:
# t3208tool-VERSION-win64.zip and the installer t3208tool-VERSION-win64-setup.exe
# (target windows_packages; NSIS's makensis).

# t3208_windows_program(TARGET DESCRIPTION): the icon, the manifest (per-monitor
# DPI aware, common controls 6) and a version resource from the project's version.
function(t3208_windows_program target description)
  set(T3208_RC_NAME ${target})
  set(T3208_RC_DESCRIPTION "${description}")
  set(T3208_RC_ICON ${PROJECT_SOURCE_DIR}/data/windows/t3208tool.ico)
  set(major ${PROJECT_VERSION_MAJOR})
  set(minor 0)
  set(patch 0)
  if(PROJECT_VERSION_MINOR)
    set(minor ${PROJECT_VERSION_MINOR})
  endif()
  if(PROJECT_VERSION_PATCH)
    set(patch ${PROJECT_VERSION_PATCH})
  endif()
  set(T3208_RC_VERSION_COMMAS "${major},${minor},${patch},0")
  set(T3208_RC_VERSION_DOTS "${major}.${minor}.${patch}.0")
  set(dir ${PROJECT_BINARY_DIR}/windows/${target})
  set(T3208_RC_MANIFEST ${dir}/${target}.exe.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/program.manifest.in ${T3208_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/program.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  set_property(SOURCE ${dir}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
               ${T3208_RC_ICON} ${T3208_RC_MANIFEST})
  if(MSVC)
    # The manifest comes from the resource, not from the linker.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()

# The installed folder: the programs, and beside them every DLL they load (Qt,
# the compiler's runtime) as the PE imports name them, the Qt plugins the
# window loads (platform, style) and the licence. The translations are inside
# the programs.
macro(t3208_windows_install)
  install(TARGETS t3208tool t3208ctl RUNTIME DESTINATION .)
  set(plugins)
  foreach(plugin platforms:QWindowsIntegrationPlugin styles:QWindowsVistaStylePlugin
                 imageformats:QICOPlugin)
    string(REPLACE ":" ";" parts ${plugin})
    list(GET parts 0 folder)
    list(GET parts 1 name)
    if(TARGET Qt6::${name})
      install(FILES $<TARGET_FILE:Qt6::${name}> DESTINATION ${folder})
      list(APPEND plugins $<TARGET_FILE:Qt6::${name}>)
    endif()
  endforeach()
  # Where a program's DLLs are looked for: the Qt kit's bin/ and the
  # compiler's runtime folders (mingw-w64.cmake names them when cross-building).
  get_target_property(qt_core Qt6::Core IMPORTED_LOCATION_RELEASE)
  if(NOT qt_core)
    get_target_property(qt_core Qt6::Core LOCATION)
  endif()
  get_filename_component(qt_bin ${qt_core} DIRECTORY)
  set(dll_dirs ${qt_bin} ${T3208_MINGW_RUNTIME_DIRS})
  if(NOT T3208_MINGW_RUNTIME_DIRS AND CMAKE_CXX_COMPILER)
    get_filename_component(compiler_bin ${CMAKE_CXX_COMPILER} DIRECTORY)
    list(APPEND dll_dirs ${compiler_bin})
  endif()
  set(objdump)
  if(CMAKE_CROSSCOMPILING OR MINGW)
    set(objdump ${CMAKE_OBJDUMP})
  endif()
  install(CODE "
    set(T3208_EXECUTABLES \"$<TARGET_FILE:t3208tool>\" \"$<TARGET_FILE:t3208ctl>\")
    set(T3208_MODULES \"${plugins}\")
    set(T3208_DLL_DIRS \"${dll_dirs}\")
    set(T3208_OBJDUMP \"${objdump}\")
    set(T3208_STRIP \"${CMAKE_STRIP}\")
    set(T3208_DLL_NAMES \"${PROJECT_BINARY_DIR}/windows/dll-names\")
  ")
  install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/WindowsRuntime.cmake)
  # The licence the programs are under, with Windows line ends left to the
  # reader: Notepad reads both.
  foreach(licence LICENSE COPYING)
    if(EXISTS ${PROJECT_SOURCE_DIR}/${licence})
      install(FILES ${PROJECT_SOURCE_DIR}/${licence} DESTINATION . RENAME ${licence}.txt)
      set(have_licence ON)
      break()
    endif()
  endforeach()
  if(NOT have_licence)
    install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright DESTINATION . RENAME COPYING.txt)
  endif()
endmacro()

# windows_packages: the installed folder staged in the build tree, zipped, and
# the installer made of it with makensis (64-bit, per machine, silent with /S).
function(t3208_windows_packages)
  set(name t3208tool-${PROJECT_VERSION}-win64)
  set(stage ${PROJECT_BINARY_DIR}/packages/${name})
  set(zip ${PROJECT_BINARY_DIR}/${name}.zip)
  set(setup ${PROJECT_BINARY_DIR}/${name}-setup.exe)
  find_program(T3208_MAKENSIS makensis)
  set(nsi ${PROJECT_BINARY_DIR}/windows/installer.nsi)
  set(T3208_NSIS_VERSION ${PROJECT_VERSION})
  set(T3208_NSIS_OUTFILE ${setup})
  set(T3208_NSIS_STAGE ${stage})
  set(T3208_NSIS_LISTS ${PROJECT_BINARY_DIR}/windows)
  set(T3208_NSIS_ICON ${PROJECT_SOURCE_DIR}/data/windows/t3208tool.ico)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/installer.nsi.in ${nsi} @ONLY)
  set(commands
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${stage}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
    COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}/packages
            ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${name})
  if(T3208_MAKENSIS)
    list(APPEND commands
      COMMAND ${CMAKE_COMMAND} -DSTAGE=${stage} -DOUT=${T3208_NSIS_LISTS}
              -P ${PROJECT_SOURCE_DIR}/cmake/NsisFileLists.cmake
      COMMAND ${T3208_MAKENSIS} -V2 ${nsi})
  else()
    message(STATUS "No makensis: windows_packages makes the zip only")
  endif()
  add_custom_target(windows_packages ${commands}
    DEPENDS t3208tool t3208ctl BYPRODUCTS ${zip} ${setup} VERBATIM)
endfunction()
