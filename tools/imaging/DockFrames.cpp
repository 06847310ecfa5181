// Dock camera frames and motion-sensor attitudes over ERFA.
#include "DockFrames.h"

#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dockframes {

namespace {

using Vector = std::array<double, 3>;

Vector Unit(double lon, double lat)
{
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

Vector Apply(const Matrix& m, const Vector& v)
{
    Vector r{};
    for (int i = 0; i < 3; i++) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return r;
}

Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix r{};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return r;
}

Matrix Transposed(const Matrix& m)
{
    Matrix r{};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) r[i][j] = m[j][i];
    return r;
}

Vector Cross(const Vector& a, const Vector& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace

Matrix J2000ToHorizon(const Site& site)
{
    // IAU 1976 precession to the mean equator of date and mean sidereal time (the accuracy of a
    // phone's camera needs no nutation).
    double p[3][3];
    eraPmat76(2451545.0, site.julianDate - 2451545.0, p);
    const double last = eraGmst82(site.julianDate, 0) + site.longitude;
    Matrix m{};
    for (int k = 0; k < 3; k++) {
        const Vector date = {p[0][k], p[1][k], p[2][k]};
        const double ra = std::atan2(date[1], date[0]);
        const double dec = std::asin(std::clamp(date[2], -1.0, 1.0));
        const double h = last - ra;
        const double sl = std::sin(site.latitude), cl = std::cos(site.latitude);
        m[0][k] = cl * std::sin(dec) - sl * std::cos(dec) * std::cos(h);
        m[1][k] = -std::cos(dec) * std::sin(h);
        m[2][k] = sl * std::sin(dec) + cl * std::cos(dec) * std::cos(h);
    }
    return m;
}

void Horizon(const Site& site, double ra, double dec, double* azimuth, double* altitude)
{
    const Vector h = Apply(J2000ToHorizon(site), Unit(ra, dec));
    *azimuth = std::atan2(h[1], h[0]);
    if (*azimuth < 0) *azimuth += 2 * M_PI;
    *altitude = std::asin(std::clamp(h[2], -1.0, 1.0));
}

void J2000(const Site& site, double azimuth, double altitude, double* ra, double* dec)
{
    const Vector v = Apply(Transposed(J2000ToHorizon(site)), Unit(azimuth, altitude));
    *ra = std::atan2(v[1], v[0]);
    if (*ra < 0) *ra += 2 * M_PI;
    *dec = std::asin(std::clamp(v[2], -1.0, 1.0));
}

starfield::FieldPlan DockPlan(double centerRA, double centerDec, double positionAngle, double fieldAcross)
{
    starfield::FieldPlan plan;
    plan.width = kFrameHeight;
    plan.height = kFrameWidth;
    plan.centerRA = centerRA;
    plan.centerDec = centerDec;
    plan.positionAngle = positionAngle;
    plan.fieldAcross = fieldAcross;
    plan.fwhm = 3;
    // Stars to magnitude 7 are drawn, but a stack of four 0.5 s frames of a phone's small lens
    // shows only those of about magnitude 3.4 above its noise (each frame's noise is 2 grey levels,
    // the stack's 1): the ones of the solver's built-in table.
    plan.magnitudeLimit = 7;
    plan.zeroMagnitude = 1.3;
    plan.zeroFlux = 900;
    plan.background = 24;
    plan.noise = 2;
    plan.moonGlow = 120;
    plan.moonX = 680, plan.moonY = 60, plan.moonRadius = 120;
    return plan;
}

starfield::Field RenderUpright(const starfield::FieldPlan& plan, const std::vector<starfield::CatalogStar>& catalog)
{
    starfield::FieldPlan p = plan;
    p.width = kFrameHeight;
    p.height = kFrameWidth;
    return starfield::Render(p, catalog);
}

std::vector<uint8_t> CameraFrame(const starfield::Field& field)
{
    // The stacked image's pixel (row r, column c) is the frame's (row H - 1 - c, column W - 1 - r):
    // the frame's pixel (row fr, column fc) is the upright field's (row W - 1 - fc, column H - 1 - fr).
    const int w = kFrameWidth, h = kFrameHeight;
    std::vector<uint8_t> bgra(size_t(w) * size_t(h) * 4);
    for (int fr = 0; fr < h; fr++)
        for (int fc = 0; fc < w; fc++) {
            const uint8_t v = field.pixels[size_t(w - 1 - fc) * size_t(h) + size_t(h - 1 - fr)];
            uint8_t* p = &bgra[(size_t(fr) * size_t(w) + size_t(fc)) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    return bgra;
}

std::array<double, 9> SensorMatrix(const Site& site, const starfield::FieldPlan& plan, double referenceAzimuth)
{
    // Image axes in J2000: the centre, the left and the up direction.
    const double a = plan.centerRA, d = plan.centerDec;
    const Vector centre = Unit(a, d);
    const Vector north = {-std::sin(d) * std::cos(a), -std::sin(d) * std::sin(a), std::cos(d)};
    const Vector east = {-std::sin(a), std::cos(a), 0};
    Vector up{};
    for (int k = 0; k < 3; k++)
        up[k] = std::cos(plan.positionAngle) * north[k] + std::sin(plan.positionAngle) * east[k];
    const Vector left = Cross(up, centre);
    const Matrix toImage = {centre, left, up};
    // Image frame to the horizon, the motion frame (left negated) to the image frame, and the
    // reference frame's axes in the horizon.
    const Matrix imageToHorizon = Multiply(J2000ToHorizon(site), Transposed(toImage));
    const Matrix motionToImage = {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
    const double t = referenceAzimuth;
    // Columns: reference x (azimuth t), reference y (azimuth t - 90°), zenith.
    const Matrix referenceToHorizon = {{{std::cos(t), std::sin(t), 0}, {std::sin(t), -std::cos(t), 0}, {0, 0, 1}}};
    const Matrix motionToReference = Multiply(Transposed(referenceToHorizon), Multiply(imageToHorizon, motionToImage));
    // Rows of the device axes in the reference frame: device y is motion x, device x motion y.
    const Matrix rows = Transposed(motionToReference);
    const Matrix sensor = {rows[1], rows[0], rows[2]};
    std::array<double, 9> out{};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) out[size_t(3 * i + j)] = sensor[i][j];
    return out;
}

bool EncodeVideo(const std::vector<std::vector<uint8_t>>& frames, double framesPerSecond, const std::string& path)
{
    char command[2048];
    std::snprintf(command, sizeof command,
                  "ffmpeg -loglevel error -y -f rawvideo -pixel_format bgra -video_size %dx%d -framerate %g -i - "
                  "-c:v ffv1 -pix_fmt bgr0 '%s'",
                  kFrameWidth, kFrameHeight, framesPerSecond, path.c_str());
    FILE* pipe = popen(command, "w");
    if (!pipe) return false;
    bool ok = true;
    for (const auto& frame : frames)
        if (std::fwrite(frame.data(), 1, frame.size(), pipe) != frame.size()) ok = false;
    return pclose(pipe) == 0 && ok;
}

}  // namespace dockframes
