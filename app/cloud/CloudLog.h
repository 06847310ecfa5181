// Diagnostic lines of the user cloud ("SUCCESS - ", "FAILURE - ", "DATA SYNC - ", ...): given to a
// sink that tests install, or else written to standard error, failures ("ERROR", "FAILURE - ")
// always and every other line only as a debug line (DebugLog.h). Passwords and session tokens never reach a
// line: the record layer names records and users only by their identifiers and titles.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

namespace app {

void CloudLog(const std::string& line);
// Replaces where lines go; an empty sink restores standard error.
void SetCloudLogSink(std::function<void(const std::string&)> sink);
// Fills a format's placeholders (%@, %d, %i, %ld, %li) one after the other with the texts given;
// "%%" is a percent sign. Placeholders past the texts stay as they are.
std::string FormatCloudText(const std::string& format, std::initializer_list<std::string> args);

}  // namespace app
