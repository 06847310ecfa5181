# Precompiled headers for the targets of the tree. Most of a build's time goes into parsing the
# same large headers again in every source: the standard library, nlohmann-json, Qt's widgets and
# GoogleTest. Each target of at least a few C++ sources gets one precompiled header made of the
# sets below that the target can reach through what it links, so a source pays for them once per
# target instead of once per file. A source that must not see them sets the source property
# SKIP_PRECOMPILE_HEADERS.
#
# ZENITHARA_PCH=OFF turns them off (a build that checks each file's own includes, for instance).

option(ZENITHARA_PCH "Precompile the heavy headers of each target" ON)

set(ZENITHARA_PCH_STANDARD
    <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <deque>
    <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string>
    <string_view> <thread> <unordered_map> <utility> <vector>)
set(ZENITHARA_PCH_JSON <nlohmann/json.hpp>)
set(ZENITHARA_PCH_QT_CORE <QCoreApplication> <QObject> <QPointer> <QString> <QStringList> <QTimer> <QUrl>)
set(ZENITHARA_PCH_QT_WIDGETS
    <QAction> <QApplication> <QColor> <QDialog> <QHBoxLayout> <QImage> <QKeyEvent> <QLabel> <QLineEdit>
    <QMenu> <QMouseEvent> <QPainter> <QPainterPath> <QPushButton> <QToolButton> <QVBoxLayout> <QWidget>)
set(ZENITHARA_PCH_QT_TEST <QTest>)
set(ZENITHARA_PCH_GTEST <gtest/gtest.h>)

# The names of every target that folder dir and the folders below it define.
function(_zenithara_pch_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subfolders})
    _zenithara_pch_targets(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every library whose headers target sees: what it links itself, and what those link publicly,
# through the project's own targets (names as written, so imported targets such as Qt6::Widgets
# appear by name). A library linked privately by a dependency ($<LINK_ONLY:...>) lends no headers.
function(_zenithara_pch_reach target out)
  set(seen)
  get_target_property(direct ${target} LINK_LIBRARIES)
  set(queue)
  if(direct)
    set(queue ${direct})
  endif()
  while(queue)
    list(POP_FRONT queue current)
    # $<LINK_LIBRARY:WHOLE_ARCHIVE,Name> names a target inside; other expressions are left out.
    string(REGEX REPLACE "^\\$<LINK_LIBRARY:[A-Z_]+,(.*)>$" "\\1" current "${current}")
    string(REGEX REPLACE "^::@\\([^)]*\\);?" "" current "${current}")
    if(NOT current OR current MATCHES "\\$<" OR current IN_LIST seen)
      continue()
    endif()
    # Imported targets (Qt6::Widgets, GTest::gtest) are seen only in the folder that found them:
    # their names count, but what they link is not followed.
    list(APPEND seen ${current})
    if(TARGET ${current})
      get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
      if(interface)
        list(APPEND queue ${interface})
      endif()
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Gives each C++ target under root (three C++ sources or more) its precompiled header.
function(zenithara_precompile_headers root)
  if(NOT ZENITHARA_PCH)
    return()
  endif()
  _zenithara_pch_targets(${root} targets)
  foreach(target ${targets})
    get_target_property(kind ${target} TYPE)
    if(NOT kind MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(pch_off ${target} DISABLE_PRECOMPILE_HEADERS)
    if(pch_off)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(cxx_sources 0)
    foreach(source ${sources})
      if(source MATCHES "\\.(cpp|cc|cxx)$")
        math(EXPR cxx_sources "${cxx_sources} + 1")
      endif()
    endforeach()
    if(cxx_sources LESS 3)
      continue()
    endif()
    _zenithara_pch_reach(${target} reach)
    set(headers)
    if("nlohmann_json::nlohmann_json" IN_LIST reach OR "ZenitharaCloud" IN_LIST reach
       OR "ZenitharaFoundation" IN_LIST reach)
      list(APPEND headers ${ZENITHARA_PCH_JSON})
    endif()
    set(qt_modules ${reach})
    list(FILTER qt_modules INCLUDE REGEX "^Qt6::")
    if(qt_modules)
      list(APPEND headers ${ZENITHARA_PCH_QT_CORE})
    endif()
    if("Qt6::Widgets" IN_LIST reach)
      list(APPEND headers ${ZENITHARA_PCH_QT_WIDGETS})
    endif()
    if("Qt6::Test" IN_LIST reach)
      list(APPEND headers ${ZENITHARA_PCH_QT_TEST})
    endif()
    if("GTest::gtest" IN_LIST reach OR "GTest::gtest_main" IN_LIST reach OR "GTest::gmock" IN_LIST reach)
      list(APPEND headers ${ZENITHARA_PCH_GTEST})
    endif()
    # The standard library alone does not pay: loading a precompiled header costs about what
    # parsing those headers does.
    if(NOT headers)
      continue()
    endif()
    list(PREPEND headers ${ZENITHARA_PCH_STANDARD})
    # C sources of a mixed target go without: the headers are C++.
    set(cxx_headers)
    foreach(header ${headers})
      list(APPEND cxx_headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
    endforeach()
    target_precompile_headers(${target} PRIVATE ${cxx_headers})
  endforeach()
endfunction()
