# The libraries the programs link, as targets of one name wherever they come
# from: jarclone::bzip2, jarclone::deflate, jarclone::zstd and, with the window,
# jarclone::fltk and jarclone::png, which decodes the icon (zlib is ZLIB::ZLIB).
# On Linux the first three are Debian's packages; a library named in
# JARCLONE_BUNDLED is built static from its pinned release instead
# (cmake/release_sources.cmake), once per build folder, as the Windows build
# does for all three. Which FLTK the window links is cmake/fltk.cmake's choice.
if(WIN32)
  set(jarclone_bundled_default "libdeflate;zstd;bzip2")
else()
  set(jarclone_bundled_default "")
endif()
set(JARCLONE_BUNDLED "${jarclone_bundled_default}" CACHE STRING
  "Libraries built from their pinned release sources: any of libdeflate, zstd, bzip2, zlib")
if(JARCLONE_BUNDLED)
  include(${CMAKE_CURRENT_LIST_DIR}/release_sources.cmake)
endif()

find_package(Threads REQUIRED)

# Third-party C sources compiled into a static library, without our warnings.
function(jarclone_bundled_library target include_dir)
  add_library(${target} STATIC ${ARGN})
  target_include_directories(${target} SYSTEM PUBLIC ${include_dir})
  target_compile_options(${target} PRIVATE -w)
  set_target_properties(${target} PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
endfunction()

if("zlib" IN_LIST JARCLONE_BUNDLED)
  # Where the system has none (WebAssembly); all but its gzip files.
  jarclone_release_source(zlib zlib_src)
  foreach(name adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil)
    list(APPEND zlib_sources ${zlib_src}/${name}.c)
  endforeach()
  jarclone_bundled_library(jarclone_zlib ${zlib_src} ${zlib_sources})
  add_library(ZLIB::ZLIB ALIAS jarclone_zlib)
else()
  find_package(ZLIB REQUIRED)
endif()

if("bzip2" IN_LIST JARCLONE_BUNDLED)
  jarclone_release_source(bzip2 bzip2_src)
  jarclone_bundled_library(jarclone_bzip2 ${bzip2_src}
    ${bzip2_src}/blocksort.c ${bzip2_src}/huffman.c ${bzip2_src}/crctable.c
    ${bzip2_src}/randtable.c ${bzip2_src}/compress.c ${bzip2_src}/decompress.c
    ${bzip2_src}/bzlib.c)
  add_library(jarclone::bzip2 ALIAS jarclone_bzip2)
else()
  find_package(BZip2 REQUIRED)
  add_library(jarclone::bzip2 ALIAS BZip2::BZip2)
endif()

if("libdeflate" IN_LIST JARCLONE_BUNDLED)
  jarclone_release_source(libdeflate libdeflate_src)
  file(GLOB libdeflate_sources ${libdeflate_src}/lib/*.c ${libdeflate_src}/lib/*/*.c)
  jarclone_bundled_library(jarclone_libdeflate ${libdeflate_src} ${libdeflate_sources})
  add_library(jarclone::deflate ALIAS jarclone_libdeflate)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
  add_library(jarclone::deflate ALIAS PkgConfig::LIBDEFLATE)
endif()

if("zstd" IN_LIST JARCLONE_BUNDLED)
  jarclone_release_source(zstd zstd_src)
  file(GLOB zstd_sources ${zstd_src}/lib/common/*.c ${zstd_src}/lib/compress/*.c
                         ${zstd_src}/lib/decompress/*.c)
  jarclone_bundled_library(jarclone_zstd ${zstd_src}/lib ${zstd_sources})
  # The C fallback of the Huffman decoder instead of its x86-64 assembly, which
  # is written for the System V calling convention.
  target_compile_definitions(jarclone_zstd PRIVATE ZSTD_DISABLE_ASM)
  add_library(jarclone::zstd ALIAS jarclone_zstd)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBZSTD REQUIRED IMPORTED_TARGET libzstd)
  add_library(jarclone::zstd ALIAS PkgConfig::LIBZSTD)
endif()

if(NOT JARCLONE_GUI)
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/fltk.cmake)
if(NOT TARGET jarclone::png)
  find_package(PNG REQUIRED)
  add_library(jarclone::png ALIAS PNG::PNG)
endif()
