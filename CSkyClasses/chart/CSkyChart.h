// The chart engine, one object per chart view. It holds time, observer, projection and mechanics
// as a member (ChartMechanics, below), which others read through mechanics() and change through
// editableMechanics(), and on top what the screens set between frames (the screen flags, the
// selection, the telescope), the frame's bookkeeping, its layers and its painter; the switches,
// styles and limits that settings documents store are its document (ChartDocument). The
// measurement, the highlights and the sky image the screens set through the chart are kept by the
// layers that draw them. Its public surface is the frame, drawing, hit tests and projection and
// what the screens set; the drawing steps that only its frame and layers run are protected.
//
// A frame runs the chart's layers (ChartLayers.h): the steps of the frame's update, then the
// drawing passes, each layer owning what it keeps between frames. They draw with the chart's
// painter (ChartPainter.h: the pen, the label placer, the vertex buffers and draw list), which
// every frame begins anew; the chart's drawing primitives draw with it.
//
// The class is spread over several sources, one per concern: CSkyChart.cpp (construction,
// folders, display centre and viewpoint, region purge, colour helpers, the layers' state as the
// screens read it), CSkyChartFrame.cpp (the frame and its bookkeeping), CSkyChartState.cpp (the
// settings members, which call ChartSettingsKeys) and one CSkyChart*.cpp per concern of the sky
// (stars, deep sky, figures, the solar system, ...: what the selection and the layers ask of it).
// Most drawing passes are their layer's own code (Chart*Layer.cpp), and the chart's members of
// those passes hand over to the layer. ChartLayers.cpp lists the steps and passes as the frame's
// layers in their order. The frame's own GL calls go through ChartFrameGL.h.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChartDocument.h"
#include "ChartDrawing.h"
#include "ChartDrawList.h"
#include "ChartPainter.h"
#include "ChartRevision.h"
#include "ChartStyle.h"
#include "ChartTelescope.h"
#include "CSkyMechanics.h"
#include "CTextAtlas.h"
#include "GLMatrix4.h"
#include "TextureBatch.h"
// Sun, shadow and KML overlay renderers
#include "CKMLOverlay.h"
#include "CObjectInfo.h"
#include "CShadowRenderer.h"
#include "CSunRenderer.h"

class CBinaryStar;
class ChartLayers;
class CObjModel;
class CPlanetRenderer;
class CConstellation;
class CPlanet;
class CStar;
class CSettings;
class CSkyDataRegion;
class StarBatch;
class CTelescope;
class CTessellator;

struct GImage;
namespace gfx {
class Context;
}
struct SkyImageRecord;
struct SolarSystemDrawEntry;
struct BodyRenderRecord;
struct PlanetFeatureOutline;
class CPlanetFeature;
class CSkyDataFile;

// Colour triples: three floats 0..1 (red, green, blue).
// Stores the three values and returns the triple.
float* SetColorRGB(float* rgb, float red, float green, float blue);
// Each component times factor, clamped to 0..1 (not above 0, not-a-number included, gives 0).
void ScaleColorClamped(float* out, const float* in, float factor);
// a (1 - t) + b t for each component, in double precision.
void BlendColors(float* out, const float* a, const float* b, float t);
class CSkyChart;
// The colour, line mode and opacity of orbits, trajectories and paths: the colour through the
// chart's colour style, thin and dimmed on a dense screen, wide and half transparent otherwise.
void SetCurveStyle(CSkyChart* chart, const float* rgb);

// ---- Sky images (ChartSkyImagesLayer.cpp)
// One photograph laid onto the sky: a textured quadrilateral between four J2000 corner
// directions. Deep-sky photographs, the user's images and the chart's single sky image share it.
struct SkyImageRecord {
    char path[512];  // below the deep-sky image folder (deep-sky photographs only)
    SkyObjectID object;  // the pictured object; only its name is filled
    double rotation;  // radians
    double ra, dec;  // J2000 centre, radians
    Vector3 corners[4];  // J2000 unit vectors, in drawing order
    double pixelScale;  // radians per pixel
    int64_t width, height;  // pixels
    TextureData texture;  // none while not loaded
};

// A user image: three texts the application supplies, its angular size and its record.
struct UserImage {
    std::string title;
    std::string file;
    std::string description;
    double angularWidth = 0, angularHeight = 0;  // radians
    SkyImageRecord record = {};
};

// Fetches a user image's pixels for an image key at a screen resolution (radians per pixel).
using UserImageDataLoader = std::function<void(const std::string& key, float resolution)>;

constexpr int kDeepSkyImageCapacity = 2048;

// The corners of a width x height image of pixelScale radians per pixel centred on (ra, dec)
// and turned by rotation: R = R1(-rotation) R2(-dec) R3(-ra) carries the tangent-plane corners
// (1, +-a, +-b) back to J2000.
void ImageCornerVectors(int64_t width, int64_t height, Vector3 corners[4], double ra, double dec, double rotation,
                        double pixelScale);
// Reads the deep-sky photograph index once: 1 when read or already read, 0 when the file cannot
// be opened. The folder prefix, when given, is put before every path with a "/".
int ReadDeepSkyImageIndex(const char* path, const char* folderPrefix);
int DeepSkyImageCount();
const SkyImageRecord* DeepSkyImage(int index);
// Empties the table (the GL textures must have been released first).
void ClearDeepSkyImageIndex();
// True when the key was new and the image was added.
bool AddUserImage(const std::string& key, const UserImage& image);
// Stores an image that carries a texture and lets its key be requested again.
void UpdateUserImage(const std::string& key, const UserImage& image);
void SetUserImageDataLoader(const UserImageDataLoader& loader);
// A copy of the key's image; false when there is none.
bool FindUserImage(const std::string& key, UserImage* out);
// Forgets every user image, the requested keys and the loader.
void ClearUserImages();

// Frees the particles of the galaxy seen from afar (shared by every chart).
void FreeParticleGalaxy();

// Red, green and blue bytes of a star's colour from its B-V index at a saturation of 0..255:
// blue-white for hot stars, orange-red for cool ones, white when bv is unknown.
void StarColorFromBV(int intensity, float bv, uint8_t* rgb);

// The 24 named asterisms: the translated name ("" outside 0..23) and the figure (signed HR
// numbers, a negative one starting a stroke, ended by 0; null outside 0..23).
const char* AsterismName(int index);
const int16_t* AsterismFigure(int index);
constexpr int kAsterismCount = 24;
constexpr int kFirstAsterismRecord = 89;

// Reads the constellation artwork index once per process: 1 on success or when already read, 0
// when the file cannot be opened. Entry k belongs to constellation number k + 1.
int ReadConstellationArtIndex(const char* path, CSkyDatabase* database);
// Forgets the artwork index (its textures must have been released), so that another can be read.
void ClearConstellationArtIndex();
// The number of artwork entries read, and whether an entry has a mesh.
int ConstellationArtCount();
bool ConstellationArtHasMesh(int entry);

// Compares at most length characters (the whole texts for length 0), case-sensitively when
// caseSensitive is set; negative, zero or positive like strcmp.
int CompareStrings(const char* a, const char* b, size_t length, bool caseSensitive);

// One eclipse found near the chart time: its kind (the search that found it) and its greatest
// phase (Julian date, UT). A total solar eclipse seen from the chart's place has type kTotalSolar
// and the start and end of totality there (Julian dates, UT); other records leave them 0.
struct ChartEclipse {
    // The searches, by the request values of the eclipse search: every solar kind, the lunar kinds.
    enum Kind : int { kSolar = 120, kLunar = 96 };
    // The type of a total solar eclipse (the eclipse searches' kind bit).
    static constexpr int kTotalSolar = 16;
    int kind;
    double jd;
    int type = 0;
    double totalityStart = 0.0;
    double totalityEnd = 0.0;
};

// The path cache of one object: its reference and the sky points computed for it.
struct ObjectPathCache {
    SkyObjectID id;
    std::vector<Vector3> points;
    // Object paths: points is a ring buffer of unit directions in coordSystem (its size the
    // capacity), times the Julian date (UT) of each point; step is the days between samples and
    // maxSeparation the largest angle between neighbours (radians).
    std::vector<double> times;
    double step = 0.0;
    double maxSeparation = 0.0;
    int32_t filled = 0;
    int32_t newest = 0;
    int32_t coordSystem = 0;
};

// A highlighted object with its own path cache.
struct HighlightRecord {
    SkyObjectID id;
    ObjectPathCache path;
};

// The time, observer, projection and mechanics of one chart, held by the chart. The setters of
// the time, the place, the time zone and the display system and the size of a body are answered
// by the chart that holds it, whoever calls them (the mechanics' own code, or a screen through the
// chart's editableMechanics()): the chart counts the change and forgets what it cached, and sizes
// bodies as it draws them.
class ChartMechanics final : public CSkyMechanics {
public:
    ChartMechanics(CSkyDatabase* database, CSkyChart& chart) : CSkyMechanics(database), chart_(chart) {}

    void setJulianDate(double jd) override;
    void setLocation(double longitude, double latitude, double altitude) override;
    void setTimeZone(double offsetDays) override;
    void setDisplayCoordSystem(int code) override;
    double objectRadiusAU(CSkyObject* object) override;

private:
    // The chart, its frame's layers and its settings keys use the mechanics' own state and steps.
    friend class CSkyChart;
    friend class ChartLayers;
    friend class ChartSettingsKeys;
    CSkyChart& chart_;
};

class CSkyChart {
    // The settings keys read and write the observer, the selection and the document.
    friend class ChartSettingsKeys;
    // The frame's steps and layers run the chart's drawing steps, which are not the chart's public
    // surface.
    friend class ChartLayers;

    // Made first and taken apart last: everything else of the chart may use it.
    ChartMechanics mechanics_;

public:
    static constexpr size_t kImageDirectorySize = 256;
    static constexpr size_t kUserImageDirectorySize = 1024;
    static constexpr size_t kHorizonTextureSize = 256;
    static constexpr int kVertexCapacity = ChartPainter::kVertexCapacity;
    static constexpr int kPolygonCapacity = ChartPainter::kPolygonCapacity;
    static constexpr int kLabelRectCapacity = ChartPainter::kLabelRectCapacity;
    static constexpr int kMeteorCapacity = 200;
    static constexpr int kGraphedObjectCount = 10;
    static constexpr int kMaxTextureSizeCap = 4096;

    // The database is borrowed; the image folder is copied (at most 255 characters).
    CSkyChart(CSkyDatabase* database, const char* imageDirectory);
    virtual ~CSkyChart();

    // The time, observer, projection and mechanics the chart draws with, to read.
    const CSkyMechanics& mechanics() const { return mechanics_; }
    // The same to compute with or to change where the chart has no setter of its own: the
    // searches and the telescope's aiming compute places with it, the settings set its formats,
    // home object and ephemeris folders. A new time, place, time zone or display system set
    // through it is the chart's own change (see ChartMechanics); other changes made through it
    // are not counted in the revision.
    CSkyMechanics& editableMechanics() { return mechanics_; }

    // Changing the display system also forgets the cached paths.
    void setDisplayCoordSystem(int code);
    // The chart's settings keys, appended to or read from a list. Both return 1.
    virtual int readFromCSettings(const CSettings* list, bool userLocations, bool objects);
    virtual int writeToCSettings(CSettings* list, bool userLocations, bool objects);
    // Folders: the getters copy into buffer (bounded); the setters ignore null and unchanged
    // paths. A new image folder releases the textures that came from the old one.
    virtual void getImageDirectory(char* buffer, size_t size) const;
    virtual void setImageDirectory(const char* path);
    virtual void setUserImageDirectory(const char* path);
    // Draws one frame into the current framebuffer; draws nothing while no object is selected.
    virtual void drawSkyChart();

    // Display centre and viewpoint. Codes and angles as CSkyProjection::setDisplayCenter; the
    // shorthands use the current display system and rotation 0 where none is given.
    void setDisplayCenter(int code, double lon, double lat, double rotation);
    void setDisplayCenterLonLatSystem(int code, double lon, double lat);
    void setDisplayCenterLonLatRot(double lon, double lat, double rotation);
    void setDisplayCenterLonLat(double lon, double lat);
    // A home object is set and it is an Earth satellite or a spacecraft, or the display is not
    // in the horizon system; never on the Earth's surface.
    bool isInOrbitMode() const;
    bool isObserverNearSurface();
    // Distance (AU for a body seen from a home object, else the object's distance x 206264.8)
    // and the direction in the display system; +infinity for no object.
    double getObjectPositionAndDistance(CSkyObject* object, double* lon, double* lat);
    bool getObjectCoordinates(CSkyObject* object, int code, double* lon, double* lat);
    // The field of view (degrees) that frames the object.
    float framingFOVForObject(CSkyObject* object);

    // Catalogue regions out of use for the current view are unloaded; the regions that hold the
    // selected object and the home object never are.
    void purgeUnusedRegions();

    // Memory warnings: frees the catalogue regions out of view, then the text atlases and the
    // planet, star, deep-sky image, Milky Way, constellation-art and horizon textures (GL objects
    // deleted; the current context must be the chart's). Later frames load what they need again.
    void releaseMemory();

    // Selection, as far as the settings reader and the frame need it.
    void setSelectedObject(const SkyObjectID* id);
    void setSelectedObjectLocked(bool locked);
    void setHomePlanetLocked(bool locked);
    CSkyObject* selectedObject() const { return selection_.object; }
    const SkyObjectID& selectedObjectID() const { return selection_.id; }
    bool selectedObjectLocked() const { return selection_.locked; }
    bool homePlanetLocked() const { return selection_.homePlanetLocked; }
    void setHighlightedObjects(const SkyObjectID* ids, int count);
    void clearHighlightedObjects();
    int highlightedCount() const;
    const SkyObjectID& highlightedObjectID(int i) const;
    // Points in highlighted object i's trail.
    int highlightedTrailPointCount(int i) const;
    // The next frame appends one point to each highlighted object's trail (a time-flow step).
    void requestTrailStep() { setHighlightPathsDirty(true); }

    // Selection and highlights (CSkyChartSelection.cpp, CSkyChartHighlights.cpp): the tap hit
    // test, the marker, the pointer toward an off-screen selection, badges and the measurement.
    static constexpr int kTapCandidateCapacity = 100;
    static constexpr int kMeasureCandidateCapacity = 10;
    int selectObjectAtPoint(bool keepCurrent, float x, float y);
    bool selectedObjectContainsPoint(float x, float y);
    void drawSelectedObjectMarker(CSkyObject* object, const char* text, float x, float y, float radius);
    // A badge drawn beside a highlighted object: its text (empty: none) and a value the chart
    // only carries.
    struct HighlightBadge {
        char text[32];
        int32_t value;
    };
    void setHighlightedObjectLabels(const HighlightBadge* badges, int count);
    // Whether the badges are drawn (off by default).
    bool showHighlightBadges() const;
    void setShowHighlightBadges(bool on);
    int highlightLabelCount() const;
    bool getHighlightedObjectID(SkyObjectID* out, int index) const;
    void setMeasureMode(bool on);
    void setMeasureTargetAt(float x, float y);
    bool getMeasureAnchorScreenPoint(float* x, float* y) const;
    // The separation text of the measurement: degrees split and written by the azimuth format
    // flags (bit 1 degrees, minutes and seconds; bit 2 degrees and decimal minutes; neither:
    // decimal degrees).
    static void FormatSeparation(char* buffer, size_t size, int flags, double degrees);

    // The distance text of the measurement: km, AU or light years by size; one shared buffer
    // that the next call overwrites.
    static const char* formatDistance(double au);

    // Altitude graph (CSkyChartAltitudeGraph.cpp).
    void setGraphRect(float left, float top, float width, float height);
    bool setGraphedObject(int index, const SkyObjectID* id);
    void shiftGraphTime(float dx);
    void scaleGraphTimeSpan(float factor);
    // The Julian date of the local midnight that starts the day of jd, for a zone offset in
    // days and whether daylight saving is in effect.
    static double GraphMidnight(double jd, double zoneDays, bool daylightSaving);

    // Meteors (CSkyChartMeteors.cpp): streaks from the radiant of a selected meteor shower.
    struct Meteor {
        double position[3];  // start point, sky sphere of radius 100, J2000
        double velocity[3];  // units per second
        double spawnTime;  // wall-clock milliseconds
        double lifetime;  // seconds
        float alpha;
    };

    // Magnitude limits at the current field of view (the getters also store the value in effect).
    float getStarMagLimit() { return document_.starMagLimitAt(mechanics_.getDisplayFOV()); }
    // The star symbols are drawn anew for the next frame (after a change of "StarScale").
    void setStarSymbolsNeedRebuild() { setStarTextureDirty(true); }
    bool starSymbolsNeedRebuild() const { return starTextureDirty(); }
    void setStarMagLimit(float limit)
    {
        changeDocument([&](ChartDocument& d) { d.setStarMagLimit(limit, mechanics_.getDisplayFOV()); });
    }
    float getDeepSkyMagLimit() { return document_.deepSkyMagLimitAt(mechanics_.getDisplayFOV()); }
    void setDeepSkyMagLimit(float limit)
    {
        changeDocument([&](ChartDocument& d) { d.setDeepSkyMagLimit(limit, mechanics_.getDisplayFOV()); });
    }
    float getPlanetMagLimit() { return document_.getPlanetMagLimit(); }
    void setPlanetMagLimit(float limit)
    {
        changeDocument([&](ChartDocument& d) { d.setPlanetMagLimit(limit); });
    }

    // H-R diagram rectangle, in pixels (absolute) or fractions of the viewport.
    void setHRDiagramRect(bool absolute, float left, float top, float width, float height);
    void getHRDiagramRect(bool absolute, float* left, float* top, float* width, float* height) const;
    bool hasHRDiagramRect() const;

    // Horizon panorama file name (at most 255 characters).
    void setHorizonTexture(const char* name);
    const char* horizonTexture() const { return document_.horizonTexture; }

    // Colour style 0 full colour, 1 grey, 2 inverted grey, 3 red, 4 inverted red; a change
    // between 0 and another style asks the next frame to reload the textures.
    void setColorStyle(int style);
    int colorStyle() const { return static_cast<int>(painter_.colorStyle); }
    // The colours and label sizes of the chart's marks.
    ChartStyle& style() { return style_; }
    const ChartStyle& style() const { return style_; }

    // The document: the switches, styles, limits and colours named after their settings keys.
    // It is read here and changed through changeDocument, which counts the change.
    const ChartDocument& document() const { return document_; }

    // The horizon's altitude in radians (settings key "HorizonAltitude", in degrees there).
    double horizonAltitude() const { return document_.horizonAltitude; }
    void setHorizonAltitude(double radians)
    {
        changeDocument([&](ChartDocument& d) { d.horizonAltitude = radians; });
    }

    // Frame fields that the sky background refreshes first in every frame.
    float getSunAltitude() const;

    // ---- Revisions (ChartRevision.h). The setters of the time, the place, the view, the layers
    // (document, style, limits, highlights) and the selection count their change here, and the
    // sky is marked changed with it. A view redraws when a revision it drew from has moved.
    const ChartRevision& revision() const { return revision_; }
    void setChangeObserver(ChartRevision::Observer observer) { revision_.setObserver(std::move(observer)); }
    // The document and the style change through these: the edit is handed the chart's own copy
    // and the layers' revision moves once it returns.
    template <class Edit>
    void changeDocument(Edit&& edit)
    {
        edit(document_);
        noteChange(ChartRevision::kLayers);
    }
    template <class Edit>
    void changeStyle(Edit&& edit)
    {
        edit(style_);
        noteChange(ChartRevision::kLayers);
    }
    // The projection's view setters, counted as changes of the view.
    void setFieldOfView(double angle);
    void setProjection(int code);
    void setDisplayRotation(double rotation);
    void setDisplayCenterVector(const Vector3* direction);
    void setFlippedHoriz(bool flag);
    void setFlippedVert(bool flag);
    // The view's rectangle on the surface, counted as a change of the view when it moves.
    void setViewport(float left, float top, float right, float bottom, float extra0, float extra1, float extra2,
                     float extra3);
    void setTimeZone(double offsetDays);

    // Set whenever time, place, selection or options change; cleared at the end of each frame.
    // While it is set, cached positions are recomputed before they are used.
    bool skyChanged() const { return frame_.skyChanged; }
    void setSkyChanged(bool changed) { frame_.skyChanged = changed; }
    // The group of GL contexts whose textures, buffers and programs the chart's context shares
    // (the program's chart widgets all share one); null when it shares them with no other.
    void setGLShareGroup(const void* group) { glShareGroup_ = group; }
    int maxTextureSize() const { return painter_.maxTextureSize; }

    // Time and place setters mark the sky as changed.
    void setJulianDate(double jd);
    void setLocation(double longitude, double latitude, double altitude);

    // Observes the frame: called with the name of every pass and frame step as it runs, so that
    // the order of a frame can be checked without looking at pixels. Null turns it off.
    using FrameHook = void (*)(void* context, const char* step);
    void setFrameHook(FrameHook hook, void* context)
    {
        hooks_.frame = hook;
        hooks_.frameContext = context;
    }
    // The measurement is on (setMeasureMode also sets its anchor).
    bool measureMode() const;

    // The altitude graph: shown in place of the sky, its rectangle (left, top, width, height in
    // pixels), the graphed objects and the time span in days.
    bool graphMode() const;
    void setGraphMode(bool on);
    const float* graphRect() const;
    const SkyObjectID& graphedObject(int index) const;
    double graphTimeSpan() const;
    void setGraphTimeSpan(double days);
    // Days per time-flow step (setTimeFlowAmount also clears the trails).
    double timeFlowAmount() const;

    // Where the last frame drew the selection: centre and radius in pixels (-1 when it was not
    // drawn) and its label's rectangle (left, top, width, height; -1 when none). The screens move
    // a marker they draw themselves by the setters.
    float selectedScreenX() const { return selection_.screenX; }
    float selectedScreenY() const { return selection_.screenY; }
    float selectedScreenRadius() const { return selection_.screenRadius; }
    void setSelectedScreenPlace(float x, float y, float radius)
    {
        selection_.screenX = x;
        selection_.screenY = y;
        selection_.screenRadius = radius;
    }

    // The GPU renderers of the solar-system layer, which owns them: the Sun, the shadows and the
    // KML overlay. The chart view gives them the shader folder; the reload step releases their GL
    // objects.
    CSunRenderer& sunRenderer();
    CShadowRenderer& shadowRenderer();
    CKMLOverlay& kmlOverlay();
    // ---- Telescope on the chart (CSkyChartTelescope.cpp). The chart holds what it draws of the
    // borrowed telescope and its read-back position (J2000), and the lock that keeps it centred
    // on the telescope; the telescope session moves the mount and hands the chart the position.
    const ChartTelescope& telescopeState() const { return telescope_; }
    void setTelescope(CTelescope* telescope) { telescope_.device = telescope; }
    void setTelescopePosition(double ra, double dec);
    // Centres the chart on the telescope's last position; 0 without a telescope, else 1.
    int centerOnTelescope();
    void setTelescopeLocked(bool locked);
    bool telescopeLocked() const { return telescopeLocked_; }
    // Selects the first highlighted object (not the selection) inside reticle field 0.
    bool selectHighlightedObjectInTelescopeField();

    // The selection's centre on the screen as the last frame drew it, in pixels; false when that
    // frame did not draw it.
    bool selectedObjectScreenPosition(float* x, float* y) const;
    // Parts of the view covered by the screen's bars (pixels: left, top, width, height): no label
    // is drawn where its box would overlap one, so that labels stand in the view less the bars.
    using ExcludedRect = ChartPainter::ExcludedRect;
    // New rectangles count as a change of the view.
    void setLabelExclusionRects(std::vector<ExcludedRect> rects);
    const std::vector<ExcludedRect>& labelExclusionRects() const { return painter_.labels.exclusions; }

    float getScreenScale() const { return painter_.scale; }
    // Counted as a change of the view: the symbols and labels take a new size.
    void setScreenScale(float scale);

    // ---- Labels (CSkyChartLabels.cpp): glyph atlases per font and size, measured and drawn
    // texts, twelve placements around a point, and the frame's occupied label rectangles.
    static constexpr int kMaxTextAtlases = ChartPainter::kMaxTextAtlases;

    // Observes every GL draw of the flat drawing operations (primitive, vertex count, the
    // positions drawn, two floats per vertex), so that geometry can be checked without pixels.
    using DrawHook = ChartPainter::DrawHook;
    void setDrawHook(DrawHook hook, void* context)
    {
        painter_.drawHook = hook;
        painter_.drawContext = context;
    }

    // ---- Stars (CSkyChartStars.cpp): the sprite texture and its queue, star colours, the star
    // pass and its catalogue-region culling.
    static constexpr int kStarSpriteCells = 14;
    static constexpr int kNearStarCapacity = 10;
    // One cell of the sprite texture: its pixel rectangle and magnitude offset.
    struct StarSprite {
        float rect[4];  // x, y, width, height
        float offset;  // +infinity while released
    };
    // One step of the star layer's drawing list: a star at its place on the view (pixels), with
    // or without its label; a binary's orbit (the primary's place, scaled to parsecs when the
    // distances are known, and the orbit's semi-latus rectum in the same unit); or the end of a
    // catalogue region, where the queued sprites are drawn.
    struct PlacedStar {
        enum Kind : uint8_t { kStar, kBinaryOrbit, kRegionEnd };
        Kind kind = kStar;
        bool labelled = false;
        bool selected = false;
        float x = 0, y = 0;
        CStar* star = nullptr;
        Vector3 orbitCentre = {0, 0, 0};
        double orbitSemiLatus = 0;
    };

    // ---- Sky background, horizon, glows and the camera view (CSkyChartSky*.cpp). The ground
    // colour, the glow ramp shared with the solar-system pass, the panorama and the camera's
    // horizon mask (rows x columns weights, 0 below the horizon, 1 well above it).
    static constexpr int kHorizonGridRows = 37;
    static constexpr int kHorizonGridColumns = 73;
    bool isBelowHorizon(const Vector3* direction);
    bool isValidHorizonImage(const char* name) const;
    float** buildHorizonMask(int columns, int rows);
    float cameraPixelAlpha(float gx, float gy, float red, float green, float blue) const;

    // ---- Milky Way, drawn by its layer (ChartMilkyWayLayer.cpp): the outline's colour before the
    // intensity; the particle galaxy seen from afar and its sprite texture.
    static constexpr float milkyWayColor[3] = {0.5f, 0.5f, 0.5f};
    // ---- Solar system: the pass and its draw list are the solar-system layer's
    // (ChartSolarSystemLayer.cpp); what it asks of the chart: the tests and sizes of bodies
    // (CSkyChartSolarSystem.cpp), discs, phases, rings and shadows (CSkyChartPlanets.cpp), surface
    // maps (CSkyChartPlanetTextures.cpp), orbits and object paths (CSkyChartOrbits.cpp).
    static constexpr int kSatelliteCategoryCount = 256;
    // Opens a new catalogue; info[1] receives its object count. Null (nothing changed) when it
    // cannot be opened.
    CSkyDataFile* reloadSolarSystemData(int32_t* info, const char* path, bool installNow);
    bool spacecraftHasOrbit(CSkyObject* object);
    bool spacecraftOrbitValidAt(CSkyObject* object, double jd);
    // The radius of a body as drawn, in AU (the mechanics' size of a body too).
    double objectRadiusAU(CSkyObject* object);
    void setTimeFlowAmount(double days);

    // ---- Object information (CSkyChartObjectInfo.cpp): CObjectInfo run with this chart's
    // horizon, orbit mode, name switches, previous selection and Sun's altitude, which builds the
    // rows, summaries, pages, tonight lists and satellite rows of objects.
    ObjectInfoSettings objectInfoSettings();
    CObjectInfo objectInfo();
    // Room for every constellation (89) or asterism (24).
    static constexpr int kFigureCapacity = 89;
    // One figure in view: the constellation or asterism (index: its number - 1, or the asterism's
    // number), whether its lines are drawn and its name placed (pixels).
    struct PlacedFigure {
        CConstellation* figure;
        int index;
        bool lines;
        bool named;
        float x, y;
    };

    // ---- Sky images, drawn by their layer (ChartSkyImagesLayer.cpp), which owns the single sky
    // image. Replaces that image; a record that carries a texture is kept and any other freed.
    // The old image's texture is deleted.
    void setSkyImage(SkyImageRecord* record);
    const SkyImageRecord* skyImage() const;

    // ---- The steps and passes the layers run (ChartLayers.cpp holds their order and conditions).
    // The chart's layers and its painter.
    ChartLayers& layers() { return *layers_; }
    const ChartLayers& layers() const { return *layers_; }
    ChartPainter& painter() { return painter_; }
    // What the frame asks of the telescope: present, connected, slewing, protocol identifier.
    virtual bool telescopeIsOpen() const;
    virtual bool telescopeIsSlewing() const;
    virtual int telescopeProtocol() const;

protected:
    // ---- Telescope on the chart, drawn by the telescope layer (ChartTelescopeLayer.cpp): the
    // reticle's field indicators, drawn in a frame whose first axis is the field's width and second
    // its height (angles, radians).
    void drawFOVCircle(const char* name, bool dashed, int labelAlignment, double ra, double dec, double radius);
    void drawFieldRectangle(const Matrix3* frame, const char* name, double width, double height, double offsetX,
                            double offsetY);
    void drawCameraFieldMarks(const Matrix3* frame, double width, double height, double offsetX, double offsetY);
    void drawFieldCornerBrackets(const Matrix3* frame, double size);
    void drawPointingArrow(const Vector3* target, double fieldWidth);

    // Begins the painter's frame: the GL state of the flat drawing, the projection of view
    // pixels, the view matrix and no labels placed yet.
    void beginPainting();
    // Adds what a frame's drawing reads besides the draws' own arguments to the frame's sum.
    void addFrameInputsToFingerprint();
    // Resets viewOrientation and turns it by lat about x and lon about -y.
    void orientView(double lon, double lat);
    void releaseAllTextures(bool deleteObjects);
    // A first frame's claim on the GL objects that the records kept once for the process name.
    void joinProcessGLObjects();
    bool regionHoldsObject(int fileCode, const CSkyDataRegion* region, const SkyObjectID& id) const;
    void forgetSelectedObject();

    // Selection and highlights: the candidate searches of the other layers, each appending at
    // most capacity IDs and returning how many; until a layer provides its search it finds
    // nothing. The shape test of the selected object's layer, and the horizon test of a tap.
    virtual int solarSystemCandidatesAt(const float* point, SkyObjectID* ids, int capacity);
    virtual int deepSkyCandidatesAt(const float* point, int fileCode, SkyObjectID* ids, int capacity);
    virtual int starCandidatesAt(const float* point, int fileCode, SkyObjectID* ids, int capacity);
    virtual void sortStarCandidates(SkyObjectID* ids, int count);
    virtual int constellationCandidateAt(const float* point, SkyObjectID* ids, int capacity);
    virtual bool tapIsBelowHorizon(const Vector3* direction);
    virtual bool selectedShapeContains(CSkyObject* object, const float* point, float x, float y, float radius);
    int highlightedCandidatesAt(const float* point, SkyObjectID* ids, int capacity);
    // ---- H-R diagram taps (CSkyChartSelection.cpp): whether a tap falls in the shown diagram,
    // and the stars of files 2, 6 and 100 and the Sun plotted under it.
    bool tapIsInHRDiagram(const float* point) const;
    int hrDiagramCandidatesAt(const float* point, SkyObjectID* ids, int capacity);
    // The label colour and the marker colour of the selected object.
    void selectionColors(CSkyObject* object, float* label, float* marker);
    // The meteors' uniform generator.
    double nextUniform();

public:
    // ---- The state of the chart and of its layers, grouped by what uses it. The chart keeps
    // what the screens set and the frame's bookkeeping; each layer keeps its own (ChartLayers.h).
    struct DrawListDeleter {
        void operator()(SolarSystemDrawEntry* list) const;
    };
    // Switches and sizes the screens set between frames.
    struct ScreenState {
        bool chartInMotion = true;
        bool autoZoom = false;
        bool showSelectionPointer = false;
        bool showTelescopeTargetArrow = false;
        bool scopeDrawWhenDisconnected = false;
        bool scopeDrawTelrad = false;
        bool horizonElevationEditing = false;
        float symbolSize = 16.0f;  // pixels
    };
    // What the screens set and read between frames: the chart is moving (markers and labels wait
    // for it to settle), the next selection is zoomed to, the pointer toward an off-screen
    // selection and the arrow toward the telescope's target, the telescope's reticle drawn while
    // no telescope is connected and as a Telrad finder, the horizon's elevation being edited (the
    // ground drawn whatever "ShowHorizon" says), and the nominal symbol size in pixels, whose half
    // is the tolerance of the hit tests.
    ScreenState& screen()
    {
        frameInputsStale_ = true;
        return screen_;
    }
    const ScreenState& screen() const { return screen_; }
    // The selected object: its ID, the object while selected (owned when not resident), the
    // locks, the previous selection; where the last frame drew it (pixels, -1 when it was not
    // drawn); its label's rectangle is the painter's label placer's and its path the path layer's.
    struct SelectionState {
        SkyObjectID id;
        SkyObjectID previousID;
        CSkyObject* object = nullptr;
        bool resident = false;
        bool locked = false;
        bool homePlanetLocked = false;
        float screenX = -1, screenY = -1, screenRadius = -1;
    };
    // Frame bookkeeping: the sky changed since the last frame, textures are reloaded, GL objects
    // exist.
    struct FrameState {
        bool skyChanged = true;
        bool reloadTextures = true;
        bool glObjectsExist = false;
    };
    struct Hooks {
        FrameHook frame = nullptr;
        void* frameContext = nullptr;
    };
    // What the frame's layers read of the state the screens set, as it stood when the frame
    // began: the document, the style, the screen flags and the selection. It is copied only when
    // something changed since the last copy (the revision moved, the screen flags were handed out
    // to be changed, the selection's object was reloaded); taken counts the copies.
    struct FrameInputs {
        ChartDocument document;
        ChartStyle style;
        ScreenState screen;
        SkyObjectID selectedID;
        CSkyObject* selectedObject = nullptr;
        bool selectedLocked = false;
        bool homePlanetLocked = false;
        uint64_t taken = 0;
    };
    // During a frame, the copy taken as it began, whatever changes meanwhile; between frames (a
    // pass or hit test run on its own), the copy brought up to date first.
    const FrameInputs& frameInputs() const
    {
        if (!drawingFrame_) refreshFrameInputs();
        return frameInputs_;
    }

protected:
    ScreenState screen_;
    SelectionState selection_;
    FrameState frame_;
    const void* glShareGroup_ = nullptr;
    Hooks hooks_;
    // The steps and layers of the frame, with their state, and the painter they draw with.
    std::unique_ptr<ChartLayers> layers_;
    ChartPainter painter_;

    char imageDirectory_[kImageDirectorySize];
    char userImageDirectory_[kUserImageDirectorySize] = "";
    Matrix3 viewOrientation_;
    ChartStyle style_;
    ChartDocument document_;
    ChartRevision revision_;
    // The frame's copy of the state above (a cache: refreshed from const readers), the revision
    // it was taken at and whether a change the revision does not count was made since.
    mutable FrameInputs frameInputs_;
    mutable uint64_t frameInputsRevision_ = 0;
    mutable bool frameInputsStale_ = true;
    // Set while drawSkyChart runs its layers.
    bool drawingFrame_ = false;
    // Copies the state the frame reads when it changed since the last copy.
    void refreshFrameInputs() const;
    // The copy as the frame's own passes adjust it while they draw (see frameDocument).
    FrameInputs& adjustedFrameInputs()
    {
        if (!drawingFrame_) refreshFrameInputs();
        return frameInputs_;
    }
    // While the time is being set: the date places the observer anew, which is no change of place.
    bool settingTime_ = false;
    ChartTelescope telescope_;
    bool telescopeLocked_ = false;

    // Solar system.
    bool emitRingPart(CPlanet* body, int firstColumn, int endColumn, bool textured);

    CTextAtlas* findOrCreateAtlas(bool glyphs) { return painter_.findOrCreateAtlas(glyphs); }
    void drawPositions(int primitive, int count, bool colored) { painter_.drawPositions(primitive, count, colored); }
    void submitPositions(int primitive, int count, bool colored, const float* positions, const float* colors)
    {
        painter_.submitPositions(primitive, count, colored, positions, colors);
    }
    void penBlend(int source, int destination) { painter_.penBlend(source, destination); }
    void penBlendOff() { painter_.penBlendOff(); }
    void useFlatShading() { painter_.useFlatShading(); }

private:
    // Wall-clock milliseconds of the previous meteor frame, shared by every chart.
    static double previousMeteorFrameMs_;
    // A catalogue swap waiting for the next rebuild of the solar-system draw list (main thread only).
    static CSkyDataFile* pendingOldSolarSystemFile_;
    static CSkyDataFile* pendingNewSolarSystemFile_;

protected:
    // ---- What the chart's own frame, layers and sources use.
    virtual void getUserImageDirectory(char* buffer, size_t size) const;

    const char* imageDirectory() const { return imageDirectory_; }
    const char* userImageDirectory() const { return userImageDirectory_; }
    const Matrix3& viewOrientation() const { return viewOrientation_; }
    bool isObserverFarAway() const;
    void updateOrbitModeViewpoint();
    void purgeRegionObjects(int fileCode, CSkyDataRegion* region);
    // 1 when the tap hit something (the selection may be unchanged), 0 otherwise.
    int selectObjectAt(const float* point, bool keepCurrent);
    // Every object under the point, in priority order; the number written (at most capacity).
    int selectCandidatesAt(const float* point, SkyObjectID* ids, int capacity);
    bool selectedObjectContains(const float* point);
    const SkyObjectID& previousSelectedObjectID() const { return selection_.previousID; }
    // Angular radius of a highlighted object as drawn and tested (0 for points).
    double highlightAngularRadius(CSkyObject* object);
    bool isHighlighted(int file, int region, int index) const;
    const Vector3& measureAnchor() const;
    const SkyObjectID& measureTargetID() const;

    // Wall-clock milliseconds of the previous meteor frame, shared by every chart.
    static double previousMeteorFrameMs() { return previousMeteorFrameMs_; }
    static void setPreviousMeteorFrameMs(double ms) { previousMeteorFrameMs_ = ms; }
    Meteor* spawnMeteor(CSkyObject* shower, double timeMs);
    // The meteor layer's two halves: new meteors spawned at the shower's rate, spent ones removed
    // and the radiant placed; then the streaks and the shower's name at the radiant.
    // drawMeteors runs both.
    void updateMeteors(CSkyObject* shower);
    void drawMeteorStreaks(CSkyObject* shower);
    void drawMeteor(const Meteor* meteor, double age);
    void removeMeteor(int slot);
    void clearMeteors();
    int meteorCount() const;
    const Meteor& meteor(int slot) const;
    // Restarts the uniform generator the meteors draw from.
    void seedMeteors(uint32_t seed);
    // Wall-clock milliseconds for the meteors.
    virtual double wallClockMs() const;
    float getStarMagLimitMaximum() const { return document_.starMagLimitMaximum; }
    void setStarMagLimitMaximum(float limit)
    {
        changeDocument([&](ChartDocument& d) { d.starMagLimitMaximum = limit; });
    }
    float getDeepSkyMagLimitMaximum() const { return document_.deepSkyMagLimitMaximum; }
    void setDeepSkyMagLimitMaximum(float limit)
    {
        changeDocument([&](ChartDocument& d) { d.deepSkyMagLimitMaximum = limit; });
    }
    bool horizonTextureChanged() const;
    // The document as the frame's own passes adjust it while they draw: the limits the daylight
    // sets, and values a pass swaps in and restores before it returns. Nothing else writes here.
    ChartDocument& frameDocument() { return document_; }
    bool showStarProperNames() const { return document_.showStarProperNames; }
    void setShowStarProperNames(bool on)
    {
        changeDocument([&](ChartDocument& d) { d.showStarProperNames = on; });
    }
    bool showDeepSkyProperNames() const { return document_.showDeepSkyProperNames; }
    void setShowDeepSkyProperNames(bool on)
    {
        changeDocument([&](ChartDocument& d) { d.showDeepSkyProperNames = on; });
    }
    bool showConstellationAbbreviations() const { return document_.showConstellationAbbreviations; }
    void setShowConstellationAbbreviations(bool on)
    {
        changeDocument([&](ChartDocument& d) { d.showConstellationAbbreviations = on; });
    }
    float daylight() const;
    const float* skyColor() const;
    // A change of what the frame shows made outside the setters below (the changes are a mask of
    // ChartRevision::Change).
    void noteChange(unsigned changes);
    bool reloadTextures() const { return frame_.reloadTextures; }
    bool glObjectsExist() const { return frame_.glObjectsExist; }
    // The frame's projection: view pixels (top left origin, y down) to clip coordinates.
    const GLMatrix4& frameProjection() const { return painter_.projection; }

    // The eclipse circumstances kept current by the first step of every frame.
    void updateEclipseCircumstances();
    double eclipseSearchJD() const;
    double eclipseObscuration() const;
    const std::vector<ChartEclipse>& solarEclipses() const;
    const std::vector<ChartEclipse>& lunarEclipses() const;
    // Draws the camera frame over the viewport; true when it drew.
    bool drawCameraBackground();
    // Pixels per point (setScreenScale also sizes the symbols) and the nominal symbol size in
    // pixels, whose half is the tolerance of the hit tests.
    float screenScale() const { return painter_.scale; }
    // The highlighted objects' trails take a point in the next frame (see requestTrailStep).
    bool highlightPathsDirty() const;
    void setHighlightPathsDirty(bool on);
    // The reticle's alpha: 1, or for the smart telescope fading as the field nears field 0's.
    float telescopeReticleAlpha() const;

    // Shared vertex buffers of every pass: positions (2 floats), texture coordinates (2) and
    // colours (4) of up to kVertexCapacity vertices, and the polygon points.
    float* positionBuffer() const { return painter_.vertices.positions.get(); }
    float* texCoordBuffer() const { return painter_.vertices.texCoords.get(); }
    float* colorBuffer() const { return painter_.vertices.colors.get(); }
    int bufferCount() const { return painter_.vertices.count; }
    void setBufferCount(int count) { painter_.vertices.count = count; }
    Vector3* polygonPoints() const { return painter_.vertices.polygon.get(); }
    int polygonCount() const { return painter_.vertices.polygonCount; }
    // Placed-label rectangles (centre x, centre y, half width, half height), emptied at the start
    // of each frame.
    const float* labelRects() const { return painter_.labels.rects.get(); }
    int labelRectCount() const { return painter_.labels.rectCount; }
    void clearLabelRects() { painter_.labels.rectCount = 0; }
    bool labelClearOfExclusions(float cx, float cy, float halfWidth, float halfHeight) const
    {
        return painter_.labelClearOfExclusions(cx, cy, halfWidth, halfHeight);
    }
    const float* currentColor() const { return painter_.pen.color; }

    // ---- Flat drawing (CSkyChartPrimitives.cpp). Screen values are pixels, y downwards. With a
    // 2-D context set (the export path) shapes and paths go there; otherwise through GL and the
    // lighting program, batched in the shared vertex buffers.
    gfx::Context* cgContext() const { return painter_.pen.context; }
    void setCGContext(gfx::Context* context) { painter_.pen.context = context; }
    float lineWidth() const { return painter_.pen.lineWidth; }
    // Lines are drawn as quads of their width (smooth wide lines) rather than GL lines.
    bool thickLines() const { return painter_.pen.thickLines; }
    void setThickLines(bool on) { painter_.pen.thickLines = on; }
    // The direction of the pen's last point.
    const Vector3& lastVector() const { return painter_.pen.lastVector; }
    // The star sprites are drawn anew in the next frame.
    bool starTextureDirty() const;
    void setStarTextureDirty(bool on);
    // The painter's drawing operations (ChartPainter.h), as the passes and the screens call them.
    void styleColor(const float* in, float* out) const { painter_.styleColor(in, out); }
    void setColor(float red, float green, float blue, float alpha) { painter_.setColor(red, green, blue, alpha); }
    void setLineWidth(float width) { painter_.setLineWidth(width); }

    bool moveTo(const Vector3* v, float* x = nullptr, float* y = nullptr) { return painter_.moveTo(v, x, y); }
    bool lineTo(const Vector3* v, float* x = nullptr, float* y = nullptr) { return painter_.lineTo(v, x, y); }
    void moveToXY(float x, float y) { painter_.moveToXY(x, y); }
    void lineToXY(float x, float y) { painter_.lineToXY(x, y); }
    int drawGreatCircle(const Vector3* from, const Vector3* to) { return painter_.drawGreatCircle(from, to); }
    int greatCircleTo(const Vector3* to) { return painter_.greatCircleTo(to); }
    void strokePath() { painter_.strokePath(); }
    void addThickSegment(float x1, float y1, float x2, float y2, const float* color, float halfWidth)
    {
        painter_.addThickSegment(x1, y1, x2, y2, color, halfWidth);
    }
    float wrapX(float x) const { return painter_.wrapX(x); }

    bool beginPolygon(const Vector3* v) { return painter_.beginPolygon(v); }
    void beginPolygonXY(float x, float y) { painter_.beginPolygonXY(x, y); }
    bool addPolygonPoint(const Vector3* v) { return painter_.addPolygonPoint(v); }
    void addPolygonPointXY(float x, float y) { painter_.addPolygonPointXY(x, y); }
    void fillPolygon(bool close) { painter_.fillPolygon(close); }

    void fillRect(bool fill, float x1, float y1, float x2, float y2) { painter_.fillRect(fill, x1, y1, x2, y2); }
    void drawSquare(float x, float y, float halfSide) { painter_.drawSquare(x, y, halfSide); }
    void drawCircle(bool fill, float x, float y, float radius, float dash)
    {
        painter_.drawCircle(fill, x, y, radius, dash);
    }
    void drawRotatedEllipse(bool fill, float x, float y, float rx, float ry, float rotation)
    {
        painter_.drawRotatedEllipse(fill, x, y, rx, ry, rotation);
    }
    void fillCircleOverlap(float x1, float y1, float r1, float x2, float y2, float r2)
    {
        painter_.fillCircleOverlap(x1, y1, r1, x2, y2, r2);
    }
    void drawReticle(float x, float y, float inner, float outer) { painter_.drawReticle(x, y, inner, outer); }
    void drawDiamond(float x, float y, float r) { painter_.drawDiamond(x, y, r); }
    void drawPlus(float x, float y, float r) { painter_.drawPlus(x, y, r); }
    void strokeSegments(const float (*segments)[4], int count) { painter_.strokeSegments(segments, count); }
    void drawEllipseGL(bool mirrorX, bool mirrorY, bool fill, float left, float top, float width, float height,
                       float rotation)
    {
        painter_.drawEllipseGL(mirrorX, mirrorY, fill, left, top, width, height, rotation);
    }
    void strokeEllipseGL(float left, float top, float width, float height, float dash)
    {
        painter_.strokeEllipseGL(left, top, width, height, dash);
    }
    void fillEllipseSegmentGL(bool mirrorX, bool mirrorY, float left, float top, float width, float height, float start,
                              float sweep)
    {
        painter_.fillEllipseSegmentGL(mirrorX, mirrorY, left, top, width, height, start, sweep);
    }
    float labelFontSize() const { return painter_.labels.fontSize; }
    int textAtlasCount() const { return painter_.labels.atlasCount; }
    // Labels drawn while set record their rectangle as the selection's label rectangle.
    bool recordLabelRect() const { return painter_.labels.recordRect; }
    void setRecordLabelRect(bool on) { painter_.labels.recordRect = on; }
    // The painter's label placer, with the document's choice of Greek letters for Bayer names.
    void setLabelFont(const char* name, float points) { painter_.setLabelFont(name, points); }
    CTextAtlas* getTextAtlas() { return painter_.getTextAtlas(); }
    CTextAtlas* getGlyphAtlas() { return painter_.getGlyphAtlas(); }
    float measureText(const char* text, int length) { return painter_.measureText(text, length); }
    float drawText(const char* text, int length, float x, float y) { return painter_.drawText(text, length, x, y); }
    float drawGlyphs(const uint16_t* codes, int count, float x, float y)
    {
        return painter_.drawGlyphs(codes, count, x, y);
    }
    bool labelRectIsFree(float cx, float cy, float halfWidth, float halfHeight) const
    {
        return painter_.labelRectIsFree(cx, cy, halfWidth, halfHeight);
    }
    bool drawLabel(const char* text, int alignment, bool testOverlap, float x, float y)
    {
        return painter_.drawLabel(text, alignment, testOverlap, x, y, document_.showStarBayerLetters);
    }
    bool drawLabelAtPosition(const char* text, int position, float x, float y, float distance)
    {
        return painter_.drawLabelAtPosition(text, position, x, y, distance, document_.showStarBayerLetters);
    }
    bool drawLabelAround(const char* text, int first, int step, float x, float y, float distance)
    {
        return painter_.drawLabelAround(text, first, step, x, y, distance, document_.showStarBayerLetters);
    }

    // ---- Textures and the textured-triangle queue (CSkyChartTextures.cpp).
    void loadTexture(TextureData* record, const char* path);
    void makeTexture(TextureData* record, GImage* image, bool grey);
    void releaseTexture(TextureData* record);
    void beginTextureBatch(TextureBatch* batch, const TextureData* texture);
    void clearTriangleBuffers();
    // Positions and texture coordinates are three pairs; brightness three bytes or null; tint
    // four floats or null. False when the queue is full (the triangle is dropped).
    bool addTextureTriangle(const float* positions, const float* texCoords, const uint8_t* brightness,
                            const float* tint);
    // Three positions (pairs) and three colours of four floats.
    bool addColorTriangle(const float* positions, const float* colors)
    {
        return painter_.addColorTriangle(positions, colors);
    }
    bool triangleInView(const MeshVertex* a, const MeshVertex* b, const MeshVertex* c) const;
    bool addMeshTriangle(const TextureBatch* batch, const MeshVertex* a, const MeshVertex* b, const MeshVertex* c);
    void drawTextureTriangles(uint32_t texture, const float* tint, uint16_t flags);
    void drawTextureBatch(const TextureBatch* batch);
    void drawFlatTriangles();
    void projectMesh(MeshGrid* grid) const;
    // Stars drawn by the last star pass (sprites queued through drawStar).
    uint32_t starsDrawn() const;

    float getSaturationMagnitude() const;
    void starColorBytes(float bv, uint8_t* rgb) const;
    void starColor(float bv, float* rgb) const;
    // Peak value, drawn radius and (optionally) core radius in pixels for a sprite that many
    // magnitudes above the limit.
    void starSpriteSize(float offset, float* peak, float* radius, float* core) const;
    uint32_t buildStarTexture();
    void beginStarSprites();
    void flushStarSprites();
    float drawStarSprite(const float* rgb, float magnitude, float x, float y);
    float drawStarSpriteBV(float magnitude, float x, float y, float bv);
    float drawStar(CStar* star, float x, float y);
    // The star layer's update: the catalogues walked (regions loaded, the stars computed when the
    // sky changed, culled by magnitude and field) and what the frame draws listed in drawing order.
    void placeStars();
    bool isStarRegionHidden(CSkyDataRegion* region);
    bool isSkyRegionHidden(int fileType, CSkyDataRegion* region);
    // Star hit test: the IDs (at most max) of the stars drawn strictly within symbolSize of the
    // point, walking the file from region (the root when null).
    int findStarsNear(float x, float y, int fileType, CSkyDataRegion* region, SkyObjectID* ids, int max);
    bool isNearPoint(float px, float py, float x, float y) const;
    // The walk of both hit tests: stars whose chart place (or diagram point) lies near the point.
    int collectStarsNear(float x, float y, int fileType, CSkyDataRegion* region, SkyObjectID* ids, int max,
                         bool inDiagram);
    // A star's screen place when the star pass draws it (recomputed as the pass would).
    bool chartStarPoint(CStar* star, float* x, float* y);
    const TextureData& horizonPanoramaTexture() const;
    // The camera frame's opacity over the sky.
    float cameraOpacity() const;
    void setCameraOpacity(float opacity);

    bool isObserverUnderAtmosphere();
    bool horizonGlowColor(CSkyObject* homeBody, float* out) const;
    bool makeGlowTexture(const float* color, TextureData* record, double exponent);
    float starGlowRadius(float magnitude, float* radius) const;
    float sunGlowRadius(float discRadius, float magnitude) const;
    bool drawGlowDisc(const float* color, float x, float y, float innerRadius, float outerRadius);
    bool drawBodyGlow(CPlanet* body, float x, float y, float discRadius, float magnitude, float intensity);
    void bodyGlowColor(CPlanet* body, float* color);
    float horizonMaskAt(float gx, float gy) const;
    // The two triangles of a mesh cell with corners a, b, c, d in turn; none when a corner does not
    // project.
    void addMeshCell(const TextureBatch* batch, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c,
                     const MeshVertex& d);
    int buildParticleGalaxy();
    void addSpiralArm(int count, int kind, double start, double sweep, double inner, double outer, double width,
                      double falloff, double largest, double smallest);
    void addEllipsoid(int count, const Vector3* scale, const Vector3* centre, int kind, double radius, double tilt,
                      double rotation, double smallest, double largest);
    uint32_t buildParticleTexture();
    void releaseParticleTexture();

    // ---- Grids and reference marks, drawn by the grid layer (ChartGridLayer.cpp). Angles of the
    // grid are whole arc seconds; systems are the engine's codes (0 is taken as 1).
    void getGridColor(int system, float* rgb) const;
    void drawCoordinateGrid(int system);
    void drawPoleMarkers(int system);
    void drawEquinoxSolsticeMarkers();
    void drawMeridian();
    bool placeGridLabel(const char* text, bool previousOnScreen, bool currentOnScreen, float previousX, float previousY,
                        float x, float y);
    // Element c - 1 for satellite category c.
    bool satelliteCategoryShown(int category) const;
    void setSatelliteCategoryShown(int category, bool shown);
    // Days per time-flow step; a change clears the highlighted objects' trails.
    // The draw list, farthest first; kept between frames and rebuilt when the sky changed.
    const SolarSystemDrawEntry* solarSystemDrawList() const;
    int solarSystemDrawCount() const;
    // Entries the last rebuild made room for.
    int solarSystemDrawCapacity() const;

    void buildSolarSystemDrawList(bool full);
    // A catalogue swap that waits for the draw list goes in: the old file released, the new one
    // installed.
    void installPendingSolarSystemData();
    void installSolarSystemData(CSkyDataFile* file);
    double bodyMagnification(CSkyObject* object);
    void bodyColor(CSkyObject* object, float* rgb);
    bool isSolarSystemInView();
    bool isBodyHidden(CSkyObject* object);
    bool isAsteroidTooFaint(CSkyObject* object, double observerSunDistance);
    bool isInsidePrimary(CSkyObject* object);
    bool isMoonWorthDrawing(CSkyObject* object);
    bool isSatelliteBehindPrimary(CSkyObject* object);
    bool hasShownSatelliteCategory(CSkyObject* object);
    void drawBodyLabel(CSkyObject* object, bool selected, float x, float y, float radius);
    void drawCometTail(CSkyObject* object);
    void drawShadowCircles(bool onMoon);
    // Bodies drawn under a screen point, nearest first; the number of IDs filled.
    int findSolarSystemObjectsAt(const float* point, SkyObjectID* ids, int maxCount);
    bool isWithinSymbolRadius(const float* point, CSkyObject* object, float x, float y, float radius);

    void drawBody(CPlanet* body, float x, float y, float R);
    bool prepareBodyRenderRecord(CPlanet* body);
    static BodyRenderRecord* bodyRecord(CSkyObject* object);
    bool buildSphereMesh(CPlanet* body, int resolution, bool geometryOnly);
    bool drawTexturedSphere(CPlanet* body, float R);
    // The Earth's night map over the queued sphere triangles, weighted toward the dark side.
    void drawNightSide(CPlanet* body, int size);
    // One 1024-pixel tile (row, column) of the body's tiled map of the given size over its
    // sphere; the tile is loaded only when some of its cells face the observer. False when
    // nothing was drawn.
    bool drawSphereTile(CPlanet* body, int size, int row, int column);
    void drawRings(CPlanet* body, bool front);
    // Surface features (CSkyChartSurfaceFeatures.cpp): the body's features, listed once and
    // kept in its record (their number); those large enough on the disc, labelled, with point
    // features marked by a green dot; the features under a screen point (their number); the
    // outline of the selected feature on its body: its own outline from the user's outline
    // file when it has one (loaded once per body and kept in its record), else a circle.
    int listBodyFeatures(CPlanet* body);
    const PlanetFeatureOutline* featureOutline(CPlanet* body, CPlanetFeature* feature);
    bool drawSurfaceFeatures(CPlanet* body, float R);
    int findSurfaceFeaturesAt(CPlanet* body, const float* point, SkyObjectID* ids, int maxCount);
    void drawSurfaceFeatureOutline(CSkyObject* feature);
    bool buildRingMesh(CPlanet* body, double startLongitude);
    void drawTexturedRings(CPlanet* body, int firstColumn, int endColumn);
    void drawUntexturedRings(CPlanet* body, int firstColumn, int endColumn);
    void drawRingShadow(CPlanet* body, bool front, double referenceLongitude);
    void drawBodyAxis(CPlanet* body, bool front);
    void drawBodyGrid(CPlanet* body, float R);
    // Projects the body's sphere mesh; vertices that do not project are marked hidden.
    void projectBodyMesh(CPlanet* body);
    const TextureData* getAtmosphereTexture(CPlanet* body);
    void drawPhaseOutline(CPlanet* body, const float* rgb, bool fill);
    void drawTerminator(CPlanet* body);
    void drawMoonShadow(CPlanet* moon, CPlanet* planet, float x, float y, float R);
    // The moon's umbra laid onto the planet's globe through the shadow renderer (orbit mode);
    // false when the umbra misses or the renderer cannot draw.
    bool drawMoonShadow3D(CPlanet* moon, CPlanet* planet);
    void drawMoonOnPrimary(CPlanet* primary, CPlanet* moon, float x, float y, float R);
    bool shadowConeAt(CPlanet* caster, CPlanet* receiver, Vector3* direction, double* umbra, double* penumbra);
    void releaseSphereMesh(CSkyObject* object);
    void releaseRingMesh(CSkyObject* object);

    void planetTextureName(CPlanet* body, char* name, size_t nameSize, char* folder, size_t folderSize, bool night);
    int largestMapSize(CPlanet* body);
    int largestTileSize(CPlanet* body);
    const TextureData* getPlanetTexture(CPlanet* body, int size, bool tiled, int tileRow, int tileColumn, bool night);
    // The map size a body needs at its drawn size, and whether tiles apply (tile size or 0).
    int neededMapSize(CPlanet* body, int* tileSize);
    void releasePlanetTexturesOf(CSkyDataFile* file);
    void releaseBody(CSkyObject* object);
    void releaseBodyTextureSlots(CSkyObject* object);
    void releaseRingTexture(CSkyObject* object);
    void clearTextureNames(CSkyDataFile* file);
    bool isCurrentTextureName(CPlanet* body, const char* slotFileName);

    bool drawOrbit(CPlanet* body, int part);
    bool computeOrbitPoints(CPlanet* body, double jd);
    void drawTrajectory(CPlanet* spacecraft, int part);
    void drawOrbitMarkers(CPlanet* body);
    void clearTrajectories(CSkyDataFile* file);
    void clearObjectPaths();
    void freePathPoints(ObjectPathCache* path);
    void addPathPoint(CSkyObject* object, ObjectPathCache* path, int coordSystem);
    bool fillObjectPath(CSkyObject* object, ObjectPathCache* path);

    // ---- Body renderers in the solar-system pass (CSkyChartBodyRenderers.cpp): 3-D models of
    // bodies, the Sun in a total eclipse, and the GPU globe of a planet or moon.
    // The path of the body's model file ("" when it has none); makes the body's record. A
    // spacecraft with a model schedule takes the model of the entry holding the chart's date,
    // from the user's image folder or else the chart's.
    const char* modelPathForBody(CPlanet* body);
    // The body's model, read on first use; null when it has none or it cannot be read (then
    // the next call tries again).
    CObjModel* modelForBody(CPlanet* body);
    // Deletes the body's model (the path is kept, so it can be read again) and leaves its model
    // schedule with no entry in use.
    void releaseModel(CSkyObject* object);
    // The loaded model or null; reads nothing.
    CObjModel* bodyModel(CSkyObject* object);
    // Draws the body's loaded model at its place, lit by the Sun.
    void drawModel(CPlanet* body);
    // The Sun during a total eclipse seen from here (the only solar eclipse record kept, type 16,
    // within 15 s of totality), drawn with its corona around the Moon: false when no such
    // eclipse is on or the renderer has no shaders.
    bool drawEclipsedSunAt(float x, float y, float R);
    // The body's globe through the GPU renderer: false when it is not supported or the body has
    // no day map.
    bool drawShaderSphere(CPlanet* body, float R);
    // The KML overlay's lines, bands, markers and placemark names laid onto the Earth's disc.
    void drawSurfaceOverlays(CPlanet* body);
    // The GPU globe renderer, once a globe has been drawn with it (else null).
    CPlanetRenderer* planetRenderer() const;

    // ---- Deep-sky objects (CSkyChartDeepSky.cpp): colour, filters, geometry and the deep-sky hit
    // tests; the deep-sky layer draws the symbols, contours and labels (ChartDeepSkyLayer.cpp).
    // The symbol and label colour: the name colour times the intensity, through the colour style.
    void deepSkyColor(float* rgb) const;
    bool isDeepSkyHidden(CSkyObject* object);
    bool deepSkyScreenGeometry(CSkyObject* object, float* x, float* y, float* radius);
    void drawDeepSkySymbol(CSkyObject* object, float x, float y, float radius);
    void drawDeepSkyLabel(CSkyObject* object, bool selected, float x, float y, float radius);
    int findDeepSkyNear(float x, float y, int fileType, CSkyDataRegion* region, SkyObjectID* ids, int max);
    bool isPointOnDeepSky(float px, float py, CSkyObject* object, float x, float y, float radius);
    // Contours replace the symbol once the object is larger than 5 points on screen.
    bool deepSkyUsesContours(CSkyObject* object, float radius);
    // The galaxy ellipse: its minor semi-axis on screen and its turn from the screen's axes.
    float deepSkyMinorRadius(CSkyObject* object);
    float deepSkyRotation(CSkyObject* object);

    // Strokes a closed outline of n unit vectors by straight projected segments; pointAt(i, p)
    // writes point i into p[3] and is false for a point that cannot be read.
    template <class PointAt>
    void strokeClosedOutline(int n, PointAt pointAt)
    {
        Vector3 first = {0, 0, 0};
        for (int i = 0; i < n; i++) {
            double p[3];
            if (!pointAt(i, p)) continue;
            const Vector3 v = {p[0], p[1], p[2]};
            if (i == 0) {
                first = v;
                moveTo(&v);
            } else {
                lineTo(&v);
            }
        }
        if (n > 1) lineTo(&first);
        strokePath();
    }
    // Walks a figure of signed HR numbers (a negative one starts a stroke, 0 ends it, at most
    // length entries), joining its stars along great circles, and strokes it.
    void strokeStarFigure(const int16_t* figure, int length);

    // ---- H-R diagram (CSkyChartHRDiagram.cpp): the overlay's mapping, its stars' and the Sun's
    // points and the hit tests inside it; the diagram layer draws it (ChartHRDiagramLayer.cpp).
    float hrStarScale() const;
    void setHRStarScale(float scale);
    bool isPointInHRDiagram(float x, float y) const;
    // The screen point of a pair of diagram values; true when it lies inside the plot area.
    bool mapToHRDiagram(float xValue, float yValue, float* x, float* y) const;
    bool hrValues(CStar* star, float* xValue, float* yValue);
    bool hrPointForClass(int classCode, int luminosityClass, float* x, float* y) const;
    bool hrStarPoint(CStar* star, float* x, float* y);
    bool hrSunPoint(float* x, float* y);
    int findHRStarsNear(float x, float y, int fileType, CSkyDataRegion* region, SkyObjectID* ids, int max);
    int hitHRSun(float x, float y, SkyObjectID* id);

    // ---- Object labels (CSkyChartObjectLabel.cpp): a proper name or the first designation, as
    // the name switches prefer; the designation flag asks for the short form.
    void getObjectLabel(CSkyObject* object, char* buffer, size_t size, int designationFlag);

    // ---- Constellations and asterisms (CSkyChartConstellations.cpp): stick figures, boundaries,
    // names, artwork laid onto the sky and the constellation hit tests.
    void drawConstellationLines(CConstellation* constellation, const float* figureColor, const float* boundaryColor);
    void drawConstellationFigure(CConstellation* constellation, bool modern);
    // The constellation's modern figure (the traditional one where it has none of its own) or its
    // traditional figure, with the figure's length.
    static const int16_t* constellationFigure(CConstellation* constellation, bool modern, int* length);
    void drawConstellationBoundary(CConstellation* constellation);
    void fillConstellation(CConstellation* constellation);
    void drawAsterismFigure(int index);
    // 1 with the constellation's ID when the point's direction lies in a constellation, else 0.
    int findConstellationAt(float x, float y, SkyObjectID* id);
    bool isPointInConstellation(float x, float y, CConstellation* constellation);
    void drawConstellationArt();
    void drawArtwork(int entry);
    bool isArtworkVisible(int entry);
    float artworkFade(int entry);
    // The constellation (or asterism) at a record index of the constellations file, or null.
    CConstellation* constellationRecord(int index);
    // The constellation of a number (1 to 89): its record when the file keeps number order.
    CConstellation* constellationByNumber(int number);
    // Its centre lies within half the field diagonal plus half its size of the display centre.
    bool isConstellationInView(CConstellation* constellation);
    // The exposure prefix of the deep-sky photographs at the current screen resolution.
    const char* deepSkyImageExposure() const;

    // The single image placed in the sky, if any.
    bool hasSkyImage() const;
    // Tells the frame hook about a step.
    void noteFrameStep(const char* step) const
    {
        if (hooks_.frame) hooks_.frame(hooks_.frameContext, step);
    }
    // The texture reload step: a first frame's claim on the process's GL objects, then, when a
    // reload was asked for, every texture released.
    void reloadTexturesIfAsked();
    // The selected object's path cache.
    ObjectPathCache* selectedObjectPath();
    // The sky background's fill in the colour its layer computed.
    void fillSkyBackground();
    // The release operations of the texture reload step and the drawing passes.
    virtual void releaseTextAtlases(bool deleteObjects) { painter_.releaseTextAtlases(deleteObjects); }
    virtual void releasePlanetTextures(bool deleteObjects);
    virtual void releaseStarTextures(bool deleteObjects);
    virtual void releaseDeepSkyImageTextures(bool deleteObjects);
    virtual void releaseUserImageTextures(bool deleteObjects);
    virtual void releaseMilkyWayTextures(bool deleteObjects);
    virtual void releaseConstellationArtTextures(bool deleteObjects);
    virtual void releaseHorizonTextures(bool deleteObjects);
    virtual void releaseSunRendererResources(bool deleteObjects);
    virtual void releaseKMLOverlayShaders(bool deleteObjects);
    virtual void releaseShadowRendererResources(bool deleteObjects);
    virtual void releaseParticleGalaxy();
    virtual void freeMeteors();
    virtual void centerOnObject(const SkyObjectID* id);
    virtual void drawSkyBackground();
    virtual void drawHorizonPanorama();
    virtual void drawAltitudeGraph();
    virtual void drawMilkyWayOutline();
    virtual void drawMilkyWayImage();
    virtual void drawParticleGalaxy();
    virtual void drawGridsAndReferenceLines();
    virtual void drawReferenceLine(int line);
    virtual void drawCardinalPoints();
    virtual void computeObjectPath(CSkyObject* object, ObjectPathCache* path);
    virtual void drawObjectPath(CSkyObject* object, ObjectPathCache* path, bool timeLabels);
    virtual void drawConstellations();
    virtual void drawAsterisms();
    virtual void drawDeepSkyImages();
    virtual void drawUserImages();
    virtual void drawSkyImage();
    virtual void drawHilitedObjects(bool overPlanets);
    virtual void drawDeepSkyObjects();
    virtual void drawStars();
    virtual void drawSolarSystem();
    virtual void drawMeteors(CSkyObject* shower);
    virtual void drawMeasurement();
    virtual void drawSelectionPointer(CSkyObject* object);
    virtual void drawScopeGuideArrow(CSkyObject* object);
    virtual void drawTelescopeMarker();
    virtual void drawTelescopeTargetCircle();
    virtual void drawTelescopeTargetArrow();
    virtual void drawHRDiagram();
    virtual void invertChartColors(float left, float top, float right, float bottom);
    virtual void applyNightVisionFilter(float left, float top, float right, float bottom);
    virtual void fillRect(float left, float top, float right, float bottom);
    // Draws the first bufferCount vertices of the shared buffers as textured triangles in the
    // current colour, blended by the texture's alpha.
    virtual void drawTexturedTriangles(uint32_t texture);
    // Whether a region is out of use for the current view (too faint or outside the field).
    virtual bool isRegionHidden(int fileCode, CSkyDataRegion* region);
    // Eclipses of one kind (ChartEclipse::Kind) between two Julian dates, at most maximum,
    // appended to out; and the obscuration of the Sun's disc seen by the observer.
    virtual int findEclipses(int kind, double from, double to, int maximum, std::vector<ChartEclipse>* out);
    virtual double eclipseObscurationAt(double jdDynamical);

    // A layer's pass run with the pen recording: projection, clipping, colours and label
    // placement happen while it runs, and its GL submissions go to the painter's draw list;
    // submitting the list makes the same GL calls in the same order. Recording never applies to
    // a 2-D context, which draws at once.
    void submitPenRecording() { painter_.submitRecording(); }
    bool penRecording() const { return painter_.recording(); }
};
