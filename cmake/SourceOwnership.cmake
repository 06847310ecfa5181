# Fails the configuration when a C or C++ source under the given folders belongs to no target, so
# that a file in a misnamed or forgotten folder cannot silently stay out of the build and its
# tests out of the run. Call it at the end of the top-level CMakeLists.txt, once every target
# exists:
#
#   zenithara_check_source_ownership(FOLDERS <folder>... [EXEMPT <glob>...])
#
# FOLDERS are relative to the calling directory and searched recursively; a missing one is
# empty. EXEMPT globs, relative to the same directory, name sources that are deliberately built
# outside this build (each with a comment saying by what). The search is CONFIGURE_DEPENDS, so a
# source added later makes the next build configure again and fail.
function(zenithara_check_source_ownership)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "" "FOLDERS;EXEMPT")
  set(root ${CMAKE_CURRENT_SOURCE_DIR})

  # Every source of every target in this directory and the directories below it.
  set(owned)
  set(directories ${root})
  while(directories)
    list(POP_FRONT directories directory)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    list(APPEND directories ${subdirectories})
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(target_dir ${target} SOURCE_DIR)
      get_target_property(sources ${target} SOURCES)
      # A library's interface sources are compiled into every program that links it.
      get_target_property(interface_sources ${target} INTERFACE_SOURCES)
      if(interface_sources)
        list(APPEND sources ${interface_sources})
      endif()
      if(NOT sources)
        continue()
      endif()
      foreach(source IN LISTS sources)
        if(source MATCHES "\\$<")
          continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${target_dir} NORMALIZE OUTPUT_VARIABLE path)
        list(APPEND owned ${path})
      endforeach()
    endforeach()
  endwhile()

  set(exempt)
  foreach(pattern IN LISTS ARG_EXEMPT)
    file(GLOB matches ${root}/${pattern})
    list(APPEND exempt ${matches})
  endforeach()

  set(orphans)
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS LIST_DIRECTORIES false ${root}/${folder}/*.cpp ${root}/${folder}/*.c)
    foreach(path IN LISTS found)
      if(NOT path IN_LIST owned AND NOT path IN_LIST exempt)
        cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${root})
        list(APPEND orphans ${path})
      endif()
    endforeach()
  endforeach()

  if(orphans)
    list(SORT orphans)
    list(JOIN orphans "\n  " listed)
    message(FATAL_ERROR "These sources belong to no target, so they would never be built:\n  ${listed}\n"
      "Add each to a target (a folder is built only when an add_subdirectory line names it), or, "
      "if it is built outside CMake on purpose, to the exemption list of "
      "zenithara_check_source_ownership with a comment saying what builds it.")
  endif()
endfunction()
