# Screens are handed the chart model, the chart and the delegate they use; they do not look them
# up. This module counts, in every C++ source under a folder with its comments left out, the
# global look-ups of the chart's controller (ChartViewController::currentController()), of the
# application delegate (ZenitharaAppDelegate::instance()) and of the chart (CurrentChart(),
# LiveChart()), and fails when there are more than the ceiling, listing each one. It also counts
# the look-ups of the user profile (UserProfile::userProfile()) and of the settings store
# (UserDefaults::standard), which the composition root and the store's own makers keep: each has
# a ceiling of its own, so that no screen takes them up again.
#
#   zenithara_check_global_lookups(ROOT <folder> CEILING <n> PROFILE_CEILING <n> SETTINGS_CEILING <n>)
#
# The top CMakeLists.txt calls the check at configure time; a test runs it on the tree as it is:
#   cmake -DROOT=<folder> -DCEILING=<n> -DPROFILE_CEILING=<n> -DSETTINGS_CEILING=<n> -P GlobalLookups.cmake
include(${CMAKE_CURRENT_LIST_DIR}/SourceLines.cmake)

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

function(zenithara_check_global_lookups)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "ROOT;CEILING;PROFILE_CEILING;SETTINGS_CEILING" "")
  file(GLOB_RECURSE sources LIST_DIRECTORIES false ${ARG_ROOT}/*.cpp ${ARG_ROOT}/*.h)
  list(SORT sources)
  # Each kind: its name and the pattern of one look-up.
  set(kinds controller delegate chart profile settings)
  set(pattern_controller "ChartViewController::currentController\\(\\)")
  set(pattern_delegate "ZenitharaAppDelegate::instance\\(\\)")
  set(pattern_chart "(^|[^A-Za-z_0-9])(CurrentChart|LiveChart)\\(\\)")
  set(pattern_profile "UserProfile::userProfile\\(\\)")
  set(pattern_settings "UserDefaults::standard([^A-Za-z_0-9]|$)")
  set(any "currentController|AppDelegate::instance|CurrentChart|LiveChart|userProfile|UserDefaults::standard")
  foreach(kind IN LISTS kinds)
    set(count_${kind} 0)
  endforeach()
  set(listed)
  foreach(source IN LISTS sources)
    # Most sources name none: only those that do are read line by line.
    file(READ ${source} text)
    if(NOT text MATCHES "${any}")
      continue()
    endif()
    zenithara_source_lines("${text}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      # Comments say what they like.
      string(REGEX REPLACE "//.*$" "" code "${line}")
      if(NOT code MATCHES "${any}")
        continue()
      endif()
      file(RELATIVE_PATH shown ${ARG_ROOT} ${source})
      foreach(kind IN LISTS kinds)
        string(REGEX MATCHALL "${pattern_${kind}}" found "${code}")
        list(LENGTH found n)
        if(n GREATER 0)
          math(EXPR count_${kind} "${count_${kind}} + ${n}")
          if(kind MATCHES "controller|delegate|chart")
            list(APPEND listed "${shown}:${number}")
          else()
            list(APPEND listed_${kind} "${shown}:${number}")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
  math(EXPR limited "${count_controller} + ${count_delegate} + ${count_chart}")
  string(CONCAT summary "controller ${count_controller}, delegate ${count_delegate}, chart ${count_chart}: "
                "${limited} (ceiling ${ARG_CEILING}), user profile ${count_profile} (ceiling ${ARG_PROFILE_CEILING}), "
                "settings ${count_settings} (ceiling ${ARG_SETTINGS_CEILING})")
  if(limited GREATER ARG_CEILING)
    list(REMOVE_DUPLICATES listed)
    list(JOIN listed "\n  " where)
    message(FATAL_ERROR "More global look-ups of the chart's controller, the delegate or the chart than the "
                        "ceiling (hand the screen what it uses instead): ${summary}\n  ${where}")
  endif()
  foreach(kind profile settings)
    string(TOUPPER ${kind} upper)
    if(count_${kind} GREATER ARG_${upper}_CEILING)
      list(REMOVE_DUPLICATES listed_${kind})
      list(JOIN listed_${kind} "\n  " where)
      message(FATAL_ERROR "More look-ups of the ${kind} than its ceiling (hand the screen or the object "
                          "the profile or the settings store where it is made instead): ${summary}\n  ${where}")
    endif()
  endforeach()
  message(STATUS "Global look-ups in ${ARG_ROOT}: ${summary}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  zenithara_check_global_lookups(ROOT ${ROOT} CEILING ${CEILING} PROFILE_CEILING ${PROFILE_CEILING}
                                 SETTINGS_CEILING ${SETTINGS_CEILING})
endif()
