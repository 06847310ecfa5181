# Writes a small application folder whose sources read the chart's document and style and change
# them through the chart's setters, and checks that the check passes it; then plants each kind of
# write in place, one at a time, and checks that the check fails naming the file and line.
#   cmake -DMODULES=<cmake folder> -DWORK=<scratch folder> -P ChartStateWritesTest.cmake
file(REMOVE_RECURSE ${WORK})
set(clean [=[
#include "CSkyChart.h"
// A comment may say chart.document().showGrid = true.
void Read(const CSkyChart& chart, QWidget* field, QTextBrowser* view, kit::LineChartView* plot)
{
    const ChartDocument& d = chart.document();
    bool on = chart.document().showGrid == d.showGrid;
    float size = chart.style().planetLabelFontSize;
    field->style()->standardIcon(QStyle::SP_LineEditClearButton);
    view->document()->setBaseUrl(QUrl());
    kit::LineChartView::Style& look = plot->style();
    chart.changeDocument([](ChartDocument& d) { d.showGrid = true; });
    chart.changeStyle([](ChartStyle& s) { s.telescopeColor[0] = 1.0f; });
}
]=])
file(WRITE ${WORK}/screens/Clean.cpp "${clean}")

function(check_tree result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${MODULES}/ChartStateWrites.cmake
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

check_tree(code output)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the check failed a tree that writes through the setters:\n${output}")
endif()

set(writes
  "chart.document().showGrid = true"
  "chart->document().starScale += 0.1f"
  "chart.style().telescopeColor[1] = 0.5f"
  "chart.document().*flag = on"
  "ChartDocument& doc = chart.document()"
  "auto& look = chart.style()"
  "bool& on = chart->document().*ToggleSwitch(i)"
  "ChartStyle* style = &chart.style()"
  "std::swap(chart.document().showGrid, saved)"
  "chart->setSkyChanged(true)")
# Each statement ends with a semicolon, which a list element cannot hold.
set(semicolon ";")
foreach(write IN LISTS writes)
  file(WRITE ${WORK}/screens/Planted.h "#pragma once\ninline void Plant(CSkyChart& chart)\n{\n    ${write}${semicolon}\n}\n")
  check_tree(code output)
  if(code EQUAL 0)
    message(FATAL_ERROR "the check passed a write in place: ${write}")
  endif()
  if(NOT output MATCHES "screens/Planted.h:4:")
    message(FATAL_ERROR "the check did not name the planted line (${write}):\n${output}")
  endif()
endforeach()
file(REMOVE ${WORK}/screens/Planted.h)
check_tree(code output)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the check failed the tree once the write was gone:\n${output}")
endif()
file(REMOVE_RECURSE ${WORK})
