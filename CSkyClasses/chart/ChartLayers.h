// The chart's layers: every step and drawing pass of a frame is one layer, and ChartLayers.cpp
// lists them in the order the frame runs them. Each chart owns its layers (ChartLayers), and each
// layer owns what it keeps between frames: the sky background its light, the star layer its
// sprites and drawing list, the figure layers their placed figures, the horizon its textures and
// mask, and so on.
//
// The frame begins with the steps of its update, the layers that change what the frame looks at
// before anything is drawn: the eclipse circumstances, the texture reload, the selection's
// placement, the viewpoint in orbit, the centring on a locked selection and the camera's field.
// Then the chart begins its painter (projection, pen, label placer, the GL batches) for the
// frame and the drawing layers run: a layer says whether it takes part in the frame, computes
// what it needs (update: positions, colours, lists; no GL) and then draws (draw: GL), one layer
// after the other, so that a layer sees what the layers before it computed and drew. Most layers
// draw with the painter's pen, texture queue and labels: their update() runs the pass with the
// pen recording (projection, clipping, colours, label measuring and placement) into the painter's
// draw list, and their draw() submits that list; the solar system, whose bodies are drawn by GL
// renderers of their own, computes its draw list in update() and draws in draw(). A frame
// allocates nothing for its layers.
//
// Layers reach the chart through its public members only. The drawing layers are declared here,
// each with the state it keeps; their code is in a file of its own (ChartGridLayer.cpp,
// ChartStarLayer.cpp, ...), and the steps and the few layers that only call the chart are defined
// in ChartLayers.cpp.
#pragma once

#include <cmath>
#include <cstddef>

#include "CSkyChart.h"
#include "SkyConstants.h"

class ChartPainter;

// The atmosphere the chart's refraction assumes wherever it draws: 1010 millibars and 10 degrees
// Celsius.
constexpr double kChartRefractionPressure = 1010.0;
constexpr double kChartRefractionTemperature = 10.0;

// The size of the text buffers the layers format their labels into.
constexpr size_t kChartLabelSize = 256;

// A direction whose three components are all finite (an object not yet placed has NaNs).
inline bool IsFiniteVector(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class ChartLayers {
public:
    // What the frame knows before its first layer runs.
    struct Frame {
        // A camera frame is shown: the Milky Way and the early ground are left out and the
        // horizon is drawn over the camera's ground.
        bool cameraFrame = false;
        // The altitude graph replaces every layer of the sky.
        bool altitudeGraph = false;
    };

    class Layer {
    public:
        enum class Kind {
            kStep,  // a step of the frame's update, run before the painter begins
            kSky,  // a drawing layer of the sky, which gives way to the altitude graph
            kOverlay,  // a drawing layer over or under the sky, drawn with the graph too
        };
        // The name that labels the layer's GL error checkpoint.
        constexpr Layer(const char* name, Kind kind) : name_(name), kind_(kind) {}
        virtual ~Layer() = default;
        Layer(const Layer&) = delete;
        Layer& operator=(const Layer&) = delete;
        const char* name() const { return name_; }
        Kind kind() const { return kind_; }
        bool step() const { return kind_ == Kind::kStep; }
        bool ofTheSky() const { return kind_ == Kind::kSky; }
        virtual bool shown(CSkyChart& chart, const Frame& frame) const;
        virtual void update(CSkyChart& chart, ChartPainter& painter, const Frame& frame);
        virtual void draw(CSkyChart& chart, ChartPainter& painter, const Frame& frame);

    private:
        const char* name_;
        Kind kind_;
    };

    // A layer drawn with the pen, the texture queue and labels: update() runs its pass with the
    // pen recording, so projection, clipping, colours and label measuring and placement happen
    // there, and draw() submits what was recorded, the same GL calls in the same order.
    class PenLayer : public Layer {
    public:
        using Layer::Layer;
        void update(CSkyChart& chart, ChartPainter& painter, const Frame& frame) final;
        void draw(CSkyChart& chart, ChartPainter& painter, const Frame& frame) final;
        // The pass, run while the pen records, drawn with the frame's painter.
        virtual void record(CSkyChart& chart, ChartPainter& painter, const Frame& frame) = 0;
    };

    // ---- The layers with code of their own (the others are defined in ChartLayers.cpp).

    // The eclipses near the chart time and the Sun's obscuration, kept current by the frame's
    // first step.
    struct EclipseCircumstances final : Layer {
        EclipseCircumstances() : Layer("eclipse circumstances", Kind::kStep) {}
        // The eclipses near the chart time (searched from searchJD), the Sun's obscuration seen from
        // here, and whether a pass drew the eclipsed Sun this frame (the Moon is then a black disc).
        struct State {
            double searchJD = 0.0;
            std::vector<ChartEclipse> solar;
            std::vector<ChartEclipse> lunar;
            double obscuration = 0.0;
            bool sunDrawn = false;
        };
        void update(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        State state;
    };
    // The colour of the sky from the Sun's altitude and an eclipse, and the magnitude limits the
    // later layers use, dimmed by daylight; then the background filled in that colour.
    struct SkyBackground final : Layer {
        SkyBackground() : Layer("drawSkyBackground", Kind::kOverlay) {}
        void update(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        void draw(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        // The Sun's altitude, the daylight, the sky's colour and the document's magnitude limits
        // in effect; the viewport filled in the sky's colour.
        void computeLight(CSkyChart& chart);
        void fill(const CSkyChart& chart, ChartPainter& painter);
        // What the sky background computes first in every frame: the Sun's altitude (degrees), the
        // daylight (0..1) and the sky's colour.
        struct State {
            float sunAltitude = 0.0f;
            float daylight = 0.0f;
            float color[3] = {0, 0, 0};
        };
        State state;
    };
    // Altitude against time for the graphed objects, in place of the sky.
    struct AltitudeGraph final : PenLayer {
        AltitudeGraph() : PenLayer("drawAltitudeGraph", Kind::kOverlay) {}
        bool shown(CSkyChart& chart, const Frame& frame) const override;
        void record(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        // The band of daylight and twilight, the altitude and midnight lines, the present moment
        // and the objects' curves with their names at their highest points.
        void plot(CSkyChart& chart, ChartPainter& painter);
        // The altitude graph: shown or not, its rectangle (left, top, width, height in pixels), the
        // graphed objects, the time span (days) and its point lists, kept between frames so that a
        // frame allocates nothing.
        struct State {
            bool mode = false;
            float rect[4] = {0, 0, 0, 0};
            SkyObjectID objects[CSkyChart::kGraphedObjectCount];
            double timeSpan = 1.0;
            std::vector<float> points;
        };
        State state;
    };
    // The outline or the all-sky image from within the Galaxy, the particle galaxy from afar.
    struct MilkyWay final : PenLayer {
        MilkyWay() : PenLayer("draw milky way", Kind::kSky) {}
        bool shown(CSkyChart& chart, const Frame& frame) const override;
        void record(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        // From within the Galaxy: the outline in the Milky Way colour, or the all-sky image of the
        // document's style (one for the process, with its mesh; released by releaseImage).
        void drawOutline(CSkyChart& chart, ChartPainter& painter);
        void drawImage(CSkyChart& chart);
        static void releaseImage(CSkyChart& chart);
        static const TextureData& imageTexture();
        // The outline table as unit vectors (headers keep their two numbers), converted once.
        static const float (*outlineVectors())[3];
        // From afar: the particle galaxy, faded in beyond a kiloparsec. Its particles are one list
        // for the process (FreeParticleGalaxy frees it), built once from the bar, the arms and the
        // Magellanic Clouds with colours drawn from the C library's generator.
        void drawParticles(CSkyChart& chart, ChartPainter& painter);
        static int buildParticles(const CSkyChart& chart);
        static int particleCount();
        static void addSpiralArm(const CSkyChart& chart, int count, int kind, double start, double sweep, double inner,
                                 double outer, double width, double falloff, double largest, double smallest);
        static void addEllipsoid(const CSkyChart& chart, int count, const Vector3* scale, const Vector3* centre,
                                 int kind, double radius, double tilt, double rotation, double smallest,
                                 double largest);
        static void addParticle(const CSkyChart& chart, const Vector3* galactic, float size, int kind);
        static void particleColor(const CSkyChart& chart, int kind, float* rgb);
        // The sprite texture of 14 soft discs, drawn at the painter's scale; its GL name.
        uint32_t buildParticleTexture(CSkyChart& chart, const ChartPainter& painter);
        void releaseParticleTexture(CSkyChart& chart);
        // A cell of the sprite texture: its pixel rectangle (x, y, width, height) and radius.
        struct Sprite {
            float rect[4];
            float radius;
        };
        // The particle galaxy's sprite texture and cells.
        struct Particles {
            TextureData texture = {};
            Sprite sprites[14] = {};
        };
        Particles particles;
    };
    // The coordinate grids, the reference great circles, the poles, the equinox and solstice
    // points and the meridian; for the horizon layer, the horizon line and the compass points. Each
    // routine draws with the smooth wide lines of the grids in the grid colour of its system and
    // puts the pen's line back when it ends. The layer keeps the texts of the lines and points,
    // translated once per engine language.
    struct Grids final : PenLayer {
        static constexpr int kReferenceTextCount = 25;
        Grids() : PenLayer("drawGridsAndReferenceLines", Kind::kSky) {}
        void record(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        // The whole layer: the grids, lines and marks the document shows, in their order.
        void drawAll(CSkyChart& chart, ChartPainter& painter);
        void drawCoordinateGrid(CSkyChart& chart, ChartPainter& painter, int system);
        void drawReferenceLine(CSkyChart& chart, ChartPainter& painter, int system);
        void drawPoleMarkers(CSkyChart& chart, ChartPainter& painter, int system);
        void drawEquinoxSolsticeMarkers(CSkyChart& chart, ChartPainter& painter);
        void drawMeridian(CSkyChart& chart, ChartPainter& painter);
        void drawCardinalPoints(CSkyChart& chart, ChartPainter& painter);
        // The grid colour of a system (codes 0 and 1 the equatorial one; others leave rgb alone).
        static void color(const CSkyChart& chart, int system, float* rgb);
        // Labels a line where the segment from the previous point to this one crosses the
        // viewport's edge; whether a label was placed.
        static bool placeLabel(CSkyChart& chart, ChartPainter& painter, const char* text, bool previousOnScreen,
                               bool currentOnScreen, float previousX, float previousY, float x, float y);
        // Line spacings in arc seconds: of meridians for a longitude half-width, of parallels for
        // half the field diagonal.
        static long longitudeSpacing(int system, double arcseconds);
        static long latitudeSpacing(double arcseconds);
        // Grid labels: a latitude for half the field diagonal c (arc seconds), a longitude for the
        // meridian spacing, in the coordinate format flags of the system.
        static void formatLatitude(char* text, size_t size, long arcseconds, double c, int32_t flags);
        static void formatLongitude(char* text, size_t size, int system, long arcseconds, long spacing, int32_t flags);
        // The names of the lines and points, then the eight compass points.
        struct Texts {
            int language = -1;
            char text[kReferenceTextCount][64] = {};
        };
        const char* text(int which);
        Texts texts;
    };
    // The selected object's path over time, recomputed only when the sky changed.
    struct SelectedObjectPath final : PenLayer {
        SelectedObjectPath() : PenLayer("drawObjectPath", Kind::kSky) {}
        bool shown(CSkyChart& chart, const Frame& frame) const override;
        void record(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        // A path of an object (a body's integrated trajectory in its stead), with its times along
        // it when labels is set.
        static void drawPath(CSkyChart& chart, ChartPainter& painter, CSkyObject* object, ObjectPathCache* path,
                             bool labels);
        // The selected object's path.
        ObjectPathCache path;
    };
    // What a figure layer's update leaves for its drawing: whether the layer draws at all, the
    // colours of figures, boundaries and names, the figures in drawing order and the selected
    // figure to mark (with its asterism number).
    struct FigureState {
        bool shown = false;
        float figure[3] = {0, 0, 0};
        float boundary[3] = {0, 0, 0};
        float name[3] = {0, 0, 0};
        CSkyChart::PlacedFigure placed[CSkyChart::kFigureCapacity] = {};
        int count = 0;
        CConstellation* marked = nullptr;
        int markedIndex = 0;
    };
    // The figures in view with their stars computed and their names placed, then the artwork,
    // lines, names and the selected figure's marker.
    struct Constellations final : PenLayer {
        Constellations() : PenLayer("drawConstellations", Kind::kSky) {}
        void record(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        void place(CSkyChart& chart, const ChartPainter& painter);
        void drawPlaced(CSkyChart& chart, ChartPainter& painter);
        // A constellation's figures in the figure colour and its boundary in the boundary colour,
        // as the document's switches ask.
        static void drawLines(CSkyChart& chart, ChartPainter& painter, CConstellation* constellation,
                              const float* figureColor, const float* boundaryColor);
        // Computes a figure's stars when the sky changed (or a star never was).
        static void computeFigureStars(CSkyChart& chart, const int16_t* figure, int length);
        // The selection marker at the centre of the selected constellation or asterism, with the
        // name given (none: no label).
        static void markSelectedFigure(CSkyChart& chart, CConstellation* figure, const char* name);
        FigureState state;
    };
    struct Asterisms final : PenLayer {
        Asterisms() : PenLayer("drawAsterisms", Kind::kSky) {}
        void record(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        void place(CSkyChart& chart, const ChartPainter& painter);
        void drawPlaced(CSkyChart& chart, ChartPainter& painter);
        FigureState state;
    };
    // Deep-sky photographs, the user's images and the single sky image, each a textured
    // quadrilateral between four corner directions, faded in as it grows on the view. The layer
    // owns the single sky image the chart screen places; the photograph and user image tables
    // belong to the process.
    struct SkyImages final : PenLayer {
        SkyImages() : PenLayer("drawDeepSkyImages", Kind::kSky) {}
        void record(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        // Each kind of image with the chart's texture queue.
        void drawDeepSkyImages(CSkyChart& chart);
        void drawUserImages(CSkyChart& chart);
        void drawSkyImage(CSkyChart& chart);
        // Replaces the single sky image, keeping a record that carries a texture and freeing any
        // other; the old image's texture is deleted.
        void setImage(CSkyChart& chart, SkyImageRecord* record);
        // True when all four corners project and the image is large and close enough to be drawn;
        // the projected corners are left in corners.
        static bool isVisible(const CSkyChart& chart, const SkyImageRecord* record, MeshVertex corners[4]);
        static void drawOne(CSkyChart& chart, const SkyImageRecord* record, MeshVertex corners[4], double intensity);
        // The single sky image (owned), if any.
        SkyImageRecord* image = nullptr;
    };
    // Highlighted objects in two layers, under the catalogues and over the planets: their
    // circles, labels and badges, and their trails, which take a point when a time-flow step asked
    // for one (the layer over the planets ends the request). The two layers share the highlighted
    // objects with their trails and badges, which the screens set through the chart.
    struct Highlights final : PenLayer {
        // The highlighted objects with their trails and badges; the trails take a point in the next
        // frame while pathsDirty is set; days per time-flow step.
        struct State {
            std::vector<HighlightRecord> objects;
            std::vector<CSkyChart::HighlightBadge> badges;
            bool showBadges = false;
            bool pathsDirty = false;
            double timeFlowAmount = 1.0;
        };
        Highlights(const char* name, bool overPlanets, State& shared)
            : PenLayer(name, Kind::kSky), overPlanets(overPlanets), state(shared)
        {}
        void record(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        // The highlighted objects of the solar system (overPlanets) or of the other catalogues.
        void drawObjects(CSkyChart& chart, ChartPainter& painter, bool solarSystem);
        const bool overPlanets;
        State& state;
    };
    // The selection and the catalogue objects shown, placed on the view, then their symbols and
    // labels.
    struct DeepSkyObjects final : PenLayer {
        // The field of view from which the catalogues are left out unless the document asks
        // for them at wide fields (45 degrees).
        static constexpr double kWideFieldOfView = 45.0 * kDegToRadFull;
        DeepSkyObjects() : PenLayer("drawDeepSkyObjects", Kind::kSky) {}
        void record(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        // The layer's two halves: the selection and the catalogue objects shown, computed when
        // the sky changed and placed on the view, listed in drawing order; then that list drawn.
        void place(CSkyChart& chart);
        void placeRegion(CSkyChart& chart, int fileType, CSkyDataRegion* region);
        void drawPlaced(CSkyChart& chart, ChartPainter& painter);
        // An object's symbol by type (its contours once it is large enough) and its label (the
        // selection's with the selection marker).
        static void drawSymbol(CSkyChart& chart, ChartPainter& painter, CSkyObject* object, float x, float y,
                               float radius);
        static void drawLabel(CSkyChart& chart, ChartPainter& painter, CSkyObject* object, bool selected, float x,
                              float y, float radius);
        // The object's position has been computed (is finite).
        static bool HasPosition(CSkyObject* object);
        // An object placed this frame: its place and radius on the view (pixels), labelled, the
        // selection.
        struct Placed {
            CSkyObject* object;
            float x, y, radius;
            bool labelled;
            bool selected;
        };
        // Deep-sky objects: the faintest labelled, whether the catalogues take part in the frame, and
        // the frame's drawing list (the selection first), its room kept between frames.
        struct State {
            float labelMagLimit = -INFINITY;
            bool catalogues = false;
            std::vector<Placed> placed;
        };
        State state;
    };
    // The stars bright enough and in the field, placed on the view region by region (the nearest
    // last), then their sprites, glows, orbits and labels.
    struct Stars final : PenLayer {
        Stars() : PenLayer("drawStars", Kind::kSky) {}
        void record(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        // The layer's two halves: the catalogues walked (regions loaded, the stars computed when
        // the sky changed, culled by magnitude and field) and what the frame draws listed in
        // drawing order; then that list drawn.
        void place(CSkyChart& chart);
        void drawPlaced(CSkyChart& chart, ChartPainter& painter);
        void placeFile(CSkyChart& chart, int fileType, CSkyDataRegion* region);
        // A region's stars placed from its star arrays (binary stars, supernovae and deep-sky
        // objects one by one, in their turn); the per-object walk serves regions without arrays.
        void placeBatch(CSkyChart& chart, int fileType, CSkyDataRegion* region, StarBatch& batch);
        void placeSingle(CSkyChart& chart, int fileType, CSkyDataRegion* region, uint32_t index);
        // A star bright enough and on the view: listed, deferred among the nearest, or left to the
        // selection, which is drawn apart.
        void placeOne(CSkyChart& chart, int fileType, CSkyDataRegion* region, uint32_t index, CStar* star,
                      float magnitude, float x, float y);
        void placeNear(CSkyChart& chart);
        // Labels: the star's label (with components and separation when double stars are shown);
        // a star with a name, a Bayer or a Flamsteed number is labelled at any name density.
        static void drawLabel(CSkyChart& chart, ChartPainter& painter, CStar* star, bool selected, float x, float y,
                              float radius);
        static bool HasLabelDesignation(CStar* star);
        // The relative orbit of a binary's companion around its primary: placed (the primary's place
        // and the orbit's size, when it is large enough on the view) and drawn.
        void placeBinaryOrbit(CSkyChart& chart, CBinaryStar* binary);
        static void drawBinaryOrbit(CSkyChart& chart, ChartPainter& painter, const CSkyChart::PlacedStar& placed);
        // Stars: the sprite texture and its cells, drawn anew while textureDirty is set; the nearest
        // stars drawn, the faintest labelled, and how many the last star pass drew; the drawing list
        // of the frame (its room kept between frames, so that a frame allocates nothing once it has
        // grown to the sky's size).
        struct State {
            TextureData texture = {};
            CSkyChart::StarSprite sprites[CSkyChart::kStarSpriteCells];
            bool textureDirty = true;
            CStar* nearStars[CSkyChart::kNearStarCapacity] = {};
            float labelMagLimit = -INFINITY;
            uint32_t drawn = 0;
            std::vector<CSkyChart::PlacedStar> placed;
            // Whether regions are placed from their star arrays (the per-object walk otherwise).
            bool useArrays = true;
        };
        State state;
    };
    // The bodies farthest first from a draw list rebuilt when the sky changed, drawn by the
    // chart's body drawing and the layer's GL renderers.
    struct SolarSystem final : Layer {
        SolarSystem();
        ~SolarSystem() override;
        void update(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        void draw(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        // The draw list rebuilt when needed (all bodies while the solar system is in view, else
        // the Sun alone), or at once (full: every body that passes the tests).
        void updateList(CSkyChart& chart);
        void buildList(CSkyChart& chart, bool full);
        // A body's entry and, when its orbit is shown, the near and far parts of the orbit.
        void addEntry(CSkyChart& chart, CPlanet* body, int region, int index, int file);
        void addOrbitEntries(CSkyChart& chart, CPlanet* body, int region, int index, int file);
        // The list drawn farthest first; one entry's body or orbit part (true when drawn).
        void drawBodies(CSkyChart& chart, ChartPainter& painter);
        bool drawEntry(CSkyChart& chart, ChartPainter& painter, const SolarSystemDrawEntry& entry, CPlanet* body);
        // The solar system's draw list (farthest first, kept between frames), its entries and the
        // room the last rebuild made; the satellite categories shown (element c - 1 for category c).
        struct State {
            std::unique_ptr<SolarSystemDrawEntry[], CSkyChart::DrawListDeleter> drawList;
            int drawCount = 0;
            int drawCapacity = 0;
            uint8_t satelliteCategoryShown[CSkyChart::kSatelliteCategoryCount];
        };
        State state;
        // The GPU renderers of the bodies: the Sun, the shadows and the KML overlay; the globe
        // renderer is made on first use.
        struct Renderers {
            CSunRenderer sun;
            CShadowRenderer shadow;
            CKMLOverlay kml;
            std::unique_ptr<CPlanetRenderer> planet;
        };
        Renderers renderers;
    };
    // Meteors streaking from the radiant of the selected shower: spawned at the shower's rate on
    // wall-clock time, the spent ones removed and the radiant placed (advance); then the streaks
    // and the shower's name at the radiant (drawStreaks).
    struct Meteors final : PenLayer {
        Meteors() : PenLayer("drawMeteors", Kind::kSky) {}
        bool shown(CSkyChart& chart, const Frame& frame) const override;
        void record(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        void advance(CSkyChart& chart, CSkyObject* shower);
        void drawStreaks(const CSkyChart& chart, ChartPainter& painter, CSkyObject* shower);
        void drawMeteor(const CSkyChart& chart, ChartPainter& painter, const CSkyChart::Meteor* meteor, double age);
        CSkyChart::Meteor* spawn(CSkyObject* shower, double timeMs);
        void remove(int slot);
        void clear();
        // Restarts the uniform generator the meteors draw from; its next value.
        void seed(uint32_t seed);
        double nextUniform();
        // The meteors in their slots, the generator, and what the last update left for drawing: its
        // wall-clock time (milliseconds) and the radiant's place on the view, when it is on it.
        struct State {
            CSkyChart::Meteor list[CSkyChart::kMeteorCapacity] = {};
            int count = 0;
            uint32_t random = 1;
            double frameMs = 0.0;
            float radiant[2] = {0, 0};
            bool radiantShown = false;
        };
        State state;
    };
    // The ground over the sky, the horizon line and the cardinal points; over a camera frame the
    // ground is black and unlit, with the horizon line on top. It keeps the panorama's and the
    // glow's textures and the camera's horizon mask, which the ground under the sky uses too.
    struct Horizon final : PenLayer {
        Horizon() : PenLayer("drawHorizon", Kind::kSky) {}
        void record(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        // The ground: the panorama (style 4) or the flat ground colour brightened by daylight, with
        // the glow band above the horizon where the home body has an atmosphere that glows.
        void drawPanorama(CSkyChart& chart, ChartPainter& painter);
        // Over a camera frame: the ground black and unlit, then the horizon line.
        void drawOverCamera(CSkyChart& chart, ChartPainter& painter);
        void releaseTextures(CSkyChart& chart);
        // Opens the panorama at path, inside folder, unless that path was already found missing;
        // false when it was not looked for.
        bool tryPanorama(CSkyChart& chart, const char* path, const char* folder);
        // The horizon: the panorama's texture (changed name: reload) and the last path where no
        // usable panorama was found, the glow texture, the 5-degree
        // altitude-azimuth grid and the sidereal time and latitude it was made for; the camera's
        // opacity and horizon mask (rows x columns weights).
        struct State {
            TextureData panoramaTexture = {};
            bool textureChanged = false;
            char missingPanorama[CSkyChart::kHorizonTextureSize] = "";
            TextureData glowTexture = {};
            MeshVertex grid[CSkyChart::kHorizonGridRows][CSkyChart::kHorizonGridColumns] = {};
            double gridSiderealTime = 0.0;
            double gridLatitude = 0.0;
            float cameraOpacity = 0.5f;
            float** mask = nullptr;
            int32_t maskColumns = 0;
            int32_t maskRows = 0;
        };
        State state;
    };
    // The measurement from the selected object: the great circle to the anchor, the separation
    // and position angle, and the distance when both ends have a place in space.
    struct Measurement final : PenLayer {
        Measurement() : PenLayer("drawMeasurement", Kind::kSky) {}
        bool shown(CSkyChart& chart, const Frame& frame) const override;
        void record(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        void drawLine(CSkyChart& chart, ChartPainter& painter);
        // The measurement: on or off, its anchor (J2000 unit vector; follows the target while there
        // is one) and its target.
        struct State {
            bool mode = false;
            Vector3 anchor = {INFINITY, INFINITY, INFINITY};
            SkyObjectID targetID;
        };
        State state;
    };
    // The pointer toward the selection while it is off the view; on the phone dock the guide arrow
    // for the telescope.
    struct SelectionPointer final : PenLayer {
        SelectionPointer() : PenLayer("drawSelectedObject", Kind::kSky) {}
        bool shown(CSkyChart& chart, const Frame& frame) const override;
        void record(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        // The arrow from the view's centre toward the object, in the colour of its kind; near the
        // centre the pointer turns itself off instead.
        void drawPointer(CSkyChart& chart, ChartPainter& painter, CSkyObject* object);
    };
    // The telescope's marker, its target circle and the arrow toward the target, with the
    // compass letters of its reticle.
    struct Telescope final : PenLayer {
        Telescope() : PenLayer("drawTelescope", Kind::kSky) {}
        void record(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        // The reticle: every field of the telescope as a circle or a rectangle, in its own colour
        // or the telescope colour, then the crosshairs, the corner brackets, the compass letters
        // and the finder circles as the telescope and the screen ask.
        void drawTelescopeMarker(CSkyChart& chart, ChartPainter& painter);
        void drawTelescopeTargetCircle(CSkyChart& chart, ChartPainter& painter);
        void drawTelescopeTargetArrow(CSkyChart& chart, ChartPainter& painter);
        void drawScopeGuideArrow(CSkyChart& chart, ChartPainter& painter, CSkyObject* object);
        // Chevrons from the view's centre toward a target outside a field of that width.
        void drawPointingArrow(CSkyChart& chart, ChartPainter& painter, const Vector3* target, double fieldWidth);
        // The field indicators, in a frame whose first axis is the field's width and second its
        // height (angles, radians).
        void drawFOVCircle(CSkyChart& chart, ChartPainter& painter, const char* name, bool dashed, int labelAlignment,
                           double ra, double dec, double radius);
        void drawFieldRectangle(CSkyChart& chart, ChartPainter& painter, const Matrix3* frame, const char* name,
                                double width, double height, double offsetX, double offsetY);
        static void drawCameraFieldMarks(ChartPainter& painter, const Matrix3* frame, double width, double height,
                                         double offsetX, double offsetY);
        static void drawFieldCornerBrackets(ChartPainter& painter, const Matrix3* frame, double size);
        void drawTelescopeCrosshairs(CSkyChart& chart, ChartPainter& painter, const Matrix3* frame, double across,
                                     double along);
        void drawTelescopeCardinalLetters(CSkyChart& chart, ChartPainter& painter, double radius);
        void drawTelradCircles(CSkyChart& chart, ChartPainter& painter);
        // The frame of reticle field i: celestial north or the zenith up, turned by the field's angle.
        static void telescopeFieldFrame(const CSkyChart& chart, int field, Matrix3* frame);
        // The compass letters of the telescope's reticle, looked up once per engine language.
        struct CompassNames {
            char names[4][16] = {};
            int language = -1;
        };
        CompassNames compass;
    };
    // The camera's picture over the viewport, uploaded for the frame; true when it drew.
    struct CameraBackground final : Layer {
        CameraBackground() : Layer("drawCameraBackground", Kind::kOverlay) {}
        void draw(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        bool drawFrame(CSkyChart& chart, ChartPainter& painter);
    };
    // The H-R diagram over the chart: its stars and the Sun placed on the plot (in the star layer's
    // list), then the frame, the axes, the plotted stars, the labels and the class curve.
    struct HRDiagram final : PenLayer {
        // The plot's inset from the diagram's left edge (pixels) and the Sun's B-V index.
        static constexpr float kPlotInset = 35;
        static constexpr float kSunColorIndex = 0.62f;
        HRDiagram() : PenLayer("drawHRDiagram", Kind::kOverlay) {}
        bool shown(CSkyChart& chart, const Frame& frame) const override;
        void record(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        static void placeStars(CSkyChart& chart);
        static void placeStarFile(CSkyChart& chart, int fileType, CSkyDataRegion* region);
        void plot(CSkyChart& chart, ChartPainter& painter);
        static void drawAxes(const CSkyChart& chart, ChartPainter& painter, float left, float top, float width,
                             float height);
        // The H-R diagram's star size factor, and its selected star: x, y, radius (-1: not plotted).
        struct State {
            float starScale = 1.0f;
            float selectedStar[3] = {-1, -1, -1};
        };
        State state;
    };

    // The colour styles over the finished picture: inverted, then red for night vision; each
    // filter over a rectangle of the view (pixels).
    struct ColourStyle final : Layer {
        ColourStyle() : Layer("colour style", Kind::kOverlay) {}
        void draw(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        static void invert(ChartPainter& painter, float left, float top, float right, float bottom);
        static void redden(ChartPainter& painter, float left, float top, float right, float bottom);
    };

    ChartLayers();
    ~ChartLayers();
    ChartLayers(const ChartLayers&) = delete;
    ChartLayers& operator=(const ChartLayers&) = delete;

    // The steps and layers in the order the frame runs them.
    int count() const;
    Layer& at(int index) const;
    // Runs the frame: the steps of its update, then begin (the painter's frame), then every
    // drawing layer the frame shows: update, draw, then a GL error checkpoint.
    template <class Begin>
    void run(CSkyChart& chart, ChartPainter& painter, const Frame& frame, Begin begin)
    {
        int i = 0;
        for (; i < count() && at(i).step(); i++) at(i).update(chart, painter, frame);
        begin();
        for (; i < count(); i++) runLayer(at(i), chart, painter, frame);
    }

    EclipseCircumstances eclipses;
    SkyBackground sky;
    AltitudeGraph graph;
    MilkyWay milkyWay;
    Grids grids;
    SelectedObjectPath selectedObjectPath;
    Constellations constellations;
    Asterisms asterisms;
    SkyImages skyImages;
    Highlights::State highlighted;
    Highlights highlightsUnder{"drawHilitedObjects false", false, highlighted};
    DeepSkyObjects deepSky;
    Stars stars;
    SolarSystem solarSystem;
    Highlights highlightsOver{"drawHilitedObjects true", true, highlighted};
    Meteors meteors;
    Horizon horizon;
    Measurement measurement;
    SelectionPointer selectionPointer;
    Telescope telescope;
    CameraBackground cameraBackground;
    HRDiagram hrDiagram;
    ColourStyle colourStyle;

private:
    static void runLayer(Layer& layer, CSkyChart& chart, ChartPainter& painter, const Frame& frame);
    struct Stateless;
    std::unique_ptr<Stateless> stateless_;
    std::vector<Layer*> order_;
};
