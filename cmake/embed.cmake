# telmi_embed_text(<target> <symbol> <file>): compiles <file> into <target> as
#   std::string_view <symbol>();   declared in the generated header embedded/<symbol>.h
# Optional REPLACE key value pairs substitute @key@ at build time.
function(telmi_embed_text target symbol file)
  cmake_parse_arguments(EMB "" "NAMESPACE" "REPLACE" ${ARGN})
  if(NOT EMB_NAMESPACE)
    set(EMB_NAMESPACE telmi::embedded)
  endif()
  set(out_dir ${CMAKE_BINARY_DIR}/generated/embedded)
  set(out_cc ${out_dir}/${symbol}.cc)
  set(out_h ${out_dir}/${symbol}.h)
  # A CMake list would split into separate command arguments; carry it with another separator.
  string(REPLACE ";" "|" replace_arg "${EMB_REPLACE}")
  add_custom_command(
    OUTPUT ${out_cc} ${out_h}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUT_CC=${out_cc} -DOUT_H=${out_h}
            -DSYMBOL=${symbol} -DNAMESPACE=${EMB_NAMESPACE} "-DREPLACE=${replace_arg}"
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_run.cmake
    DEPENDS ${file} ${PROJECT_SOURCE_DIR}/cmake/embed_run.cmake
    COMMENT "Embedding ${file}" VERBATIM)
  target_sources(${target} PRIVATE ${out_cc} ${out_h})
  target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/generated)
endfunction()
