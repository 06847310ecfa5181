// The plate solver's image: filling an A3Image from a camera buffer, its observer and pointing,
// and the geometry between pixels, image-frame directions, J2000 and the horizon.
//
// The image frame has x along the optical axis (through centre x, centre y), y towards
// decreasing column and z towards decreasing row (image up). The image matrix turns J2000 unit
// vectors into image-frame vectors: its first row is the centre direction, its third the image's
// up direction. With a position angle of 0 north is up and east to the left, as the sky is seen.
// Failure: an image without pixels (width and height 0) when the pixel matrix cannot be made or
// the frame is larger than the solver accepts.
#pragma once

#include "A3Records.h"

// The largest frame the solver takes (a 24-megapixel camera's); larger ones are refused before any
// pixel is copied, so that no stage can be handed more work than its time limit allows.
constexpr int64_t kA3MaximumPixels = 6000LL * 4000;
constexpr int kA3MaximumSide = 16384;

// Clears every field and fills the image from the buffer (bytesPerPixel 1, 2, 3, 4, 6 or 8; any
// other size leaves the pixels 0), with no objects or references; the object, reference and pixel
// arrays and the workspace of the previous frame are kept for reuse (the pixels' block grows when
// the frame needs more). Called with no data it releases the image's contents. fov is the field across the larger side of the
// buffer (not positive or not finite: scale unknown).
void A3InitImage(A3Image* image, const char* name, int iso, int width, int height, int bytesPerPixel, const void* data,
                 bool mirrorColumns, double exposure, double longitude, double latitude, double julianDate,
                 double centerRA, double centerDec, double fov, bool mirrorRows, bool transpose);

// Stores the observer and computes the sidereal time, precession and horizon matrices (the
// matrices stay as they were unless place and date are all finite).
void A3SetObserver(A3Image* image, double longitude, double latitude, double julianDate);
// Stores the centre and position angle and rebuilds the image matrix.
void A3SetCenter(A3Image* image, double centerRA, double centerDec, double positionAngle);
// The image matrix of a camera pointed at azimuth, altitude and rolled by roll (0: image up
// towards the zenith); stores the centre and position angle it gives and returns the angle.
double A3SetCenterFromHorizon(A3Image* image, double azimuth, double altitude, double roll);
// The rotation of the stored centre RA, Dec and position angle.
void A3CenterMatrix(const A3Image* image, Matrix3* matrix);
// Reads the centre RA, Dec and position angle back from the image matrix.
void A3CenterFromImageMatrix(A3Image* image);

// Unit vector of a pixel position in the image frame.
void A3PixelToVector(const A3Image* image, double x, double y, double vector[3]);
// The pixel of an image-frame direction; false (outputs untouched) behind the camera or when the
// scale is unknown.
bool A3VectorToPixel(const A3Image* image, const double vector[3], double* x, double* y);
// Azimuth and altitude of a pixel position; returns the altitude.
double A3PixelToHorizon(const A3Image* image, double x, double y, double* azimuth, double* altitude);
// Angle spanned by pixelCount pixels at scale: 2 atan(scale n / 2).
double A3FieldAngle(double scale, double pixelCount);
