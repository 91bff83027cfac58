# The digest of an unpacked source tree: SHA-256 over every file's path and
# SHA-256, in sorted order. It does not depend on how the tree was packed or
# compressed, so a release downloaded from its project is checked against the
# same digest as the copy in JARCLONE_VENDOR_DIR.
#   include(): jarclone_tree_digest(<folder> <variable>)
#   script:    cmake -DTREE=<folder> -P tree_digest.cmake   (prints the digest)
function(jarclone_tree_digest folder variable)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${folder} ${folder}/*)
  list(SORT files)
  set(listing "")
  foreach(file IN LISTS files)
    file(SHA256 ${folder}/${file} hash)
    string(APPEND listing "${hash}  ${file}\n")
  endforeach()
  string(SHA256 digest "${listing}")
  set(${variable} ${digest} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  jarclone_tree_digest(${TREE} digest)
  message("${digest}")
endif()
