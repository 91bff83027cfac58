# The libraries the programs link, as targets of one name wherever they come
# from: jarclone::bzip2, jarclone::deflate, jarclone::zstd and, with the window,
# jarclone::fltk and jarclone::png, which decodes the icon (zlib is ZLIB::ZLIB). On Linux they are Debian's packages. A
# library named in JARCLONE_BUNDLED is built static from its pinned release
# instead (cmake/release_sources.cmake), once per build folder: the Windows
# build bundles all four, and the FLTK 1.4 check on Linux bundles FLTK alone.
if(WIN32)
  set(jarclone_bundled_default "fltk;libdeflate;zstd;bzip2")
else()
  set(jarclone_bundled_default "")
endif()
set(JARCLONE_BUNDLED "${jarclone_bundled_default}" CACHE STRING
  "Libraries built from their pinned release sources: any of fltk, libdeflate, zstd, bzip2")
set(JARCLONE_BUNDLED_JOBS 2 CACHE STRING "Parallel jobs for building the bundled FLTK")
if(JARCLONE_BUNDLED)
  include(${CMAKE_CURRENT_LIST_DIR}/release_sources.cmake)
endif()

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)

# Third-party C sources compiled into a static library, without our warnings.
function(jarclone_bundled_library target include_dir)
  add_library(${target} STATIC ${ARGN})
  target_include_directories(${target} SYSTEM PUBLIC ${include_dir})
  target_compile_options(${target} PRIVATE -w)
  set_target_properties(${target} PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
endfunction()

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

if("fltk" IN_LIST JARCLONE_BUNDLED)
  jarclone_release_source(fltk fltk_src)
  set(fltk_build ${CMAKE_BINARY_DIR}/_deps/fltk-build)
  set(fltk_prefix ${CMAKE_BINARY_DIR}/_deps/fltk-install)
  # The window needs neither OpenGL, nor the forms library, nor FLTK's tools.
  set(fltk_options
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=${fltk_prefix}
    -DFLTK_BUILD_SHARED_LIBS=OFF -DFLTK_BUILD_GL=OFF -DFLTK_BUILD_FORMS=OFF
    -DFLTK_BUILD_FLUID=OFF -DFLTK_BUILD_FLTK_OPTIONS=OFF -DFLTK_BUILD_TEST=OFF
    -DFLTK_BUILD_EXAMPLES=OFF -DFLTK_BUILD_HTML_DOCS=OFF -DFLTK_BUILD_PDF_DOCS=OFF
    -DFLTK_OPTION_SVG=OFF -DFLTK_USE_SYSTEM_ZLIB=ON)
  if(CMAKE_TOOLCHAIN_FILE)
    get_filename_component(toolchain ${CMAKE_TOOLCHAIN_FILE} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
    list(APPEND fltk_options -DCMAKE_TOOLCHAIN_FILE=${toolchain})
  endif()
  if(WIN32)
    # The bundled libpng, over the one zlib that the programs link too.
    list(APPEND fltk_options -DFLTK_USE_SYSTEM_LIBPNG=OFF -DFLTK_USE_SYSTEM_LIBJPEG=OFF)
  else()
    # X11 with Xft, like Debian's FLTK 1.3, whose fonts draw Vietnamese.
    list(APPEND fltk_options -DFLTK_BACKEND_WAYLAND=OFF -DFLTK_USE_PANGO=OFF
                             -DFLTK_USE_XFT=ON -DFLTK_USE_SYSTEM_LIBPNG=ON)
  endif()
  set(fltk_stamp ${fltk_prefix}.stamp)
  string(REPLACE ";" " " fltk_recipe "${fltk_src} ${fltk_options}")
  set(fltk_built "")
  if(EXISTS ${fltk_stamp})
    file(READ ${fltk_stamp} fltk_built)
  endif()
  if(NOT fltk_built STREQUAL fltk_recipe)
    message(STATUS "Building FLTK 1.4.5 into ${fltk_prefix} (once per build folder)")
    file(REMOVE_RECURSE ${fltk_build} ${fltk_prefix})
    execute_process(
      COMMAND ${CMAKE_COMMAND} -S ${fltk_src} -B ${fltk_build} -G ${CMAKE_GENERATOR} ${fltk_options}
      OUTPUT_FILE ${fltk_build}.log ERROR_FILE ${fltk_build}.log RESULT_VARIABLE status)
    if(status EQUAL 0)
      execute_process(
        COMMAND ${CMAKE_COMMAND} --build ${fltk_build} --target install --parallel ${JARCLONE_BUNDLED_JOBS}
        OUTPUT_FILE ${fltk_build}.log ERROR_FILE ${fltk_build}.log RESULT_VARIABLE status)
    endif()
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "Building FLTK failed; see ${fltk_build}.log")
    endif()
    file(WRITE ${fltk_stamp} "${fltk_recipe}")
  endif()
  find_package(FLTK 1.4.5 EXACT CONFIG REQUIRED PATHS ${fltk_prefix} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  add_library(jarclone_fltk INTERFACE)
  target_link_libraries(jarclone_fltk INTERFACE fltk::fltk)
  add_library(jarclone::fltk ALIAS jarclone_fltk)
  if(WIN32)
    # FLTK's own libpng, whose header lies among FLTK's image headers.
    add_library(jarclone_png INTERFACE)
    target_include_directories(jarclone_png SYSTEM INTERFACE ${fltk_prefix}/include/FL/images)
    target_link_libraries(jarclone_png INTERFACE fltk::png)
    add_library(jarclone::png ALIAS jarclone_png)
  endif()
else()
  # Debian's FLTK 1.3 is found by its header and its library, not through
  # CMake's FindFLTK: that module loads Debian's package config, which insists
  # on fluid and the GL headers, neither of which the window uses.
  find_path(FLTK_INCLUDE_DIR FL/Fl.H REQUIRED)
  find_library(FLTK_LIBRARY fltk REQUIRED)
  find_package(X11 REQUIRED)
  add_library(jarclone_fltk INTERFACE)
  target_include_directories(jarclone_fltk SYSTEM INTERFACE ${FLTK_INCLUDE_DIR})
  target_link_libraries(jarclone_fltk INTERFACE ${FLTK_LIBRARY} X11::X11)
  add_library(jarclone::fltk ALIAS jarclone_fltk)
endif()
if(NOT TARGET jarclone::png)
  find_package(PNG REQUIRED)
  add_library(jarclone::png ALIAS PNG::PNG)
endif()
