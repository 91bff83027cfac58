# The Windows side of the build: the programs' resources (icon, version
# information, manifest), the window as a GUI-subsystem program, and the two
# packages of `make windows`, a zip and an NSIS installer.

# The icon file is made at build time from the one source picture by
# assets/scale_icon.cpp, built for the build machine since it runs there.
find_program(JARCLONE_HOST_CXX NAMES c++ g++ NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(host_scale_icon ${CMAKE_BINARY_DIR}/host/scale_icon)
add_custom_command(
  OUTPUT ${host_scale_icon}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${JARCLONE_HOST_CXX} -std=c++17 -O2 -o ${host_scale_icon}
          ${CMAKE_SOURCE_DIR}/assets/scale_icon.cpp -lpng
  DEPENDS ${CMAKE_SOURCE_DIR}/assets/scale_icon.cpp
  VERBATIM)
set(JARCLONE_ICO ${CMAKE_BINARY_DIR}/jarclone.ico)
add_custom_command(
  OUTPUT ${JARCLONE_ICO}
  COMMAND ${host_scale_icon} ${CMAKE_SOURCE_DIR}/assets/icon.png --ico ${JARCLONE_ICO} 16 20 24 32 40 48 64 256
  DEPENDS ${host_scale_icon} ${CMAKE_SOURCE_DIR}/assets/icon.png
  VERBATIM)
add_custom_target(jarclone_ico DEPENDS ${JARCLONE_ICO})

set(JARCLONE_MANIFEST ${CMAKE_SOURCE_DIR}/share/windows/jarclone.manifest)

# One resource script per program, from the shared template.
function(jarclone_windows_resources target description)
  set(JARCLONE_RC_NAME ${target})
  set(JARCLONE_RC_FILE ${target}.exe)
  set(JARCLONE_RC_DESCRIPTION ${description})
  set(rc ${CMAKE_BINARY_DIR}/resources/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/share/windows/program.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${JARCLONE_ICO};${JARCLONE_MANIFEST}")
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} jarclone_ico)
endfunction()

jarclone_windows_resources(jarclone-cli "jarclone-cli: numbered copies of a Java ME game from the command line")
if(JARCLONE_GUI)
  jarclone_windows_resources(jarclone "jarclone: numbered copies of a Java ME game")
  # No console window behind the window.
  set_target_properties(jarclone PROPERTIES WIN32_EXECUTABLE ON)
  # FLTK 1.3's headers test WIN32, which GCC leaves undefined in strict C++
  # mode; without it they would lay out classes unlike the library.
  target_compile_definitions(jarclone_app PUBLIC WIN32)
endif()
