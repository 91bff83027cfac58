# `make install` and `make package`: the programs, the man page of jarclone-cli and,
# with the window program, its menu entry and its icon at the sizes an icon theme wants.
include(GNUInstallDirs)

install(TARGETS jarclone-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(JARCLONE_MAN_PAGE ${CMAKE_BINARY_DIR}/jarclone-cli.1.gz)
add_custom_command(
  OUTPUT ${JARCLONE_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/docs/jarclone-cli.1 -DOUTPUT=${JARCLONE_MAN_PAGE}
          -P ${CMAKE_CURRENT_LIST_DIR}/gzip.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/jarclone-cli.1 ${CMAKE_CURRENT_LIST_DIR}/gzip.cmake
  VERBATIM)
add_custom_target(jarclone_man_page ALL DEPENDS ${JARCLONE_MAN_PAGE})
install(FILES ${JARCLONE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(JARCLONE_GUI)
  install(TARGETS jarclone RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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
set(CPACK_PACKAGE_CONTACT "jarclone developers <jarclone@localhost>")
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
