# The application changes the chart's document and style only through the chart's setters
# (changeDocument, changeStyle and the named setters), which move the chart's revision that views
# and screens observe. This module reads every C++ source under a folder and fails on a line that
# writes a field of document() or style() in place: an assignment or increment of a field, a
# write through a pointer to member, or a reference or pointer to either taken for writing later;
# and on a line that marks the chart's sky changed by hand (setSkyChanged), which the setters do.
#
#   zenithara_check_chart_state_writes(ROOT <folder>)
#
# The top CMakeLists.txt calls the check at configure time; a test runs it on the tree as it is:
#   cmake -DROOT=<folder> -P ChartStateWrites.cmake
include(${CMAKE_CURRENT_LIST_DIR}/SourceLines.cmake)

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

function(zenithara_check_chart_state_writes)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "ROOT" "")
  file(GLOB_RECURSE sources LIST_DIRECTORIES false ${ARG_ROOT}/*.cpp ${ARG_ROOT}/*.h)
  list(SORT sources)
  set(name "[A-Za-z_][A-Za-z_0-9]*")
  set(access "(document|style)\\(\\)[ \t]*\\.[ \t]*\\*?[ \t]*${name}([.]${name}|<LB>[^<]*<RB>)*")
  set(assign "[ \t]*(=[^=]|=$|\\+=|-=|\\*=|/=|\\|=|&=|\\+\\+|--)")
  set(faults)
  foreach(source IN LISTS sources)
    # Most sources name neither: only those that do are read line by line.
    file(READ ${source} text)
    if(NOT text MATCHES "(document|style)\\(\\)|setSkyChanged")
      continue()
    endif()
    zenithara_source_lines("${text}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      # Comments say what they like.
      string(REGEX REPLACE "//.*$" "" code "${line}")
      if(NOT code MATCHES "(document|style)\\(\\)|setSkyChanged")
        continue()
      endif()
      set(fault FALSE)
      if(code MATCHES "setSkyChanged[ \t]*\\(")
        set(fault TRUE)
      elseif(code MATCHES "${access}${assign}")
        set(fault TRUE)
      elseif(code MATCHES "[A-Za-z_>][ \t]*&[ \t]*${name}[ \t]*=[^=].*(document|style)\\(\\)[ \t]*[.]"
             AND NOT code MATCHES "const[ \t]+[A-Za-z_:<>]+[ \t]*&")
        set(fault TRUE)
      # A reference to the whole document or style, by its type: other classes have a style() too.
      elseif(code MATCHES "(ChartDocument|ChartStyle|auto)[ \t]*&[ \t]*${name}[ \t]*=[^=].*(document|style)\\(\\)[ \t]*<SC>"
             AND NOT code MATCHES "const[ \t]+[A-Za-z_:<>]+[ \t]*&")
        set(fault TRUE)
      elseif(code MATCHES "=[ \t]*&[^&]*(document|style)\\(\\)")
        set(fault TRUE)
      elseif(code MATCHES "std::swap\\(.*(document|style)\\(\\)")
        set(fault TRUE)
      endif()
      if(fault)
        file(RELATIVE_PATH shown ${ARG_ROOT} ${source})
        string(STRIP "${line}" line)
        foreach(mark SC LB RB BS)
          string(REPLACE "<${mark}>" "." line "${line}")
        endforeach()
        list(APPEND faults "${shown}:${number}: ${line}")
      endif()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " listed)
    message(FATAL_ERROR "The chart's document or style is written in place, or its sky marked changed by "
                        "hand (use the chart's setters, changeDocument or changeStyle):\n  ${listed}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  zenithara_check_chart_state_writes(ROOT ${ROOT})
endif()
