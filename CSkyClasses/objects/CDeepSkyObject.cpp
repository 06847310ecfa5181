/*
 * Extends a star with apparent sizes, an orientation and a list of outlines, and stores them in
 * records and settings behind the star's own data. The object owns its outlines: addContour
 * creates them and clearContours deletes them, so pointers handed out earlier end there. Both
 * readers clear the list before refilling it. The largest outline supplies the position in place
 * of the star's own, and it is found on demand and cached until the list changes.
 */
#include "CDeepSkyObject.h"

#include "CSettings.h"
#include "DeepSkyDesignations.h"
#include "RecordVectors.h"
#include "SkyConstants.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace {
// Shared by every object: a name returned from here is overwritten by the next getName call that
// passes no buffer.
char gDeepSkyNameBuffer[256];
}  // namespace

CDeepSkyObject::~CDeepSkyObject() { clearContours(); }

double* CDeepSkyObject::getPosition(double* out)
{
    CDeepSkyContour* largest = getLargestContour();
    if (!largest) return CStar::getPosition(out);
    if (!out) return nullptr;
    for (int i = 0; i < 3; i++) out[i] = largest->getCenter()[i];
    return out;
}

float* CDeepSkyObject::getPositionFloat(float* out)
{
    double p[3];
    // A null out also takes the star path, so the copy below runs with a valid target and an
    // outline to take the centre from.
    if (!out || !getLargestContour()) return CStar::getPositionFloat(out);
    getPosition(p);
    for (int i = 0; i < 3; i++) out[i] = static_cast<float>(p[i]);
    return out;
}

size_t CDeepSkyObject::readRecord(const uint8_t* bytes, size_t length, bool swap)
{
    int count = 0;
    size_t position = ReadRecordPart(bytes, readStarPart(bytes, length, swap), length, swap, [&](RecordReader& r) {
        size1_ = r.read<uint16_t>(size1_);
        size2_ = r.read<uint16_t>(size2_);
        positionAngle_ = r.read<uint16_t>(positionAngle_);
        // The count is carried out of the lambda because the outlines follow this part and are
        // read separately. As a signed byte, a stored 200 reads as -56 and yields no outlines.
        count = r.read<int8_t>(0);
    });
    // Without this, reading into an object already in use would append to its old outlines.
    clearContours();
    for (int i = 0; i < count; i++) {
        CDeepSkyContour* contour = addContour();
        if (!contour) break;
        // An outline sees only the bytes still left. One that rejects its point count consumes
        // them all, which moves position to the end of the record.
        position += contour->readRecord(bytes + position, length - position, swap);
    }
    return position;
}

size_t CDeepSkyObject::writeRecord(uint8_t* bytes, size_t length, bool swap)
{
    int count = contourCount_ > 127 ? 127 : contourCount_;  // the record holds a signed byte
    size_t position = WriteRecordPart(bytes, writeStarPart(bytes, length, swap), length, swap, [&](RecordWriter& w) {
        w.write<uint16_t>(size1_);
        w.write<uint16_t>(size2_);
        w.write<uint16_t>(positionAngle_);
        w.write<int8_t>(static_cast<int8_t>(count));
    });
    // Stopping once the buffer is used up keeps the unsigned length - position from wrapping.
    for (int i = 0; i < count && position < length; i++)
        position += contours_[i]->writeRecord(bytes + position, length - position, swap);
    return position;
}

bool CDeepSkyObject::readFromCSettings(const CSettings* list)
{
    if (!readStarSettings(list)) return false;
    int size1 = CSettings::getInt(list, "Size1", 0, 0), size2 = CSettings::getInt(list, "Size2", 0, 0);
    // The default is 0xFFFF rather than 0 because 0 is a real angle; the writer omits the key for
    // that same mark.
    int angle = CSettings::getInt(list, "Pa", 0, 0xFFFF);
    size1_ = static_cast<uint16_t>(size1);
    size2_ = static_cast<uint16_t>(size2);
    positionAngle_ = static_cast<uint16_t>(angle);
    clearContours();
    // Only as many outlines as the list holds "Contour" objects.
    int count = CSettings::getInt(list, "Numcontours", 0, 0);
    int held = CSettings::countObjects(list, "Contour");
    if (count > held) count = held;
    for (int i = 0; i < count; i++) {
        CDeepSkyContour* contour = addContour();
        if (!contour) break;
        contour->readFromCSettings(CSettings::getObject(list, "Contour", i));
    }
    return true;
}

bool CDeepSkyObject::writeToCSettings(CSettings* list)
{
    if (!writeStarSettings(list)) return false;
    if (size1_ != 0) CSettings::appendInt(list, "Size1", size1_);
    if (size2_ != 0) CSettings::appendInt(list, "Size2", size2_);
    if (positionAngle_ != 0xFFFF) CSettings::appendInt(list, "Pa", positionAngle_);
    if (contourCount_ > 0) {
        CSettings::appendInt(list, "Numcontours", contourCount_);
        for (int i = 0; i < contourCount_; i++) {
            // The outline's keys follow one node of empty name and value.
            CSettings* children = new (std::nothrow) CSettings("", "");
            if (!children) return false;
            contours_[i]->writeToCSettings(children);
            // Once appended, the children belong to the list; on failure they are still owned here
            // and must be deleted. A false result can leave the keys appended so far in the list.
            if (!CSettings::appendObject(list, "Contour", children)) {
                DeleteCSettingsTree(children);
                return false;
            }
        }
    }
    return true;
}

const char* CDeepSkyObject::getName(char* buffer, size_t size)
{
    if (!buffer) {
        buffer = gDeepSkyNameBuffer;
        size = sizeof gDeepSkyNameBuffer;
    }
    return FormatDeepSkyNameList(catalogNumbers_, catalogNumberCount_, names_, nameCount_, buffer, size);
}

float CDeepSkyObject::getRadius()
{
    // An unknown size or distance gives infinity rather than a misleading 0.
    if (size1_ == 0 || !std::isfinite(starDistance_)) return INFINITY;
    // Small-angle size: at distance 1000, a major size of 2063 arcseconds is about 0.01 radian,
    // giving roughly 10.
    return static_cast<float>(starDistance_ * size1_ / kRadToArcsec);
}

uint16_t CDeepSkyObject::getMajorSize() { return size1_; }
uint16_t CDeepSkyObject::getMinorSize() { return size2_; }
uint16_t CDeepSkyObject::getSizeAngle() { return positionAngle_; }
const char* CDeepSkyObject::getMorphology() { return getSpectralType(); }
int CDeepSkyObject::getContourCount() { return contourCount_; }

CDeepSkyContour* CDeepSkyObject::getContour(int index)
{
    return index >= 0 && index < contourCount_ ? contours_[index] : nullptr;
}

CDeepSkyContour* CDeepSkyObject::addContour()
{
    CDeepSkyContour* contour = new (std::nothrow) CDeepSkyContour();
    if (!contour) return nullptr;
    // Growing the array through a separate pointer keeps the existing list usable on failure; only
    // the new outline is then discarded.
    auto grown = static_cast<CDeepSkyContour**>(
        realloc(contours_, (static_cast<size_t>(contourCount_) + 1) * sizeof(CDeepSkyContour*)));
    if (!grown) {
        delete contour;
        return nullptr;
    }
    contours_ = grown;
    contours_[contourCount_++] = contour;
    // The new outline may turn out the largest, so the cached choice is dropped. Its radius is
    // still 0 here: fill it before asking for the largest, as a later change of radius does not
    // reset the cache.
    largestContour_ = nullptr;
    return contour;
}

void CDeepSkyObject::clearContours()
{
    // The outlines are deleted one by one before the array that holds their pointers is freed; the
    // cached pointer must be reset too, or it would dangle.
    for (int i = 0; i < contourCount_; i++) delete contours_[i];
    free(contours_);
    contours_ = nullptr;
    contourCount_ = 0;
    largestContour_ = nullptr;
}

CDeepSkyContour* CDeepSkyObject::getLargestContour()
{
    if (contourCount_ == 0) return nullptr;
    if (largestContour_) return largestContour_;
    float best = 0;
    for (int i = 0; i < contourCount_; i++) {
        float radius = static_cast<float>(contours_[i]->getRadius());
        // With >= an outline of radius 0 can still be chosen, though best starts at 0. Radii 2, 5,
        // 5 select the third.
        if (radius >= best) {
            best = radius;
            largestContour_ = contours_[i];
        }
    }
    return largestContour_;
}
