# `make install` and `make package`: the programs, their man pages, the licence
# texts as Debian's machine-readable copyright file and, with the window
# program, its menu entry and its icon at the sizes an icon theme wants.
include(GNUInstallDirs)

# The package's Maintainer: the project, at an address that says it takes no mail.
set(CPACK_PACKAGE_CONTACT "jarclone developers <maintainers@jarclone.invalid>")

install(TARGETS jarclone-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# A file gzipped into the build tree as the package wants it, by target `target`.
function(jarclone_gzip input output target)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gzip.cmake
    DEPENDS ${input} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gzip.cmake
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

function(jarclone_man_page name)
  set(page ${CMAKE_BINARY_DIR}/${name}.1.gz)
  jarclone_gzip(${CMAKE_SOURCE_DIR}/docs/${name}.1 ${page} ${name}_man_page)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
jarclone_man_page(jarclone-cli)

# The package is native, its version the program's (the project packages its own
# sources), so its changelog is changelog.gz, whose latest entry must name that
# version.
set(changelog ${CMAKE_SOURCE_DIR}/share/changelog)
file(STRINGS ${changelog} changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^jarclone \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "share/changelog begins with '${changelog_top}', not with the version ${PROJECT_VERSION}")
endif()
jarclone_gzip(${changelog} ${CMAKE_BINARY_DIR}/changelog.gz jarclone_changelog)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The libraries built in from their release sources have their licences
# beside ours; those linked from Debian's packages bring their own.
set(static_licences)
if(fltk_src)
  # COPYING holds FLTK's exceptions, then the LGPL's own text, which Debian
  # ships once for every package in /usr/share/common-licenses.
  list(APPEND static_licences "fltk-1.4.5|FLTK 1.4.5, linked statically into jarclone|1998-2024 Bill Spitzak and others|LGPL-2 with FLTK exception|${fltk_src}/COPYING|LGPL-2")
endif()
foreach(library libdeflate zstd bzip2)
  if(${library}_src)
    list(APPEND static_licences "${library}|${library}, linked statically into both programs|the ${library} authors|${library}|${${library}_src}/LICENSE")
    if(NOT EXISTS ${${library}_src}/LICENSE)
      list(TRANSFORM static_licences REPLACE "/LICENSE$" "/COPYING" AT -1)
    endif()
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/debian_copyright.cmake)
jarclone_debian_copyright(${CMAKE_BINARY_DIR}/copyright "${static_licences}")
install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(JARCLONE_GUI)
  install(TARGETS jarclone RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  jarclone_man_page(jarclone)
  install(FILES ${CMAKE_SOURCE_DIR}/share/jarclone.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  # The one source picture is scaled at build time by our own jarclone_scale_icon
  # (assets/), so the tree holds no scaled copies.
  set(icon_arguments)
  set(icon_files)
  foreach(size 16 32 48 64 128 256 512)
    set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/jarclone.png)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps)
    list(APPEND icon_arguments ${size} ${icon})
    list(APPEND icon_files ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_command(
    OUTPUT ${icon_files}
    COMMAND jarclone_scale_icon ${CMAKE_SOURCE_DIR}/assets/icon.png ${icon_arguments}
    DEPENDS jarclone_scale_icon ${CMAKE_SOURCE_DIR}/assets/icon.png
    VERBATIM)
  add_custom_target(jarclone_icons ALL DEPENDS ${icon_files})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME jarclone)
set(CPACK_PACKAGE_VENDOR "jarclone developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write numbered copies of a Java ME game, each with its own MIDlet-Name")
set(CPACK_PACKAGE_DESCRIPTION "jarclone takes one MIDlet suite JAR, an output folder and a count N,
and writes N copies whose manifests carry their own MIDlet-Name, so that
all of them install side by side on a handset. It comes as a small window
(jarclone) and as a command (jarclone-cli).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
