# zenithara_targets_under(<folder> <variable>): the names of every target that the folder and the
# folders below it define.
function(zenithara_targets_under dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subfolders})
    zenithara_targets_under(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# zenithara_compile_options_under(<folder> <option>...): the options added to the compiled targets
# (libraries and programs) of the folder and the folders below it.
function(zenithara_compile_options_under dir)
  zenithara_targets_under(${dir} targets)
  foreach(target ${targets})
    get_target_property(kind ${target} TYPE)
    if(kind MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_compile_options(${target} PRIVATE ${ARGN})
    endif()
  endforeach()
endfunction()
