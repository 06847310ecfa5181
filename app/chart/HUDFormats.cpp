/*
 * Builds the read-out strings of the chart screen from the chart's current state or from plain
 * numbers, and keeps no state between calls. Formatters that write into a char buffer are wrapped
 * to give a QString, and the pieces are then put into a localized template. A translation can
 * change the words around the values, but the values are filled in a fixed order. The short form
 * uses fixed formats; the full form leaves the format to the chart.
 */
#include "HUDFormats.h"

#include "AngleFormats.h"
#include "CSkyChart.h"
#include "CSkyObject.h"
#include "Localized.h"
#include "Reductions.h"
#include "SkyConstants.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace app {

namespace {

// Both take radians. The signed one also writes a plus, so 0.5 radians reads "+28.6°".
QString Degrees1(double radians) { return QString::asprintf("%.1f°", radians * kRadToDegFull); }
QString SignedDegrees1(double radians) { return QString::asprintf("%+.1f°", radians * kRadToDegFull); }

// Adapts a formatter that fills a caller's buffer. The buffer starts zeroed, so a formatter that
// writes nothing gives an empty string; the output has to fit in 256 bytes with its terminator and
// is read as UTF-8.
template <typename Format>
QString Formatted(Format format)
{
    char buffer[256] = {};
    format(buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

// The format with each "%@" replaced by the next value, in order.
QString Fill(QString format, std::initializer_list<QString> values)
{
    // Each search starts again from the beginning, so a value must not itself contain "%@", or the
    // next value would land inside it. Surplus values are dropped and surplus markers stay in the
    // text.
    for (const QString& value : values) {
        const qsizetype at = format.indexOf("%@");
        if (at < 0) break;
        format.replace(at, 2, value);
    }
    return format;
}

}  // namespace

bool UseShortHUDForm(double degreesPerPixel, bool narrowWithoutBottomInset, bool portrait)
{
    // The limit is 1/60 of a degree. A 60° field across 1000 pixels gives 0.06 and the short form;
    // a 10° field gives 0.01 and the full form, unless the window is narrow and upright.
    return degreesPerPixel > 0.016666666666666666 || (narrowWithoutBottomInset && portrait);
}

QString CenterCoordsText(const CSkyChart& chart, bool shortForm)
{
    int system = 0;
    double lon = 0, lat = 0;
    chart.mechanics().getDisplayCenter(&system, &lon, &lat);
    QString first, second;
    switch (system) {
    case 1:
        if (shortForm) {
            first = Formatted([&](char* b, size_t n) { FormatHours(kAngleDecimalMinutes, b, n, lon); });
            second =
                Formatted([&](char* b, size_t n) { FormatDegrees2(kAngleDecimalMinutes | kAngleSign, b, n, lat); });
        } else {
            first = Formatted([&](char* b, size_t n) { chart.mechanics().formatRA(b, n, lon); });
            second = Formatted([&](char* b, size_t n) { chart.mechanics().formatDec(b, n, lat); });
        }
        return Fill(Localized("RA %@ Dec %@"), {first, second});
    case 2: {
        // Changed before the form is chosen, so both forms show the same refracted altitude.
        if (chart.mechanics().refractionOn()) lat += Refraction(1, lat, 1010, 10);
        // The name is owned here and released with free on return. A null name is filled in as an
        // empty string, which keeps the two angles at their own markers.
        std::unique_ptr<char, decltype(&std::free)> compass(CompassPointName(true, lon), &std::free);
        if (shortForm) {
            first = Degrees1(lon);
            second = SignedDegrees1(lat);
        } else {
            first = Formatted([&](char* b, size_t n) { chart.mechanics().formatAz(b, n, lon); });
            second = Formatted([&](char* b, size_t n) { chart.mechanics().formatAlt(b, n, lat); });
        }
        return Fill(Localized("%@ %@ Alt %@"), {compass ? QString::fromUtf8(compass.get()) : QString(), first, second});
    }
    case 3:
    case 4:
    case 5: {
        // System 5 has no name, yet an empty value still has to take the first marker, or the
        // longitude would land in the name's place.
        const QString name = system == 3 ? Localized("Ecliptic") : system == 4 ? Localized("Galactic") : QString();
        if (shortForm) {
            first = Degrees1(lon);
            second = SignedDegrees1(lat);
        } else if (system == 3) {
            first = Formatted([&](char* b, size_t n) { chart.mechanics().formatEclipticLon(b, n, lon); });
            second = Formatted([&](char* b, size_t n) { chart.mechanics().formatEclipticLat(b, n, lat); });
        } else if (system == 4) {
            first = Formatted([&](char* b, size_t n) { chart.mechanics().formatGalacticLon(b, n, lon); });
            second = Formatted([&](char* b, size_t n) { chart.mechanics().formatGalacticLat(b, n, lat); });
        } else {
            first = Formatted([&](char* b, size_t n) { chart.mechanics().formatLon(b, n, lon); });
            second = Formatted([&](char* b, size_t n) { chart.mechanics().formatLat(b, n, lat); });
        }
        return Fill(Localized("%@ Lon %@ Lat %@"), {name, first, second});
    }
    default: return {};
    }
}

QString FieldOfViewText(float widthDegrees, float heightDegrees)
{
    // One side of a degree or more puts both in degrees, so the two numbers share a unit: 1.5 by
    // 0.5 stays in degrees, while 0.5 by 0.25 reads "30.0' x 15.0'".
    if (widthDegrees >= 1.0f || heightDegrees >= 1.0f)
        return QString::asprintf("%4.1f° x %4.1f°", widthDegrees, heightDegrees);
    return QString::asprintf("%4.1f' x %4.1f'", widthDegrees * 60.0f, heightDegrees * 60.0f);
}

QString LocationText(const CSkyChart& chart, const std::string& locationName, bool wide)
{
    QString name =
        locationName == "Current Location" ? Localized("Current Location") : QString::fromStdString(locationName);
    if (!chart.mechanics().observerIsOnEarth() && chart.mechanics().homeObject())
        name = QString::fromUtf8(chart.mechanics().homeObject()->getNameText());
    // A place named by its coordinates (as a command line's place is) is not given them twice.
    static const QRegularExpression kCoordinatesName(R"(^\d+(\.\d+)?° [NS], \d+(\.\d+)?° [EW]$)");
    // A name such as "41.5° N, 71.25° W" matches and is returned alone, even on a wide window.
    if (!wide || kCoordinatesName.match(name).hasMatch()) return name;
    const QString lat = Formatted([&](char* b, size_t n) {
        // Only the sexagesimal flag is cleared; the other flags of the chart's latitude format
        // carry over.
        FormatDegrees2(chart.mechanics().latFormat() & ~kAngleSexagesimal, b, n, chart.mechanics().latitude());
    });
    // A place's longitude is east or west of Greenwich, never a circular 0 to 360 degrees.
    const QString lon = Formatted([&](char* b, size_t n) {
        FormatDegrees3((chart.mechanics().lonFormat() & ~kAngleSexagesimal) | kAngleDirection, b, n,
                       chart.mechanics().longitude());
    });
    return Fill("%@  %@ %@", {name, lat, lon});
}

}  // namespace app
