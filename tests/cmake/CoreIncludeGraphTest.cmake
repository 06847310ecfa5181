# Copies the application core (its sources and its folder list) and checks that the core's
# include-graph check passes the copy, then fails it, naming the cycle and the planted line, for
# each include planted where the core's subfolders once formed cycles: the chart view including
# the delegate, the settings document including the chart view, and a device service including
# the chart view's controller. Each plant is undone before the next, and the copy passes again.
#   cmake -DMODULES=<cmake folder> -DCORE=<app/core> -DWORK=<scratch folder> -P CoreIncludeGraphTest.cmake
file(REMOVE_RECURSE ${WORK})
file(COPY ${CORE}/ DESTINATION ${WORK})

set(CHECK_OPTIONS "-DNAME=application core" -DANGLE_INCLUDES=ON)
include(${CMAKE_CURRENT_LIST_DIR}/IncludeGraphCheck.cmake)

# Appends line to file and expects the failure expect_failure does.
function(expect_cycle file line)
  file(READ ${WORK}/${file} former)
  expect_failure(${file} "${former}${line}\n" ${ARGN})
endfunction()

expect_pass("the core as it stands")
expect_cycle(chartview/ChartView.cpp "#include \"ZenitharaAppDelegate.h\""
             "Include cycle between application core folders: chartview -> delegate -> chartview"
             "chartview/ChartView.cpp" "ZenitharaAppDelegate.h")
expect_cycle(documents/Settings.cpp "#include <ChartViewController.h>"
             "Include cycle between application core folders: documents -> chartview -> documents"
             "documents/Settings.cpp" "ChartViewController.h")
expect_cycle(devices/DeviceLocator.cpp "#include \"ChartViewController.h\""
             "Include cycle between application core folders: devices -> chartview -> devices"
             "devices/DeviceLocator.cpp")
