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

set(failures 0)
# case name | mirror folder | OPTIONAL or not | configure ends 0 | a line the output holds
set(cases
  "pinned tree|${mirror}|-|0|source: .*/_deps/fltk-src"
  "pinned tree, optional|${mirror}|OPTIONAL|0|source: .*/_deps/fltk-src"
  "changed tree|${WORK}/changed-mirror|-|1|unpacked tree has digest"
  "changed tree, optional|${WORK}/changed-mirror|OPTIONAL|1|unpacked tree has digest"
  "no archive|${WORK}/nowhere|-|1|Cannot download fltk-1.4.5.tar.gz"
  "no archive, optional|${WORK}/nowhere|OPTIONAL|0|why: cannot download file://")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 folder)
  list(GET fields 2 optional)
  list(GET fields 3 expected_status)
  list(GET fields 4 expected_line)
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
  set(ok TRUE)
  if(expected_status EQUAL 0 AND NOT status EQUAL 0)
    set(ok FALSE)
  elseif(NOT expected_status EQUAL 0 AND status EQUAL 0)
    set(ok FALSE)
  endif()
  # CMake wraps its error texts.
  string(REGEX REPLACE "[ \n]+" " " flat "${output}")
  if(NOT flat MATCHES "${expected_line}")
    set(ok FALSE)
  endif()
  if(expected_status EQUAL 0 AND output MATCHES "source: [^\n]")
    # What was taken is the release's own tree.
    file(READ ${WORK}/${build}/_deps/fltk-src/README.txt readme)
    if(NOT readme STREQUAL "release\n")
      set(ok FALSE)
    endif()
  endif()
  if(ok)
    message("ok: ${name}")
  else()
    message("FAILED: ${name}: exit ${status}, expected ${expected_status} and '${expected_line}':\n${output}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} release download cases failed")
endif()
