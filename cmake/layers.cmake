# Every layer's headers are included as "<layer>/<name>.h". A layer is the
# folder whose CMakeLists.txt calls jarclone_layer_headers (platform/, jar/zip/,
# ...), named after its last part. A layer's library publishes a folder of its
# own in the build tree that holds one thing: a link, named after the layer, to
# the layer's source folder. A target thus sees the headers of its own layer
# and of the layers it links, and an include from any other layer fails to
# compile. tests/layers checks what include folders cannot stop: headers of
# libraries a layer does not link, and the system's own headers outside
# platform/.
set(JARCLONE_LAYERS_DIR ${CMAKE_BINARY_DIR}/layers)

function(jarclone_layer_headers target layer)
  set(folder ${JARCLONE_LAYERS_DIR}/${layer})
  file(MAKE_DIRECTORY ${folder})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${folder}/${layer} SYMBOLIC)
  # A header-only layer (Result) is an interface library: it only publishes.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${folder})
  else()
    target_include_directories(${target} PUBLIC ${folder})
  endif()
  set_property(GLOBAL APPEND PROPERTY JARCLONE_LAYERS ${layer})
  set_property(GLOBAL PROPERTY JARCLONE_LAYER_LIBRARY_${layer} ${target})
  set_property(GLOBAL PROPERTY JARCLONE_LAYER_FOLDER_${layer} ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()
