/*
 * Routes log lines to a replaceable sink or to the default outputs, and fills text templates for
 * them. One mutex guards both the sink's replacement and its use.
 */
#include "CloudLog.h"

#include "DebugLog.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace app {

namespace {

std::mutex sinkMutex;
std::function<void(const std::string&)>& sink()
{
    static std::function<void(const std::string&)> s;
    return s;
}

}  // namespace

void CloudLog(const std::string& line)
{
    // The lock is held while the sink runs, so lines arrive one at a time. A sink must not log or
    // replace the sink itself, as the mutex is not recursive.
    std::lock_guard lock(sinkMutex);
    if (sink())
        sink()(line);
    else if (line.rfind("ERROR", 0) == 0 || line.rfind("FAILURE", 0) == 0)
        std::fprintf(stderr, "%s\n", line.c_str());
    else
        DebugLogLine(line);
}

void SetCloudLogSink(std::function<void(const std::string&)> newSink)
{
    std::lock_guard lock(sinkMutex);
    sink() = std::move(newSink);
}

// Works in one pass, so a "%@" inside an inserted text is not filled again. "%@ of %d" with the
// single text "3" gives "3 of %d".
std::string FormatCloudText(const std::string& format, std::initializer_list<std::string> args)
{
    std::vector<std::string> values(args);
    size_t next = 0;
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        size_t length = 0;
        if (format[i + 1] == '@' || format[i + 1] == 'd' || format[i + 1] == 'i')
            length = 2;
        else if (format[i + 1] == 'l' && i + 2 < format.size() && (format[i + 2] == 'd' || format[i + 2] == 'i'))
            length = 3;
        if (length == 0 || next >= values.size()) {
            out += format[i];
            continue;
        }
        out += values[next++];
        // The loop's own increment skips the last character: for "%ld" the length is 3 and 2 is
        // added here.
        i += length - 1;
    }
    return out;
}

}  // namespace app
