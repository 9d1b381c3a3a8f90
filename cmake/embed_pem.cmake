# veldrin_embed_pem(TARGET NAMESPACE SYMBOL COMMENT FILES...): compiles the PEM files,
# concatenated in order, into TARGET as NAMESPACE::SYMBOL and NAMESPACE::SYMBOLSize
# (embed_pem_bundle.cmake writes the source at build time). No files give an empty set.
function(veldrin_embed_pem target namespace symbol comment)
  set(files ${ARGN})
  string(REPLACE ";" "|" bundle "${files}")
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_pem_bundle.cmake)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/generated/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DBUNDLE=${bundle} -DOUTPUT=${source} -DNAMESPACE=${namespace}
            -DSYMBOL=${symbol} -P ${script}
    DEPENDS ${files} ${script}
    COMMENT "${comment}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source})
endfunction()
