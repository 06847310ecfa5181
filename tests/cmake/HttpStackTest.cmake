# Writes a small program tree that fetches through the URL session and names Qt's network access
# manager only in comments, and checks that the check passes it; then plants each kind of use, one
# at a time, and checks that the check fails naming the file and line.
#   cmake -DMODULES=<cmake folder> -DWORK=<scratch folder> -P HttpStackTest.cmake
file(REMOVE_RECURSE ${WORK})
set(clean [=[
#include <QNetworkInformation>
#include <URLSession.h>
// Tiles came through a QNetworkAccessManager once.
/* A QNetworkReply was read
   here. */
void Fetch(const std::string& url)
{
    net::URLSession::shared().get(url, [](const net::HTTPResponse&, const fnd::Error*) {});
    QNetworkInformation::loadDefaultBackend();
}
]=])
file(WRITE ${WORK}/app/screens/Clean.cpp "${clean}")
file(WRITE ${WORK}/platform/ui/Clean.h "#pragma once\n// No QNetworkRequest here.\n")

function(check_tree result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${WORK} -P ${MODULES}/HttpStack.cmake
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

check_tree(code output)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the check failed a tree that fetches through the URL session:\n${output}")
endif()

set(uses
  "#include <QNetworkAccessManager>"
  "QNetworkAccessManager* network = nullptr"
  "auto* reply = network->get(QNetworkRequest(url))"
  "void finished(QNetworkReply* reply)")
foreach(use IN LISTS uses)
  file(WRITE ${WORK}/platform/ui/Planted.h "#pragma once\n/* a\n   comment */\n${use}\n")
  check_tree(code output)
  if(code EQUAL 0)
    message(FATAL_ERROR "the check passed a use of Qt's network access manager: ${use}")
  endif()
  if(NOT output MATCHES "platform/ui/Planted.h:4:")
    message(FATAL_ERROR "the check did not name the planted line (${use}):\n${output}")
  endif()
endforeach()
file(REMOVE ${WORK}/platform/ui/Planted.h)
check_tree(code output)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the check failed the tree once the use was gone:\n${output}")
endif()
file(REMOVE_RECURSE ${WORK})
