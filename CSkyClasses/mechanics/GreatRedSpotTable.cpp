// Great Red Spot longitudes. Only the runs at the two ends of the record are held; between them
// the longitude follows the present drift rate.
#include "GreatRedSpotTable.h"

namespace {

constexpr GreatRedSpotObservation kRecent[] = {
    {2024.75, 421.0},
    {2024.0, 410.0},
    {2022.83333333, 386.0},
};

constexpr GreatRedSpotObservation kEarliest[] = {
    {1832.72739726, 3220.0},
    {1831.63172043, 3308.0},
};

} // namespace

const GreatRedSpotSegment kGreatRedSpotSegments[] = {
    {kRecent, sizeof(kRecent) / sizeof(kRecent[0])},
    {kEarliest, sizeof(kEarliest) / sizeof(kEarliest[0])},
};

const int kGreatRedSpotSegmentCount = sizeof(kGreatRedSpotSegments) / sizeof(kGreatRedSpotSegments[0]);
