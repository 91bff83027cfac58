# The web page, built with emscripten (emcmake, or its toolchain file): the
# layers below batch/ and the page's own (web/), in WebAssembly, single-
# threaded, since a page opened from file:// gets no SharedArrayBuffer. No
# emscripten port is used: each downloads its library, so zlib, libdeflate,
# bzip2 and zstd are built from the release archives in JARCLONE_VENDOR_DIR.
set(JARCLONE_GUI OFF CACHE BOOL "" FORCE)
set(JARCLONE_BUNDLED "zlib;libdeflate;zstd;bzip2" CACHE STRING "" FORCE)
include(${CMAKE_CURRENT_LIST_DIR}/release_sources.cmake)
if(NOT JARCLONE_VENDOR_DIR)
  message(FATAL_ERROR "The web page is built from the release archives of zlib 1.3.1, libdeflate 1.14, "
                      "bzip2 1.0.8 and zstd 1.5.4 with their SHA256SUMS: put them in ../shared/vendor "
                      "or give their folder (make web VENDOR_DIR=..., or -DJARCLONE_VENDOR_DIR=...)")
endif()

# Without -fexceptions a std::bad_alloc never reaches its catch.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)
