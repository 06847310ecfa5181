// Sky objects the benchmarks share: the solar-system bodies of one chart frame, and the catalogue
// record of a star.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "CPlanet.h"
#include "CSkyObject.h"
#include "SkyMath.h"
#include "SkyObjects.h"

// The Sun, the Moon, the planets seen from the Earth, Pluto, Io and Titan, as (object type, body
// number, primary, diameter in km).
struct FrameBody {
    int type, number, primary;
    float diameter;
};

inline constexpr FrameBody kFrameBodies[] = {{30, 0, 0, 1392000.0f}, {31, 301, 3, 3474.8f}, {30, 1, 0, 4879.0f},
                                             {30, 2, 0, 12104.0f},   {30, 4, 0, 6779.0f},   {30, 5, 0, 139820.0f},
                                             {30, 6, 0, 116460.0f},  {30, 7, 0, 50724.0f},  {30, 8, 0, 49244.0f},
                                             {30, 9, 0, 2376.6f},    {31, 501, 5, 3643.2f}, {31, 606, 6, 5149.5f}};

// The frame's bodies as sky objects.
inline std::vector<std::unique_ptr<CSkyObject>> MakeFrameBodies()
{
    std::vector<std::unique_ptr<CSkyObject>> bodies;
    for (const FrameBody& b : kFrameBodies) {
        bodies.emplace_back(CreateSkyObject(b.type));
        CPlanet* body = AsPlanet(bodies.back().get());
        body->setNumber(b.number);
        body->setPrimary(b.primary);
        body->setDiameter(b.diameter);
    }
    return bodies;
}

// A star's catalogue record: type, no numbers, no names, direction and motion (floats, motion in
// radians per Julian year), V and B magnitudes x 100, distance (parsecs) and radial velocity,
// spectral type.
inline std::vector<uint8_t> StarRecord(const Vector3& d, const Vector3& motion, float magnitude, float parsecs)
{
    std::vector<uint8_t> bytes = {1, 0, 0};
    auto put = [&bytes](const auto value) {
        const auto* raw = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), raw, raw + sizeof value);
    };
    for (double c : {d.x, d.y, d.z, motion.x, motion.y, motion.z}) put(static_cast<float>(c));
    put(static_cast<int16_t>(magnitude * 100));
    put(static_cast<int16_t>(magnitude * 100));
    put(parsecs);
    put(0.0f);
    bytes.insert(bytes.end(), {'G', '2', 'V', 0});
    return bytes;
}
