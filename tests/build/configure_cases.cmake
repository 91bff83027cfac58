# What the build checks do for each row of their tables: split the row, judge
# how a configure ended and what it printed, and keep the count of failures.
#   include(${CMAKE_CURRENT_LIST_DIR}/configure_cases.cmake)

set(failures 0)

# Sets the variables named after `row` to its fields, which "|" separates, in order.
function(jarclone_case_fields row)
  string(REPLACE "|" ";" fields "${row}")
  set(index 0)
  foreach(name IN LISTS ARGN)
    list(GET fields ${index} value)
    set(${name} "${value}" PARENT_SCOPE)
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()

# Sets `out` to whether a configure ended as expected: with 0 where
# `expected_status` is 0, else with any other status; and whether `text`
# matches `pattern`: the whole of it with WHOLE, else anywhere once every run
# of blanks and line breaks is one space (CMake wraps its error texts).
function(jarclone_configure_ended_as out status expected_status text pattern)
  cmake_parse_arguments(PARSE_ARGV 5 arg "WHOLE" "" "")
  set(ok TRUE)
  if(expected_status EQUAL 0 AND NOT status EQUAL 0)
    set(ok FALSE)
  elseif(NOT expected_status EQUAL 0 AND status EQUAL 0)
    set(ok FALSE)
  endif()
  string(REGEX REPLACE "[ \n]+" " " flat "${text}")
  if(arg_WHOLE AND NOT text MATCHES "^${pattern}$")
    set(ok FALSE)
  elseif(NOT arg_WHOLE AND NOT flat MATCHES "${pattern}")
    set(ok FALSE)
  endif()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

# Says how the case went, with `details` when it failed, and counts a failure.
function(jarclone_case_result ok name details)
  if(ok)
    message("ok: ${name}")
  else()
    message("FAILED: ${name}: ${details}")
    math(EXPR count "${failures} + 1")
    set(failures ${count} PARENT_SCOPE)
  endif()
endfunction()

# Ends the script with an error when a case failed.
function(jarclone_cases_end what)
  if(failures GREATER 0)
    message(FATAL_ERROR "${failures} ${what} cases failed")
  endif()
endfunction()
