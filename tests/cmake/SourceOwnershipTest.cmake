# Writes a small project that uses the source-ownership check: a library in the top folder, a
# program in a subfolder added by add_subdirectory, a file built outside CMake on the exemption
# list, and one orphaned source in a folder nothing adds. Configuring must fail and name the
# orphan alone; once the orphan is gone the same project configures.
#   cmake -DMODULES=<cmake folder> -DWORK=<scratch folder> -DGENERATOR=<generator> -P SourceOwnershipTest.cmake
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/src/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.25)
project(Fixture LANGUAGES CXX)
list(APPEND CMAKE_MODULE_PATH ${MODULES})
include(SourceOwnership)
add_library(core STATIC lib/Core.cpp)
add_subdirectory(tools/listed)
zenithara_check_source_ownership(FOLDERS lib tools EXEMPT tools/outside/*Fuzzer.cpp)
]=])
file(WRITE ${WORK}/src/tools/listed/CMakeLists.txt "add_executable(listed Main.cpp)\n")
file(WRITE ${WORK}/src/lib/Core.cpp "int Core() { return 1; }\n")
file(WRITE ${WORK}/src/tools/listed/Main.cpp "int main() { return 0; }\n")
file(WRITE ${WORK}/src/tools/outside/CatalogueFuzzer.cpp "int Fuzz() { return 0; }\n")
file(WRITE ${WORK}/src/tools/forgotten/Orphan.cpp "int Orphan() { return 0; }\n")

function(configure_fixture result output)
  file(REMOVE_RECURSE ${WORK}/build)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/src -B ${WORK}/build -G ${GENERATOR} -DMODULES=${MODULES}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

configure_fixture(code output)
if(code EQUAL 0)
  message(FATAL_ERROR "configure passed with an orphaned source:\n${output}")
endif()
if(NOT output MATCHES "belong to no target" OR NOT output MATCHES "tools/forgotten/Orphan.cpp")
  message(FATAL_ERROR "configure failed without naming the orphan:\n${output}")
endif()
foreach(owned lib/Core.cpp tools/listed/Main.cpp tools/outside/CatalogueFuzzer.cpp)
  if(output MATCHES "${owned}")
    message(FATAL_ERROR "${owned} was reported although a target or the exemption list holds it:\n${output}")
  endif()
endforeach()

file(REMOVE ${WORK}/src/tools/forgotten/Orphan.cpp)
configure_fixture(code output)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "configure failed without an orphan:\n${output}")
endif()
