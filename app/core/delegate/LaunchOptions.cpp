/*
 * Turns the command line into a LaunchOptions value in one pass from left to right, stopping at
 * the first argument it cannot accept. Each argument is a document or URL, a bare flag, or an
 * option that takes the next argument as its value. Along the way a second list is built with file
 * paths made absolute, in a form that the vector overload of Parse can read again. A failed parse
 * leaves the fields set by earlier arguments as they are, so the result is meaningful only when
 * Parse returns true.
 */
#include "LaunchOptions.h"

#include "URL.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>

namespace app {

namespace {

// Accepts text only when the number reaches its very end; *out is left alone on failure.
bool ParseNumber(const char* text, double* out)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // strtod leaves end at the start when it read nothing and at the first unread character
    // otherwise, so "" and "12abc" both fail. It also reads "nan" and "inf"; the finite test stops
    // these here, because a NaN would pass a range check such as fabs(v) > 90.
    if (end == text || *end != '\0' || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

}  // namespace

std::optional<double> JulianDateFromISO8601(const std::string& text)
{
    int y, mo, d, h, mi;
    double s = 0;
    char tail[8] = "";
    // With seconds present this yields 6 fields, or 7 when text follows them. The width in %7s
    // leaves room for the terminator in tail.
    int n = std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%lf%7s", &y, &mo, &d, &h, &mi, &s, tail);
    if (n < 5) return std::nullopt;
    // Without seconds the first pattern stops at the missing colon and never reaches the tail. For
    // "2026-12-14T21:00Z" it returns 5, and the second scan then picks up "Z" as the tail.
    if (n == 5) {
        n = std::sscanf(text.c_str(), "%d-%d-%dT%d:%d%7s", &y, &mo, &d, &h, &mi, tail);
        s = 0;
    }
    const std::string rest = tail;
    // The seconds may run up to just below 61, which admits a leap second such as 23:59:60.
    if (!(rest.empty() || rest == "Z") || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 ||
        mi > 59 || s < 0 || s >= 61)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    // timegm reads the fields as UT whatever the machine's time zone, where mktime would apply the
    // local one. The seconds are added afterwards because tm holds whole seconds only and a
    // fraction would be lost.
    const double unix = double(timegm(&tm)) + s;
    // 2440587.5 is the Julian date of 1970-01-01T00:00 UT. For example, 1970-01-02T12:00 is 129600
    // seconds, or 1.5 days, which gives 2440589.0.
    return unix / 86400.0 + 2440587.5;
}

const char* LaunchOptions::Usage()
{
    return "usage: zenithara [options]\n"
           "  --snapshot FILE   draw one frame without a window and write it as PNG\n"
           "  --time ISO8601    the chart's time in UT, as 2026-12-14T21:00Z (default: the present)\n"
           "  --lat DEG         the observer's latitude, north positive\n"
           "  --lon DEG         the observer's longitude, east positive\n"
           "  --fov DEG         the field of view, above 0 and up to 185\n"
           "  --center RA,Dec   turn the view toward this J2000 place, in degrees (the horizon stays)\n"
           "  --size WxH        the window or frame size, 16 to 8192 each way (default 1280x800)\n"
           "  --headless        never open a window: write one frame as zenithara-sky.png\n"
           "  --action TYPE     run a quick action: Calendar, Events, Tonight or Search\n"
           "  URL or FILE       open a zenithara://, skyobject:// or skyset:// URL, or a .skyset or\n"
           "                    .skylist document\n"
           "  --help, -h        print this help\n";
}

bool LaunchOptions::Parse(const std::vector<std::string>& arguments, LaunchOptions* out, std::string* error)
{
    // The other overload starts at index 1, so a name must fill slot 0. The pointers borrow from
    // the caller's strings, which stay alive through the call.
    std::vector<const char*> argv{"zenithara"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    return Parse(int(argv.size()), argv.data(), out, error);
}

bool LaunchOptions::Parse(int argc, const char* const* argv, LaunchOptions* out, std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg.empty()) return fail("empty argument");
        if (arg[0] != '-') {
            std::string url = arg;
            // A path is resolved against the current working folder and tidied as text only:
            // "../a.skyset" given in /home/u/x becomes /home/u/a.skyset. The file need not exist
            // at this point.
            if (arg.find("://") == std::string::npos) {
                std::error_code failed;
                const std::filesystem::path absolute = std::filesystem::absolute(arg, failed);
                if (failed) return fail("bad document path: " + arg);
                url = fnd::URL::fileURL(absolute.lexically_normal().string()).string();
            }
            out->urls.push_back(url);
            out->arguments.push_back(url);
            continue;
        }
        out->arguments.push_back(arg);
        if (arg == "--headless") {
            out->headless = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            out->help = true;
            continue;
        }
        static const std::set<std::string> kWithValue = {"--action", "--snapshot", "--time",   "--lat",
                                                         "--lon",    "--fov",      "--center", "--size"};
        if (!kWithValue.contains(arg)) return fail("unknown option " + arg);
        if (i + 1 >= argc) return fail("missing value after " + arg);
        // The value is taken whatever it looks like, so "--lat -33.9" works although the value
        // begins with a dash.
        const char* value = argv[++i];
        out->arguments.push_back(value);
        double v = 0;
        if (arg == "--action") {
            out->quickActions.push_back(value);
        } else if (arg == "--snapshot") {
            out->snapshotPath = value;
        } else if (arg == "--time") {
            out->julianDate = JulianDateFromISO8601(value);
            if (!out->julianDate) return fail(std::string("bad time: ") + value);
        } else if (arg == "--lat") {
            if (!ParseNumber(value, &v) || std::fabs(v) > 90) return fail(std::string("bad latitude: ") + value);
            out->latitude = v;
        } else if (arg == "--lon") {
            if (!ParseNumber(value, &v) || std::fabs(v) > 180) return fail(std::string("bad longitude: ") + value);
            out->longitude = v;
        } else if (arg == "--fov") {
            if (!ParseNumber(value, &v) || v <= 0 || v > 185) return fail(std::string("bad field of view: ") + value);
            out->fovDegrees = v;
        } else if (arg == "--center") {
            double ra, dec;
            char extra;
            // The extra %c detects trailing text: "10,20" converts 2 fields, "10,20x" converts 3
            // and "10" only 1, so exactly 2 means a well-formed pair. Only the declination has a
            // range.
            if (std::sscanf(value, "%lf,%lf%c", &ra, &dec, &extra) != 2 || std::fabs(dec) > 90)
                return fail(std::string("bad centre: ") + value);
            out->centerRA = ra;
            out->centerDec = dec;
        } else if (arg == "--size") {
            int w, h;
            char extra;
            // The same count test as for the centre: "1280x800" gives 2, while "1280x800px" gives
            // 3 and is refused.
            if (std::sscanf(value, "%dx%d%c", &w, &h, &extra) != 2 || w < 16 || h < 16 || w > 8192 || h > 8192)
                return fail(std::string("bad size: ") + value);
            out->width = w;
            out->height = h;
        }
    }
    return true;
}

}  // namespace app
