# Writes a small engine of four folders (low, mid, high, top, in that order) whose includes all
# point down, and checks that the include-graph check passes it, then fails it, naming the fault, for a
# cycle, an upward include that closes none, two headers of one name and an unlisted folder; once
# each fault is undone the tree passes again. Then the same tree checked as the application is
# (include lines with angle brackets count, and a file may include only so many screen headers
# of other folders): a cycle made with angle brackets and a file that knows too many screens fail.
#   cmake -DMODULES=<cmake folder> -DWORK=<scratch folder> -P EngineIncludeGraphTest.cmake
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/folders.txt "# bottom up\nlow Engine\nmid Engine\nhigh Other\ntop Other\n")
file(WRITE ${WORK}/low/Low.h "#pragma once\n")
file(WRITE ${WORK}/low/Low.cpp "#include \"Low.h\"\n")
file(WRITE ${WORK}/mid/Mid.h "#pragma once\n#include \"Low.h\"\n")
file(WRITE ${WORK}/high/High.h "#pragma once\n")
file(WRITE ${WORK}/top/Top.h "#pragma once\n")
file(WRITE ${WORK}/high/High.cpp "#include \"High.h\"\n\n#include \"Mid.h\"\n#include <vector>\n")

set(CHECK_OPTIONS)
include(${CMAKE_CURRENT_LIST_DIR}/IncludeGraphCheck.cmake)

expect_pass("the layered tree")

# A cycle low -> high -> mid -> low, named with the include line of each step.
expect_failure(low/Low.cpp "#include \"Low.h\"\n// the chart\n#include \"High.h\"\n"
  "Include cycle between engine folders: low -> high -> mid -> low"
  "low/Low.cpp:3: #include \"High.h\""
  "high/High.cpp:3: #include \"Mid.h\""
  "mid/Mid.h:2: #include \"Low.h\"")
# An upward include that closes no cycle yet.
expect_failure(low/Extra.cpp "#include \"../top/Top.h\"\n"
  "Upward include: low includes top"
  "low/Extra.cpp:1: #include \"../top/Top.h\"")
expect_failure(high/Low.h "#pragma once\n" "Two headers are named Low.h" "high/Low.h and low/Low.h")
expect_failure(stray/Stray.cpp "int stray;\n" "missing from" "stray")

# The application's form of the check.
set(CHECK_OPTIONS -DNAME=application -DANGLE_INCLUDES=ON "-DSCREEN_PATTERN=Screen\\.h$" -DSCREEN_LIMIT=2)
file(WRITE ${WORK}/mid/MapScreen.h "#pragma once\n")
file(WRITE ${WORK}/high/ListScreen.h "#pragma once\n#include <Mid.h>\n")
file(WRITE ${WORK}/high/FormScreen.h "#pragma once\n")
# A file may include any number of its own folder's screens and two of other folders'.
file(WRITE ${WORK}/high/Screens.cpp "#include <ListScreen.h>\n#include <FormScreen.h>\n#include <MapScreen.h>\n")
file(WRITE ${WORK}/top/Program.cpp "#include <ListScreen.h>\n#include \"MapScreen.h\"\n#include <vector>\n")
expect_pass("the application's tree")
expect_failure(low/Low.cpp "#include <Low.h>\n#include <ListScreen.h>\n"
  "Include cycle between application folders: low -> high -> mid -> low"
  "low/Low.cpp:2: #include <ListScreen.h>"
  "mid/Mid.h:2: #include \"Low.h\"")
expect_failure(top/Program.cpp "#include <ListScreen.h>\n#include <FormScreen.h>\n#include <MapScreen.h>\n"
  "top/Program.cpp includes 3 screen headers of other folders (at most 2): ListScreen.h, FormScreen.h, MapScreen.h")
