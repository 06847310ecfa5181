# Writes a small application folder with one look-up of each limited kind in code and more of
# them in comments, and checks that the check counts three and passes at a ceiling of three (and
# one each of the profile and the settings store, at ceilings of one); then plants one more
# look-up of each kind, one at a time, and checks that the check fails naming the file and line;
# once the planted one is gone the tree passes again.
#   cmake -DMODULES=<cmake folder> -DWORK=<scratch folder> -P GlobalLookupsTest.cmake
file(REMOVE_RECURSE ${WORK})
set(clean [=[
#include "ChartViewController.h"
// A comment may name ChartViewController::currentController() and LiveChart().
/* So may a block comment: ZenitharaAppDelegate::instance(),
   CurrentChart() */
void Read(ChartModel& model)
{
    ChartViewController* controller = ChartViewController::currentController();
    ZenitharaAppDelegate* delegate = ZenitharaAppDelegate::instance();  // and CurrentChart()
    CSkyChart* chart = /* LiveChart() */ CurrentChart();
    UserProfile& profile = UserProfile::userProfile();
    QVariant v = UserDefaults::standard().value("key");
    MyCurrentChart();
}
]=])
file(WRITE ${WORK}/screens/Clean.cpp "${clean}")

function(check_tree ceiling result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -DCEILING=${ceiling} -DPROFILE_CEILING=1
                          -DSETTINGS_CEILING=1 -P ${MODULES}/GlobalLookups.cmake
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

check_tree(3 code output)
if(NOT code EQUAL 0 OR NOT output MATCHES "controller 1, delegate 1, chart 1: 3 .*user profile 1 .*settings 1")
  message(FATAL_ERROR "the check did not count the look-ups of the clean tree as three:\n${output}")
endif()
check_tree(2 code output)
if(code EQUAL 0)
  message(FATAL_ERROR "the check passed three look-ups under a ceiling of two:\n${output}")
endif()

set(lookups
  "ChartViewController::currentController()->pSkyChart()"
  "ZenitharaAppDelegate::instance()->showMessage(text)"
  "CurrentChart()->revision()"
  "if (CSkyChart* c = LiveChart()) c->revision()"
  "UserProfile::userProfile().observingStatus()"
  "fnd::UserDefaults::standard().boolForKey(key)")
set(semicolon ";")
foreach(lookup IN LISTS lookups)
  file(WRITE ${WORK}/screens/Planted.h "#pragma once\ninline void Plant()\n{\n    ${lookup}${semicolon}\n}\n")
  check_tree(3 code output)
  if(code EQUAL 0)
    message(FATAL_ERROR "the check passed a fourth look-up: ${lookup}")
  endif()
  if(NOT output MATCHES "screens/Planted.h:4")
    message(FATAL_ERROR "the check did not name the planted line (${lookup}):\n${output}")
  endif()
endforeach()
file(REMOVE ${WORK}/screens/Planted.h)
check_tree(3 code output)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the check failed the tree once the planted look-up was gone:\n${output}")
endif()
file(REMOVE_RECURSE ${WORK})
