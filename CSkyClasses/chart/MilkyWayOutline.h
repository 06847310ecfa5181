// The outline of the Milky Way: the band's two edges, the Magellanic Clouds and the dark ring in
// Crux as 16 contours. The table is generated at build time by
// tools/skydata/make_milkyway_outline.py. A header entry (n, n + 1) starts each contour and is
// followed by its n points, right ascension and declination (J2000) in thousandths of a degree;
// an entry whose two values both lie within +-400 is a header. Empty headers (0, 1) end the table.
#pragma once

#include <cstdint>

constexpr int kMilkyWayOutlineEntries = 2742;
constexpr int kMilkyWayOutlineContours = 16;
extern const int32_t kMilkyWayOutline[kMilkyWayOutlineEntries][2];
