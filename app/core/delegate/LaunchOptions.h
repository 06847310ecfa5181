// The program's command line: an optional snapshot file and the time, place, field and centre
// the chart starts with.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct LaunchOptions {
    std::string snapshotPath;  // --snapshot FILE
    std::optional<double> julianDate;  // --time ISO8601 (UT)
    std::optional<double> latitude;  // --lat degrees, north positive
    std::optional<double> longitude;  // --lon degrees, east positive
    std::optional<double> fovDegrees;  // --fov DEG
    std::optional<double> centerRA;  // --center RA,Dec in degrees (J2000)
    std::optional<double> centerDec;
    int width = 1280, height = 800;  // --size WxH
    bool headless = false;  // --headless: never open a window
    bool help = false;  // --help or -h: print the usage and start nothing
    // URLs and documents to open, in order: a URL as given, a file as its absolute file URL.
    std::vector<std::string> urls;
    std::vector<std::string> quickActions;  // --action TYPE: a quick action of the desktop file
    // The arguments with every document made absolute, as a second start hands them on (the
    // running program has another working folder).
    std::vector<std::string> arguments;

    // Parses argv; false with a message in *error for an unknown option or a bad value.
    static bool Parse(int argc, const char* const* argv, LaunchOptions* out, std::string* error);
    // The same for the arguments a second start handed over (without the program's name).
    static bool Parse(const std::vector<std::string>& arguments, LaunchOptions* out, std::string* error);
    // The command line's usage, one line per option, ending with a line break.
    static const char* Usage();
};

// "YYYY-MM-DDTHH:MM[:SS[.fff]]" with an optional "Z" (UT) as a Julian date; nothing when malformed.
std::optional<double> JulianDateFromISO8601(const std::string& text);

}  // namespace app
