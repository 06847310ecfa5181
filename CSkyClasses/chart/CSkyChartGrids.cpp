// Coordinate grids of the four sky systems, labelled where their lines leave the view, with a
// spacing that follows the field; the reference great circles, the poles, the equinox and
// solstice points, the meridian and the compass points on the horizon.
#include "AngleFormats.h"
#include "CSkyChart.h"
#include "EngineBridge.h"
#include "EngineStrings.h"
#include "LowPrecision.h"
#include "Reductions.h"
#include "SkyConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Turns lines of constant longitude or latitude, great circles and single points of a sky system
// into strokes and labels on the chart. Points start as angles or unit vectors in their own
// system, are converted to the fundamental system, and are then projected. Each drawing routine
// first saves the chart's line state through a scoped object, then sets colour and font, builds
// its paths and strokes them. Lines are laid out in whole arc seconds, so that they fall on exact
// multiples of the spacing, and become radians only when a point is made.
constexpr long kCircle = 1296000;  // arc seconds
constexpr long kPole = 324000;
constexpr double kArcsec = kPiFull / 648000;
// The same conditions go into each Refraction call here, so the horizon line and the ends of the
// meridian shift by equal amounts and still meet.
constexpr double kPressure = 1010.0;
constexpr double kTemperature = 10.0;
constexpr double kFortyFiveDegrees = 45.0 * kDegToRad;

// Format flag bits of a coordinate kind.
constexpr int32_t kFormatSeconds = 1;  // degrees-minutes-seconds or hours-minutes-seconds
constexpr int32_t kFormatMinutes = 2;  // degrees-minutes (without the seconds bit)

struct Step {
    double below;  // arc seconds
    long spacing;
};

// Meridian spacing by longitude half-width: equatorial (time-friendly) and the others.
constexpr double kLongitudeLimits[] = {3, 6, 15, 30, 90, 180, 360, 900, 1800, 5400, 10800, 21600, 54000, 108000};
// Holds one more entry than the limits: the last serves widths beyond them all. The larger values
// are round in time, such as 54000 for one hour and 18000 for 20 minutes.
constexpr long kEquatorialSpacing[] = {1, 2, 5, 15, 30, 75, 150, 300, 900, 1800, 4500, 9000, 18000, 54000, 108000};
constexpr long kOtherSpacing[] = {1, 2, 5, 10, 30, 60, 120, 300, 600, 1800, 3600, 7200, 18000, 36000, 108000};
constexpr double kLatitudeLimits[] = {3, 6, 15, 30, 90, 180, 360, 900, 1800, 5400, 10800, 21600, 54000, 108000};
// Each spacing divides 324000, so the equator and both poles fall on grid lines.
constexpr long kLatitudeSpacing[] = {1, 2, 5, 10, 30, 60, 120, 300, 600, 1800, 3600, 7200, 18000, 36000, 108000};

// Rounds towards minus infinity, where plain division rounds towards zero: FloorDiv(-1, 10) is -1,
// not 0. The divisor must be positive.
long FloorDiv(long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The default case serves both the equatorial and the fundamental system.
int32_t LatitudeFormat(const CSkyChart& chart, int system)
{
    switch (system) {
    case kCoordHorizon: return chart.altFormat();
    case kCoordEcliptic: return chart.eclipticLatFormat();
    case kCoordGalactic: return chart.galacticLatFormat();
    default: return chart.decFormat();
    }
}

int32_t LongitudeFormat(const CSkyChart& chart, int system)
{
    switch (system) {
    case kCoordHorizon: return chart.azFormat();
    case kCoordEcliptic: return chart.eclipticLonFormat();
    case kCoordGalactic: return chart.galacticLonFormat();
    default: return chart.raFormat();
    }
}

// The reference texts: the names of lines and points, then the eight short compass names.
enum ReferenceText {
    // The entries before kTextCompass index kReferenceEnglish, so both lists must keep the same
    // order.
    kTextEquator,
    kTextHorizon,
    kTextEcliptic,
    kTextGalactic,
    kTextNCP,
    kTextSCP,
    kTextZenith,
    kTextNadir,
    kTextNEP,
    kTextSEP,
    kTextNGP,
    kTextSGP,
    kTextVernal,
    kTextSummer,
    kTextAutumnal,
    kTextWinter,
    kTextMeridian,
    // Compass names are reached as kTextCompass + k, where k counts steps of 45 degrees in
    // azimuth.
    kTextCompass,  // N, NE, E, SE, S, SW, W, NW
    kTextCount = kTextCompass + 8,
};
constexpr const char* kReferenceEnglish[kTextCompass] = {
    "Celestial Equator",
    "Horizon Line",
    "Ecliptic Line",
    "Galactic Equator",
    "NCP",
    "SCP",
    "Zenith",
    "Nadir",
    "NEP",
    "SEP",
    "NGP",
    "SGP",
    "Vernal Equinox",
    "Summer Solstice",
    "Autumnal Equinox",
    "Winter Solstice",
    "Meridian",
};

// Translated reference texts, made again when the engine language changes.
struct ReferenceTexts {
    // Stays -1 until the texts are first made.
    int language = -1;
    char text[kTextCount][64];
};
ReferenceTexts gTexts;

// Rebuilds the whole table when the language differs from the one it was made for. The returned
// pointer leads into the shared table, so its content changes with the next rebuild; don't keep it
// between frames.
const char* Text(int which)
{
    if (gTexts.language != GetEngineLanguage()) {
        gTexts.language = GetEngineLanguage();
        for (int i = 0; i < kTextCompass; i++)
            SafeStrCopy(gTexts.text[i], LocalizeEngineString(kReferenceEnglish[i]), sizeof gTexts.text[i]);
        for (int k = 0; k < 8; k++) {
            // The name is a heap string owned by this loop and freed after copying. A null name
            // becomes an empty text.
            char* name = CompassPointName(true, k * kPiFull / 4);
            SafeStrCopy(gTexts.text[kTextCompass + k], name ? name : "", sizeof gTexts.text[0]);
            free(name);
        }
    }
    return gTexts.text[which];
}

// The line state every grid routine draws with: smooth wide lines, 1 pixel wide on screens of
// scale 2 and 1.5 otherwise; put back when the routine ends so that other passes keep theirs.
class GridLineStyle {
public:
    // The old thickness and width are read in the initialiser list, before the body overwrites
    // them.
    explicit GridLineStyle(CSkyChart* chart) : chart_(chart), thick_(chart->thickLines()), width_(chart->lineWidth())
    {
        chart->setThickLines(true);
        chart->setLineWidth(chart->getScreenScale() == 2 ? 1.0f : 1.5f);
    }
    // Runs on early returns too, such as those in drawReferenceLine and drawMeridian.
    ~GridLineStyle()
    {
        chart_->setThickLines(thick_);
        chart_->setLineWidth(width_);
    }

private:
    // Not owned; the chart must outlive this object.
    CSkyChart* chart_;
    bool thick_;
    float width_;
};

}  // namespace

// ---- Spacing and labels

long CSkyChart::gridLongitudeSpacing(int system, double a)
{
    // Picks the entry of the first limit above a, in arc seconds. For a = 20000 that limit is
    // 21600, giving 9000 (10 minutes of time) for the equatorial systems and 7200 (2 degrees) for
    // the others. A NaN fails each comparison and ends at the widest spacing.
    const long* spacing =
        system == kCoordEquatorial || system == kCoordFundamental ? kEquatorialSpacing : kOtherSpacing;
    int i = 0;
    while (i < 14 && !(a < kLongitudeLimits[i])) i++;
    return spacing[i];
}

// The argument is half the field in arc seconds: at one degree, 3600, the first larger limit is
// 5400 and the lines stand 1800 apart, or 30 arc minutes.
long CSkyChart::gridLatitudeSpacing(double c)
{
    int i = 0;
    while (i < 14 && !(c < kLatitudeLimits[i])) i++;
    return kLatitudeSpacing[i];
}

void CSkyChart::formatGridLatitude(char* text, size_t size, long arcseconds, double c, int32_t flags)
{
    // The sign is kept apart from the digits because whole degrees alone would lose it: -1800 has
    // to read as -00° 30'.
    const char sign = arcseconds < 0 ? '-' : '+';
    const long v = std::labs(arcseconds);
    // The precision follows the spacing that the same c gives. From 5400 up, lines are at least
    // 3600 apart and whole degrees suffice; from 90 up they are at least 60 apart and need no
    // seconds. With neither format bit set, the label is in decimal degrees.
    if (!(flags & (kFormatSeconds | kFormatMinutes)))
        snprintf(text, size, "%c%09.6lf\u00b0", sign, v / 3600.0);
    else if (c >= 5400)
        snprintf(text, size, "%c%02ld\u00b0", sign, v / 3600);
    else if (c >= 90 || !(flags & kFormatSeconds))
        snprintf(text, size, "%c%02ld\u00b0 %02ld'", sign, v / 3600, v / 60 % 60);
    else
        snprintf(text, size, "%c%02ld\u00b0 %02ld' %02ld\"", sign, v / 3600, v / 60 % 60, v % 60);
}

void CSkyChart::formatGridLongitude(char* text, size_t size, int system, long arcseconds, long spacing, int32_t flags)
{
    // Meridians may be numbered below zero or past a full circle. C++ keeps the sign of the
    // remainder, hence the correction: -3600 becomes 1292400, shown as 359 degrees.
    long v = arcseconds % kCircle;
    if (v < 0) v += kCircle;
    // Right ascension in hours, minutes and seconds of time (15 arc seconds to the second);
    // the other longitudes in degrees, minutes and seconds of arc.
    const bool hours = system == kCoordEquatorial || system == kCoordFundamental;
    // Dividing by 15 turns arc seconds into seconds of time, so 54000 becomes 3600 seconds, or 1h.
    const long unit = hours ? 15 : 1;
    const long seconds = v / unit;
    const int width = hours ? 2 : 3;
    const char* const marks[3] = {hours ? "h" : "\u00b0", hours ? "m" : "'", hours ? "s" : "\""};
    // The divisor includes the unit, so right ascension comes out in decimal hours and the rest in
    // decimal degrees.
    if (!(flags & (kFormatSeconds | kFormatMinutes)))
        snprintf(text, size, hours ? "%09.6lf%s" : "%10.6lf%s", v / (3600.0 * unit), marks[0]);
    else if (spacing >= 3600 * unit)
        snprintf(text, size, "%0*ld%s", width, seconds / 3600, marks[0]);
    else if (spacing < 60 * unit && (flags & kFormatSeconds))
        snprintf(text, size, "%0*ld%s %02ld%s %02ld%s", width, seconds / 3600, marks[0], seconds / 60 % 60, marks[1],
                 seconds % 60, marks[2]);
    else
        snprintf(text, size, "%0*ld%s %02ld%s", width, seconds / 3600, marks[0], seconds / 60 % 60, marks[1]);
}

void CSkyChart::getGridColor(int system, float* rgb) const
{
    // An index out of range leaves rgb untouched, so callers must pass 0 to 4. Systems 0 and 1
    // share the first colour.
    if (system < 0 || system > 4) return;
    const float* c = style_.gridColors[system == 0 ? 0 : system - 1];
    SetColorRGB(rgb, c[0], c[1], c[2]);
}

bool CSkyChart::placeGridLabel(const char* text, bool previousOn, bool currentOn, float px, float py, float x, float y)
{
    // Two visible ends mean that the segment does not cross the edge. Two hidden ends may still
    // cut across the view, so that case goes on to the clipping.
    if (previousOn && currentOn) return false;
    if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(x) || !std::isfinite(y)) return false;
    float x1 = px, y1 = py, x2 = x, y2 = y;
    if (!clipLineToViewport(&x1, &y1, &x2, &y2)) return false;
    float lx = x2, ly = y2;
    // The label normally sits where the line leaves the view, at the clipped end; a line that is
    // just entering is labelled at its clipped start.
    if (!previousOn && currentOn) lx = x1, ly = y1;
    const float cx = getViewportCenterX(), cy = getViewportCenterY();
    int first = 10;
    if (lx < cx)
        first = ly > cy ? 1 : 4;
    else if (ly < cy)
        first = 7;
    // The first place to try depends on the quarter of the view that holds the crossing. The
    // result tells GridPath whether a label was placed.
    return drawLabelAround(text, first, 1, lx, ly, 5 * painter_.scale);
}

// ---- Drawing

namespace {

// One polyline of the grid in its own system, labelled at its edge crossings.
struct GridPath {
    CSkyChart* chart;
    int system;
    // Not owned: the text must stay unchanged while points are added. A null label draws the line
    // without text.
    const char* label;
    // When set, labelling stops after the first label placed; otherwise each crossing may get one.
    bool labelOnce;
    bool labelled = false;
    bool started = false;
    bool previousOn = false;
    float px = 0, py = 0;

    // Adds one point in radians. The first call starts the path and later ones extend it; the
    // caller strokes it at the end. The last screen place and its visibility are kept, since a
    // label needs both ends of a segment.
    void point(double lon, double lat)
    {
        Vector3 local, v;
        SphericalToCartesian(&local, lon, lat, 1);
        chart->convertVector(system, kCoordFundamental, &local, &v);
        float x = 0, y = 0;
        if (!started)
            chart->moveTo(&v, &x, &y);
        else
            chart->lineTo(&v, &x, &y);
        const bool on = chart->isOnScreen(x, y);
        // A failed attempt must not clear an earlier success, hence the final "or".
        if (started && label && !(labelOnce && labelled))
            labelled = chart->placeGridLabel(label, previousOn, on, px, py, x, y) || labelled;
        started = true;
        previousOn = on;
        px = x;
        py = y;
    }
};

// The current colour and label font of a grid routine: the system's grid colour through the
// colour style.
void UseGridColor(CSkyChart* chart, int system, float fontSize)
{
    float rgb[3], color[3];
    chart->getGridColor(system, rgb);
    chart->styleColor(rgb, color);
    chart->setColor(color[0], color[1], color[2], 1);
    chart->setLabelFont("Arial", fontSize);
}

// A cross with its label at a point (unit vector) of a system, when it is on screen.
void MarkPoint(CSkyChart* chart, int system, const Vector3* point, const char* label)
{
    Vector3 v;
    chart->convertVector(system, kCoordFundamental, point, &v);
    float x = 0, y = 0;
    // Both tests matter, as a point can project successfully and still fall outside the view.
    if (!chart->project(&v, &x, &y) || !chart->isOnScreen(x, y)) return;
    const float r = 5 * chart->getScreenScale();
    chart->drawPlus(x, y, r);
    chart->drawLabelAround(label, 1, 1, x, y, r);
}

// A tick across a line at (lon, lat) of a system, perpendicular to the line's direction from the
// previous tick's place (px, py), with its label beyond the tick's end. Only a tick whose place
// is on screen is drawn; a null label draws the tick alone. The place is kept in (px, py).
void Tick(CSkyChart* chart, int system, double lon, double lat, bool draw, const char* label, float* px, float* py)
{
    Vector3 local, v;
    SphericalToCartesian(&local, lon, lat, 1);
    chart->convertVector(system, kCoordFundamental, &local, &v);
    float x = 0, y = 0;
    const bool shown = chart->project(&v, &x, &y);
    if (draw && shown && chart->isOnScreen(x, y)) {
        // The direction comes from the previous tick, so callers make a first call with draw off
        // just to fill (px, py).
        const double angle = std::atan2(y - *py, x - *px) + kPiFull / 2;
        const float dx = static_cast<float>(std::cos(angle)), dy = static_cast<float>(std::sin(angle));
        const float half = chart->symbolSize() / 4;
        const float tick[1][4] = {{x - dx * half, y - dy * half, x + dx * half, y + dy * half}};
        chart->strokeSegments(tick, 1);
        if (label) {
            // Half the text's width is added so that the label clears the line even when the tick
            // is horizontal. With a symbol size of 16 and a text 20 wide, the label's centre is 26
            // away while the tick ends at 4.
            const float d = chart->measureText(label, 0) / 2 + chart->symbolSize();
            chart->drawLabel(label, 0, false, x + dx * d, y + dy * d + chart->labelFontSize() / 2);
        }
    }
    *px = x;
    *py = y;
}

}  // namespace

void CSkyChart::drawCoordinateGrid(int system)
{
    GridLineStyle style(this);
    if (system == kCoordFundamental) system = kCoordEquatorial;
    // Centre of the view in the grid's system.
    Vector3 centre;
    getDisplayCenterVector(&centre);
    double lon0 = 0, lat0 = 0;
    {
        Vector3 local;
        convertVector(kCoordFundamental, system, &centre, &local);
        double r;
        CartesianToSpherical(&local, &lon0, &lat0, &r);
    }
    // Half the diagonal is the radius of a circle around the centre that reaches the corners of
    // the view.
    const double c = getFieldDiagonal() / 2;
    const double cArcsec = c / kArcsec;
    const long bottom = std::max(static_cast<long>(std::floor((lat0 - c) / kArcsec)), -kPole);
    const long top = std::min(static_cast<long>(std::ceil((lat0 + c) / kArcsec)), kPole);

    // Distance from the view's centre to the nearer pole. If the circle of radius c reaches that
    // pole, all longitudes are in view and the full range below is kept.
    const double e = kPiFull / 2 - std::fabs(lat0);
    long start = 0, end = kCircle;
    double A = kPi;  // the engine's twelve-decimal pi, as the grid's other angles use
    if (c < e) {
        const double p = std::tan((c + e) / 2), q = std::tan((e - c) / 2);
        // This equals asin(sin c / sin e), the greatest longitude offset of the circle around the
        // centre. With the centre at latitude 60, e is 30 degrees, and c = 10 degrees gives about
        // 20.3 degrees.
        A = std::asin(((p - q) / 2) / ((p + q) / 2));
        start = static_cast<long>(std::floor((lon0 - A) / kArcsec));
        end = static_cast<long>(std::ceil((lon0 + A) / kArcsec));
        start = ((start % kCircle) + kCircle) % kCircle;
        // Folds end into 1 to kCircle, not 0 to kCircle - 1, so an end on the full circle does not
        // collapse to zero.
        end = ((end - 1) % kCircle + kCircle) % kCircle + 1;
    }
    // Meridian spacing follows the field until the longitude spread reaches twice its radius. In
    // the example above 20.3 is past 20, so the spread is used and equatorial meridians stand an
    // hour apart instead of 20 minutes.
    const double aPrime = (A < 2 * c ? c : A) / kArcsec;
    const long lonSpacing = gridLongitudeSpacing(system, aPrime);
    const long latSpacing = gridLatitudeSpacing(cArcsec);
    // Step between points along a meridian. In wide fields the parallels may stand 10 or 30
    // degrees apart, too coarse for a curve, so points are taken every 5 degrees.
    const long sampling = cArcsec >= 21600 ? 18000 : latSpacing;
    const int32_t latFlags = LatitudeFormat(*this, system), lonFlags = LongitudeFormat(*this, system);

    UseGridColor(this, system, style_.gridLabelFontSize);
    // Halves the colour that UseGridColor has just put in the pen, so it must follow that call.
    // Grids end up dimmer than the reference lines.
    setColor(painter_.pen.color[0] / 2, painter_.pen.color[1] / 2, painter_.pen.color[2] / 2, 1);
    char text[64];

    // Parallels.
    const long s = std::min(lonSpacing, 7200L);
    // Unwraps a range that passes zero: start 1290000 and end 6000 give lonEnd 1302000, so the
    // loops can simply count upwards.
    const long lonEnd = end < start ? end + kCircle : end;
    const long firstLat = std::max(bottom / latSpacing * latSpacing, -kPole);
    const long lastLat = std::min((top + latSpacing - 1) / latSpacing * latSpacing, kPole);
    for (long lat = firstLat; lat <= lastLat; lat += latSpacing) {
        formatGridLatitude(text, sizeof text, lat, cArcsec, latFlags);
        GridPath path{this, system, text, false};
        // One extra step at both ends lets the path begin and finish beyond the range, which gives
        // placeGridLabel a segment that crosses the edge.
        for (long lon = start - s; lon <= lonEnd + s; lon += s) path.point(lon * kArcsec, lat * kArcsec);
        strokePath();
    }

    // Meridians.
    long firstLon = FloorDiv(start, lonSpacing) * lonSpacing;
    const long lastLon = FloorDiv(lonEnd + lonSpacing - 1, lonSpacing) * lonSpacing;
    if (lastLon < firstLon) firstLon -= kCircle;
    // Extends the meridians by one step for the same reason, but never past a pole.
    const long from = std::max(bottom - sampling, -kPole), to = std::min(top + sampling, kPole);
    for (long lon = firstLon; lon <= lastLon; lon += lonSpacing) {
        formatGridLongitude(text, sizeof text, system, lon, lonSpacing, lonFlags);
        GridPath path{this, system, text, false};
        for (long lat = from;; lat += sampling) {
            // The last point is clamped to the end, and the loop stops only after adding it. From
            // 0 to 50000 in steps of 18000 the points are 0, 18000, 36000 and 50000.
            path.point(lon * kArcsec, std::min(lat, to) * kArcsec);
            if (lat >= to) break;
        }
        strokePath();
    }
}

void CSkyChart::drawReferenceLine(int system)
{
    GridLineStyle style(this);
    const int colorSystem = system == kCoordFundamental ? kCoordEquatorial : system;
    UseGridColor(this, colorSystem, style_.referenceLabelFontSize);

    const char* label = nullptr;
    double lat = 0, step = 5 * kDegToRad;
    switch (colorSystem) {
    case kCoordEquatorial: label = Text(kTextEquator); break;
    case kCoordEcliptic: label = Text(kTextEcliptic); break;
    case kCoordGalactic: label = Text(kTextGalactic); break;
    case kCoordHorizon:
        // With the cardinal points shown, the horizon goes without its own name.
        if (document_.showHorizonCardinalPoints != 1) label = Text(kTextHorizon);
        lat = document_.horizonAltitude;
        if (refractionOn()) lat -= Refraction(0, lat, kPressure, kTemperature);
        // Reverses the direction of travel. As the line is labelled only once, this decides which
        // edge crossing is tried first.
        step = -step;
        break;
    default: return;
    }
    GridPath path{this, colorSystem, label, true};
    // 72 steps of 5 degrees need 73 points to close the circle.
    for (int i = 0; i <= 72; i++) path.point(i * step, lat);
    strokePath();

    if (colorSystem == kCoordEquatorial && document_.showCelestialEquatorTicks == 1) {
        // Hour ticks across the equator, labelled on the whole hours.
        const double tickStep = getDisplayFOV() < kFortyFiveDegrees ? 2.5 : 15;
        float px = 0, py = 0;
        char text[16];
        // Starts one step before zero; that tick is not drawn and only gives the first real one
        // its direction.
        for (double ra = -tickStep; ra < 360; ra += tickStep) {
            const double hours = ra / 15;
            // The tolerance absorbs rounding in the division. With steps of 2.5 degrees, every
            // sixth tick gets a label.
            const bool whole = std::fabs(hours - std::round(hours)) * 15 < 0.1;
            if (whole) snprintf(text, sizeof text, "%dh", static_cast<int>(std::lround(hours)) % 24);
            Tick(this, kCoordEquatorial, ra * kDegToRad, 0, ra >= 0, whole ? text : nullptr, &px, &py);
        }
    }

    if (colorSystem == kCoordEcliptic && document_.showEclipticTicks == 1) {
        // Where the Sun stands on the first of each month of this year, and every 5 days in
        // narrower fields; month 0 (December before) only sets the direction.
        const int dayStep = getDisplayFOV() < kFortyFiveDegrees ? 5 : 30;
        float px = 0, py = 0;
        char text[32];
        for (int month = 0; month <= 12; month++)
            for (int d = 0; d < 30; d += dayStep) {
                // Day 0 of the inner loop stands for the first of the month; the other values are
                // used as they are.
                const double jd = CalendarToJulianDate(year(), month, d < 2 ? 1 : d, 0, 0, 0, calendar(), 0);
                double lon = 0;
                LowPrecisionSunPosition(jd, &lon, nullptr, nullptr);
                if (d == 0) {
                    struct tm date = {};
                    // tm_mon counts from 0, so month 1 maps to 0 and month 0 to 11.
                    date.tm_mon = (month + 11) % 12;
                    strftime(text, sizeof text, "%b", &date);
                } else {
                    snprintf(text, sizeof text, "%d", d);
                }
                Tick(this, kCoordEcliptic, lon, 0, month >= 1, text, &px, &py);
            }
    }
}

void CSkyChart::drawPoleMarkers(int system)
{
    GridLineStyle style(this);
    static const int kNames[5][2] = {{kTextNCP, kTextSCP},
                                     {kTextNCP, kTextSCP},
                                     {kTextZenith, kTextNadir},
                                     {kTextNEP, kTextSEP},
                                     {kTextNGP, kTextSGP}};
    // Guards the name table, and also the colour, which getGridColor would leave unset for such a
    // system.
    if (system < 0 || system > 4) return;
    UseGridColor(this, system, style_.referenceLabelFontSize);
    for (int north = 0; north < 2; north++) {
        const Vector3 pole = {0, 0, north ? 1.0 : -1.0};
        MarkPoint(this, system, &pole, Text(kNames[system][north ? 0 : 1]));
    }
}

void CSkyChart::drawEquinoxSolsticeMarkers()
{
    GridLineStyle style(this);
    UseGridColor(this, kCoordEcliptic, style_.referenceLabelFontSize);
    static const int kNames[4] = {kTextVernal, kTextSummer, kTextAutumnal, kTextWinter};
    for (int k = 0; k < 4; k++) {
        const bool equinox = k % 2 == 0;
        // Even k are equinoxes and odd k solstices, each with its own setting, as the caller
        // enters when either is on.
        if (equinox ? document_.showEquinoxMarkers != 1 : document_.showSolsticeMarkers != 1) continue;
        Vector3 point;
        SphericalToCartesian(&point, k * kPiFull / 2, 0, 1);
        MarkPoint(this, kCoordEcliptic, &point, Text(kNames[k]));
    }
}

void CSkyChart::drawMeridian()
{
    GridLineStyle style(this);
    UseGridColor(this, kCoordHorizon, style_.referenceLabelFontSize);
    double h = document_.horizonAltitude;
    if (refractionOn()) h -= Refraction(0, h, kPressure, kTemperature);
    // From the northern horizon through the zenith to the southern one.
    const double step = (kPiFull - 2 * h) / kPiFull * 5 * kDegToRad;
    GridPath path{this, kCoordHorizon, Text(kTextMeridian), true};
    // 36 steps cover the arc from h to 180 degrees minus h. Values above 90 degrees pass the
    // zenith and come down on the opposite side, so the azimuth stays 0.
    for (int i = 0; i < 37; i++) path.point(0, h + i * step);
    strokePath();

    if (document_.showMeridianTicks != 1) return;
    const int tickStep = getDisplayFOV() < kFortyFiveDegrees ? 1 : 10;
    float px = 0, py = 0;
    char text[16];
    for (int a = -tickStep; a <= 180; a += tickStep) {
        // Past the zenith the altitude is counted down again: a = 120 is labelled 60°. The text is
        // refreshed only on multiples of 10, and the other ticks pass null.
        if (a % 10 == 0) snprintf(text, sizeof text, "%02d\u00b0", a <= 90 ? a : 180 - a);
        Tick(this, kCoordHorizon, 0, a * kDegToRad, a >= 0, a % 10 == 0 ? text : nullptr, &px, &py);
    }
}

void CSkyChart::drawCardinalPoints()
{
    GridLineStyle style(this);
    UseGridColor(this, kCoordHorizon, style_.referenceLabelFontSize);
    double altitude = 0;
    // Taken at altitude zero, whatever horizonAltitude is set to.
    if (refractionOn()) altitude = -Refraction(0, 0, kPressure, kTemperature);
    const float s = painter_.scale;
    for (int k = 0; k < 8; k++) {
        Vector3 local, v;
        SphericalToCartesian(&local, k * kPiFull / 4, altitude, 1);
        convertVector(kCoordHorizon, kCoordFundamental, &local, &v);
        float x = 0, y = 0;
        if (!project(&v, &x, &y) || !isOnScreen(x, y)) continue;
        y += 5 * s;
        drawLabel(Text(kTextCompass + k), 0, false, x, y + 14 * s);
        beginPolygonXY(x + 5 * s, y);
        // The height of sqrt(75) over a base of 10 makes the marker equilateral, since 25 + 75 is
        // 10 squared.
        addPolygonPointXY(x, y - std::sqrt(75.0f) * s);
        addPolygonPointXY(x - 5 * s, y);
        fillPolygon(true);
    }
}

void CSkyChart::drawGridsAndReferenceLines()
{
    const ChartDocument& k = document_;

    // Grids come first, so the brighter reference lines and markers are drawn over them.
    if (k.showGrid == 1) {
        if (k.gridEquatorial) drawCoordinateGrid(kCoordEquatorial);
        if (k.gridHorizon) drawCoordinateGrid(kCoordHorizon);
        if (k.gridEcliptic) drawCoordinateGrid(kCoordEcliptic);
        if (k.gridGalactic) drawCoordinateGrid(kCoordGalactic);
    }
    if (k.showCelestialEquator == 1) drawReferenceLine(kCoordEquatorial);
    if (k.showEcliptic == 1) drawReferenceLine(kCoordEcliptic);
    if (k.showGalacticEquator == 1) drawReferenceLine(kCoordGalactic);
    if (k.showCelestialPoles == 1) drawPoleMarkers(kCoordEquatorial);
    if (k.showEclipticPoles == 1) drawPoleMarkers(kCoordEcliptic);
    if (k.showEquinoxMarkers == 1 || k.showSolsticeMarkers == 1) drawEquinoxSolsticeMarkers();
    if (k.showGalacticPoles == 1) drawPoleMarkers(kCoordGalactic);
    if (k.showMeridian == 1) drawMeridian();
    // The horizon system's poles are the zenith and the nadir, so this one setting marks both.
    if (k.showZenith == 1) drawPoleMarkers(kCoordHorizon);
}
