# Copies the engine, application, benchmark and platform sources into a scratch folder, where the
# angle and length constants check must pass as on the tree; then plants a degree factor of its own
# in a new application file, the C library's pi in an engine file, kilometres per AU in another
# application file, the Earth's radius in a platform file, its mean radius and a minute in days in
# engine files, and the check must fail naming each.
#   cmake -DSOURCE=<source tree> -DWORK=<scratch folder> -DPYTHON=<python3> -P AngleConstantsCheckTest.cmake
file(REMOVE_RECURSE ${WORK})
foreach(folder CSkyClasses app bench platform)
  file(COPY ${SOURCE}/${folder} DESTINATION ${WORK} FILES_MATCHING PATTERN "*.cpp" PATTERN "*.h" PATTERN "*.c")
endforeach()
set(CHECK ${PYTHON} ${SOURCE}/tools/check-angle-constants --root ${WORK})

execute_process(COMMAND ${CHECK} RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "The check fails on the copy of the tree:\n${err}")
endif()

file(WRITE ${WORK}/app/core/Planted.cpp "namespace {\nconstexpr double kDegree = 0.017453292519943295;\n}\n")
file(APPEND ${WORK}/CSkyClasses/base/EngineStrings.cpp "\nstatic const double kPlantedTurn = 2 * M_PI;\n")
file(WRITE ${WORK}/app/core/PlantedLength.cpp "namespace {\nconstexpr double kKm = 149597870.7;\n}\n")
file(WRITE ${WORK}/platform/PlantedRadius.cpp "namespace {\nconstexpr double kRadius = 6378.137;\n}\n")
file(WRITE ${WORK}/CSkyClasses/events/PlantedMeanRadius.cpp "namespace {\nconstexpr double kMean = 6371.0;\n}\n")
file(WRITE ${WORK}/CSkyClasses/events/PlantedMinute.cpp "namespace {\nconstexpr double kMinute = 0.0006944444444444445;\n}\n")
execute_process(COMMAND ${CHECK} RESULT_VARIABLE code ERROR_VARIABLE err)
if(code EQUAL 0)
  message(FATAL_ERROR "The check passes with planted definitions")
endif()
foreach(expected "app/core/Planted.cpp:2: 0.017453292519943295" "CSkyClasses/base/EngineStrings.cpp:"
                 "app/core/PlantedLength.cpp:2: 149597870.7" "platform/PlantedRadius.cpp:2: 6378.137"
                 "CSkyClasses/events/PlantedMeanRadius.cpp:2: 6371.0"
                 "CSkyClasses/events/PlantedMinute.cpp:2: 0.0006944444444444445")
  string(FIND "${err}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "The check does not name ${expected}:\n${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
