# Debian's machine-readable copyright file
# (https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/):
# jarclone under the MIT licence (Debian's name for it: Expat), and one
# paragraph for each library built into the programs from its release sources.

# A licence text as the format wants it: each line indented by one space, an
# empty line as " .".
function(jarclone_copyright_text file out)
  file(READ ${file} text)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(indented "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" stripped)
    if(stripped STREQUAL "")
      string(APPEND indented " .\n")
    else()
      string(APPEND indented " ${line}\n")
    endif()
  endforeach()
  set(${out} "${indented}" PARENT_SCOPE)
endfunction()

# Writes the file to `output`. `libraries`: one "folder|comment|copyright|
# licence name|licence file[|common licence]" entry for each library built in
# statically. With a common licence (a file name in /usr/share/common-licenses)
# the licence file is taken up to its first line of dashes, the terms the
# library adds, and the common licence is named instead of quoted.
function(jarclone_debian_copyright output libraries)
  jarclone_copyright_text(${CMAKE_SOURCE_DIR}/LICENSE mit)
  set(text "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: jarclone
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: 2026 the jarclone developers
License: Expat
")
  set(licences "\nLicense: Expat\n${mit}")
  foreach(entry IN LISTS libraries)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 folder)
    list(GET fields 1 comment)
    list(GET fields 2 holders)
    list(GET fields 3 licence)
    list(GET fields 4 licence_file)
    jarclone_copyright_text(${licence_file} licence_text)
    list(LENGTH fields field_count)
    if(field_count GREATER 5)
      list(GET fields 5 common)
      string(REGEX REPLACE "\n -----[-]*\n.*" "\n" licence_text "${licence_text}")
      string(REGEX REPLACE "( [.]\n)+$" "" licence_text "${licence_text}")
      string(APPEND licence_text " .\n On Debian systems, the complete text of the ${common} licence is in\n /usr/share/common-licenses/${common}.\n")
    endif()
    string(APPEND text "\nFiles: ${folder}/*\nCopyright: ${holders}\nLicense: ${licence}\nComment: ${comment}\n")
    string(APPEND licences "\nLicense: ${licence}\n${licence_text}")
  endforeach()
  # Rewritten only when it changes, so that an install copies the same file.
  set(old "")
  if(EXISTS ${output})
    file(READ ${output} old)
  endif()
  if(NOT old STREQUAL "${text}${licences}")
    file(WRITE ${output} "${text}${licences}")
  endif()
endfunction()
