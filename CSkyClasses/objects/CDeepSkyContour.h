// One outline of a deep-sky object: a closed run of J2000 unit vectors with the centre and
// angular radius of a circle that encloses it.
// Failure: false (out of memory); see README.md.
#pragma once

#include <cstddef>
#include <cstdint>

class CSettings;

class CDeepSkyContour {
public:
    CDeepSkyContour() = default;
    virtual ~CDeepSkyContour();
    CDeepSkyContour(const CDeepSkyContour&) = delete;
    CDeepSkyContour& operator=(const CDeepSkyContour&) = delete;

    // An outline record: point count, points, radius, centre. A point count the record cannot
    // hold is not trusted: the outline stays empty and the whole length is consumed.
    virtual size_t readRecord(const uint8_t* bytes, size_t length, bool swap);
    virtual size_t writeRecord(uint8_t* bytes, size_t length, bool swap);
    // Keys "N", "P" (3 N reals), "Radius", "Center" (3 reals); at most as many points are read as
    // the list holds.
    virtual bool readFromCSettings(const CSettings* list);
    virtual bool writeToCSettings(CSettings* list);
    virtual int getPointCount();
    // A point's three floats as raw 32-bit patterns, or as doubles; indexes outside the outline
    // are ignored.
    virtual void getPointWords(int index, uint32_t* words);
    virtual void getPoint(int index, double* point);
    virtual void setPointWords(int index, const uint32_t* words);
    // Inserts at index clamped to 0..count; false when memory runs out.
    virtual bool insertPoint(int index, const uint32_t* words);

    const double* getCenter() const { return center_; }
    double getRadius() const { return radius_; }

private:
    // Replaces the points by count zeroed ones; false (and no points) when memory runs out.
    bool allocatePoints(int count);

    int32_t pointCount_ = 0;
    float* points_ = nullptr;
    double center_[3] = {0, 0, 0};
    double radius_ = 0;
};
