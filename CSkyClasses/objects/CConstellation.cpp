/*
 * Holds a constellation's texts, enclosing circle and outline, moves them to and from a binary
 * record, and lets callers edit the outline point by point. The outline is one heap array of float
 * triples owned by the object; the index checks rely on pointCount_ matching that array, so the
 * two change together. Reading a record replaces the texts and the outline and drops the cached
 * translation, which is looked up again on the next request. The separation search works on
 * whatever outline is current and stores nothing.
 */
#include "CConstellation.h"

#include "Constellations.h"
#include "EngineBridge.h"
#include "RecordFields.h"
#include "SkyMath.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kPointBytes = 3 * sizeof(float);

Vector3 PointVector(const float* p) { return Vector3{p[0], p[1], p[2]}; }

}  // namespace

CConstellation::~CConstellation()
{
    free(abbreviation_);
    free(genitive_);
    free(extraName_);
    free(localizedName_);
    free(points_);
}

void CConstellation::setTexts(const char* abbreviation, const char* genitive, const char* extraName)
{
    ReplaceOwnedText(&abbreviation_, abbreviation);
    ReplaceOwnedText(&genitive_, genitive);
    ReplaceOwnedText(&extraName_, extraName);
}

size_t CConstellation::readRecord(const uint8_t* bytes, size_t length, bool swap)
{
    RecordReader r(bytes, length, swap);
    type_ = r.read<uint8_t>(type_);
    number_ = r.read<int32_t>(0);
    setName(r.readString());
    // Two strings go into locals first because C++ does not fix the order in which arguments are
    // evaluated; three reads inside one call could swap the texts.
    const char* abbreviation = r.readString();
    const char* genitive = r.readString();
    setTexts(abbreviation, genitive, r.readString());
    // The name has just been replaced, so a translation kept from the old one must go;
    // getLocalizedName looks it up again when it finds null.
    ReplaceOwnedText(&localizedName_, nullptr);
    float direction[3];
    for (float& v : direction) v = r.read<float>(INFINITY);
    setPositionFloat(direction);
    angularDiameter_ = r.read<float>(0);
    // A zero or negative count gives an empty outline. With a count of 5 and 30 bytes left, 30 /
    // 12 cuts it to 2 points.
    int32_t count = r.read<int32_t>(0);
    free(points_);
    points_ = nullptr;
    pointCount_ = 0;
    // A count is bounded by what the record still holds.
    if (count > 0 && static_cast<size_t>(count) > r.remaining() / kPointBytes)
        count = static_cast<int32_t>(r.remaining() / kPointBytes);
    if (count > 0) {
        points_ = static_cast<float*>(calloc(static_cast<size_t>(count) * 3, sizeof(float)));
        if (points_) pointCount_ = count;
        // The floats are read even when the allocation failed, so the returned position still lies
        // behind the points.
        for (int32_t i = 0; i < count * 3; i++) {
            float v = r.read<float>(0);
            if (points_) points_[i] = v;
        }
    }
    return r.position();
}

size_t CConstellation::writeRecord(uint8_t* bytes, size_t length, bool swap)
{
    RecordWriter w(bytes, length, swap);
    w.write<uint8_t>(type_);
    w.write<int32_t>(number_);
    w.writeString(getNameText());
    w.writeString(getAbbreviation());
    w.writeString(getGenitive());
    w.writeString(getExtraName());
    float direction[3];
    getPositionFloat(direction);
    for (float v : direction) w.write<float>(v);
    w.write<float>(angularDiameter_);
    w.write<int32_t>(pointCount_);
    // A null points_ goes with a count of 0, so the loop does not touch it.
    for (int32_t i = 0; i < pointCount_ * 3; i++) w.write<float>(points_[i]);
    return w.position();
}

const char* CConstellation::getLocalizedName()
{
    if (!localizedName_) ReplaceOwnedText(&localizedName_, LocalizeEngineString(getNameText()));
    return localizedName_ ? localizedName_ : "";
}

const char* CConstellation::getAbbreviation() { return abbreviation_ ? abbreviation_ : ""; }
const char* CConstellation::getGenitive() { return genitive_ ? genitive_ : ""; }
const char* CConstellation::getExtraName() { return extraName_ ? extraName_ : ""; }
int32_t CConstellation::getNumber() { return number_; }
// Table numbers start at 1 while the lookup takes an index from 0, hence the subtraction. The type
// test keeps out an asterism whose number happens to match.
bool CConstellation::isZodiacal() { return type_ == kTypeConstellation && IsZodiacConstellation(number_ - 1); }
float CConstellation::getAngularDiameter() { return angularDiameter_; }
void CConstellation::setAngularDiameter(float radians) { angularDiameter_ = radians; }
int32_t CConstellation::getPointCount() { return pointCount_; }

bool CConstellation::getPointWords(int index, uint32_t* words)
{
    if (index < 0 || index >= pointCount_ || !words) return false;
    // Copying bytes keeps the exact bit patterns, with no numeric conversion; words needs room for
    // three values.
    memcpy(words, points_ + 3 * index, kPointBytes);
    return true;
}

bool CConstellation::getPoint(int index, double* point)
{
    if (index < 0 || index >= pointCount_ || !point) return false;
    for (int i = 0; i < 3; i++) point[i] = points_[3 * index + i];
    return true;
}

bool CConstellation::setPointWords(int index, const uint32_t* words)
{
    if (index < 0 || index >= pointCount_ || !words) return false;
    memcpy(points_ + 3 * index, words, kPointBytes);
    return true;
}

bool CConstellation::insertPoint(int index, const uint32_t* words)
{
    if (index < 0 || index > pointCount_ || !words) return false;
    // With no outline yet, realloc of null acts as malloc. On failure the old block stays valid,
    // so points_ is assigned only after the check.
    float* grown = static_cast<float*>(realloc(points_, (static_cast<size_t>(pointCount_) + 1) * kPointBytes));
    if (!grown) return false;
    points_ = grown;
    // Source and target overlap, which memmove allows and memcpy does not. Inserting at 2 among 5
    // points shifts 3 points, 36 bytes; inserting at the end shifts none.
    memmove(points_ + 3 * (index + 1), points_ + 3 * index, (pointCount_ - index) * kPointBytes);
    memcpy(points_ + 3 * index, words, kPointBytes);
    pointCount_++;
    return true;
}

bool CConstellation::removePoint(int index)
{
    if (index < 0 || index >= pointCount_) return false;
    int32_t remaining = pointCount_ - 1;
    float* shrunk = nullptr;
    // Removing the last remaining point skips this block and leaves points_ null with a count of
    // 0, the same state as a new object.
    if (remaining > 0) {
        // The smaller outline is built first, so running out of memory leaves the old one intact.
        shrunk = static_cast<float*>(malloc(remaining * kPointBytes));
        if (!shrunk) return false;
        memcpy(shrunk, points_, index * kPointBytes);
        // Closes the gap: removing index 1 of 4 points leaves 3, so 1 point is copied from before
        // it and 3 - 1 = 2 from after it.
        memcpy(shrunk + 3 * index, points_ + 3 * (index + 1), (remaining - index) * kPointBytes);
    }
    free(points_);
    points_ = shrunk;
    pointCount_ = remaining;
    return true;
}

float CConstellation::getMaxPointSeparation()
{
    double largest = 0;
    // Compares each pair once, as j stays below i: 4 points need 6 comparisons, and the cost grows
    // with the square of the count.
    for (int32_t i = 1; i < pointCount_; i++) {
        Vector3 a = PointVector(points_ + 3 * i);
        for (int32_t j = 0; j < i; j++) {
            Vector3 b = PointVector(points_ + 3 * j);
            double s = AngularSeparation(&a, &b);
            if (s > largest) largest = s;
        }
    }
    return static_cast<float>(largest);
}
