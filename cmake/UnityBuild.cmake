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

# The targets of a list of linked libraries, also where they are named in $<LINK_ONLY:...> (a static
# library's private links) or $<LINK_LIBRARY:<feature>,...> (whole archives), in <variable>.
function(zenithara_linked_targets libraries out)
  set(found)
  foreach(library IN LISTS libraries)
    string(REGEX REPLACE "^\\$<(LINK_ONLY:|LINK_LIBRARY:[A-Za-z_]+,)(.*)>$" "\\2" names "${library}")
    string(REPLACE "," ";" names "${names}")
    foreach(name IN LISTS names)
      if(TARGET "${name}")
        list(APPEND found ${name})
      endif()
    endforeach()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The sources that the libraries a target links give it to compile (INTERFACE_SOURCES), through
# the libraries they link in turn, in <variable>.
function(zenithara_interface_sources target out)
  get_property(known GLOBAL PROPERTY ZENITHARA_INTERFACE_SOURCES_${target} SET)
  if(known)
    get_property(found GLOBAL PROPERTY ZENITHARA_INTERFACE_SOURCES_${target})
    set(${out} ${found} PARENT_SCOPE)
    return()
  endif()
  set(found)
  get_target_property(own ${target} INTERFACE_SOURCES)
  if(own)
    list(APPEND found ${own})
  endif()
  get_target_property(libraries ${target} INTERFACE_LINK_LIBRARIES)
  zenithara_sources_given_by("${libraries}" below)
  list(APPEND found ${below})
  list(REMOVE_DUPLICATES found)
  set_property(GLOBAL PROPERTY ZENITHARA_INTERFACE_SOURCES_${target} "${found}")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The sources that a list of linked libraries gives to compile, in <variable>.
function(zenithara_sources_given_by libraries out)
  zenithara_linked_targets("${libraries}" linked)
  set(found)
  foreach(library IN LISTS linked)
    zenithara_interface_sources(${library} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# zenithara_balance_unity_batches(MOST <size> <target>... [MOST <size> <target>...]): the targets'
# batches made even. CMake fills batches of UNITY_BUILD_BATCH_SIZE in order and leaves the rest to a
# last one (35 sources: 16, 16 and 3), so that one compiler run of a target can take five times as
# long as another. Each target named here takes as many batches as batches of at most <size> need,
# with its sources spread evenly over them (35 sources and 16: 12, 12 and 11). Only the targets
# whose batches are the last compiler runs of a parallel build are named: a batch of other sources
# can bring together two that define the same file-local name. Called once every target exists,
# after zenithara_unity_skips.
function(zenithara_balance_unity_batches)
  set(targets)
  set(size)
  foreach(argument IN LISTS ARGN)
    if(argument STREQUAL "MOST")
      set(size "")
    elseif(size STREQUAL "")
      set(size ${argument})
    else()
      set(most_${argument} ${size})
      list(APPEND targets ${argument})
    endif()
  endforeach()
  foreach(target IN LISTS targets)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(unity ${target} UNITY_BUILD)
    if(NOT unity)
      continue()
    endif()
    set(limit ${most_${target}})
    # The C++ sources that go into batches (the C sources, few, batch apart).
    get_target_property(sources ${target} SOURCES)
    get_target_property(libraries ${target} LINK_LIBRARIES)
    zenithara_sources_given_by("${libraries}" given)
    list(APPEND sources ${given})
    list(REMOVE_DUPLICATES sources)
    get_target_property(folder ${target} SOURCE_DIR)
    set(count 0)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.(cpp|cc|cxx)$" OR source MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder})
      get_source_file_property(apart ${source} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
      if(NOT apart)
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
    if(count EQUAL 0)
      continue()
    endif()
    math(EXPR batches "(${count} + ${limit} - 1) / ${limit}")
    math(EXPR even "(${count} + ${batches} - 1) / ${batches}")
    set_property(TARGET ${target} PROPERTY UNITY_BUILD_BATCH_SIZE ${even})
  endforeach()
endfunction()
