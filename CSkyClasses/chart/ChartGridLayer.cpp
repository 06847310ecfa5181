// The grid layer: coordinate grids of the four sky systems, labelled where their lines leave the
// view, with a spacing that follows the field; the reference great circles, the poles, the
// equinox and solstice points, the meridian and the compass points on the horizon. The layer
// draws with the frame's painter and reads the view, the document and the style from the chart;
// the chart's grid members hand over to it.
#include "AngleFormats.h"
#include "ChartLayers.h"
#include "ChartPainter.h"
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

// Grid positions are whole arc seconds, so steps add up exactly and lines fall on multiples of the
// spacing: 360 x 3600 for the circle, 90 x 3600 from equator to pole. kArcsec turns them into
// radians when a point is drawn.
constexpr long kCircle = 1296000;  // arc seconds
constexpr long kPole = 324000;
constexpr double kArcsec = kPiFull / 648000;
constexpr double kFortyFiveDegrees = 45.0 * kDegToRad;

// Format flag bits of a coordinate kind.
constexpr int32_t kFormatSeconds = 1;  // degrees-minutes-seconds or hours-minutes-seconds
// With neither bit set a label falls back to decimal degrees, or decimal hours for right
// ascension.
constexpr int32_t kFormatMinutes = 2;  // degrees-minutes (without the seconds bit)

struct Step {
    double below;  // arc seconds
    long spacing;
};

// Meridian spacing by longitude half-width: equatorial (time-friendly) and the others.
constexpr double kLongitudeLimits[] = {3, 6, 15, 30, 90, 180, 360, 900, 1800, 5400, 10800, 21600, 54000, 108000};
// Entry i applies below kLongitudeLimits[i], and the extra last entry covers widths beyond the
// last limit. Values are seconds of arc: 15 is one second of time, 54000 one hour. A half-width of
// 2 degrees (7200) stops at the limit 10800 and gives 4500, which is 5 minutes of time.
constexpr long kEquatorialSpacing[] = {1, 2, 5, 15, 30, 75, 150, 300, 900, 1800, 4500, 9000, 18000, 54000, 108000};
// Same limits, but round steps of arc: the half-width of 7200 that gives 4500 above gives one
// degree here.
constexpr long kOtherSpacing[] = {1, 2, 5, 10, 30, 60, 120, 300, 600, 1800, 3600, 7200, 18000, 36000, 108000};
constexpr double kLatitudeLimits[] = {3, 6, 15, 30, 90, 180, 360, 900, 1800, 5400, 10800, 21600, 54000, 108000};
// From a half-field of 5400 these are whole degrees and from 90 whole minutes. formatLatitude
// drops minutes and seconds at the same two values, so its thresholds must follow a change here.
constexpr long kLatitudeSpacing[] = {1, 2, 5, 10, 30, 60, 120, 300, 600, 1800, 3600, 7200, 18000, 36000, 108000};

// Rounds towards minus infinity for a positive b, where plain division rounds towards zero:
// FloorDiv(-1, 3600) is -1, not 0.
long FloorDiv(long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int32_t LatitudeFormat(const CSkyChart& chart, int system)
{
    switch (system) {
    case kCoordHorizon: return chart.mechanics().altFormat();
    case kCoordEcliptic: return chart.mechanics().eclipticLatFormat();
    case kCoordGalactic: return chart.mechanics().galacticLatFormat();
    default: return chart.mechanics().decFormat();
    }
}

int32_t LongitudeFormat(const CSkyChart& chart, int system)
{
    switch (system) {
    case kCoordHorizon: return chart.mechanics().azFormat();
    case kCoordEcliptic: return chart.mechanics().eclipticLonFormat();
    case kCoordGalactic: return chart.mechanics().galacticLonFormat();
    default: return chart.mechanics().raFormat();
    }
}

// The reference texts: the names of lines and points, then the eight short compass names.
enum ReferenceText : int {
    // kReferenceEnglish is indexed by these values, so both lists keep one order. The compass
    // names stay last, in 45 degree steps from north, because text() and drawCardinalPoints add k
    // to kTextCompass.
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
    kTextCompass,  // N, NE, E, SE, S, SW, W, NW
    kTextCount = kTextCompass + 8,
};
static_assert(kTextCount == ChartLayers::Grids::kReferenceTextCount);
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

// The line state every grid routine draws with: smooth wide lines, 1 pixel wide on screens of
// scale 2 and 1.5 otherwise; put back when the routine ends so that other passes keep theirs.
class GridLineStyle {
public:
    // Saves the painter's values before changing them, so the object must be declared before a
    // routine draws and live to its end. Early returns restore the state too. Colour and label
    // font are not saved.
    explicit GridLineStyle(ChartPainter& painter)
        : painter_(painter), thick_(painter.pen.thickLines), width_(painter.pen.lineWidth)
    {
        painter.pen.thickLines = true;
        painter.setLineWidth(painter.scale == 2 ? 1.0f : 1.5f);
    }
    ~GridLineStyle()
    {
        painter_.pen.thickLines = thick_;
        painter_.setLineWidth(width_);
    }

private:
    ChartPainter& painter_;
    bool thick_;
    float width_;
};

}  // namespace

// The translated texts, made again when the engine language changes.
const char* ChartLayers::Grids::text(int which)
{
    // A language change refills the whole table in place, so a pointer returned earlier stays
    // valid but its text may change at a later call.
    if (texts.language != GetEngineLanguage()) {
        texts.language = GetEngineLanguage();
        for (int i = 0; i < kTextCompass; i++)
            SafeStrCopy(texts.text[i], LocalizeEngineString(kReferenceEnglish[i]), sizeof texts.text[i]);
        for (int k = 0; k < 8; k++) {
            // The name comes as an allocated string that has to be freed here; a null result is
            // stored as an empty text.
            char* name = CompassPointName(true, k * kPiFull / 4);
            SafeStrCopy(texts.text[kTextCompass + k], name ? name : "", sizeof texts.text[0]);
            free(name);
        }
    }
    return texts.text[which];
}

// ---- Spacing and labels

long ChartLayers::Grids::longitudeSpacing(int system, double a)
{
    const long* spacing =
        system == kCoordEquatorial || system == kCoordFundamental ? kEquatorialSpacing : kOtherSpacing;
    // A value equal to a limit moves on, so 108000 already takes the coarsest spacing. The negated
    // test sends a NaN there too, instead of stopping at the finest step.
    int i = 0;
    while (i < 14 && !(a < kLongitudeLimits[i])) i++;
    return spacing[i];
}

long ChartLayers::Grids::latitudeSpacing(double c)
{
    int i = 0;
    while (i < 14 && !(c < kLatitudeLimits[i])) i++;
    return kLatitudeSpacing[i];
}

// c is the half-field in arc seconds that also chose the spacing of the parallels, so the label
// can leave out the units in which neighbouring lines do not differ.
void ChartLayers::Grids::formatLatitude(char* text, size_t size, long arcseconds, double c, int32_t flags)
{
    // The sign is printed apart from the digits because a zero degree count would lose it: -1800
    // becomes -00° 30'. Zero gets a plus.
    const char sign = arcseconds < 0 ? '-' : '+';
    const long v = std::labs(arcseconds);
    if (!(flags & (kFormatSeconds | kFormatMinutes)))
        snprintf(text, size, "%c%09.6lf\u00b0", sign, v / 3600.0);
    else if (c >= 5400)
        snprintf(text, size, "%c%02ld\u00b0", sign, v / 3600);
    else if (c >= 90 || !(flags & kFormatSeconds))
        snprintf(text, size, "%c%02ld\u00b0 %02ld'", sign, v / 3600, v / 60 % 60);
    else
        snprintf(text, size, "%c%02ld\u00b0 %02ld' %02ld\"", sign, v / 3600, v / 60 % 60, v % 60);
}

// The digits follow the line spacing, not the field. Right ascension 90000 is 6000 seconds of
// time: a spacing of 18000 prints 01h 40m, and a spacing of 75 with the seconds bit prints 01h 40m
// 00s.
void ChartLayers::Grids::formatLongitude(char* text, size_t size, int system, long arcseconds, long spacing,
                                         int32_t flags)
{
    // A remainder keeps the sign of its dividend, so a negative longitude is lifted by a circle:
    // -3600 becomes 1292400, or 359 degrees. Values beyond a full circle, which the meridian loop
    // passes when the view spans zero, are folded back as well.
    long v = arcseconds % kCircle;
    if (v < 0) v += kCircle;
    // Right ascension in hours, minutes and seconds of time (15 arc seconds to the second);
    // the other longitudes in degrees, minutes and seconds of arc.
    const bool hours = system == kCoordEquatorial || system == kCoordFundamental;
    // The thresholds below scale with this unit: 54000 and 900 arc seconds (an hour and a minute
    // of time) for right ascension, 3600 and 60 for the other longitudes.
    const long unit = hours ? 15 : 1;
    const long seconds = v / unit;
    const int width = hours ? 2 : 3;
    const char* const marks[3] = {hours ? "h" : "\u00b0", hours ? "m" : "'", hours ? "s" : "\""};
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

void ChartLayers::Grids::color(const CSkyChart& c, int system, float* rgb)
{
    // Systems 0 and 1 share the first colour. For a number outside 0 to 4 rgb is left unwritten,
    // so the caller must pass a known system.
    if (system < 0 || system > 4) return;
    const float* g = c.frameInputs().style.gridColors[system == 0 ? 0 : system - 1];
    SetColorRGB(rgb, g[0], g[1], g[2]);
}

// Labels the place where the segment from (px, py) to (x, y) crosses the edge of the view and
// returns what drawLabelAround reports. A segment with both ends outside can still cut through the
// view; it is then labelled where it leaves.
bool ChartLayers::Grids::placeLabel(CSkyChart& c, ChartPainter& p, const char* text, bool previousOn, bool currentOn,
                                    float px, float py, float x, float y)
{
    if (previousOn && currentOn) return false;
    if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(x) || !std::isfinite(y)) return false;
    float x1 = px, y1 = py, x2 = x, y2 = y;
    if (!c.mechanics_.clipLineToViewport(&x1, &y1, &x2, &y2)) return false;
    // This relies on clipping keeping the order of the two ends: the second is the way out of the
    // view, the first the way in, which is taken when the line has just entered.
    float lx = x2, ly = y2;
    if (!previousOn && currentOn) lx = x1, ly = y1;
    const float cx = c.mechanics_.getViewportCenterX(), cy = c.mechanics_.getViewportCenterY();
    // The slot handed to drawLabelAround depends on the quadrant around the view's centre, so
    // labels at different edges start from different places. A crossing level with the centre in x
    // counts as right of it.
    int first = 10;
    if (lx < cx)
        first = ly > cy ? 1 : 4;
    else if (ly < cy)
        first = 7;
    return p.drawLabelAround(text, first, 1, lx, ly, 5 * p.scale, c.frameInputs().document.showStarBayerLetters);
}

// ---- Drawing

namespace {

// One polyline of the grid in its own system, labelled at its edge crossings.
struct GridPath {
    // The owner feeds points in order along one line, close enough for straight pieces to pass as
    // a curve, and then calls strokePath itself. A new line needs a new GridPath, since the
    // members below remember the previous point.
    CSkyChart& chart;
    ChartPainter& painter;
    int system;
    const char* label;
    // Set for reference lines, whose name should appear once; coordinate grid lines leave it clear
    // and are labelled at their successive crossings.
    bool labelOnce;
    bool labelled = false;
    // Before the first point px and py are no place on the line. Without this test a line starting
    // in view would be labelled as if it had come from (0, 0).
    bool started = false;
    bool previousOn = false;
    float px = 0, py = 0;

    void point(double lon, double lat)
    {
        // Points are given in the grid's own system, while the painter is handed vectors of the
        // fundamental system.
        Vector3 local, v;
        SphericalToCartesian(&local, lon, lat, 1);
        chart.mechanics().convertVector(system, kCoordFundamental, &local, &v);
        float x = 0, y = 0;
        if (!started)
            painter.moveTo(&v, &x, &y);
        else
            painter.lineTo(&v, &x, &y);
        const bool on = chart.mechanics().isOnScreen(x, y);
        // An attempt that placed nothing leaves the next crossing free to try, and a later failure
        // does not undo a success.
        if (started && label && !(labelOnce && labelled))
            labelled = ChartLayers::Grids::placeLabel(chart, painter, label, previousOn, on, px, py, x, y) || labelled;
        started = true;
        previousOn = on;
        px = x;
        py = y;
    }
};

// The current colour and label font of a grid routine: the system's grid colour through the
// colour style.
void UseGridColor(const CSkyChart& chart, ChartPainter& painter, int system, float fontSize)
{
    float rgb[3], color[3];
    ChartLayers::Grids::color(chart, system, rgb);
    painter.styleColor(rgb, color);
    painter.setColor(color[0], color[1], color[2], 1);
    painter.setLabelFont("Arial", fontSize);
}

// A cross with its label at a point (unit vector) of a system, when it is on screen.
void MarkPoint(CSkyChart& chart, ChartPainter& painter, int system, const Vector3* point, const char* label)
{
    Vector3 v;
    chart.mechanics().convertVector(system, kCoordFundamental, point, &v);
    float x = 0, y = 0;
    if (!chart.mechanics().project(&v, &x, &y) || !chart.mechanics().isOnScreen(x, y)) return;
    const float r = 5 * painter.scale;
    painter.drawPlus(x, y, r);
    painter.drawLabelAround(label, 1, 1, x, y, r, chart.frameInputs().document.showStarBayerLetters);
}

// A tick across a line at (lon, lat) of a system, perpendicular to the line's direction from the
// previous tick's place (px, py), with its label beyond the tick's end. Only a tick whose place
// is on screen is drawn; a null label draws the tick alone. The place is kept in (px, py).
void Tick(CSkyChart& chart, ChartPainter& painter, int system, double lon, double lat, bool draw, const char* label,
          float* px, float* py)
{
    Vector3 local, v;
    SphericalToCartesian(&local, lon, lat, 1);
    chart.mechanics().convertVector(system, kCoordFundamental, &local, &v);
    float x = 0, y = 0;
    // The place is worked out and kept for undrawn ticks too, because the next tick takes its
    // direction from it. Callers therefore begin one step early with draw false.
    const bool shown = chart.mechanics().project(&v, &x, &y);
    if (draw && shown && chart.mechanics().isOnScreen(x, y)) {
        // The line's direction plus a quarter turn: for a line running along +x the angle is 90
        // degrees, so the tick is vertical and its label lies on the +y side. Running along the
        // line the other way would put the labels on the opposite side.
        const double angle = std::atan2(y - *py, x - *px) + kPiFull / 2;
        const float dx = static_cast<float>(std::cos(angle)), dy = static_cast<float>(std::sin(angle));
        const float half = chart.frameInputs().screen.symbolSize / 4;
        const float tick[1][4] = {{x - dx * half, y - dy * half, x + dx * half, y + dy * half}};
        painter.strokeSegments(tick, 1);
        if (label) {
            // Half the text's width plus the symbol size keeps the label off the tick, which
            // reaches just a quarter of the symbol size, even when the tick is horizontal.
            const float d = painter.measureText(label, 0) / 2 + chart.frameInputs().screen.symbolSize;
            painter.drawLabel(label, 0, false, x + dx * d, y + dy * d + painter.labels.fontSize / 2,
                              chart.frameInputs().document.showStarBayerLetters);
        }
    }
    *px = x;
    *py = y;
}

}  // namespace

void ChartLayers::Grids::drawCoordinateGrid(CSkyChart& c, ChartPainter& p, int system)
{
    GridLineStyle style(p);
    if (system == kCoordFundamental) system = kCoordEquatorial;
    // Centre of the view in the grid's system.
    Vector3 centre;
    c.mechanics_.getDisplayCenterVector(&centre);
    double lon0 = 0, lat0 = 0;
    {
        Vector3 local;
        c.mechanics_.convertVector(kCoordFundamental, system, &centre, &local);
        double r;
        CartesianToSpherical(&local, &lon0, &lat0, &r);
    }
    // Half the diagonal is the radius of a circle around the view that takes in its corners; the
    // latitude and longitude ranges below are those of this circle.
    const double half = c.mechanics_.getFieldDiagonal() / 2;
    const double cArcsec = half / kArcsec;
    const long bottom = std::max(static_cast<long>(std::floor((lat0 - half) / kArcsec)), -kPole);
    const long top = std::min(static_cast<long>(std::ceil((lat0 + half) / kArcsec)), kPole);

    // Distance from the view's centre to the nearer pole. When the circle reaches the pole, all
    // longitudes come into view and the defaults stay: a full circle and A equal to pi.
    const double e = kPiFull / 2 - std::fabs(lat0);
    long start = 0, end = kCircle;
    double A = kPi;  // the engine's twelve-decimal pi, as the grid's other angles use
    if (half < e) {
        // Half the longitude range of a circle of radius half whose centre lies e from the pole.
        // The quotient equals sin(half) / sin(e): half = 30 and e = 45 degrees give 0.5 / 0.707,
        // so A is 45 degrees. half < e keeps it below 1, as asin needs.
        const double u = std::tan((half + e) / 2), v = std::tan((e - half) / 2);
        A = std::asin(((u - v) / 2) / ((u + v) / 2));
        start = static_cast<long>(std::floor((lon0 - A) / kArcsec));
        end = static_cast<long>(std::ceil((lon0 + A) / kArcsec));
        // start ends up in 0 to kCircle - 1 and end in 1 to kCircle, so an end on the full circle
        // is not folded to 0. With lon0 = 10 and A = 45 degrees, start is 325 and end 55: an end
        // below start marks a range across zero.
        start = ((start % kCircle) + kCircle) % kCircle;
        end = ((end - 1) % kCircle + kCircle) % kCircle + 1;
    }
    // Meridians crowd together towards a pole, so a wide A sets their spacing there. With half =
    // 10 degrees at latitude 75, A is about 42 degrees and the lines are 30 degrees apart; at the
    // equator A is below twice half, and half gives 5 degrees.
    const double aPrime = (A < 2 * half ? half : A) / kArcsec;
    const long lonSpacing = longitudeSpacing(system, aPrime);
    const long latSpacing = latitudeSpacing(cArcsec);
    // From a half-field of 6 degrees the latitude spacing can grow to 10 or 30 degrees, too coarse
    // for a curved meridian made of straight pieces, so its points stay 5 degrees apart. Below
    // that the spacing is at most 2 degrees.
    const long sampling = cArcsec >= 21600 ? 18000 : latSpacing;
    const int32_t latFlags = LatitudeFormat(c, system), lonFlags = LongitudeFormat(c, system);

    UseGridColor(c, p, system, c.frameInputs().style.gridLabelFontSize);
    // Must follow UseGridColor, whose pen colour it halves; reference lines keep the full colour
    // and stand out against the grid.
    p.setColor(p.pen.color[0] / 2, p.pen.color[1] / 2, p.pen.color[2] / 2, 1);
    char label[64];

    // Parallels.
    const long s = std::min(lonSpacing, 7200L);
    // Unfolds a range across zero into a rising one: 325 to 55 degrees becomes 325 to 415.
    const long lonEnd = end < start ? end + kCircle : end;
    // Division truncates towards zero, so a negative bottom moves up to the first parallel inside
    // the range: -5000 with a spacing of 3600 starts at -3600. A positive one moves down to the
    // parallel at or below it.
    const long firstLat = std::max(bottom / latSpacing * latSpacing, -kPole);
    const long lastLat = std::min((top + latSpacing - 1) / latSpacing * latSpacing, kPole);
    for (long lat = firstLat; lat <= lastLat; lat += latSpacing) {
        formatLatitude(label, sizeof label, lat, cArcsec, latFlags);
        GridPath path{c, p, system, label, false};
        // One extra step at both ends carries the line past the range, so that its edge crossings
        // fall between two points and can be labelled.
        for (long lon = start - s; lon <= lonEnd + s; lon += s) path.point(lon * kArcsec, lat * kArcsec);
        p.strokePath();
    }

    // Meridians.
    long firstLon = FloorDiv(start, lonSpacing) * lonSpacing;
    const long lastLon = FloorDiv(lonEnd + lonSpacing - 1, lonSpacing) * lonSpacing;
    if (lastLon < firstLon) firstLon -= kCircle;
    const long from = std::max(bottom - sampling, -kPole), to = std::min(top + sampling, kPole);
    for (long lon = firstLon; lon <= lastLon; lon += lonSpacing) {
        formatLongitude(label, sizeof label, system, lon, lonSpacing, lonFlags);
        GridPath path{c, p, system, label, false};
        for (long lat = from;; lat += sampling) {
            // The last point is put on the limit even when the steps miss it: 300000 by 18000 up
            // to 324000 gives 300000, 318000, 324000. A meridian thus reaches the pole without
            // passing it.
            path.point(lon * kArcsec, std::min(lat, to) * kArcsec);
            if (lat >= to) break;
        }
        p.strokePath();
    }
}

void ChartLayers::Grids::drawReferenceLine(CSkyChart& c, ChartPainter& p, int system)
{
    GridLineStyle style(p);
    const int colorSystem = system == kCoordFundamental ? kCoordEquatorial : system;
    UseGridColor(c, p, colorSystem, c.frameInputs().style.referenceLabelFontSize);
    const ChartDocument& k = c.frameInputs().document;

    const char* label = nullptr;
    double lat = 0, step = 5 * kDegToRad;
    switch (colorSystem) {
    case kCoordEquatorial: label = text(kTextEquator); break;
    case kCoordEcliptic: label = text(kTextEcliptic); break;
    case kCoordGalactic: label = text(kTextGalactic); break;
    case kCoordHorizon:
        if (k.showHorizonCardinalPoints != 1) label = text(kTextHorizon);
        lat = k.horizonAltitude;
        // Refraction is subtracted in the same way as in drawMeridian, so the meridian starts on
        // this line.
        if (c.mechanics_.refractionOn())
            lat -= Refraction(0, lat, kChartRefractionPressure, kChartRefractionTemperature);
        // Going round backwards changes which edge crossing comes first, and the single label goes
        // to the first crossing that takes it.
        step = -step;
        break;
    default: return;
    }
    GridPath path{c, p, colorSystem, label, true};
    // Point 72 lies a full turn from point 0 and closes the circle.
    for (int i = 0; i <= 72; i++) path.point(i * step, lat);
    p.strokePath();

    if (colorSystem == kCoordEquatorial && k.showCelestialEquatorTicks == 1) {
        // Hour ticks across the equator, labelled on the whole hours.
        const double tickStep = c.mechanics_.getDisplayFOV() < kFortyFiveDegrees ? 2.5 : 15;
        float px = 0, py = 0;
        char tick[16];
        for (double ra = -tickStep; ra < 360; ra += tickStep) {
            const double hours = ra / 15;
            // The distance from a whole hour is turned back into degrees: a tick at 2.5 degrees is
            // 2.5 off and gets no text, one at 15 degrees is 0 off and reads 1h. The tolerance
            // absorbs rounding in the division.
            const bool whole = std::fabs(hours - std::round(hours)) * 15 < 0.1;
            if (whole) snprintf(tick, sizeof tick, "%dh", static_cast<int>(std::lround(hours)) % 24);
            Tick(c, p, kCoordEquatorial, ra * kDegToRad, 0, ra >= 0, whole ? tick : nullptr, &px, &py);
        }
    }

    if (colorSystem == kCoordEcliptic && k.showEclipticTicks == 1) {
        // Where the Sun stands on the first of each month of this year, and every 5 days in
        // narrower fields; month 0 (December before) only sets the direction.
        const int dayStep = c.mechanics_.getDisplayFOV() < kFortyFiveDegrees ? 5 : 30;
        float px = 0, py = 0;
        char tick[32];
        for (int month = 0; month <= 12; month++)
            for (int d = 0; d < 30; d += dayStep) {
                // d = 0 stands for day 1; with a step of 5 the other ticks fall on days 5 to 25,
                // and a step of 30 leaves the first tick alone.
                const double jd = CalendarToJulianDate(c.mechanics_.year(), month, d < 2 ? 1 : d, 0, 0, 0,
                                                       c.mechanics_.calendar(), 0);
                double lon = 0;
                LowPrecisionSunPosition(jd, &lon, nullptr, nullptr);
                if (d == 0) {
                    struct tm date = {};
                    // tm_mon counts from 0, so month 1 gives 0 and month 0 wraps to 11, December.
                    // strftime takes the name from the C locale, not from the engine's
                    // translations.
                    date.tm_mon = (month + 11) % 12;
                    strftime(tick, sizeof tick, "%b", &date);
                } else {
                    snprintf(tick, sizeof tick, "%d", d);
                }
                Tick(c, p, kCoordEcliptic, lon, 0, month >= 1, tick, &px, &py);
            }
    }
}

void ChartLayers::Grids::drawPoleMarkers(CSkyChart& c, ChartPainter& p, int system)
{
    GridLineStyle style(p);
    static const int kNames[5][2] = {{kTextNCP, kTextSCP},
                                     {kTextNCP, kTextSCP},
                                     {kTextZenith, kTextNadir},
                                     {kTextNEP, kTextSEP},
                                     {kTextNGP, kTextSGP}};
    if (system < 0 || system > 4) return;
    UseGridColor(c, p, system, c.frameInputs().style.referenceLabelFontSize);
    for (int north = 0; north < 2; north++) {
        // A system's poles lie on its own z axis; the conversion in MarkPoint carries them to the
        // sky.
        const Vector3 pole = {0, 0, north ? 1.0 : -1.0};
        MarkPoint(c, p, system, &pole, text(kNames[system][north ? 0 : 1]));
    }
}

void ChartLayers::Grids::drawEquinoxSolsticeMarkers(CSkyChart& c, ChartPainter& p)
{
    GridLineStyle style(p);
    UseGridColor(c, p, kCoordEcliptic, c.frameInputs().style.referenceLabelFontSize);
    const ChartDocument& doc = c.frameInputs().document;
    static const int kNames[4] = {kTextVernal, kTextSummer, kTextAutumnal, kTextWinter};
    for (int k = 0; k < 4; k++) {
        // k counts quarter circles of ecliptic longitude from the vernal equinox, so even values
        // are equinoxes and odd ones solstices. drawAll calls this when either kind is on, so the
        // choice between them is made here.
        const bool equinox = k % 2 == 0;
        if (equinox ? doc.showEquinoxMarkers != 1 : doc.showSolsticeMarkers != 1) continue;
        Vector3 point;
        SphericalToCartesian(&point, k * kPiFull / 2, 0, 1);
        MarkPoint(c, p, kCoordEcliptic, &point, text(kNames[k]));
    }
}

void ChartLayers::Grids::drawMeridian(CSkyChart& c, ChartPainter& p)
{
    GridLineStyle style(p);
    UseGridColor(c, p, kCoordHorizon, c.frameInputs().style.referenceLabelFontSize);
    double h = c.frameInputs().document.horizonAltitude;
    if (c.mechanics_.refractionOn()) h -= Refraction(0, h, kChartRefractionPressure, kChartRefractionTemperature);
    // From the northern horizon through the zenith to the southern one.
    const double step = (kPiFull - 2 * h) / kPiFull * 5 * kDegToRad;
    GridPath path{c, p, kCoordHorizon, text(kTextMeridian), true};
    // Altitude runs on past 90 degrees at azimuth 0, which leads over the zenith and down the
    // southern side. The 36 steps span 180 degrees less 2h: h = -0.5 degrees gives steps of about
    // 5.03 and an end at 180.5, half a degree below the southern horizon.
    for (int i = 0; i < 37; i++) path.point(0, h + i * step);
    p.strokePath();

    if (c.frameInputs().document.showMeridianTicks != 1) return;
    const int tickStep = c.mechanics_.getDisplayFOV() < kFortyFiveDegrees ? 1 : 10;
    float px = 0, py = 0;
    char tick[16];
    // a is measured from the northern horizon, so beyond 90 the text shows 180 - a: 120 reads 60°.
    // The pass at -tickStep draws nothing and gives the tick at 0 its direction.
    for (int a = -tickStep; a <= 180; a += tickStep) {
        if (a % 10 == 0) snprintf(tick, sizeof tick, "%02d\u00b0", a <= 90 ? a : 180 - a);
        Tick(c, p, kCoordHorizon, 0, a * kDegToRad, a >= 0, a % 10 == 0 ? tick : nullptr, &px, &py);
    }
}

void ChartLayers::Grids::drawCardinalPoints(CSkyChart& c, ChartPainter& p)
{
    GridLineStyle style(p);
    UseGridColor(c, p, kCoordHorizon, c.frameInputs().style.referenceLabelFontSize);
    double altitude = 0;
    if (c.mechanics_.refractionOn())
        altitude = -Refraction(0, 0, kChartRefractionPressure, kChartRefractionTemperature);
    const float s = p.scale;
    for (int k = 0; k < 8; k++) {
        Vector3 local, v;
        SphericalToCartesian(&local, k * kPiFull / 4, altitude, 1);
        c.mechanics_.convertVector(kCoordHorizon, kCoordFundamental, &local, &v);
        float x = 0, y = 0;
        if (!c.mechanics_.project(&v, &x, &y) || !c.mechanics_.isOnScreen(x, y)) continue;
        // The marker is an equilateral triangle of side 10 and height sqrt(75), about 8.66, times
        // the scale. Moving the base by 5 leaves the tip about 3.66 beyond the horizon point on
        // the other side.
        y += 5 * s;
        p.drawLabel(text(kTextCompass + k), 0, false, x, y + 14 * s, c.frameInputs().document.showStarBayerLetters);
        p.beginPolygonXY(x + 5 * s, y);
        p.addPolygonPointXY(x, y - std::sqrt(75.0f) * s);
        p.addPolygonPointXY(x - 5 * s, y);
        p.fillPolygon(true);
    }
}

void ChartLayers::Grids::drawAll(CSkyChart& c, ChartPainter& p)
{
    // Later calls draw over earlier ones, so the coordinate grids come first and lie beneath the
    // reference lines and markers.
    const ChartDocument& k = c.frameInputs().document;

    if (k.showGrid == 1) {
        if (k.gridEquatorial) drawCoordinateGrid(c, p, kCoordEquatorial);
        if (k.gridHorizon) drawCoordinateGrid(c, p, kCoordHorizon);
        if (k.gridEcliptic) drawCoordinateGrid(c, p, kCoordEcliptic);
        if (k.gridGalactic) drawCoordinateGrid(c, p, kCoordGalactic);
    }
    if (k.showCelestialEquator == 1) drawReferenceLine(c, p, kCoordEquatorial);
    if (k.showEcliptic == 1) drawReferenceLine(c, p, kCoordEcliptic);
    if (k.showGalacticEquator == 1) drawReferenceLine(c, p, kCoordGalactic);
    if (k.showCelestialPoles == 1) drawPoleMarkers(c, p, kCoordEquatorial);
    if (k.showEclipticPoles == 1) drawPoleMarkers(c, p, kCoordEcliptic);
    if (k.showEquinoxMarkers == 1 || k.showSolsticeMarkers == 1) drawEquinoxSolsticeMarkers(c, p);
    if (k.showGalacticPoles == 1) drawPoleMarkers(c, p, kCoordGalactic);
    if (k.showMeridian == 1) drawMeridian(c, p);
    if (k.showZenith == 1) drawPoleMarkers(c, p, kCoordHorizon);
}

void ChartLayers::Grids::record(CSkyChart& c, ChartPainter& p, const Frame&)
{
    // The step is noted here and not in drawAll, so CSkyChart::drawGridsAndReferenceLines draws
    // the same content without noting it.
    c.noteFrameStep("drawGridsAndReferenceLines");
    drawAll(c, p);
}

// ---- The chart's grid members.

void CSkyChart::getGridColor(int system, float* rgb) const { ChartLayers::Grids::color(*this, system, rgb); }
bool CSkyChart::placeGridLabel(const char* text, bool previousOn, bool currentOn, float px, float py, float x, float y)
{
    return ChartLayers::Grids::placeLabel(*this, painter_, text, previousOn, currentOn, px, py, x, y);
}
void CSkyChart::drawGridsAndReferenceLines() { layers_->grids.drawAll(*this, painter_); }
void CSkyChart::drawCoordinateGrid(int system) { layers_->grids.drawCoordinateGrid(*this, painter_, system); }
void CSkyChart::drawReferenceLine(int system) { layers_->grids.drawReferenceLine(*this, painter_, system); }
void CSkyChart::drawPoleMarkers(int system) { layers_->grids.drawPoleMarkers(*this, painter_, system); }
void CSkyChart::drawEquinoxSolsticeMarkers() { layers_->grids.drawEquinoxSolsticeMarkers(*this, painter_); }
void CSkyChart::drawMeridian() { layers_->grids.drawMeridian(*this, painter_); }
void CSkyChart::drawCardinalPoints() { layers_->grids.drawCardinalPoints(*this, painter_); }
