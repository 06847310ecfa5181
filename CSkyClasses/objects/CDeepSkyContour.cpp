/*
 * Stores one outline as a heap array of float triples with its centre and radius, and converts it
 * to and from binary records and settings lists. Both ways of reading bound the claimed point
 * count by what the input holds, then size the array through allocatePoints before filling it.
 * Accessors check indexes against pointCount_, which is nonzero only while the array exists.
 * Editing points leaves the radius and centre as they were last read.
 */
#include "CDeepSkyContour.h"

#include "CSettings.h"
#include "RecordVectors.h"

#include <cstdlib>
#include <cstring>

namespace {
// Bytes of an outline record around its points: count, radius and centre.
constexpr size_t kOutlineFixedBytes = 4 + 4 + 12;
constexpr size_t kPointBytesCDeepSkyContour = 12;
}  // namespace

CDeepSkyContour::~CDeepSkyContour() { free(points_); }

// The old points are released first, so they are gone even when the new allocation fails. The
// count is set last, after memory is there; zero or a negative count succeeds with an empty
// outline.
bool CDeepSkyContour::allocatePoints(int count)
{
    free(points_);
    points_ = nullptr;
    pointCount_ = 0;
    if (count <= 0) return true;
    points_ = static_cast<float*>(calloc(static_cast<size_t>(count) * 3, sizeof(float)));
    if (!points_) return false;
    pointCount_ = count;
    return true;
}

size_t CDeepSkyContour::readRecord(const uint8_t* bytes, size_t length, bool swap)
{
    RecordReader r(bytes, length, swap);
    int32_t count = r.read<int32_t>(0);
    if (count < 0) count = 0;
    // The count comes from the file: it may claim no more points than the record holds.
    size_t room = length >= kOutlineFixedBytes ? (length - kOutlineFixedBytes) / kPointBytesCDeepSkyContour : 0;
    if (static_cast<size_t>(count) > room) {
        allocatePoints(0);
        return length;
    }
    if (allocatePoints(count)) ReadRecordArray(r, points_, 3 * count);
    float radius = r.read<float>(0);
    float center[3] = {0, 0, 0};
    ReadRecordArray(r, center, 3);
    radius_ = radius;
    for (int i = 0; i < 3; i++) center_[i] = center[i];
    return r.position();
}

size_t CDeepSkyContour::writeRecord(uint8_t* bytes, size_t length, bool swap)
{
    RecordWriter w(bytes, length, swap);
    w.write<int32_t>(pointCount_);
    WriteRecordArray(w, points_, 3 * pointCount_);
    w.write<float>(static_cast<float>(radius_));
    for (double c : center_) w.write<float>(static_cast<float>(c));
    return w.position();
}

bool CDeepSkyContour::readFromCSettings(const CSettings* list)
{
    int count = CSettings::getInt(list, "N", 0, 0);
    // A point takes three "P" nodes: if "N" says 5 but the list holds 7 such nodes, 7 / 3 gives 2
    // points and the odd value is ignored.
    int held = CSettings::countNodes(list, "P") / 3;
    if (count > held) count = held;
    if (!allocatePoints(count)) return false;
    // One walk over the list: the points are the "P" values in order.
    int i = 0;
    // Asking for occurrence 0 from the current node yields that node's own value, so the search
    // does not restart from the head for every coordinate.
    for (const CSettings* node = list; node && i < 3 * count; node = node->next)
        if (strcmp(node->name, "P") == 0) points_[i++] = static_cast<float>(CSettings::getDouble(node, "P", 0, 0));
    radius_ = CSettings::getDouble(list, "Radius", 0, 0);
    for (int k = 0; k < 3; k++) center_[k] = CSettings::getDouble(list, "Center", k, 0);
    return true;
}

bool CDeepSkyContour::writeToCSettings(CSettings* list)
{
    if (!list) return false;
    if (pointCount_ != 0) CSettings::appendInt(list, "N", pointCount_);
    // Every coordinate is written, zeros included, so that the occurrences stay in order.
    for (int i = 0; i < 3 * pointCount_; i++) CSettings::appendDouble(list, "P", points_[i]);
    // A zero radius can be left out because reading defaults to 0. The centre is read back by
    // occurrence, so its zeros must be written to keep the later coordinates in place.
    if (radius_ != 0) CSettings::appendDouble(list, "Radius", radius_);
    for (double c : center_) CSettings::appendDouble(list, "Center", c);
    return true;
}

int CDeepSkyContour::getPointCount() { return pointCount_; }

void CDeepSkyContour::getPointWords(int index, uint32_t* words)
{
    if (index >= 0 && index < pointCount_ && words) memcpy(words, points_ + 3 * index, 3 * sizeof(float));
}

void CDeepSkyContour::getPoint(int index, double* point)
{
    if (index < 0 || index >= pointCount_ || !point) return;
    for (int i = 0; i < 3; i++) point[i] = points_[3 * index + i];
}

void CDeepSkyContour::setPointWords(int index, const uint32_t* words)
{
    if (index >= 0 && index < pointCount_ && words) memcpy(points_ + 3 * index, words, 3 * sizeof(float));
}

bool CDeepSkyContour::insertPoint(int index, const uint32_t* words)
{
    // In a 4-point outline, index -1 inserts at the front and 99 is cut to 4, which appends.
    if (index < 0) index = 0;
    if (index > pointCount_) index = pointCount_;
    float* grown = static_cast<float*>(realloc(points_, (static_cast<size_t>(pointCount_) + 1) * 3 * sizeof(float)));
    if (!grown) return false;
    points_ = grown;
    memmove(points_ + 3 * (index + 1), points_ + 3 * index,
            static_cast<size_t>(pointCount_ - index) * 3 * sizeof(float));
    // Without words the new point is zeroed; otherwise the slot would keep leftover bytes or a
    // copy of the point just shifted away.
    if (words)
        memcpy(points_ + 3 * index, words, 3 * sizeof(float));
    else
        memset(points_ + 3 * index, 0, 3 * sizeof(float));
    pointCount_++;
    return true;
}
