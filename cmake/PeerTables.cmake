# Expected values from an independent library (astronomy-engine, one of the benchmark peers that
# scripts/install-deps installs): the script under bench/peers writes one JSON document into the
# test's build folder, and the test program gets its path as the definition given. Without node
# or the peers nothing is written, and the tests that read the file skip or compare less.
#   zenithara_peer_table(<test target> <script under bench/peers> <file name> <definition> <comment>)
function(zenithara_peer_table target script file definition comment)
  find_program(NODE_EXECUTABLE node)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${file})
  if(NODE_EXECUTABLE AND EXISTS ${CMAKE_SOURCE_DIR}/bench/peers/node_modules/astronomy-engine)
    add_custom_command(OUTPUT ${output}
      COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/bench/peers/${script} > ${output}
      DEPENDS ${CMAKE_SOURCE_DIR}/bench/peers/${script} ${CMAKE_SOURCE_DIR}/bench/peers/measured-delta-t.mjs
              ${CMAKE_SOURCE_DIR}/bench/peers/package-lock.json
      COMMENT "${comment}")
    add_custom_target(${target}_peer_table DEPENDS ${output})
    add_dependencies(${target} ${target}_peer_table)
  else()
    zenithara_peer_missing("node or bench/peers' astronomy-engine (scripts/install-deps)")
  endif()
  target_compile_definitions(${target} PRIVATE ${definition}="${output}")
endfunction()
