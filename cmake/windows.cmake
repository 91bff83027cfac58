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

# `make windows`: the zip and the installer, from one staged folder holding
# the stripped programs, the README, our licence and the licence texts of
# everything linked into them, as the Debian package's copyright file holds them.
set(package_name jarclone-${PROJECT_VERSION}-windows-x64)
set(stage ${CMAKE_BINARY_DIR}/package/${package_name})
set(JARCLONE_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/${package_name}.zip)
set(JARCLONE_WINDOWS_SETUP ${CMAKE_BINARY_DIR}/jarclone-${PROJECT_VERSION}-setup.exe)
set(licences
  "FLTK.txt=${fltk_src}/COPYING"
  "libpng.txt=${fltk_src}/png/LICENSE"
  "libdeflate.txt=${libdeflate_src}/COPYING"
  "zstd.txt=${zstd_src}/LICENSE"
  "bzip2.txt=${bzip2_src}/LICENSE"
  "zlib.txt=/usr/share/doc/libz-mingw-w64-dev/copyright"
  "mingw-w64-runtime.txt=/usr/share/doc/mingw-w64-common/copyright"
  "gcc-runtime.txt=/usr/share/doc/gcc-mingw-w64-base/copyright")
set(stage_commands
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/licences
  COMMAND ${CMAKE_STRIP} -o ${stage}/jarclone-cli.exe $<TARGET_FILE:jarclone-cli>
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/README.md ${stage}/README.md
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/LICENSE ${stage}/LICENSE.txt)
if(JARCLONE_GUI)
  list(APPEND stage_commands COMMAND ${CMAKE_STRIP} -o ${stage}/jarclone.exe $<TARGET_FILE:jarclone>)
endif()
set(licence_files)
foreach(licence IN LISTS licences)
  string(REGEX REPLACE "=.*" "" name ${licence})
  string(REGEX REPLACE "^[^=]*=" "" file ${licence})
  list(APPEND stage_commands COMMAND ${CMAKE_COMMAND} -E copy ${file} ${stage}/licences/${name})
  list(APPEND licence_files ${file})
endforeach()

find_program(JARCLONE_MAKENSIS makensis)
add_custom_command(
  OUTPUT ${JARCLONE_WINDOWS_ZIP}
  ${stage_commands}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${JARCLONE_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/package
          ${CMAKE_COMMAND} -E tar cf ${JARCLONE_WINDOWS_ZIP} --format=zip ${package_name}
  DEPENDS jarclone-cli $<$<BOOL:${JARCLONE_GUI}>:jarclone> ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
          ${licence_files}
  COMMENT "Packing ${package_name}.zip"
  VERBATIM)
set(package_outputs ${JARCLONE_WINDOWS_ZIP})
if(JARCLONE_MAKENSIS AND JARCLONE_GUI)
  set(nsi ${CMAKE_SOURCE_DIR}/share/windows/installer.nsi)
  add_custom_command(
    OUTPUT ${JARCLONE_WINDOWS_SETUP}
    COMMAND ${JARCLONE_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${stage}
            -DICON=${JARCLONE_ICO} -DOUTFILE=${JARCLONE_WINDOWS_SETUP} ${nsi}
    DEPENDS ${JARCLONE_WINDOWS_ZIP} ${nsi} ${JARCLONE_ICO}
    COMMENT "Building the installer jarclone-${PROJECT_VERSION}-setup.exe"
    VERBATIM)
  list(APPEND package_outputs ${JARCLONE_WINDOWS_SETUP})
else()
  message(STATUS "makensis not found: `make windows` builds the zip but no installer")
endif()
add_custom_target(windows_packages DEPENDS ${package_outputs})
