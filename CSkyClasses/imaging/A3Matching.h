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
// The relative distance from a scale known before the search that a solution may have when the
// settings do not say.
constexpr float kA3DefaultScaleTolerance = 0.1f;
// The odds against a chance alignment a solution must reach (natural log: odds of 10^9).
constexpr double kA3AcceptLogOdds = 20.7;

// The odds (natural log) that the image matrix is right rather than a chance alignment of the
// references on the objects: each object outside the three of the triangle (skip, indices) either
// lies within the match radius of one of the brightest references that fall in the frame (as many
// as twice the object count, at least 10) or not. A right solution finds such a reference with
// probability one half; a chance one with the share of the frame those references' match discs
// cover.
double A3SolutionLogOdds(A3Image* image, const A3MatchParams* params, const int skip[3]);
// How many objects a solution must match: half the smaller of the object and reference counts,
// at least 5 and at most 10.
int A3RequiredMatches(int objectCount, int referenceCount);
// A solution is accepted only when its scale lies within the tolerance of a scale known before the
// search, its final fit (without outlying pairs) stays rigid and its odds reach kA3AcceptLogOdds;
// otherwise both searches go on.
// Tries every object triple against every ordered reference triple until solved or out of time.
bool A3SolveBruteForce(A3Image* image, A3MatchParams* params);
// For each reference its separations from all references, each row sorted ascending (row
// pointers ending in a null one). The table lives in the image's workspace: it is good until the
// next table of the image or until the image's contents are released.
A3Separation** A3ReferenceDistanceTable(A3Image* image);
// qsort order of table entries: smaller separation first.
int A3CompareSeparations(const void* a, const void* b);
// The search over the ten brightest objects' triangles through the distance table.
bool A3SolveWithDistanceTable(A3Image* image, A3MatchParams* params, A3Separation** table);
