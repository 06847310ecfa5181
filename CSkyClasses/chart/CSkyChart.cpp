/*
 * Builds and takes apart a chart, points its view and places its observer, and lets callers reach
 * state that the layers keep. A new time, place or display system set through ChartMechanics lands
 * in the chart, which runs the base class's setter and then notes the change in the revision.
 * setDisplayCenter turns the chart's own orientation matrix and the projection together, then may
 * adjust the field of view and the home offset. Object queries start from vectors in the
 * fundamental system and convert them to the wanted system last. The region purge walks each
 * catalogue's tree and spares what the selection and the home object need.
 */
#include "CSkyChart.h"
#include "ChartLayers.h"
#include "CPlanetRenderer.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

#include "CConstellation.h"
#include "CDeepSkyObject.h"
#include "ChartSolarSystem.h"
#include "CPlanet.h"
#include "CPlanetFeature.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "CSkyObject.h"
#include "EngineStrings.h"
#include "SkyConstants.h"

namespace {

// Where construction leaves the view: turned by these angles (radians) about x and about -y.
constexpr double kInitialViewLatitude = 0.92152464;
constexpr double kInitialViewLongitude = 3.0207033;

// A rotation by angle about one axis (0 x, 1 y, 2 z) applied after m.
void TurnAbout(Matrix3* m, int axis, double angle)
{
    Matrix3 r;
    RotationMatrix(&r, 1, axis, angle);
    MatrixPreMultiply(&r, m);
}

}  // namespace

float* SetColorRGB(float* rgb, float red, float green, float blue)
{
    rgb[0] = red;
    rgb[1] = green;
    rgb[2] = blue;
    return rgb;
}

void ScaleColorClamped(float* out, const float* in, float factor)
{
    for (int i = 0; i < 3; i++) {
        float v = in[i] * factor;
        // A not-a-number value fails v > 0 and so takes the last branch, giving 0. With factor 2,
        // the components 0.3, 0.7 and -0.1 become 0.6, 1 and 0.
        out[i] = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    }
}

// t is not clamped, so a value outside 0..1 extrapolates past a or b. Each component is read
// before it is written, so out may be the same triple as a or b.
void BlendColors(float* out, const float* a, const float* b, float t)
{
    for (int i = 0; i < 3; i++)
        out[i] = static_cast<float>(double(a[i]) * (1.0 - double(t)) + double(b[i]) * double(t));
}

int CompareStrings(const char* a, const char* b, size_t length, bool caseSensitive)
{
    // Length 0 needs its own branch: strncmp and strncasecmp compare nothing for length 0 and
    // would call any two texts equal.
    if (length == 0) return caseSensitive ? strcmp(a, b) : strcasecmp(a, b);
    return caseSensitive ? strncmp(a, b, length) : strncasecmp(a, b, length);
}

// mechanics_ is built while the rest of the chart does not exist yet; ChartMechanics only stores
// the reference to the chart at this point.
CSkyChart::CSkyChart(CSkyDatabase* database, const char* imageDirectory)
    : mechanics_(database, *this), layers_(std::make_unique<ChartLayers>())
{
    // The painter places sky vectors with the chart's own projection.
    painter_.view = &mechanics_;
    ChartLayers::AltitudeGraph::State& graph = layers_->graph.state;
    // Room for the drawing lists of a typical sky; a denser one grows them once and they keep it.
    layers_->stars.state.placed.reserve(4096);
    layers_->deepSky.state.placed.reserve(1024);
    SafeStrCopy(imageDirectory_, imageDirectory ? imageDirectory : "", sizeof imageDirectory_);
    // A new chart shows what a document without chart keys reads as: the document's defaults,
    // with the magnitude limits taken at the mechanics' field of view.
    document_.readAllKeys(nullptr, mechanics_.getDisplayFOV());

    // Every graph slot is emptied first; then slot 0 takes the Sun and slot 1 the Moon, so a new
    // graph has two objects.
    for (SkyObjectID& id : graph.objects) ClearSkyObjectID(&id);
    MakeSunSkyObjectID(&graph.objects[0]);
    MakeMoonSkyObjectID(&graph.objects[1]);

    ClearSkyObjectID(&selection_.id);
    ClearSkyObjectID(&selection_.previousID);
    ClearSkyObjectID(&layers_->selectedObjectPath.path.id);
    ClearSkyObjectID(&layers_->measurement.state.targetID);
    memset(layers_->solarSystem.state.satelliteCategoryShown, 1,
           sizeof layers_->solarSystem.state.satelliteCategoryShown);

    // Only the orientation matrix is set here; the projection's own centre is left as the
    // mechanics made it, and no change is counted.
    orientView(kInitialViewLongitude, kInitialViewLatitude);
}

CSkyChart::~CSkyChart()
{
    // Taking the chart apart clears its selection and highlights through the setters, which count
    // changes: nobody is told of them, since the observer's owner may already be gone.
    revision_.setObserver(nullptr);
    // This runs while the selection's ID is still set, so the purge skips the region that holds
    // the selected object. Forgetting the selection comes after it.
    purgeUnusedRegions();
    forgetSelectedObject();
    // The release steps are virtual, but called from this destructor they run CSkyChart's own
    // versions: the overrides of a derived class are out of reach by now. The true asks for the GL
    // objects to be deleted, which needs the chart's context to be current.
    releaseTextAtlases(true);
    releasePlanetTextures(true);
    layers_->solarSystem.renderers.planet.reset();
    layers_->selectedObjectPath.path.points.clear();
    clearHighlightedObjects();
    releaseStarTextures(true);
    releaseParticleGalaxy();
    releaseDeepSkyImageTextures(true);
    releaseMilkyWayTextures(true);
    releaseConstellationArtTextures(true);
    releaseHorizonTextures(true);
    FreeRowMatrix(reinterpret_cast<void**>(layers_->horizon.state.mask));
    freeMeteors();
    // Integrated trajectory tables of the solar-system bodies were made for this chart's time.
    ForEachSolarSystemBody(mechanics_.database_,
                           [](CPlanet* body, uint32_t) { body->allocateTrajectory(0, 0.0, 0.0); });
}

void CSkyChart::getImageDirectory(char* buffer, size_t size) const { SafeStrCopy(buffer, imageDirectory_, size); }

void CSkyChart::getUserImageDirectory(char* buffer, size_t size) const
{
    SafeStrCopy(buffer, userImageDirectory_, size);
}

void CSkyChart::setImageDirectory(const char* path)
{
    // Only the 255 characters that the buffer can hold are compared. A longer path that agrees
    // with the stored, shortened copy that far counts as unchanged and releases nothing.
    if (!path || strncmp(path, imageDirectory_, kImageDirectorySize - 1) == 0) return;
    SafeStrCopy(imageDirectory_, path, sizeof imageDirectory_);
    // Textures that came from the old folder load again from the new one when next drawn.
    releasePlanetTextures(frame_.glObjectsExist);
    // glObjectsExist serves as the deleteObjects flag, so a folder set before the first GL objects
    // exist asks for no GL deletion.
    releaseDeepSkyImageTextures(frame_.glObjectsExist);
    releaseMilkyWayTextures(frame_.glObjectsExist);
    releaseConstellationArtTextures(frame_.glObjectsExist);
    releaseHorizonTextures(frame_.glObjectsExist);
}

void CSkyChart::setUserImageDirectory(const char* path)
{
    // As for the image folder, the comparison stops at what the buffer holds, here 1023
    // characters.
    if (!path || strncmp(path, userImageDirectory_, kUserImageDirectorySize - 1) == 0) return;
    SafeStrCopy(userImageDirectory_, path, sizeof userImageDirectory_);
}

// These overrides send each call to the chart, whose setters call the CSkyMechanics version by its
// qualified name. An unqualified call there would dispatch back to these overrides and never end.
void ChartMechanics::setJulianDate(double jd) { chart_.setJulianDate(jd); }

void ChartMechanics::setLocation(double longitude, double latitude, double altitude)
{
    chart_.setLocation(longitude, latitude, altitude);
}

void ChartMechanics::setTimeZone(double offsetDays) { chart_.setTimeZone(offsetDays); }

void ChartMechanics::setDisplayCoordSystem(int code) { chart_.setDisplayCoordSystem(code); }

double ChartMechanics::objectRadiusAU(CSkyObject* object) { return chart_.objectRadiusAU(object); }

void CSkyChart::setJulianDate(double jd)
{
    // A setLocation made by the base class while the flag is up comes through the override into
    // CSkyChart::setLocation, which then counts no change of place. Setting a date is thus counted
    // as kTime alone.
    settingTime_ = true;
    mechanics_.CSkyMechanics::setJulianDate(jd);
    settingTime_ = false;
    noteChange(ChartRevision::kTime);
}

void CSkyChart::setLocation(double longitude, double latitude, double altitude)
{
    mechanics_.CSkyMechanics::setLocation(longitude, latitude, altitude);
    if (!settingTime_) noteChange(ChartRevision::kPlace);
}

void CSkyChart::setDisplayCoordSystem(int code)
{
    // Returning early keeps the cached paths and the revision when the system is already the one
    // asked for.
    if (code == mechanics_.getDisplayCoordSystem()) return;
    mechanics_.CSkyMechanics::setDisplayCoordSystem(code);
    noteChange(ChartRevision::kView);
    // Paths are cached in the display system.
    layers_->selectedObjectPath.path.points.clear();
    for (HighlightRecord& record : layers_->highlighted.objects) record.path.points.clear();
}

void CSkyChart::orientView(double lon, double lat)
{
    // Starting from the identity makes the result depend on these two angles alone, not on earlier
    // turns. The order matters: the turn by lat about x comes first, then the one by -lon about y.
    MatrixIdentity(&viewOrientation_);
    TurnAbout(&viewOrientation_, 0, lat);
    TurnAbout(&viewOrientation_, 1, -lon);
}

void CSkyChart::setDisplayCenter(int code, double lon, double lat, double rotation)
{
    orientView(lon, lat);
    mechanics_.setDisplayCenter(code, lon, lat, rotation);
    noteChange(ChartRevision::kView);

    if (screen_.autoZoom && selection_.object) {
        Vector3 centre, object;
        SphericalToCartesian(&centre, lon, lat, 1.0);
        selection_.object->getPosition(&object.x);
        // The position is converted in place to the display system, so that it can be compared
        // with the centre.
        mechanics_.convertVector(kCoordFundamental, mechanics_.getDisplayCoordSystem(), &object, &object);
        // The position may have any length; normalizing leaves only its direction, as centre is a
        // unit vector too.
        VectorNormalize(&object);
        double separation = AngularSeparation(&centre, &object) * kRadToDeg;
        // The field is three times the separation, held between 10 and 60 degrees. A separation of
        // 2 degrees gives 6, raised to 10; 5 gives 15; 30 gives 90, cut to 60.
        double field = std::max(3.0 * separation, 10.0);
        setFieldOfView(field < 60.0 ? field * kDegToRad : (60.0 * kDegToRad));
    }

    if (isInOrbitMode() && selection_.homePlanetLocked) {
        // The offset below is made from lon and lat, which are angles in the system code, so the
        // display system is switched to it first.
        setDisplayCoordSystem(code);
        // The engine's twelve-decimal pi (SkyConstants.h), so that stored home offsets stay the same.
        mechanics_.setHomeOffset(NormalizeAngle2Pi(lon + kPi), -lat, mechanics_.homeOffsetDistance_);
        // Setting the home offset directly on the mechanics counts no change in the revision, so
        // the sky is marked changed by hand; cached positions are then recomputed.
        frame_.skyChanged = true;
    }
}

void CSkyChart::setDisplayCenterLonLatSystem(int code, double lon, double lat)
{
    setDisplayCenter(code, lon, lat, 0.0);
}

void CSkyChart::setDisplayCenterLonLatRot(double lon, double lat, double rotation)
{
    setDisplayCenter(mechanics_.getDisplayCoordSystem(), lon, lat, rotation);
}

void CSkyChart::setDisplayCenterLonLat(double lon, double lat)
{
    setDisplayCenter(mechanics_.getDisplayCoordSystem(), lon, lat, 0.0);
}

bool CSkyChart::isInOrbitMode() const
{
    if (!mechanics_.homeObject_) return false;
    int type = CSkyObject::getType(mechanics_.homeObject_);
    // A satellite or spacecraft as home counts in any display system; another home body, such as a
    // planet, counts only while the display is outside the horizon system.
    return type == kTypeSatellite || type == kTypeSpacecraft || mechanics_.getDisplayCoordSystem() != kCoordHorizon;
}

bool CSkyChart::isObserverNearSurface()
{
    // With no home object the limit is a fixed altitude of 9999, included. With a planet or moon
    // as home it is that body's diameter, excluded, and any other kind of home is never near a
    // surface.
    if (!mechanics_.homeObject_) return mechanics_.altitude_ <= 9999.0;
    int type = CSkyObject::getType(mechanics_.homeObject_);
    if (type != kTypePlanet && type != kTypeMoon) return false;
    return mechanics_.altitude_ < static_cast<CPlanet*>(mechanics_.homeObject_)->getDiameter();
}

bool CSkyChart::isObserverFarAway() const
{
    // The dot product of the vector with itself is its squared length, so the limit of 1e9 stands
    // for a distance of about 31623 in the vector's units, without a square root.
    return VectorDot(&mechanics_.observerPosition_, &mechanics_.observerPosition_) > 1e9;
}

// Computes the object only when its stored position is not finite, so a position already there is
// used as it is. For no object the distance stays infinite, and lon and lat are still written,
// from a zero vector; callers must test the distance before using them.
double CSkyChart::getObjectPositionAndDistance(CSkyObject* object, double* lon, double* lat)
{
    Vector3 v = {0, 0, 0};
    double distance = INFINITY;
    auto finite = [](const Vector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    int type = CSkyObject::getType(object);
    if (mechanics_.homeObject_ && IsSolarSystemType(type)) {
        auto* body = static_cast<CPlanet*>(object);
        body->getHeliocentricPosition(&v.x);
        if (!finite(v)) {
            mechanics_.computeSolarSystemObject(object);
            body->getHeliocentricPosition(&v.x);
        }
        Vector3 home;
        // The home body is placed at the chart's current dynamical date, and the difference of the
        // two heliocentric positions makes the distance count from the home body rather than from
        // the Sun.
        mechanics_.objectHeliocentricPosition(mechanics_.homeObject_, &home, nullptr, mechanics_.dynamicalJulianDate_);
        VectorSubtract(&v, &home, &v);
        distance = VectorLength(&v);
    } else if (object) {
        object->getPosition(&v.x);
        if (!finite(v)) {
            mechanics_.computeObject(object);
            object->getPosition(&v.x);
        }
        // Solar-system bodies also come this way when no home object is set. An object whose
        // getDistance is 2 gives about 412529.6.
        distance = object->getDistance() * kAUPerParsec;
    }
    mechanics_.convertVector(kCoordFundamental, mechanics_.getDisplayCoordSystem(), &v, &v);
    double radius;
    CartesianToSpherical(&v, lon, lat, &radius);
    return distance;
}

// Keeps the viewpoint over a followed satellite. It acts only when the home object is planet
// number 3, the display is equatorial and the selection is a locked satellite; otherwise nothing
// changes.
void CSkyChart::updateOrbitModeViewpoint()
{
    if (!mechanics_.homeObject_ || !selection_.object) return;
    if (CSkyObject::getType(mechanics_.homeObject_) != kTypePlanet ||
        static_cast<CPlanet*>(mechanics_.homeObject_)->getNumber() != 3)
        return;
    if (mechanics_.getDisplayCoordSystem() != kCoordEquatorial) return;
    if (CSkyObject::getType(selection_.object) != kTypeSatellite || !selection_.locked) return;

    Vector3 position, velocity;
    mechanics_.satelliteState(static_cast<CPlanet*>(selection_.object), &position, &velocity,
                              mechanics_.dynamicalJulianDate_);
    mechanics_.fundamentalToEquatorial(&position, &position);
    double lon, lat, radius;
    CartesianToSpherical(&position, &lon, &lat, &radius);
    // Only the direction of the offset follows the satellite; the computed radius is dropped and
    // the offset's distance stays as it was.
    mechanics_.homeOffsetLon_ = lon;
    mechanics_.homeOffsetLat_ = lat;
    // Longitude, latitude and altitude are passed back unchanged: the call runs the mechanics'
    // placing of the observer again after the new offset and, unless the time is being set, counts
    // a change of place.
    setLocation(mechanics_.longitude_, mechanics_.latitude_, mechanics_.altitude_);
}

bool CSkyChart::getObjectCoordinates(CSkyObject* object, int code, double* lon, double* lat)
{
    if (!object) return false;
    // Computed on every call, unlike in getObjectPositionAndDistance, so the answer does not rest
    // on a stored position. For a null object the function returns before this, with lon and lat
    // untouched.
    mechanics_.computeObject(object);
    Vector3 v;
    object->getPosition(&v.x);
    mechanics_.convertVector(kCoordFundamental, code, &v, &v);
    double radius;
    CartesianToSpherical(&v, lon, lat, &radius);
    return true;
}

float CSkyChart::framingFOVForObject(CSkyObject* object)
{
    // One degree, to nine places as the framing rule gives it, for objects without a size.
    double size = kDegToRad9;
    int type = CSkyObject::getType(object);
    if (IsDeepSkyType(type)) {
        size = static_cast<CDeepSkyObject*>(object)->getMajorSize() * kArcsecToRad;
    } else if (type == kTypeConstellation || type == kTypeAsterism) {
        size = static_cast<CConstellation*>(object)->getAngularDiameter();
    } else if (type == kTypeComet) {
        size = kCometFramingSize;
    } else if (IsSolarSystemType(type)) {
        size = static_cast<CPlanet*>(object)->getAngularDiameter();
    } else if (type == kTypeFeature) {
        CPlanet* body =
            mechanics_.database_
                ? mechanics_.database_->findPlanetByNumber(static_cast<CPlanetFeature*>(object)->getPlanetIndex())
                : nullptr;
        // A surface feature is framed by the whole body it lies on. When the body is not found,
        // the one-degree default stays.
        size = body ? body->getAngularDiameter() : size;
    } else if (type == kTypeMeteorShower) {
        size = kMeteorShowerFramingSize;
    }
    // The half added to the size leaves a margin around the object: a deep-sky object 3600 arc
    // seconds long is 1 degree, giving a field of 1.5 degrees.
    return static_cast<float>(1.5 * size * kRadToDeg);
}

void CSkyChart::purgeUnusedRegions()
{
    static constexpr int kPurgedFiles[] = {kStarsFile,         kTychoStarsFile, kGAIAStarsFile,
                                           kGAIAExtensionFile, kDeepSkyFile,    kGalaxyExtensionFile};
    for (int code : kPurgedFiles) purgeRegionObjects(code, nullptr);
}

bool CSkyChart::regionHoldsObject(int fileCode, const CSkyDataRegion* region, const SkyObjectID& id) const
{
    // An empty ID matches no region, so with nothing selected no region is held back on the
    // selection's account.
    return !IsSkyObjectIDEmpty(&id) && id.file == fileCode && id.region == region->identifier();
}

// A null region means the file's root, and the walk goes down from there through the whole tree.
void CSkyChart::purgeRegionObjects(int fileCode, CSkyDataRegion* region)
{
    if (!mechanics_.database_) return;
    CSkyDataFile* file = mechanics_.database_->getDataFile(fileCode);
    if (!file) return;
    if (!region) region = file->root();
    if (!region) return;

    // Only a region with objects loaded can be unloaded, and never the one holding the selected or
    // the home object, whose pointers would otherwise outlive their data. The visibility test
    // below then runs for such candidates alone.
    bool candidate = region->objectCount() > 0 && !regionHoldsObject(fileCode, region, selection_.id) &&
                     !regionHoldsObject(fileCode, region, mechanics_.homeObjectID_);
    if (candidate && isRegionHidden(fileCode, region)) region->unloadObjects();
    // Children are visited even when their parent stays loaded or was just unloaded, since each
    // region is judged by itself. The null test is essential: a null child passed on would be
    // taken as the root and the recursion would never end.
    for (int k = 0; k < 8; k++)
        if (CSkyDataRegion* child = region->child(k)) purgeRegionObjects(fileCode, child);
}

void CSkyChart::setColorStyle(int style)
{
    const auto next = static_cast<ChartColorStyle>(style);
    // Textures reload only when the style enters or leaves full colour. Going from grey to red
    // changes the layers but keeps the textures.
    if ((next == ChartColorStyle::kFullColor) != (painter_.colorStyle == ChartColorStyle::kFullColor))
        frame_.reloadTextures = true;
    // The comparison needs the old style, so the assignment comes after it.
    if (next != painter_.colorStyle) noteChange(ChartRevision::kLayers);
    painter_.colorStyle = next;
}

// ---- What the screens and tests read of the layers' state.

bool CSkyChart::starTextureDirty() const { return layers_->stars.state.textureDirty; }
void CSkyChart::setStarTextureDirty(bool on) { layers_->stars.state.textureDirty = on; }
uint32_t CSkyChart::starsDrawn() const { return layers_->stars.state.drawn; }
bool CSkyChart::horizonTextureChanged() const { return layers_->horizon.state.textureChanged; }
const TextureData& CSkyChart::horizonPanoramaTexture() const { return layers_->horizon.state.panoramaTexture; }
float CSkyChart::cameraOpacity() const { return layers_->horizon.state.cameraOpacity; }
void CSkyChart::setCameraOpacity(float opacity) { layers_->horizon.state.cameraOpacity = opacity; }
float CSkyChart::getSunAltitude() const { return layers_->sky.state.sunAltitude; }
float CSkyChart::daylight() const { return layers_->sky.state.daylight; }
// The pointer leads into the layer's own state: it is valid as long as the chart, and its values
// change as the layer updates them.
const float* CSkyChart::skyColor() const { return layers_->sky.state.color; }
double CSkyChart::eclipseSearchJD() const { return layers_->eclipses.state.searchJD; }
double CSkyChart::eclipseObscuration() const { return layers_->eclipses.state.obscuration; }
const std::vector<ChartEclipse>& CSkyChart::solarEclipses() const { return layers_->eclipses.state.solar; }
const std::vector<ChartEclipse>& CSkyChart::lunarEclipses() const { return layers_->eclipses.state.lunar; }
bool CSkyChart::graphMode() const { return layers_->graph.state.mode; }
void CSkyChart::setGraphMode(bool on) { layers_->graph.state.mode = on; }
const float* CSkyChart::graphRect() const { return layers_->graph.state.rect; }
// The index is not checked; callers must keep it within 0 to kGraphedObjectCount - 1.
const SkyObjectID& CSkyChart::graphedObject(int index) const { return layers_->graph.state.objects[index]; }
double CSkyChart::graphTimeSpan() const { return layers_->graph.state.timeSpan; }
void CSkyChart::setGraphTimeSpan(double days) { layers_->graph.state.timeSpan = days; }
float CSkyChart::hrStarScale() const { return layers_->hrDiagram.state.starScale; }
void CSkyChart::setHRStarScale(float scale) { layers_->hrDiagram.state.starScale = scale; }

bool CSkyChart::satelliteCategoryShown(int category) const
{
    // Categories count from 1 while the array counts from 0: category 1 is element 0 and category
    // 256 is element 255. Categories 0 and 257 read as not shown.
    return category >= 1 && category <= kSatelliteCategoryCount &&
           layers_->solarSystem.state.satelliteCategoryShown[category - 1];
}

void CSkyChart::setSatelliteCategoryShown(int category, bool shown)
{
    // A category out of range is ignored, so nothing is written outside the array.
    if (category >= 1 && category <= kSatelliteCategoryCount)
        layers_->solarSystem.state.satelliteCategoryShown[category - 1] = shown;
}

// The layer keeps ownership of the list; callers must not free it, nor hold the pointer across a
// rebuild.
const SolarSystemDrawEntry* CSkyChart::solarSystemDrawList() const { return layers_->solarSystem.state.drawList.get(); }
int CSkyChart::solarSystemDrawCount() const { return layers_->solarSystem.state.drawCount; }
int CSkyChart::solarSystemDrawCapacity() const { return layers_->solarSystem.state.drawCapacity; }
