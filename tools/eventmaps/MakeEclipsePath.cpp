// Writes the map of a total solar eclipse's path as KML: the northern and southern limits of
// totality, the central line between them, the path as a polygon and the point of greatest
// eclipse, all found with the engine's own Sun and Moon.
//
// The limits are searched on the ground: along the line through a point of the path at right
// angles to the path, a bisection finds how far from it the Moon still hides the whole Sun at the
// moment of nearest approach of the two discs, seen from sea level. The central line is the middle
// of the two limits.
//
//   make-eclipse-path SKYDATA_FOLDER START_JD END_JD NAME OUTPUT.kml
#include "CEventSearchContext.h"
#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "Eclipses.h"
#include "EclipseSky.h"
#include "EventsFinder.h"
#include "ObserverState.h"
#include "SkyMath.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kHalfTurn = 3.14159265358979323846;
constexpr double kDegree = kHalfTurn / 180;
constexpr double kEarthKm = 6371.0088;  // mean radius: offsets along the ground
constexpr double kMinute = 1.0 / 1440;
// How far a limit is searched from a point of the path, and to what precision (km).
constexpr double kSearchKm = 600;
constexpr double kPrecisionKm = 0.02;

struct Place {
    double latitude, longitude;  // radians
};

// The place reached from p after distance km along the great circle leaving it at azimuth
// (radians east of north).
Place Offset(const Place& p, double azimuth, double km)
{
    const double d = km / kEarthKm;
    const double lat =
        std::asin(std::sin(p.latitude) * std::cos(d) + std::cos(p.latitude) * std::sin(d) * std::cos(azimuth));
    const double lon = p.longitude + std::atan2(std::sin(azimuth) * std::sin(d) * std::cos(p.latitude),
                                                std::cos(d) - std::sin(p.latitude) * std::sin(lat));
    return {lat, std::remainder(lon, 2 * kHalfTurn)};
}

double Azimuth(const Place& a, const Place& b)
{
    const double dl = b.longitude - a.longitude;
    return std::atan2(
        std::sin(dl) * std::cos(b.latitude),
        std::cos(a.latitude) * std::sin(b.latitude) - std::sin(a.latitude) * std::cos(b.latitude) * std::cos(dl));
}

class PathSearch {
public:
    PathSearch(const ObserverState& observer) : context_(observer) {}

    // Whether the Moon hides the whole Sun, seen from the place at sea level, at the nearest
    // approach of the discs within half an hour of around.
    bool total(const Place& p, double around)
    {
        context_.sky.setLocation(p.longitude, p.latitude, 0);
        context_.windowStart = around - 30 * kMinute;
        context_.windowEnd = around + 30 * kMinute;
        const double nearest = context_.findMaximum(
            [](CEventSearchContext& c, double jd) {
                c.computeBodiesAt(jd);
                double s[3], m[3];
                c.sun->getPosition(s);
                c.target->getPosition(m);
                const Vector3 u = {s[0], s[1], s[2]}, v = {m[0], m[1], m[2]};
                return -AngularSeparation(&u, &v);
            },
            CEventSearchContext::kOneSecond);
        return std::isfinite(nearest) && context_.isSunCovered(nearest);
    }

    // The distance from a place in totality, along the azimuth, to the edge of totality (km);
    // negative when none was found.
    double limit(const Place& inside, double azimuth, double around)
    {
        double in = 0, out = kSearchKm;
        if (total(Offset(inside, azimuth, out), around)) return -1;
        while (out - in > kPrecisionKm) {
            const double mid = 0.5 * (in + out);
            (total(Offset(inside, azimuth, mid), around) ? in : out) = mid;
        }
        return 0.5 * (in + out);
    }

private:
    CEventSearchContext context_;
};

std::string Coordinates(const std::vector<Place>& places)
{
    std::string text;
    char tuple[64];
    for (const Place& p : places) {
        std::snprintf(tuple, sizeof tuple, "%.6f,%.6f,0 ", p.longitude / kDegree, p.latitude / kDegree);
        text += tuple;
    }
    if (!text.empty()) text.pop_back();
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s SKYDATA_FOLDER START_JD END_JD NAME OUTPUT.kml\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const double start = std::atof(argv[2]), end = std::atof(argv[3]);
    CSkyDatabase database(folder.c_str());
    CSkyMechanics chart(&database);
    if (!OpenSolarSystem(folder, database, chart, start, "make-eclipse-path")) return 1;
    const ObserverState observer(chart);

    // The eclipse and its greatest point.
    const std::optional<SkyEvent> found = FirstTotalEclipse(chart, start, end, "make-eclipse-path");
    if (!found) return 1;
    const SkyEvent& eclipse = *found;
    CSkyObject* moon = static_cast<CSkyObject*>(database.getMoon());

    // The shadow's axis on the ground, a minute apart, while the place under it sees totality.
    PathSearch search(observer);
    std::vector<Place> north, south, central;
    std::vector<double> times;
    std::vector<Place> axis;
    for (double t = eclipse.jdMax - 4.0 / 24; t <= eclipse.jdMax + 4.0 / 24; t += kMinute) {
        double lon, lat, height;
        if (!EventGeographicPoint(observer, moon, true, &lon, &lat, &height, t)) continue;
        const Place p{lat, lon};
        if (!search.total(p, t)) continue;
        axis.push_back(p);
        times.push_back(t);
    }
    for (size_t i = 0; i < axis.size(); ++i) {
        const Place& before = axis[i == 0 ? 0 : i - 1];
        const Place& after = axis[i + 1 < axis.size() ? i + 1 : i];
        if (i == 0 && axis.size() < 2) break;
        const double along = Azimuth(before, after);
        const double n = search.limit(axis[i], along - kHalfTurn / 2, times[i]);
        const double s = search.limit(axis[i], along + kHalfTurn / 2, times[i]);
        if (n < 0 || s < 0) continue;
        const Place pn = Offset(axis[i], along - kHalfTurn / 2, n), ps = Offset(axis[i], along + kHalfTurn / 2, s);
        north.push_back(pn);
        south.push_back(ps);
        central.push_back(Offset(axis[i], along - kHalfTurn / 2, 0.5 * (n - s)));
    }
    if (central.size() < 2) {
        std::fprintf(stderr, "make-eclipse-path: the path could not be traced\n");
        return 1;
    }
    std::vector<Place> ring = north;
    ring.insert(ring.end(), south.rbegin(), south.rend());
    ring.push_back(north.front());

    const std::string name = argv[4];
    std::ofstream out(argv[5]);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n<name>"
        << name << "</name>\n"
        << "<Style id=\"centralLine\"><LineStyle><color>ff0000ff</color><width>2</width></LineStyle></Style>\n"
           "<Style id=\"limit\"><LineStyle><color>ff00a5ff</color><width>2</width></LineStyle></Style>\n"
           "<Style id=\"path\"><LineStyle><color>00000000</color><width>0</width></LineStyle>"
           "<PolyStyle><color>3300a5ff</color><fill>1</fill><outline>0</outline></PolyStyle></Style>\n"
        << "<Placemark><name>Path of Totality</name><styleUrl>#path</styleUrl><Polygon><outerBoundaryIs><LinearRing>"
           "<coordinates>"
        << Coordinates(ring) << "</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>\n"
        << "<Placemark><name>Northern Limit</name><styleUrl>#limit</styleUrl><LineString><coordinates>"
        << Coordinates(north) << "</coordinates></LineString></Placemark>\n"
        << "<Placemark><name>Southern Limit</name><styleUrl>#limit</styleUrl><LineString><coordinates>"
        << Coordinates(south) << "</coordinates></LineString></Placemark>\n"
        << "<Placemark><name>Central Line</name><styleUrl>#centralLine</styleUrl><LineString><coordinates>"
        << Coordinates(central) << "</coordinates></LineString></Placemark>\n"
        << "<Placemark><name>Greatest Eclipse</name><Point><coordinates>"
        << Coordinates({Place{eclipse.latMax, eclipse.lonMax}}) << "</coordinates></Point></Placemark>\n"
        << "</Document>\n</kml>\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "make-eclipse-path: could not write %s\n", argv[5]);
        return 1;
    }
    std::printf("make-eclipse-path: %zu points on each limit\n", central.size());
    return 0;
}
