# Every layer's headers are included as "<layer>/<name>.h". A layer's library
# publishes a folder of its own in the build tree that holds one thing: a link,
# named after the layer, to the layer's source folder. A target thus sees the
# headers of its own layer and of the layers it links, and an include from any
# other layer fails to compile. tests/layers checks what include folders cannot
# stop: headers of libraries a layer does not link, and the system's own headers
# outside platform/.
set(JARCLONE_LAYERS_DIR ${CMAKE_BINARY_DIR}/layers)

function(jarclone_layer_headers target layer)
  set(folder ${JARCLONE_LAYERS_DIR}/${layer})
  file(MAKE_DIRECTORY ${folder})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${layer} ${folder}/${layer} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${folder})
  set_property(GLOBAL APPEND PROPERTY JARCLONE_LAYERS ${layer})
  set_property(GLOBAL PROPERTY JARCLONE_LAYER_LIBRARY_${layer} ${target})
endfunction()
