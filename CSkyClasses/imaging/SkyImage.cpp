// The phone camera's plate-solve front end over the A3 solver.
#include "SkyImage.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "A3Detection.h"
#include "A3Image.h"
#include "A3Matching.h"
#include "A3References.h"
#include "A3Reports.h"
#include "A3Workspace.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "SkyMath.h"
#include "SkyPatterns.h"

// Reverses the second axis. It is its own inverse and changes the handedness of the frame, so it
// cannot be replaced by a rotation.
const Matrix3 kMotionFromImage = {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};

namespace {

// Only the text is lowered, so the suffix must be given in lower case: "A.PNG" ends with ".png".
// The cast is needed because tolower is undefined for negative characters.
bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i]) return false;
    return true;
}

// Writes the grey rows as an 8-bit grey PNG; false when the file cannot be written.
bool WriteGreyPNG(const A3Image* image, const char* path)
{
    if (!image->pixels || image->width <= 0 || image->height <= 0) return false;
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // libpng reports an error by jumping back to this setjmp, which then returns non-zero and
    // leads to the else branch. The clean-up below therefore runs on both paths.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(image->width), png_uint_32(image->height), 8, PNG_COLOR_TYPE_GRAY,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int r = 0; r < image->height; r++) png_write_row(png, image->pixels[r]);
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // Buffered data may reach the disk only on closing, so a failing fclose counts as a failed
    // write. An incomplete file is removed.
    if (std::fclose(file) != 0) ok = false;
    if (!ok) std::remove(path);
    return ok;
}

// Longitude and latitude of a vector; longitude in [0, 2π).
void Spherical(const Vector3& v, double* lon, double* lat)
{
    double a = 0, b = 0;
    CartesianToSpherical(&v, &a, &b, nullptr);
    if (lon) *lon = NormalizeAngle2Pi(a);
    if (lat) *lat = b;
}

// The result applies b first and a second when it transforms a vector.
Matrix3 Product(const Matrix3& a, const Matrix3& b)
{
    Matrix3 m = b;
    MatrixPreMultiply(&a, &m);
    return m;
}

}  // namespace

A3Image* SkyImageCreate(CSkyMechanics& sky, int width, int height, int bytesPerPixel, const void* data,
                        bool mirrorColumns, bool mirrorRows, bool transpose, double fov, double azimuth,
                        double altitude, double roll, double exposure, FILE* log, const char* savePath, int iso)
{
    // The memory is zeroed because A3InitImage also releases an image's contents: it must not meet
    // stray pointers in a new one.
    auto* image = static_cast<A3Image*>(std::calloc(1, sizeof(A3Image)));
    if (!image) return nullptr;
    A3InitImage(image, savePath, iso, width, height, bytesPerPixel, data, mirrorColumns, exposure, sky.longitude(),
                sky.latitude(), sky.julianDate(), INFINITY, INFINITY, fov, mirrorRows, transpose);
    image->logFile = log;
    if (std::isfinite(azimuth) && std::isfinite(altitude) && std::isfinite(roll))
        A3SetCenterFromHorizon(image, azimuth, altitude, roll);
    if (savePath && *savePath) {
        // Any name not ending in .png is logged as a failed save without a file being opened. A
        // failed save does not fail the creation: the image is returned all the same.
        const bool saved = EndsWith(savePath, ".png") && WriteGreyPNG(image, savePath);
        A3Log(image, saved ? "Saved %s\n" : "Failed to save %s\n", savePath);
    }
    return image;
}

void SkyImageFree(CSkyMechanics&, A3Image* image)
{
    if (!image) return;
    // Initialising without data releases the buffers the image owns, the workspace among them. It
    // must come before the structure itself is freed.
    A3InitImage(image, nullptr, 0, 0, 0, 0, nullptr, false, 0, 0, 0, 0, 0, 0, 0, false, false);
    std::free(image);
}

A3FindParams SkyImageFindSettings(const A3Image* image, double minimumAltitude)
{
    // Radii follow the longer side and are cut to whole pixels: a 1920 x 1080 frame gets an object
    // radius of 9, an annulus radius of 19 and a searched height of 945 rows.
    const int side = std::max(image->width, image->height);
    A3FindParams params = {};
    params.width = image->width;
    // Integer arithmetic: the bottom eighth of the frame is never searched.
    params.height = image->height * 7 / 8;
    params.minimumAltitude = float(minimumAltitude);
    params.objectRadius = int(0.005 * side);
    params.annulusRadius = int(0.01 * side);
    params.minimumPeak = 10;
    params.minimumMeanSignal = 0.1f;
    params.maximumMajorAxis = INFINITY;
    params.maximumElongation = 1.5f;
    params.timeLimit = kSkyImageTimeLimit;
    return params;
}

int SkyImageFindStars(CSkyMechanics&, A3Image* image, A3Stats* stats, double minimumAltitude, double cameraAltitude,
                      double cameraRoll)
{
    // The brightness test is made only when the caller asks for statistics. Its -1 differs from 0,
    // which means that the frame was searched and nothing found.
    if (stats) {
        A3ImageStatistics(image, stats, 0, 0, image->width, image->height);
        const float contrast = stats->maximum - stats->minimum;
        if (stats->median > 192 || contrast < 2) {
            A3Log(image, "Image too bright (median=%.0f) or has insufficient contrast (%.0f); exiting.\n\n",
                  double(stats->median), double(contrast));
            return -1;
        }
    }
    A3FindParams params = SkyImageFindSettings(image, minimumAltitude);

    // Any pixel's altitude depends only on the camera's altitude and roll: azimuth 0 serves.
    const double ra = image->centerRA, dec = image->centerDec, pa = image->positionAngle;
    if (minimumAltitude > 0) A3SetCenterFromHorizon(image, 0, cameraAltitude, cameraRoll);
    A3FindObjects(image, &params);
    // Objects past the twentieth stay in the array, but the count hides them from the steps that
    // follow.
    if (image->objectCount > 20) image->objectCount = 20;
    // Puts back the pointing saved above. SkyImageIdentify chooses its search by whether the
    // centre is finite, so the one borrowed for the altitude test, with its azimuth of 0, must not
    // remain.
    A3SetCenter(image, ra, dec, pa);
    A3Log(image, "Found %d objects.\n", image->objectCount);
    return image->objectCount;
}

const skypatterns::Index* SkyImagePatternIndex(CSkyMechanics& sky)
{
    CSkyDatabase* database = sky.database();
    if (!database) return nullptr;
    // Starts empty so that a call which writes no folder is noticed below.
    char folder[256] = "";
    database->getDataDirectory(folder, sizeof folder);
    if (!*folder) return nullptr;
    char path[sizeof folder + sizeof kSkyImagePatternFile];
    // The two parts are joined as they stand, so the path separator has to be in one of them.
    std::snprintf(path, sizeof path, "%s%s", folder, kSkyImagePatternFile);
    return skypatterns::Shared(path);
}

namespace {

// The pattern index's search over the image's objects, within the scale tolerance of a scale known
// before; its solution becomes the image's scale, centre, position angle and matrix (a mirrored
// frame's matrix turns the other way round), as the triangle searches leave theirs.
bool SolveWithPatterns(const skypatterns::Index& index, A3Image* image, A3MatchParams* params)
{
    A3Workspace& workspace = A3ImageWorkspace(image);
    std::vector<float>&xs = workspace.objectX, &ys = workspace.objectY;
    xs.clear();
    ys.clear();
    // Matches of an earlier solve are dropped before the search and stay dropped if it fails. The
    // pixel lists follow the order of the objects.
    for (int k = 0; k < image->objectCount; k++) {
        image->objects[k].reference = nullptr;
        image->objects[k].matchError = 0;
        xs.push_back(image->objects[k].x);
        ys.push_back(image->objects[k].y);
    }
    skypatterns::SolveParams search;
    search.width = image->width;
    search.height = image->height;
    search.centerX = image->centerX;
    search.centerY = image->centerY;
    // A scale known before narrows the search: 0.001 with a tolerance of 0.1 allows 0.0009 to
    // 0.0011. Without one the search keeps its default range.
    if (image->scale > 0) {
        const double tolerance = params->scaleTolerance > 0 ? params->scaleTolerance : kA3DefaultScaleTolerance;
        search.minimumScale = image->scale * (1 - tolerance);
        search.maximumScale = image->scale * (1 + tolerance);
    }
    skypatterns::Solution solution;
    // A failure returns before the image's scale, centre or matrix is touched, so the search by
    // references starts from the same knowledge.
    if (!skypatterns::Solve(index, xs.data(), ys.data(), image->objectCount, search, &solution)) return false;
    image->scale = solution.scale;
    A3SetCenter(image, solution.ra, solution.dec, solution.positionAngle);
    // The flip must follow A3SetCenter, which would overwrite it, and precede the update of the
    // object vectors, which has to see the final matrix.
    if (solution.mirrored)
        for (int c = 0; c < 3; c++) image->imageMatrix.m[1][c] = -image->imageMatrix.m[1][c];
    A3UpdateObjectVectors(image);
    params->matchedCount = solution.matched;
    params->logOdds = solution.logOdds;
    return true;
}

}  // namespace

int SkyImageIdentify(CSkyMechanics& sky, A3Image* image, A3MatchParams* params, double altitudeFloor,
                     float magnitudeLimit)
{
    // The parameters carry input as well as results: the time limit and scale tolerance are read
    // before the structure is wiped and then put back. A limit of zero or less takes the default,
    // while the tolerance is passed on unchanged.
    const float limit = params->timeLimit > 0 ? params->timeLimit : kSkyImageTimeLimit;
    const float tolerance = params->scaleTolerance;
    *params = {};
    params->width = image->width;
    params->height = image->height;
    params->matchRadius = int(0.005 * std::max(image->width, image->height));
    params->timeLimit = limit;
    params->scaleTolerance = tolerance;

    A3ClearReferences(image);
    const bool predicted = std::isfinite(image->centerRA) && std::isfinite(image->centerDec);
    // The all-sky index is consulted only when the centre is unknown. With a predicted centre, or
    // without an index, the work goes straight to the search by references.
    const skypatterns::Index* patterns = predicted ? nullptr : SkyImagePatternIndex(sky);
    // The index needs a few more objects than the bright stars do: a wide frame with only a
    // handful of them is searched on those.
    bool solved = false;
    if (patterns) {
        A3Log(image, "Searching the all-sky pattern index of %zu stars.\n", patterns->stars.size());
        // A solution from the index gives the centre and a matched count, but assigns no
        // references to the objects, so their rows in the logged table end before the reference
        // columns.
        solved = SolveWithPatterns(*patterns, image, params);
        if (!solved) A3Log(image, "Not found in the all-sky pattern index.\n");
    }
    if (!solved) {
        // The tolerance of 1/1440 day is one minute, in which the Moon moves about half an arc
        // minute among the stars. The call comes after the references were cleared and before the
        // catalogue stars are appended.
        A3AddSolarSystemReferences(image, 1.0 / 1440, altitudeFloor);
        SkyImageAddCatalogReferences(&sky, image, float(altitudeFloor), magnitudeLimit);
        // Mixes the planets, which were added first, with the stars by brightness. It must be done
        // before the distance table is built and objects are matched, as both depend on the places
        // in the array.
        A3SortReferences(image);
        A3Log(image, "Total %d references as possible candidates for image objects.\n", image->referenceCount);
        // Without a distance table the slower brute-force search takes over, with the same
        // references and parameters.
        if (A3Separation** table = A3ReferenceDistanceTable(image))
            solved = A3SolveWithDistanceTable(image, params, table);
        else
            solved = A3SolveBruteForce(image, params);
    }
    if (solved)
        A3Log(image, "Identified %d objects and successfully determined image center.\n", params->matchedCount);
    else
        A3Log(image, "Failed to identify enough objects to determine image center.\n");
    if (image->logFile) {
        A3WriteImageReport(image, image->logFile);
        A3WriteObjectTable(image, false, image->logFile);
    }
    return solved ? params->matchedCount : 0;
}

void SkyImagePredictCenter(CSkyMechanics&, const A3Image* lastImage, const Matrix3& calibration,
                           const Matrix3& attitude, double* azimuth, double* altitude, double* roll, double* fieldAngle,
                           double, double, double attitudeRoll)
{
    // The field angle comes from the last image's scale and longer side; without such an image the
    // caller's value is left alone.
    if (fieldAngle && lastImage)
        *fieldAngle = A3FieldAngle(lastImage->scale, std::max(lastImage->width, lastImage->height));
    if (roll) *roll = -attitudeRoll;
    Vector3 axis = {1, 0, 0};
    const Matrix3 m = Product(calibration, attitude);
    // The first axis stands for the viewing direction. The attitude turns it first and the
    // calibration, made by SkyImageTelescopePosition, then takes it to the horizon.
    MatrixTransform(&m, &axis);
    Spherical(axis, azimuth, altitude);
}

double SkyImageGyroToHorizon(CSkyMechanics&, double vector[3], const Matrix3& attitude, const Matrix3& calibration,
                             double* azimuth, double* altitude)
{
    Vector3 v = {vector[0], vector[1], vector[2]};
    const Matrix3 m = Product(calibration, attitude);
    MatrixTransform(&m, &v);
    // The caller's vector is replaced by its horizon direction, so passing the same array again
    // would turn it twice.
    vector[0] = v.x;
    vector[1] = v.y;
    vector[2] = v.z;
    double az = 0;
    Spherical(v, &az, altitude);
    // The azimuth is also the return value, so it is computed even when the caller gives no
    // pointer for it.
    if (azimuth) *azimuth = az;
    return az;
}

void SkyImageTelescopePosition(CSkyMechanics&, const A3Image* image, double telescopeVector[3], const Matrix3& attitude,
                               Matrix3* calibration, double* azimuth, double* altitude, double telescopeX,
                               double telescopeY)
{
    // Image frame to the horizon at the image's time.
    Matrix3 r;
    A3CenterMatrix(image, &r);
    Matrix3 toHorizon;
    // The transpose of a rotation is its inverse, so this leads from the image frame back to the
    // sky. Precession and then the horizon matrix are multiplied on from the left and so act after
    // it, in that order.
    MatrixTranspose(&r, &toHorizon);
    MatrixPreMultiply(&image->precessionMatrix, &toHorizon);
    MatrixPreMultiply(&image->horizonMatrix, &toHorizon);

    A3PixelToVector(image, telescopeX, telescopeY, telescopeVector);
    // Only this copy is turned to the horizon; the caller's telescopeVector stays in the image
    // frame.
    Vector3 t = {telescopeVector[0], telescopeVector[1], telescopeVector[2]};
    MatrixTransform(&toHorizon, &t);
    Spherical(t, azimuth, altitude);

    // Reference frame -> motion frame (transposed attitude) -> image frame -> horizon.
    Matrix3 toMotion;
    // The transpose undoes the attitude. Multiplying the calibration by the same attitude cancels
    // it, so SkyImagePredictCenter then returns this image's own centre; a later attitude shows
    // how far the phone has turned since. This holds only if the attitude belongs to the moment of
    // the image and is a pure rotation.
    MatrixTranspose(&attitude, &toMotion);
    *calibration = Product(toHorizon, Product(kMotionFromImage, toMotion));
}
