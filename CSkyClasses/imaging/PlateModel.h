// The polynomial plate model: a least-squares fit, in both directions at once, between an image's
// pixel coordinates and the gnomonic standard coordinates (xi, eta) of the sky about a tangent
// point, from stars whose sky and pixel positions are known. Orders 1, 2 and 3 use 3, 6 or 10 of
// the terms 1, u, v, u^2, v^2, uv, u^3, v^3, u^2 v, v^2 u; any other order uses none.
//
// A fit is four row matrices: the sky-to-pixel normal matrix (10 x 10) and right-hand side
// (10 x 2), and the pixel-to-sky pair. After solving, row k of a right-hand side holds the two
// coefficients of term k.
// Failure: PlateFitAlloc 0 (nothing left allocated); PlateFitSolve 0 when a system is singular.
#pragma once

// Allocates the matrices whose out pointers are given; 1 on success.
int PlateFitAlloc(double*** skyToPixelMatrix, double*** skyToPixel, double*** pixelToSkyMatrix, double*** pixelToSky);
void PlateFitFree(double** skyToPixelMatrix, double** skyToPixel, double** pixelToSkyMatrix, double** pixelToSky);
// Sets every element to 0 (absent matrices skipped); returns 1.
int PlateFitReset(double** skyToPixelMatrix, double** skyToPixel, double** pixelToSkyMatrix, double** pixelToSky);
// Adds one star's equations to both systems; returns the term count of the order.
int PlateFitAddStar(double** skyToPixelMatrix, double** skyToPixel, double** pixelToSkyMatrix, double** pixelToSky,
                    int order, double tangentRA, double tangentDec, double ra, double dec, double x, double y);
// Solves both systems in place; 1 when both are non-singular.
int PlateFitSolve(double** skyToPixelMatrix, double** skyToPixel, double** pixelToSkyMatrix, double** pixelToSky,
                  int order);
// The two outputs of a coefficient matrix at (u, v), over all ten terms.
void PlatePolynomialEvaluate(double** coefficients, double* first, double* second, double u, double v);
// The sky position of a pixel (RA in [0, 2 pi)); returns the Dec.
double PlatePixelToRaDec(double** pixelToSky, double* ra, double* dec, double x, double y, double tangentRA,
                         double tangentDec);
// Scale, rotation angle and the tangent point's pixel from the linear terms of either solution
// (the pixel-to-sky one, when both are given, last). A determinant that is not positive goes to
// the scale output and leaves the others as they were.
void PlateLinearParameters(double** skyToPixel, double** pixelToSky, double* x0, double* y0, double* angle,
                           double* scale);
// Gnomonic standard coordinates of (ra, dec) about the tangent point.
void PlateStandardCoordinates(double tangentRA, double tangentDec, double ra, double dec, double* xi, double* eta);
