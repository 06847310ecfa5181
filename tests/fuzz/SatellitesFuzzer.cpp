// libFuzzer target over the satellite models: element sets and times made of the input's bytes
// go through the near-Earth and the deep-space model. Every call must return; a time that is no
// number must give no finite place.
#include "SGP4.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double Take(const uint8_t*& data, size_t& size)
{
    double value = 0;
    if (size >= sizeof value) {
        memcpy(&value, data, sizeof value);
        data += sizeof value;
        size -= sizeof value;
    }
    return value;
}

// A value of the input folded into [low, high], or kept whole when it is no number.
double Within(double value, double low, double high)
{
    if (!std::isfinite(value)) return value;
    return low + std::fmod(std::fabs(value), high - low);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SatelliteElements el{};
    const bool raw = size > 0 && (data[0] & 1);  // half the inputs use the bytes unfolded
    if (size > 0) {
        data++;
        size--;
    }
    double values[9];
    for (double& value : values) value = Take(data, size);
    const double pi = 3.14159265358979;
    el.epoch = raw ? values[0] : Within(values[0], 0.0, 2500000.0);
    el.meanMotion = raw ? values[1] : Within(values[1], 0.002, 0.12);
    el.eccentricity = raw ? values[2] : Within(values[2], 0.0, 0.99);
    el.inclination = raw ? values[3] : Within(values[3], 0.0, pi);
    el.ascendingNode = raw ? values[4] : Within(values[4], 0.0, 2 * pi);
    el.argumentOfPerigee = raw ? values[5] : Within(values[5], 0.0, 2 * pi);
    el.meanAnomaly = raw ? values[6] : Within(values[6], 0.0, 2 * pi);
    el.bstar = raw ? values[7] : Within(values[7], 0.0, 0.01);
    const double t = values[8];
    double r[3], v[3];
    SDP4State deep{};
    SGP4State near{};
    if (raw || SGP4IsDeepSpace(&el)) {
        SDP4Propagate(&el, r, v, &deep, t);
        if (!std::isfinite(t) && (std::isfinite(r[0]) || std::isfinite(v[0]))) {
            fprintf(stderr, "a time that is no number gave a place\n");
            abort();
        }
        (void)SDP4ThetaG(el.epoch);
    }
    if (raw || !SGP4IsDeepSpace(&el)) SGP4Propagate(&el, r, v, &near, std::isfinite(t) ? std::fmod(t, 1e7) : t);
    return 0;
}
