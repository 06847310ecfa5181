# The program has one HTTP stack: the URL session of platform/net (libcurl). This module reads
# every C++ source under the program's folders of a source tree (the application, the platform
# layer, the engine and the widget; the separate API library keeps a client of its own) and fails
# on a line of code (comments left out) that names Qt's network access manager, its requests or
# its replies, listing each one.
#
#   zenithara_check_http_stack(SOURCE <source tree>)
#
# The top CMakeLists.txt calls the check at configure time; a test runs it on the tree as it is:
#   cmake -DSOURCE=<source tree> -P HttpStack.cmake
include(${CMAKE_CURRENT_LIST_DIR}/SourceLines.cmake)

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

function(zenithara_check_http_stack)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "SOURCE" "")
  set(pattern "QNetwork(AccessManager|Reply|Request|DiskCache|CookieJar)")
  set(faults)
  foreach(folder app platform CSkyClasses ZenitharaWidget)
    file(GLOB_RECURSE sources LIST_DIRECTORIES false ${ARG_SOURCE}/${folder}/*.cpp ${ARG_SOURCE}/${folder}/*.h)
    list(SORT sources)
    foreach(source IN LISTS sources)
      # Most sources name none: only those that do are read line by line.
      file(STRINGS ${source} hits REGEX "${pattern}")
      if(NOT hits)
        continue()
      endif()
      file(READ ${source} text)
      zenithara_source_lines("${text}" lines)
      set(number 0)
      foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        string(REGEX REPLACE "//.*$" "" code "${line}")
        if(code MATCHES "${pattern}")
          file(RELATIVE_PATH shown ${ARG_SOURCE} ${source})
          string(STRIP "${line}" line)
          foreach(mark SC LB RB BS)
            string(REPLACE "<${mark}>" "." line "${line}")
          endforeach()
          list(APPEND faults "${shown}:${number}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " listed)
    message(FATAL_ERROR "The program fetches over HTTP through net::URLSession only, not Qt's network access "
                        "manager:\n  ${listed}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  zenithara_check_http_stack(SOURCE ${SOURCE})
endif()
