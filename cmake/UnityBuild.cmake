# Unity builds: each target's sources are compiled in batches, one compiler run per batch, so the
# heavy headers (Qt's widgets, the JSON and network libraries, the engine's) are read once per batch
# rather than once per source. A source that defines a file-local name another source of its target
# defines too cannot share a batch with it; those are named here and compiled on their own.

include(TargetsUnder)

# zenithara_unity_skips(<source> ...): the sources, relative to the source folder, compiled on their
# own. Called once every target exists.
function(zenithara_unity_skips)
  zenithara_targets_under(${CMAKE_SOURCE_DIR} targets)
  set(files ${ARGN})
  if(NOT files)
    return()
  endif()
  list(TRANSFORM files PREPEND ${CMAKE_SOURCE_DIR}/)
  set_source_files_properties(${files} TARGET_DIRECTORY ${targets} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
