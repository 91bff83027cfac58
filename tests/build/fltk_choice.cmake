# Which FLTK a configure takes where FLTK 1.4.5 can be had neither from a vendor
# folder nor by download (a mirror that holds nothing), on a system with FLTK 1.3:
# auto falls back to the system's and says so in one line, system takes it
# quietly but for the same one line, bundled stops.
#   cmake -DSOURCE_DIR=<project> -DFLTK_INCLUDE_DIR=<the system's> -DWORK=<scratch folder>
#         -P fltk_choice.cmake
# Prints "skipped: ..." where the system's FLTK is not 1.3.
cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS "${FLTK_INCLUDE_DIR}/FL/Enumerations.H")
  message("skipped: the system has no FLTK")
  return()
endif()
file(STRINGS ${FLTK_INCLUDE_DIR}/FL/Enumerations.H minor REGEX "^#define FL_MINOR_VERSION[ \t]+3$")
if(NOT minor)
  message("skipped: the system's FLTK is not 1.3")
  return()
endif()

set(failures 0)
# JARCLONE_FLTK | configure ends 0 | what it prints on standard error, whole
set(cases
  "auto|0|-- The window links the system's FLTK 1\\.3\\.[0-9]+, as FLTK 1\\.4\\.5 can be had neither from JARCLONE_VENDOR_DIR nor by download \\(cannot download file://[^\n]*\\)\n"
  "system|0|-- The window links the system's FLTK 1\\.3\\.[0-9]+ \\(JARCLONE_FLTK=system\\)\n"
  "bundled|1|.*Cannot download fltk-1\\.4\\.5\\.tar\\.gz.*")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 choice)
  list(GET fields 1 expected_status)
  list(GET fields 2 expected_error)
  set(build ${WORK}/${choice})
  file(REMOVE_RECURSE ${build})
  execute_process(
    COMMAND ${CMAKE_COMMAND} --no-warn-unused-cli -S ${SOURCE_DIR} -B ${build} -DBUILD_TESTING=OFF -DJARCLONE_FLTK=${choice}
            -DJARCLONE_VENDOR_DIR= -DJARCLONE_RELEASE_MIRROR=file://${WORK}/nowhere
    OUTPUT_QUIET ERROR_VARIABLE error RESULT_VARIABLE status)
  set(ok TRUE)
  if(expected_status EQUAL 0 AND NOT status EQUAL 0)
    set(ok FALSE)
  elseif(NOT expected_status EQUAL 0 AND status EQUAL 0)
    set(ok FALSE)
  endif()
  string(REGEX REPLACE "[ \n]+" " " flat "${error}")
  if(expected_status EQUAL 0 AND NOT error MATCHES "^${expected_error}$")
    set(ok FALSE)
  elseif(NOT expected_status EQUAL 0 AND NOT flat MATCHES "${expected_error}")
    set(ok FALSE)
  endif()
  if(ok)
    message("ok: ${choice}")
  else()
    message("FAILED: ${choice}: exit ${status}, expected ${expected_status}; standard error:\n${error}")
    math(EXPR failures "${failures} + 1")
  endif()
  file(REMOVE_RECURSE ${build})
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} FLTK choice cases failed")
endif()
