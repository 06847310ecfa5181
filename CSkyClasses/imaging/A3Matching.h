// The plate solver's pattern matching: three detected objects paired with three references give
// the pixel scale and the image rotation, and the solution is accepted when enough further
// objects fall on references. A solution sets the image matrix, centre and position angle.
// Failure: the searches return false with every object's match cleared; A3ReferenceDistanceTable
// returns null when the table cannot be made (or would pass kA3MaxDistanceTableReferences).
#pragma once

#include "A3Records.h"

// The distance table holds R x R entries; above this many references it is not made and the
// caller searches without it.
constexpr int kA3MaxDistanceTableReferences = 2048;

// Angle between the image positions of two objects at the scale.
double A3PixelSeparation(const A3Object* a, const A3Object* b, double centerX, double centerY, double scale);
// The scale at which two objects subtend the angle, or +infinity.
double A3ScaleFromSeparation(const A3Object* a, const A3Object* b, double centerX, double centerY, double angle);
// True when the triangle of objects i, j, k matches that of references l, m, n; sets the scale.
bool A3TestTriangle(A3Image* image, int i, int j, int k, int l, int m, int n);
// The matrix that carries each reference vector onto its object vector; false (matrix unchanged)
// when the system is singular.
bool A3RotationFromThreePairs(const double* const references[3], const double* const objects[3], Matrix3* matrix);
// On a triangle match: object vectors at the new scale, the three pairs recorded and the image
// matrix set from them; true on a match.
bool A3MatchTriangle(A3Image* image, int i, int j, int k, int l, int m, int n);
// The least-squares matrix from every matched pair; false (matrix unchanged) when singular.
bool A3FitRotation(A3Image* image, Matrix3* matrix);
// Matches every object with the nearest reference within the match radius; fills the matched
// count and the mean error of the settings.
void A3MatchObjects(A3Image* image, A3MatchParams* params);
// How many objects a solution must match: half the smaller of the object and reference counts,
// at least 5 and at most 10.
int A3RequiredMatches(int objectCount, int referenceCount);
// Tries every object triple against every ordered reference triple until solved or out of time.
bool A3SolveBruteForce(A3Image* image, A3MatchParams* params);
// For each reference its separations from all references, each row sorted ascending (a row
// matrix; free it with A3FreeDistanceTable).
A3Separation** A3ReferenceDistanceTable(const A3Image* image);
void A3FreeDistanceTable(A3Separation** table);
// qsort order of table entries: smaller separation first.
int A3CompareSeparations(const void* a, const void* b);
// The search over the ten brightest objects' triangles through the distance table.
bool A3SolveWithDistanceTable(A3Image* image, A3MatchParams* params, A3Separation** table);
