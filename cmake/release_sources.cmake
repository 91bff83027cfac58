# The release sources of the libraries that Debian cannot give a Windows build:
# taken from JARCLONE_VENDOR_DIR (checked against its SHA256SUMS) or, when that
# is not set, downloaded from each project at the pinned commit of the release
# tag and checked by the digest of the unpacked tree (cmake/tree_digest.cmake).
# Each is unpacked once per build folder.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/tree_digest.cmake)

# A checkout beside ../shared/vendor takes the archives from there.
set(jarclone_vendor_default "")
if(EXISTS ${CMAKE_SOURCE_DIR}/../shared/vendor/SHA256SUMS)
  get_filename_component(jarclone_vendor_default ${CMAKE_SOURCE_DIR}/../shared/vendor ABSOLUTE)
endif()
set(JARCLONE_VENDOR_DIR "${jarclone_vendor_default}" CACHE PATH
  "Folder with the release archives and their SHA256SUMS; empty: download them")
set(JARCLONE_RELEASE_MIRROR "" CACHE STRING
  "Where to download the release archives, by their file names, instead of each project (https://..., file://...)")

set(jarclone_release_fltk_file fltk-1.4.5.tar.gz)
set(jarclone_release_fltk_url
  https://github.com/fltk/fltk/archive/a9b1113516ffd15fc7602a6d425a317df30f4720.tar.gz)
set(jarclone_release_fltk_tree 84233ab7696255f41c5bedbacb37fe20db97b2d9dc9f1cdf61a47aa385e4cc79)

set(jarclone_release_libdeflate_file libdeflate-1.14.tar.gz)
set(jarclone_release_libdeflate_url
  https://github.com/ebiggers/libdeflate/archive/0d1779a071bcc636e5156ddb7538434da7acad22.tar.gz)
set(jarclone_release_libdeflate_tree 3d6c34772a015a26a53c3990f3ac3488bd7e7c7f659cda41771b838bd747f926)

set(jarclone_release_zstd_file zstd-1.5.4.tar.gz)
set(jarclone_release_zstd_url
  https://github.com/facebook/zstd/archive/945f27758c0fd67b636103a38dbf050266c6b90a.tar.gz)
set(jarclone_release_zstd_tree fc1f07b503d1380f047aebb729ed3227ac84a751fffda84fd1b764f01e009e7a)

set(jarclone_release_bzip2_file bzip2-1.0.8.tar.gz)
set(jarclone_release_bzip2_url
  https://github.com/libarchive/bzip2/archive/6a8690fc8d26c815e798c588f796eabe9d684cf0.tar.gz)
set(jarclone_release_bzip2_tree 533fb055cf1faf1a2b295dae883cad69d4bbf914dfbb40d36a2983c93d4383b7)

set(jarclone_release_zlib_file zlib-1.3.1.tar.gz)
set(jarclone_release_zlib_url
  https://github.com/madler/zlib/archive/51b7f2abdade71cd9bb0e7a373ef2610ec6f9daf.tar.gz)
set(jarclone_release_zlib_tree 6683ae03951e91aceefedfb1d283b57cad17ee1ae8f47b6fb8e39ba14e4591bb)

# The archive's checksum as SHA256SUMS in the vendor folder gives it.
function(jarclone_vendor_checksum file variable)
  set(sums ${JARCLONE_VENDOR_DIR}/SHA256SUMS)
  if(NOT EXISTS ${sums})
    message(FATAL_ERROR "JARCLONE_VENDOR_DIR has no SHA256SUMS: ${JARCLONE_VENDOR_DIR}")
  endif()
  file(STRINGS ${sums} lines REGEX "  ${file}$")
  if(NOT lines)
    message(FATAL_ERROR "${sums} lists no ${file}")
  endif()
  list(GET lines 0 line)
  string(REGEX REPLACE " .*" "" sum "${line}")
  set(${variable} ${sum} PARENT_SCOPE)
endfunction()

# Unpacks release <name> into <build>/_deps/<name>-src and sets <variable> to
# that folder. Does nothing when the same archive was unpacked there before.
# With OPTIONAL a failed download is no error: <variable> is then empty and
# <variable>_WHY says why.
function(jarclone_release_source name variable)
  cmake_parse_arguments(PARSE_ARGV 2 arg OPTIONAL "" "")
  set(file ${jarclone_release_${name}_file})
  set(url ${jarclone_release_${name}_url})
  if(JARCLONE_RELEASE_MIRROR)
    set(url ${JARCLONE_RELEASE_MIRROR}/${file})
  endif()
  set(deps ${CMAKE_BINARY_DIR}/_deps)
  set(source ${deps}/${name}-src)
  set(stamp ${deps}/${name}-src.stamp)
  if(JARCLONE_VENDOR_DIR)
    get_filename_component(vendor ${JARCLONE_VENDOR_DIR} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
    set(archive ${vendor}/${file})
    if(NOT EXISTS ${archive})
      message(FATAL_ERROR "${archive} is missing")
    endif()
    jarclone_vendor_checksum(${file} expected)
    file(SHA256 ${archive} actual)
    if(NOT actual STREQUAL expected)
      message(FATAL_ERROR "${archive}: SHA-256 ${actual}, SHA256SUMS says ${expected}")
    endif()
    set(origin "${file} ${actual}")
  else()
    set(archive ${deps}/download/${file})
    set(origin "${url}")
  endif()
  if(EXISTS ${stamp} AND EXISTS ${source})
    file(READ ${stamp} unpacked)
    if(unpacked STREQUAL origin)
      set(${variable} ${source} PARENT_SCOPE)
      return()
    endif()
  endif()

  if(NOT JARCLONE_VENDOR_DIR)
    message(STATUS "Downloading ${url}")
    # A stalled connection ends the attempt rather than the build.
    file(DOWNLOAD ${url} ${archive} STATUS status TLS_VERIFY ON INACTIVITY_TIMEOUT 60)
    list(GET status 0 code)
    if(NOT code EQUAL 0)
      list(GET status 1 why)
      file(REMOVE ${archive})
      if(arg_OPTIONAL)
        set(${variable} "" PARENT_SCOPE)
        set(${variable}_WHY "cannot download ${url}: ${why}" PARENT_SCOPE)
        return()
      endif()
      message(FATAL_ERROR "Cannot download ${file}: ${why}. Give the folder that holds it "
                          "with -DJARCLONE_VENDOR_DIR=...")
    endif()
  endif()
  set(scratch ${deps}/${name}-unpack)
  file(REMOVE_RECURSE ${scratch} ${source})
  file(ARCHIVE_EXTRACT INPUT ${archive} DESTINATION ${scratch})
  file(GLOB top LIST_DIRECTORIES true ${scratch}/*)
  list(LENGTH top count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${archive} does not hold one folder")
  endif()
  if(NOT JARCLONE_VENDOR_DIR)
    jarclone_tree_digest(${top} digest)
    if(NOT digest STREQUAL jarclone_release_${name}_tree)
      file(REMOVE_RECURSE ${scratch})
      message(FATAL_ERROR "${url}: the unpacked tree has digest "
                          "${digest}, not the pinned ${jarclone_release_${name}_tree}")
    endif()
  endif()
  file(RENAME ${top} ${source})
  file(REMOVE_RECURSE ${scratch})
  file(WRITE ${stamp} "${origin}")
  set(${variable} ${source} PARENT_SCOPE)
endfunction()
