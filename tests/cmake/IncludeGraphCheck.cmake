# The steps of the include-graph check's tests: check_tree runs the check on the tree at ${WORK}
# (its list ${WORK}/folders.txt, with ${CHECK_OPTIONS}); expect_pass fails the test unless the tree
# passes; expect_failure(<file> <content> <pattern>...) writes the file, expects the check to fail
# with every pattern in its message, puts the file back and expects a pass again.
function(check_tree result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -DFOLDERS_FILE=${WORK}/folders.txt ${CHECK_OPTIONS}
                          -P ${MODULES}/EngineIncludeGraph.cmake
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

function(expect_pass what)
  check_tree(code output)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${what}: the check failed a layered tree:\n${output}")
  endif()
endfunction()

# Writes file with content, expects the check to fail with every pattern in its message, then
# puts back the file's former content (or removes it) and expects a pass.
function(expect_failure file content)
  set(existed FALSE)
  if(EXISTS ${WORK}/${file})
    set(existed TRUE)
    file(READ ${WORK}/${file} former)
  endif()
  file(WRITE ${WORK}/${file} "${content}")
  check_tree(code output)
  if(code EQUAL 0)
    message(FATAL_ERROR "the check passed with ${file} written as:\n${content}")
  endif()
  foreach(pattern IN LISTS ARGN)
    string(FIND "${output}" "${pattern}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the failure for ${file} does not say \"${pattern}\":\n${output}")
    endif()
  endforeach()
  if(existed)
    file(WRITE ${WORK}/${file} "${former}")
  else()
    file(REMOVE ${WORK}/${file})
  endif()
  expect_pass("after undoing ${file}")
endfunction()

