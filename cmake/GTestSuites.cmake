# zenithara_gtest_suites(<target> [TEST_FILTER <filter>] [DISCOVERY_TIMEOUT <seconds>] [EACH_CASE]
#                        [APART <suite> ...] [PROPERTIES <name> <value> ...])
#
# The GoogleTest program's cases as CTest tests, one test per test suite: "<Suite>.*" runs the
# suite's cases one after the other in one process. Starting a test process that loads Qt, Mesa
# and the engine costs more processor time than most cases take, and on a loaded machine far more
# (the processes' start-up scales badly with the processes started side by side), so one process
# per case made most of the test run's time. A case named in the folder's
# zenithara_test_properties (a long one that should start first, say) keeps a test of its own,
# named as the case; so does a suite of one case. EACH_CASE keeps every case on its own (tests that
# need a process of their own each, or take a resource lock each); APART does so for the named
# suites only (their cases leave state in the process that the next case trips over).
#
# TEST_FILTER selects the cases as GoogleTest's --gtest_filter does; PROPERTIES apply to every test
# made. TIMEOUT among them is each case's: a suite's test gets it times its count of cases.
#
# The cases are listed when CTest reads the tests (the program is asked with --gtest_list_tests),
# again only after the program, these settings or the folder's test properties changed. A suite's
# test reports itself skipped when every case of it skipped, and passes when some passed and the
# others skipped.
set(ZENITHARA_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/GTestSuitesList.cmake)

function(zenithara_gtest_suites target)
  cmake_parse_arguments(arg "EACH_CASE" "TEST_FILTER;DISCOVERY_TIMEOUT" "APART;PROPERTIES" ${ARGN})
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 60)
  endif()
  # Name and value pairs; values that follow a value of their property (the variables of an
  # ENVIRONMENT given as "A=1;B=2", which CMake splits into two arguments) join it as one list.
  set(properties "")
  set(case_timeout "")
  set(name "")
  set(values "")
  foreach(item IN LISTS arg_PROPERTIES ITEMS ZENITHARA_SUITES_END)
    if((item MATCHES "^[A-Z_]+$" AND NOT values STREQUAL "" ) OR item STREQUAL "ZENITHARA_SUITES_END")
      if(name STREQUAL "TIMEOUT")
        set(case_timeout ${values})
      elseif(name)
        string(APPEND properties " ${name} [=[${values}]=]")
      endif()
      set(name ${item})
      set(values "")
    elseif(NOT name)
      set(name ${item})
    elseif(values STREQUAL "")
      set(values "${item}")
    else()
      string(APPEND values ";${item}")
    endif()
  endforeach()

  get_property(calls DIRECTORY PROPERTY ZENITHARA_GTEST_SUITES_CALLS)
  list(LENGTH calls call)
  set_property(DIRECTORY APPEND PROPERTY ZENITHARA_GTEST_SUITES_CALLS ${target})
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_${call})
  # zenithara_test_properties writes this file when the folder names a test; it exists either way
  # so that the list can be checked against it.
  set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/zenithara_test_properties.cmake)
  if(NOT EXISTS ${properties_file})
    file(WRITE ${properties_file} "")
  endif()
  string(CONFIGURE [===[
set(suites_executable [==[$<TARGET_FILE:@target@>]==])
set(suites_target [==[@target@]==])
set(suites_filter [==[@arg_TEST_FILTER@]==])
set(suites_discovery_timeout @arg_DISCOVERY_TIMEOUT@)
set(suites_each_case @arg_EACH_CASE@)
set(suites_apart [==[@arg_APART@]==])
set(suites_case_timeout [==[@case_timeout@]==])
set(suites_properties [==[@properties@]==])
set(suites_working_directory [==[@CMAKE_CURRENT_BINARY_DIR@]==])
set(suites_properties_file [==[@properties_file@]==])
set(suites_list [==[@base@_tests.cmake]==])
set(suites_settings [==[@base@_settings.cmake]==])
include([==[@ZENITHARA_GTEST_SUITES_SCRIPT@]==])
]===] settings @ONLY)
  file(GENERATE OUTPUT ${base}_settings.cmake CONTENT "${settings}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_settings.cmake)
endfunction()
