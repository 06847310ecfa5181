// Pixel statistics and the star finder of the plate solver: local brightness peaks measured
// against the background of an annulus into objects with a centroid, flux, peak and shape.
// Failure: A3InsertObject returns 0 when the object array cannot grow (the old array is kept).
#pragma once

#include "A3Records.h"

// Running statistics: add one value found at (column, row), then finish (standard deviation,
// median and mode of the grey-level histogram).
void A3StatsAdd(A3Stats* stats, float value, int column, int row);
void A3StatsFinish(A3Stats* stats);
// Statistics of the pixels of the rectangle clipped to the image.
void A3ImageStatistics(const A3Image* image, A3Stats* stats, int left, int top, int width, int height);

// True when the pixel is a strict local maximum of the disc of the radius around it: no pixel of
// the disc brighter and at least one darker. Pixels of the disc outside the image are skipped.
bool A3IsLocalPeak(const A3Image* image, int row, int column, int radius);
// Background (mean), noise (standard deviation) and pixel count of the annulus between the
// object radius and the outer radius around (column, row).
void A3AnnulusBackground(const A3Image* image, int column, int row, const A3FindParams* params, A3Object* object);
// Measures a candidate at (column, row): peak and shape over the disc, flux and centroid over a
// window about the peak three times the radius of its half-peak area; true when it passes every
// test of the settings.
bool A3MeasureObject(const A3Image* image, int column, int row, const A3FindParams* params, A3Object* object);
// How many peak candidates the star finder measures when the settings do not say.
constexpr int kA3DefaultMaximumCandidates = 4000;

// Detects, measures and stores the objects of the search rectangle, sorted brightest first;
// returns the object count. The pixels that stand out from their block's background (median and
// lower-half spread of 32 x 32 pixel blocks) by half the minimum peak and top their eight
// neighbours are the candidates; at most the settings' number of them, those highest above their
// background first, are tested as peaks and measured, and the search stops when its time limit
// has passed (keeping what it found).
int A3FindObjects(A3Image* image, const A3FindParams* params);
// Replaces the object at index, or appends it when index is negative or not below the count; its
// unit vector is computed at the image's scale. Returns the count, 0 when growing failed.
int A3InsertObject(A3Image* image, const A3Object* object, int index);
// Recomputes every object's unit vector from its position and the image's scale.
void A3UpdateObjectVectors(A3Image* image);
// qsort order of objects: larger flux first, then larger peak, then larger major axis.
int A3CompareObjects(const void* a, const void* b);
