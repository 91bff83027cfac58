# The toolkit the window links, as jarclone::fltk (on Windows also jarclone::png,
# FLTK's own libpng). JARCLONE_FLTK chooses which FLTK:
#   auto     the system's when it is 1.4 or newer; else the pinned 1.4.5, built
#            static once per build folder from JARCLONE_VENDOR_DIR or downloaded;
#            where it can be had neither way, the system's 1.3, said in one line
#   system   the system's, whichever version it is
#   bundled  the pinned 1.4.5 always (the only choice on Windows)
# The choice is kept in JARCLONE_FLTK_TAKEN and said whenever it changes.
if(WIN32)
  set(jarclone_fltk_default bundled)
else()
  set(jarclone_fltk_default auto)
endif()
set(JARCLONE_FLTK ${jarclone_fltk_default} CACHE STRING "Which FLTK the window links: auto, system or bundled")
set_property(CACHE JARCLONE_FLTK PROPERTY STRINGS auto system bundled)
if(NOT JARCLONE_FLTK MATCHES "^(auto|system|bundled)$")
  message(FATAL_ERROR "JARCLONE_FLTK is ${JARCLONE_FLTK}; it takes auto, system or bundled")
endif()
if(WIN32 AND NOT JARCLONE_FLTK STREQUAL "bundled")
  message(FATAL_ERROR "Windows builds take the bundled FLTK only (-DJARCLONE_FLTK=bundled)")
endif()
set(JARCLONE_FLTK_JOBS 2 CACHE STRING "Parallel jobs for building the bundled FLTK")

# The system's FLTK headers and their version (empty when there are none).
function(jarclone_system_fltk_version variable)
  find_path(FLTK_INCLUDE_DIR FL/Enumerations.H)
  set(version "")
  if(FLTK_INCLUDE_DIR)
    file(STRINGS ${FLTK_INCLUDE_DIR}/FL/Enumerations.H lines
         REGEX "^#define FL_(MAJOR|MINOR|PATCH)_VERSION[ \t]+[0-9]+")
    foreach(part MAJOR MINOR PATCH)
      foreach(line IN LISTS lines)
        if(line MATCHES "FL_${part}_VERSION[ \t]+([0-9]+)")
          list(APPEND version ${CMAKE_MATCH_1})
        endif()
      endforeach()
    endforeach()
    list(JOIN version "." version)
  endif()
  set(${variable} "${version}" PARENT_SCOPE)
endfunction()

# The system's shared FLTK, found by its header and its library, not through
# CMake's FindFLTK: that module loads Debian's package config, which insists on
# fluid and the GL headers, neither of which the window uses.
function(jarclone_use_system_fltk)
  find_library(FLTK_LIBRARY fltk REQUIRED)
  find_package(X11 REQUIRED)
  add_library(jarclone_fltk INTERFACE)
  target_include_directories(jarclone_fltk SYSTEM INTERFACE ${FLTK_INCLUDE_DIR})
  target_link_libraries(jarclone_fltk INTERFACE ${FLTK_LIBRARY} X11::X11)
endfunction()

# Builds the pinned FLTK from <source> unless this build folder holds it built
# by the same recipe, and makes jarclone_fltk of it.
function(jarclone_use_bundled_fltk source)
  set(fltk_build ${CMAKE_BINARY_DIR}/_deps/fltk-build)
  set(fltk_prefix ${CMAKE_BINARY_DIR}/_deps/fltk-install)
  # The window needs neither OpenGL, nor the forms library, nor FLTK's tools.
  set(options
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=${fltk_prefix}
    -DFLTK_BUILD_SHARED_LIBS=OFF -DFLTK_BUILD_GL=OFF -DFLTK_BUILD_FORMS=OFF
    -DFLTK_BUILD_FLUID=OFF -DFLTK_BUILD_FLTK_OPTIONS=OFF -DFLTK_BUILD_TEST=OFF
    -DFLTK_BUILD_EXAMPLES=OFF -DFLTK_BUILD_HTML_DOCS=OFF -DFLTK_BUILD_PDF_DOCS=OFF
    -DFLTK_OPTION_SVG=OFF -DFLTK_USE_SYSTEM_ZLIB=ON)
  if(CMAKE_TOOLCHAIN_FILE)
    get_filename_component(toolchain ${CMAKE_TOOLCHAIN_FILE} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
    list(APPEND options -DCMAKE_TOOLCHAIN_FILE=${toolchain})
  endif()
  if(WIN32)
    # The bundled libpng, over the one zlib that the programs link too; the
    # programs take FLTK's installed tree.
    list(APPEND options -DFLTK_USE_SYSTEM_LIBPNG=OFF -DFLTK_USE_SYSTEM_LIBJPEG=OFF)
    set(targets install)
    set(config_dir ${fltk_prefix})
  else()
    # X11 with Xft, like Debian's FLTK 1.3, whose fonts draw Vietnamese. The
    # core library alone, used from FLTK's build tree: its image libraries,
    # JPEG among them, would only cost build time.
    list(APPEND options -DFLTK_BACKEND_WAYLAND=OFF -DFLTK_USE_PANGO=OFF
                        -DFLTK_USE_XFT=ON -DFLTK_USE_SYSTEM_LIBPNG=ON)
    set(targets fltk)
    set(config_dir ${fltk_build})
  endif()
  set(stamp ${fltk_prefix}.stamp)
  string(REPLACE ";" " " recipe "${source} ${options} ${targets}")
  set(built "")
  if(EXISTS ${stamp})
    file(READ ${stamp} built)
  endif()
  if(NOT built STREQUAL recipe)
    message(NOTICE "-- Building FLTK 1.4.5 into ${fltk_build}, once for this build folder "
                   "(${JARCLONE_FLTK_JOBS} jobs; a few minutes)")
    string(TIMESTAMP started "%s" UTC)
    file(REMOVE_RECURSE ${fltk_build} ${fltk_prefix})
    execute_process(
      COMMAND ${CMAKE_COMMAND} -S ${source} -B ${fltk_build} -G ${CMAKE_GENERATOR} ${options}
      OUTPUT_FILE ${fltk_build}.log ERROR_FILE ${fltk_build}.log RESULT_VARIABLE status)
    if(status EQUAL 0)
      execute_process(
        COMMAND ${CMAKE_COMMAND} --build ${fltk_build} --target ${targets} --parallel ${JARCLONE_FLTK_JOBS}
        OUTPUT_FILE ${fltk_build}.log ERROR_FILE ${fltk_build}.log RESULT_VARIABLE status)
    endif()
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "Building FLTK failed; see ${fltk_build}.log")
    endif()
    file(WRITE ${stamp} "${recipe}")
    string(TIMESTAMP ended "%s" UTC)
    math(EXPR seconds "${ended} - ${started}")
    math(EXPR minutes "${seconds} / 60")
    math(EXPR rest "${seconds} % 60")
    message(NOTICE "-- FLTK 1.4.5 built in ${minutes} min ${rest} s")
  endif()
  find_package(FLTK 1.4.5 EXACT CONFIG REQUIRED PATHS ${config_dir} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  add_library(jarclone_fltk INTERFACE)
  target_link_libraries(jarclone_fltk INTERFACE fltk::fltk)
  if(WIN32)
    # FLTK's own libpng, whose header lies among FLTK's image headers.
    add_library(jarclone_png INTERFACE)
    target_include_directories(jarclone_png SYSTEM INTERFACE ${fltk_prefix}/include/FL/images)
    target_link_libraries(jarclone_png INTERFACE fltk::png)
    add_library(jarclone::png ALIAS jarclone_png)
  endif()
endfunction()

set(taken "")
set(fell_back FALSE)
if(NOT JARCLONE_FLTK STREQUAL "bundled")
  jarclone_system_fltk_version(system_version)
  if(JARCLONE_FLTK STREQUAL "system")
    if(NOT system_version)
      message(FATAL_ERROR "JARCLONE_FLTK=system, but no FLTK headers were found (FL/Enumerations.H)")
    endif()
    set(taken "the system's FLTK ${system_version} (JARCLONE_FLTK=system)")
  elseif(system_version VERSION_GREATER_EQUAL 1.4)
    set(taken "the system's FLTK ${system_version}")
  endif()
endif()
if(taken)
  jarclone_use_system_fltk()
else()
  include(${CMAKE_CURRENT_LIST_DIR}/release_sources.cmake)
  if(JARCLONE_FLTK STREQUAL "bundled")
    jarclone_release_source(fltk fltk_src)
  else()
    jarclone_release_source(fltk fltk_src OPTIONAL)
  endif()
  if(fltk_src)
    jarclone_use_bundled_fltk(${fltk_src})
    set(taken "FLTK 1.4.5 built static in ${CMAKE_BINARY_DIR}/_deps")
  elseif(system_version)
    string(CONCAT taken "the system's FLTK ${system_version}, as FLTK 1.4.5 can be had neither "
                        "from JARCLONE_VENDOR_DIR nor by download (${fltk_src_WHY})")
    set(fell_back TRUE)
    jarclone_use_system_fltk()
  else()
    message(FATAL_ERROR "No FLTK: none on the system, and FLTK 1.4.5 ${fltk_src_WHY}")
  endif()
endif()
add_library(jarclone::fltk ALIAS jarclone_fltk)
# The fall-back is said on every run: it is the one choice a user may want to mend.
if(fell_back OR NOT taken STREQUAL JARCLONE_FLTK_TAKEN)
  message(NOTICE "-- The window links ${taken}")
endif()
set(JARCLONE_FLTK_TAKEN "${taken}" CACHE INTERNAL "Which FLTK the window links")
