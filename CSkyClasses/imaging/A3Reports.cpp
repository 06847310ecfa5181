// The solver's log entries and its image and object reports.
#include "A3Reports.h"

#include <cmath>
#include <cstdarg>

#include "A3Image.h"
#include "Calendars.h"
#include "SkyMath.h"

namespace {

// The start of the log clock, in days.
double gLogStart = CurrentJulianDate();

// Decides which lines a report prints: an item that is NaN or infinite counts as unknown and is
// left out.
bool Finite(double v) { return std::isfinite(v); }

}  // namespace

// The elapsed time counts from the last restart of the clock, not from the previous entry, and all
// images share that clock: a call without a format for one image also sets back the times printed
// for the others.
void A3Log(const A3Image* image, const char* format, ...)
{
    const double now = CurrentJulianDate();
    // An image without a log file does not fall back to standard output. Its stream is null, so
    // the call below only restarts the clock.
    FILE* stream = image ? image->logFile : stdout;
    if (!format || !stream) {
        gLogStart = now;
        return;
    }
    // The clock runs in days, hence the 86400: a difference of 0.00001 day prints as 0.864 sec.
    std::fprintf(stream, "[%.3f sec]: ", (now - gLogStart) * 86400.0);
    va_list args;
    va_start(args, format);
    std::vfprintf(stream, format, args);
    va_end(args);
    // Flushing after each entry keeps the log complete up to the last call if the process ends
    // abruptly.
    std::fflush(stream);
}

void A3WriteImageReport(const A3Image* image, FILE* stream)
{
    if (!image || !stream) return;
    std::fprintf(stream, "%-15s%s\n", "Image:", image->name);
    std::fprintf(stream, "%-15s%d\n", "Width:", image->width);
    std::fprintf(stream, "%-15s%d\n", "Height:", image->height);
    if (image->iso > 0) std::fprintf(stream, "%-15s%d\n", "ISO:", image->iso);
    if (image->exposure > 0 && Finite(image->exposure))
        std::fprintf(stream, "%-15s%.1f\n", "Exposure:", double(image->exposure));
    if (Finite(image->julianDate)) {
        int32_t year;
        int16_t month, hour, minute;
        double day, second;
        JulianDateToCalendar(&year, &month, &day, &hour, &minute, &second, kCalendarGregorian, image->julianDate, 0);
        // "%02.0f" would print 59.7 seconds as 60. Converting again half a second later carries
        // into the minute, hour and date instead: 23:59:59.7 becomes 00:00:00.2 of the next day
        // and prints as 00:00:00. The JD line still shows the unshifted date.
        if (second > 59.5)
            JulianDateToCalendar(&year, &month, &day, &hour, &minute, &second, kCalendarGregorian,
                                 image->julianDate + 0.5 / 86400.0, 0);
        std::fprintf(stream, "%-15s%.6f\n", "JD:", image->julianDate);
        // The day is a floating-point number and "%.0f" rounds to the nearest whole one: without
        // the floor, day 14.75 would print as 15.
        std::fprintf(stream, "%-15s%d/%02hd/%02.0f\n", "Date:", year, month, std::floor(day));
        std::fprintf(stream, "%-15s%02hd:%02hd:%02.0f UTC\n", "Time:", hour, minute, second);
    }
    if (Finite(image->longitude)) std::fprintf(stream, "%-15s%+.4f°\n", "Longitude:", image->longitude * kRadToDeg);
    if (Finite(image->latitude)) std::fprintf(stream, "%-15s%+.4f°\n", "Latitude:", image->latitude * kRadToDeg);
    short units, minutes;
    double seconds;
    char sign;
    if (Finite(image->centerRA)) {
        DecimalToSexagesimal(image->centerRA * kRadToHour, &units, &minutes, &seconds, &sign);
        std::fprintf(stream, "%-15s%02hdh %02hdm %04.1fs\n", "RA:", units, minutes, seconds);
    }
    if (Finite(image->centerDec)) {
        // The sign is printed from its own character because the whole degrees cannot carry it:
        // -0.5° has 0 units and 30 minutes, and would otherwise lose its minus.
        DecimalToSexagesimal(image->centerDec * kRadToDeg, &units, &minutes, &seconds, &sign);
        std::fprintf(stream, "%-15s%c%02hd° %02hd' %02.0f\"\n", "Dec:", sign, units, minutes, seconds);
    }
    if (Finite(image->positionAngle)) std::fprintf(stream, "%-15s%.1f°\n", "PA:", image->positionAngle * kRadToDeg);
    if (image->scale > 0 && Finite(image->scale)) {
        // The scale is kept in radians per pixel: 0.001 prints as 206.3"/pix.
        std::fprintf(stream, "%-15s%.1f\"/pix\n", "Scale:", image->scale * kRadToArcsec);
        std::fprintf(stream, "%-15s%.1f° x %.1f°\n", "Field:", A3FieldAngle(image->scale, image->width) * kRadToDeg,
                     A3FieldAngle(image->scale, image->height) * kRadToDeg);
    }
    // The horizon position needs the date and the place as well as the centre. The centre's unit
    // vector is precessed first and turned to the horizon second; the two rotations cannot change
    // places.
    if (Finite(image->centerRA) && Finite(image->centerDec) && Finite(image->julianDate) && Finite(image->longitude) &&
        Finite(image->latitude)) {
        Vector3 v;
        SphericalToCartesian(&v, image->centerRA, image->centerDec, 1.0);
        MatrixTransform(&image->precessionMatrix, &v);
        MatrixTransform(&image->horizonMatrix, &v);
        double azimuth, altitude;
        CartesianToSpherical(&v, &azimuth, &altitude, nullptr);
        std::fprintf(stream, "%-15s%.4f°\n", "Azimuth:", azimuth * kRadToDeg);
        std::fprintf(stream, "%-15s%+.4f°\n", "Altitude:", altitude * kRadToDeg);
    }
}

void A3WriteObjectTable(const A3Image* image, bool matchedOnly, FILE* stream)
{
    if (!image || !stream) return;
    std::fprintf(stream, "%3s  %6s  %6s  %4s  %4s  %5s  %7s  %5s  %5s  %3s  %5s  %10s  %9s  %5s  %s\n", "Obj", "X", "Y",
                 "Maj", "Min", "Peak", "Flux", "Back", "Noise", "Ref", "Err", "RA", "Dec", "Mag", "Name");
    for (int k = 0; k < image->objectCount; k++) {
        const A3Object& o = image->objects[k];
        const A3Reference* ref = o.reference;
        if (matchedOnly && !ref) continue;
        // Objects are numbered from 1 by their place in the whole list, so a table of matched
        // objects only has gaps in its numbers. The row is left open here for the reference's
        // columns, and an object without one ends it at once.
        std::fprintf(stream, "%3d  %6.1f  %6.1f  %4.1f  %4.1f  %5.1f  %7.1f  %5.1f  %5.1f  ", k + 1, double(o.x),
                     double(o.y), double(o.majorAxis), double(o.minorAxis), double(o.peak), double(o.flux),
                     double(o.background), double(o.noise));
        if (!ref) {
            std::fprintf(stream, "\n");
            continue;
        }
        short raH, raM, decD, decM;
        double raS, decS;
        char raSign, decSign;
        DecimalToSexagesimal(ref->ra * kRadToHour, &raH, &raM, &raS, &raSign);
        DecimalToSexagesimal(ref->dec * kRadToDeg, &decD, &decM, &decS, &decSign);
        // The reference number comes from pointer subtraction, so the match must point into this
        // image's own reference array. The match error is in radians and printed in degrees: 0.001
        // prints as 0.06.
        std::fprintf(stream, "%3ld  %5.2f  %02hd %02hd %04.1f  %c%02hd %02hd %02.0f  %5.2f  %s\n",
                     long(ref - image->references) + 1, double(o.matchError) * kRadToDeg, raH, raM, raS, decSign, decD,
                     decM, decS, double(ref->magnitude), ref->name);
    }
}
