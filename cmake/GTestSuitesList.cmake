# Read by CTest (see GTestSuites.cmake) with the suites_* settings of one test program: lists the
# program's cases when the program, the settings or the folder's test properties are newer than the
# list made before, groups them into one test per suite and adds the tests.

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

# GoogleTest's output and the property file hold names with "[", "]" and possibly ";", which CMake's
# lists would take as brackets and separators: they travel as placeholders until written out.
function(zenithara_suites_lines text out)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(zenithara_suites_text value out)
  string(REPLACE "<semicolon>" ";" value "${value}")
  string(REPLACE "<open>" "[" value "${value}")
  string(REPLACE "<close>" "]" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(zenithara_suites_write)
  set(arguments --gtest_list_tests)
  if(suites_filter)
    list(APPEND arguments "--gtest_filter=${suites_filter}")
  endif()
  execute_process(COMMAND "${suites_executable}" ${arguments}
                  WORKING_DIRECTORY "${suites_working_directory}"
                  TIMEOUT ${suites_discovery_timeout}
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(WARNING "${suites_target}: --gtest_list_tests failed (${result}): ${errors}")
    set(listing "")
    set(failed TRUE)
  endif()

  # The cases the folder names in zenithara_test_properties.
  set(named "")
  if(EXISTS "${suites_properties_file}")
    file(READ "${suites_properties_file}" content)
    zenithara_suites_lines("${content}" lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "^set_tests_properties\\(<open>==<open>(.*)<close>==<close> PROPERTIES")
        list(APPEND named "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endif()

  # "Suite." lines, each followed by its cases, indented, a value-parameterized one with
  # "  # GetParam() = <value>", which is part of the case's CTest name.
  zenithara_suites_lines("${listing}" lines)
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.(  #.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(cases_${suite} "")
    elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)(  #.*)?$")
      list(APPEND cases_${suite} "${CMAKE_MATCH_1}")
      set(comment_${suite}.${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endif()
  endforeach()

  set(each_skipped [=["\\[  SKIPPED \\]"]=])
  # Every case skipped: none passed and the list of skipped cases ends the output (a failed case
  # is listed after them, so a suite with failures never matches).
  set(all_skipped
      [=["\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n(\\[  SKIPPED \\] [^\n]*\n)*$"]=])
  set(script "")
  set(alone "")
  foreach(suite IN LISTS suites)
    set(grouped "")
    foreach(case IN LISTS cases_${suite})
      set(name "${suite}.${case}${comment_${suite}.${case}}")
      if(suites_each_case OR suite IN_LIST suites_apart OR name IN_LIST named)
        list(APPEND alone "${suite}.${case}")
      else()
        list(APPEND grouped "${case}")
      endif()
    endforeach()
    list(LENGTH grouped count)
    if(count EQUAL 1)
      list(APPEND alone "${suite}.${grouped}")
    elseif(count GREATER 1)
      list(JOIN grouped ":${suite}." filter)
      set(timeout "")
      if(suites_case_timeout)
        math(EXPR total "${suites_case_timeout} * ${count}")
        set(timeout " TIMEOUT ${total}")
      endif()
      # CTest starts the tests of highest COST first, and a fresh build has no times of an earlier
      # run: a suite counts half a second a case (a long case has a COST of its own, in seconds).
      if(NOT suites_properties MATCHES " COST ")
        math(EXPR cost "${count} / 2")
        string(APPEND timeout " COST ${cost}")
      endif()
      string(APPEND script
             "add_test([==[${suite}.*]==] [==[${suites_executable}]==] [==[--gtest_filter=${suite}.${filter}]==])\n"
             "set_tests_properties([==[${suite}.*]==] PROPERTIES WORKING_DIRECTORY [==[${suites_working_directory}]==]"
             " SKIP_REGULAR_EXPRESSION ${all_skipped}${timeout}${suites_properties})\n")
    endif()
  endforeach()
  foreach(case IN LISTS alone)
    set(name "${case}${comment_${case}}")
    set(timeout "")
    if(suites_case_timeout)
      set(timeout " TIMEOUT ${suites_case_timeout}")
    endif()
    string(APPEND script
           "add_test([==[${name}]==] [==[${suites_executable}]==] [==[--gtest_filter=${case}]==])\n"
           "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${suites_working_directory}]==]"
           " SKIP_REGULAR_EXPRESSION ${each_skipped}${timeout}${suites_properties})\n")
  endforeach()
  if(failed)
    # Listed again next time; meanwhile the program fails as one test.
    file(REMOVE "${suites_list}")
    return()
  endif()
  zenithara_suites_text("${script}" script)
  # Written aside and moved into place, so that a CTest started at the same time reads a whole list.
  string(RANDOM LENGTH 8 token)
  file(WRITE "${suites_list}.${token}" "${script}")
  file(RENAME "${suites_list}.${token}" "${suites_list}")
endfunction()

function(zenithara_suites_add)
  if(NOT EXISTS "${suites_executable}")
    add_test("${suites_target}_NOT_BUILT" "${suites_target}_NOT_BUILT")
    return()
  endif()
  if(NOT EXISTS "${suites_list}" OR "${suites_executable}" IS_NEWER_THAN "${suites_list}"
     OR "${suites_settings}" IS_NEWER_THAN "${suites_list}" OR "${suites_properties_file}" IS_NEWER_THAN "${suites_list}"
     OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${suites_list}")
    zenithara_suites_write()
  endif()
  if(EXISTS "${suites_list}")
    include("${suites_list}")
  else()
    add_test("${suites_target}_NOT_LISTED" "${suites_target}_NOT_LISTED")
  endif()
endfunction()

zenithara_suites_add()
cmake_policy(POP)
