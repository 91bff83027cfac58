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

include(${CMAKE_CURRENT_LIST_DIR}/configure_cases.cmake)
# JARCLONE_FLTK | configure ends 0 | what it prints on standard error, whole
set(cases
  "auto|0|-- The window links the system's FLTK 1\\.3\\.[0-9]+, as FLTK 1\\.4\\.5 can be had neither from JARCLONE_VENDOR_DIR nor by download \\(cannot download file://[^\n]*\\)\n"
  "system|0|-- The window links the system's FLTK 1\\.3\\.[0-9]+ \\(JARCLONE_FLTK=system\\)\n"
  "bundled|1|.*Cannot download fltk-1\\.4\\.5\\.tar\\.gz.*")
foreach(case IN LISTS cases)
  jarclone_case_fields("${case}" choice expected_status expected_error)
  set(build ${WORK}/${choice})
  file(REMOVE_RECURSE ${build})
  execute_process(
    COMMAND ${CMAKE_COMMAND} --no-warn-unused-cli -S ${SOURCE_DIR} -B ${build} -DBUILD_TESTING=OFF -DJARCLONE_FLTK=${choice}
            -DJARCLONE_VENDOR_DIR= -DJARCLONE_RELEASE_MIRROR=file://${WORK}/nowhere
    OUTPUT_QUIET ERROR_VARIABLE error RESULT_VARIABLE status)
  # A configure that ends well prints exactly its line; one that stops, at least its reason.
  if(expected_status EQUAL 0)
    set(whole WHOLE)
  else()
    set(whole "")
  endif()
  jarclone_configure_ended_as(ok "${status}" ${expected_status} "${error}" "${expected_error}" ${whole})
  jarclone_case_result(${ok} ${choice}
                       "exit ${status}, expected ${expected_status}; standard error:\n${error}")
  file(REMOVE_RECURSE ${build})
endforeach()
jarclone_cases_end("FLTK choice")
