# cmake -DINPUT=file -DOUTPUT=file.gz -P gzip.cmake
# gzip -n leaves the time out of the header, so the same page always gives the
# same bytes (Debian's rule for packaged man pages). CMake's own gzip writes
# the current time; it serves only where there is no gzip program.
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
  execute_process(COMMAND ${GZIP_PROGRAM} -9 -n -c ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${INPUT}: ${status}")
  endif()
else()
  file(ARCHIVE_CREATE OUTPUT ${OUTPUT} PATHS ${INPUT} FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
endif()
