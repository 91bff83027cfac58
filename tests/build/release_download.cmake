# The download path of cmake/release_sources.cmake, served from file:// so that
# it runs without a network: a release whose unpacked tree has the pinned digest
# is taken, a changed one is refused, and one that cannot be downloaded ends the
# configure unless the caller can do without it.
#   cmake -DCMAKE_DIR=<project>/cmake -DWORK=<scratch folder> -P release_download.cmake
# Each case runs this file again with FETCH set, in a build folder of its own.
cmake_minimum_required(VERSION 3.25)

if(DEFINED FETCH)
  include(${CMAKE_DIR}/release_sources.cmake)
  set(jarclone_release_fltk_tree ${TREE})
  jarclone_release_source(fltk source ${FETCH})
  message("source: ${source}")
  message("why: ${source_WHY}")
  return()
endif()

file(REMOVE_RECURSE ${WORK})
# The smallest release: one folder with two files, packed as a project packs it.
set(tree ${WORK}/release/fltk-1.4.5)
file(WRITE ${tree}/FL/Enumerations.H "#define FL_MINOR_VERSION 4\n")
file(WRITE ${tree}/README.txt "release\n")
include(${CMAKE_DIR}/tree_digest.cmake)
jarclone_tree_digest(${tree} digest)
set(mirror ${WORK}/mirror)
file(MAKE_DIRECTORY ${mirror} ${WORK}/changed-mirror)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${mirror}/fltk-1.4.5.tar.gz fltk-1.4.5
                WORKING_DIRECTORY ${WORK}/release COMMAND_ERROR_IS_FATAL ANY)
file(APPEND ${tree}/README.txt "changed\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${WORK}/changed-mirror/fltk-1.4.5.tar.gz fltk-1.4.5
                WORKING_DIRECTORY ${WORK}/release COMMAND_ERROR_IS_FATAL ANY)

include(${CMAKE_CURRENT_LIST_DIR}/configure_cases.cmake)
# case name | mirror folder | OPTIONAL or not | configure ends 0 | a line the output holds
set(cases
  "pinned tree|${mirror}|-|0|source: .*/_deps/fltk-src"
  "pinned tree, optional|${mirror}|OPTIONAL|0|source: .*/_deps/fltk-src"
  "changed tree|${WORK}/changed-mirror|-|1|unpacked tree has digest"
  "changed tree, optional|${WORK}/changed-mirror|OPTIONAL|1|unpacked tree has digest"
  "no archive|${WORK}/nowhere|-|1|Cannot download fltk-1.4.5.tar.gz"
  "no archive, optional|${WORK}/nowhere|OPTIONAL|0|why: cannot download file://")
foreach(case IN LISTS cases)
  jarclone_case_fields("${case}" name folder optional expected_status expected_line)
  if(optional STREQUAL "-")
    set(optional "")
  endif()
  string(MAKE_C_IDENTIFIER "${name}" build)
  file(MAKE_DIRECTORY ${WORK}/${build})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DCMAKE_DIR=${CMAKE_DIR} -DJARCLONE_VENDOR_DIR=
            -DJARCLONE_RELEASE_MIRROR=file://${folder} -DTREE=${digest} -DFETCH=${optional}
            -P ${CMAKE_CURRENT_LIST_FILE}
    WORKING_DIRECTORY ${WORK}/${build}
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  jarclone_configure_ended_as(ok "${status}" ${expected_status} "${output}" "${expected_line}")
  if(ok AND expected_status EQUAL 0 AND output MATCHES "source: [^\n]")
    # What was taken is the release's own tree.
    file(READ ${WORK}/${build}/_deps/fltk-src/README.txt readme)
    if(NOT readme STREQUAL "release\n")
      set(ok FALSE)
    endif()
  endif()
  jarclone_case_result(${ok} "${name}"
                       "exit ${status}, expected ${expected_status} and '${expected_line}':\n${output}")
endforeach()
jarclone_cases_end("release download")
