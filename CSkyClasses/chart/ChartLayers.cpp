// The chart's layers and their drawing order. Each layer names the passes it runs as frame steps
// (see CSkyChart::setFrameHook), so that the order of a frame can be checked without pixels.
#include "ChartLayers.h"

#include <cstring>

#include "CSkyChart.h"
#include "CSkyObject.h"
#include "EngineBridge.h"
#include "GLErrorCheck.h"

bool ChartLayers::Layer::shown(CSkyChart&, const Frame&) const { return true; }

void ChartLayers::Layer::update(CSkyChart&, const Frame&) const {}

// A layer drawn with the pen, the texture queue and labels: update() runs its pass with the pen
// recording, so projection, clipping, colours and label measuring and placement happen there,
// and draw() submits what was recorded, the same GL calls in the same order.
struct ChartLayers::PenLayer : Layer {
    using Layer::Layer;
    void update(CSkyChart& c, const Frame& f) const final
    {
        c.beginPenRecording();
        record(c, f);
        c.endPenRecording();
    }
    void draw(CSkyChart& c, const Frame&) const final { c.submitPenRecording(); }
    // The pass, run while the pen records.
    virtual void record(CSkyChart& c, const Frame& f) const = 0;
};

struct ChartLayers::Kinds {
    // The colour of the sky from the Sun's altitude and an eclipse, and the magnitude limits the
    // later layers use, dimmed by daylight; then the background filled in that colour.
    struct SkyBackground final : Layer {
        constexpr SkyBackground() : Layer("drawSkyBackground", false) {}
        void update(CSkyChart& c, const Frame&) const override { c.updateSkyBackground(); }
        void draw(CSkyChart& c, const Frame&) const override
        {
            c.noteFrameStep("drawSkyBackground");
            c.fillSkyBackground();
        }
    };

    struct AltitudeGraph final : PenLayer {
        constexpr AltitudeGraph() : PenLayer("drawAltitudeGraph", false) {}
        bool shown(CSkyChart&, const Frame& f) const override { return f.altitudeGraph; }
        void record(CSkyChart& c, const Frame&) const override
        {
            c.noteFrameStep("drawAltitudeGraph");
            c.drawAltitudeGraph();
        }
    };

    // The outline or the all-sky image from within the Galaxy, the particle galaxy from afar.
    struct MilkyWay final : PenLayer {
        constexpr MilkyWay() : PenLayer("draw milky way", true) {}
        bool shown(CSkyChart& c, const Frame& f) const override
        {
            return !f.cameraFrame && c.document_.showMilkyWay == 1;
        }
        void record(CSkyChart& c, const Frame&) const override
        {
            const ChartDocument& k = c.document_;
            const double parsecs = VectorLength(&c.observerPosition_) / kAUPerParsec;
            if (k.milkyWayParticleGalaxy != 1 || parsecs < 2000) {
                if (k.milkyWayStyle == 1) {
                    c.noteFrameStep("drawMilkyWayOutline");
                    c.drawMilkyWayOutline();
                } else {
                    c.noteFrameStep("drawMilkyWayImage");
                    c.drawMilkyWayImage();
                }
            }
            if (k.milkyWayParticleGalaxy == 1 && parsecs > 1000) {
                c.noteFrameStep("drawParticleGalaxy");
                c.drawParticleGalaxy();
            }
        }
    };

    // Horizon style 2 lays the ground under the grids and everything in the sky.
    struct GroundUnderTheSky final : PenLayer {
        constexpr GroundUnderTheSky() : PenLayer("drawHorizonPanorama", true) {}
        bool shown(CSkyChart& c, const Frame& f) const override
        {
            return !f.cameraFrame && c.getDisplayCoordSystem() == kCoordHorizon && c.document_.showHorizon == 1 &&
                   c.document_.horizonStyle == 2 && c.isObserverNearSurface();
        }
        void record(CSkyChart& c, const Frame&) const override
        {
            c.noteFrameStep("drawHorizonPanorama");
            c.drawHorizonPanorama();
        }
    };

    struct Grids final : PenLayer {
        constexpr Grids() : PenLayer("drawGridsAndReferenceLines", true) {}
        void record(CSkyChart& c, const Frame&) const override
        {
            c.noteFrameStep("drawGridsAndReferenceLines");
            c.drawGridsAndReferenceLines();
        }
    };

    // The selected object's path over time, recomputed only when the sky changed.
    struct SelectedObjectPath final : PenLayer {
        constexpr SelectedObjectPath() : PenLayer("drawObjectPath", true) {}
        bool shown(CSkyChart& c, const Frame&) const override { return c.document_.showSelectedObjectPath == 1; }
        void record(CSkyChart& c, const Frame&) const override
        {
            if (c.frame_.skyChanged) {
                c.noteFrameStep("computeObjectPath");
                c.computeObjectPath(c.selection_.object, &c.selection_.path);
            }
            c.noteFrameStep("drawObjectPath");
            c.drawObjectPath(c.selection_.object, &c.selection_.path, true);
        }
    };

    // The figures in view with their stars computed and their names placed, then the artwork,
    // lines, names and the selected figure's marker.
    struct Constellations final : PenLayer {
        constexpr Constellations() : PenLayer("drawConstellations", true) {}
        void record(CSkyChart& c, const Frame&) const override
        {
            c.noteFrameStep("drawConstellations");
            c.placeConstellations();
            c.drawPlacedConstellations();
        }
    };

    struct Asterisms final : PenLayer {
        constexpr Asterisms() : PenLayer("drawAsterisms", true) {}
        void record(CSkyChart& c, const Frame&) const override
        {
            c.noteFrameStep("drawAsterisms");
            c.placeAsterisms();
            c.drawPlacedAsterisms();
        }
    };

    // Deep-sky photographs, the user's images and the single sky image.
    struct SkyImages final : PenLayer {
        constexpr SkyImages() : PenLayer("drawDeepSkyImages", true) {}
        void record(CSkyChart& c, const Frame&) const override
        {
            if (c.document_.showDeepSkyImages == 1) {
                c.noteFrameStep("drawDeepSkyImages");
                c.drawDeepSkyImages();
            }
            if (c.document_.showUserImages == 1) {
                c.noteFrameStep("drawUserImages");
                c.drawUserImages();
            }
            if (c.hasSkyImage()) {
                c.noteFrameStep("drawSkyImage");
                c.drawSkyImage();
            }
        }
    };

    // Highlighted objects in two layers: under the catalogues, and over the planets.
    struct Highlights final : PenLayer {
        constexpr Highlights(const char* name, bool overPlanets) : PenLayer(name, true), overPlanets_(overPlanets) {}
        void record(CSkyChart& c, const Frame&) const override
        {
            c.noteFrameStep(name());
            c.drawHilitedObjects(overPlanets_);
            if (overPlanets_) c.highlights_.pathsDirty = false;
        }
        bool overPlanets_;
    };

    // The selection and the catalogue objects shown, placed on the view, then their symbols and
    // labels.
    struct DeepSkyObjects final : PenLayer {
        constexpr DeepSkyObjects() : PenLayer("drawDeepSkyObjects", true) {}
        void record(CSkyChart& c, const Frame&) const override
        {
            c.noteFrameStep("drawDeepSkyObjects");
            c.placeDeepSkyObjects();
            c.drawPlacedDeepSkyObjects();
        }
    };

    // The stars bright enough and in the field, placed on the view region by region (the nearest
    // last), then their sprites, glows, orbits and labels.
    struct Stars final : PenLayer {
        constexpr Stars() : PenLayer("drawStars", true) {}
        void record(CSkyChart& c, const Frame&) const override
        {
            c.noteFrameStep("drawStars");
            c.placeStars();
            c.drawPlacedStars();
        }
    };

    // The bodies farthest first from a draw list rebuilt when the sky changed.
    struct SolarSystem final : Layer {
        constexpr SolarSystem() : Layer("drawSolarSystem", true) {}
        void update(CSkyChart& c, const Frame&) const override { c.updateSolarSystemDrawList(); }
        void draw(CSkyChart& c, const Frame&) const override
        {
            c.noteFrameStep("drawSolarSystem");
            c.drawSolarSystemBodies();
        }
    };

    struct Meteors final : PenLayer {
        constexpr Meteors() : PenLayer("drawMeteors", true) {}
        bool shown(CSkyChart& c, const Frame&) const override
        {
            return CSkyObject::getType(c.selection_.object) == kTypeMeteorShower;
        }
        void record(CSkyChart& c, const Frame&) const override
        {
            c.noteFrameStep("drawMeteors");
            c.updateMeteors(c.selection_.object);
            c.drawMeteorStreaks(c.selection_.object);
        }
    };

    // The ground over the sky, the horizon line and the cardinal points; over a camera frame the
    // ground is black and unlit, with the horizon line on top.
    struct Horizon final : PenLayer {
        constexpr Horizon() : PenLayer("drawHorizon", true) {}
        void record(CSkyChart& c, const Frame& f) const override
        {
            if (f.cameraFrame) {
                drawOverCamera(c);
                return;
            }
            ChartDocument& k = c.document_;
            if (c.getDisplayCoordSystem() != kCoordHorizon ||
                (k.showHorizon != 1 && !c.screen_.horizonElevationEditing) || !c.isObserverNearSurface())
                return;
            if (k.showHorizon == 1 && k.horizonStyle >= 3) {
                c.noteFrameStep("drawHorizonPanorama");
                c.drawHorizonPanorama();
            }
            if (k.horizonStyle <= 3 || c.screen_.horizonElevationEditing) {
                c.noteFrameStep("drawReferenceLine horizon");
                c.drawReferenceLine(kCoordHorizon);
            }
            if (k.showHorizonCardinalPoints == 1) {
                c.noteFrameStep("drawCardinalPoints");
                c.drawCardinalPoints();
            }
        }
        static void drawOverCamera(CSkyChart& c)
        {
            ChartDocument& k = c.document_;
            const int style = k.horizonStyle;
            const uint8_t glow = k.showHorizonGlow;
            float ground[3];
            memcpy(ground, c.style_.horizonColor, sizeof ground);
            k.horizonStyle = 3;
            SetColorRGB(c.style_.horizonColor, 0, 0, 0);
            k.showHorizonGlow = 0;
            c.noteFrameStep("drawHorizonPanorama");
            c.drawHorizonPanorama();
            memcpy(c.style_.horizonColor, ground, sizeof ground);
            c.noteFrameStep("drawReferenceLine horizon");
            c.drawReferenceLine(kCoordHorizon);
            k.horizonStyle = style;
            k.showHorizonGlow = glow;
        }
    };

    struct Measurement final : PenLayer {
        constexpr Measurement() : PenLayer("drawMeasurement", true) {}
        bool shown(CSkyChart& c, const Frame&) const override { return c.measure_.mode && c.selection_.object; }
        void record(CSkyChart& c, const Frame&) const override
        {
            c.noteFrameStep("drawMeasurement");
            c.drawMeasurement();
        }
    };

    // The pointer toward the selection; on the phone dock the guide arrow for the telescope.
    struct SelectionPointer final : PenLayer {
        constexpr SelectionPointer() : PenLayer("drawSelectedObject", true) {}
        bool shown(CSkyChart& c, const Frame&) const override { return c.screen_.showSelectionPointer; }
        void record(CSkyChart& c, const Frame&) const override
        {
            if (c.telescope() && c.telescopeProtocol() == TelescopeController::kPhoneDock) {
                c.noteFrameStep("drawScopeGuideArrow");
                c.drawScopeGuideArrow(c.selection_.object);
            } else if (!c.screen_.chartInMotion) {
                c.noteFrameStep("drawSelectionPointer");
                c.drawSelectionPointer(c.selection_.object);
            }
        }
    };

    // The telescope's marker, its target circle and the arrow toward the target. A disconnected
    // telescope drawn anyway stands where the display points.
    struct Telescope final : PenLayer {
        constexpr Telescope() : PenLayer("drawTelescope", true) {}
        void record(CSkyChart& c, const Frame&) const override
        {
            if (c.screen_.scopeDrawWhenDisconnected && c.telescope() && !c.telescopeIsOpen()) {
                double lon, lat, ra, dec;
                c.getDisplayCenterLonLat(&lon, &lat);
                c.convertLonLat(c.getDisplayCoordSystem(), kCoordFundamental, &ra, &dec, lon, lat);
                c.telescope_.setPosition(ra, dec);
            }
            if (c.telescope() && (c.telescopeIsOpen() || c.screen_.scopeDrawWhenDisconnected)) {
                c.noteFrameStep("drawTelescopeMarker");
                c.drawTelescopeMarker();
            }
            c.noteFrameStep("drawTelescopeTargetCircle");
            c.drawTelescopeTargetCircle();
            if (c.screen_.showTelescopeTargetArrow) {
                c.noteFrameStep("drawTelescopeTargetArrow");
                c.drawTelescopeTargetArrow();
            }
        }
    };

    struct CameraBackground final : Layer {
        constexpr CameraBackground() : Layer("drawCameraBackground", false) {}
        void draw(CSkyChart& c, const Frame&) const override
        {
            c.noteFrameStep("drawCameraBackground");
            c.drawCameraBackground();
        }
    };

    struct HRDiagram final : PenLayer {
        constexpr HRDiagram() : PenLayer("drawHRDiagram", false) {}
        bool shown(CSkyChart& c, const Frame&) const override
        {
            return c.document_.showHRDiagram == 1 && c.hasHRDiagramRect();
        }
        void record(CSkyChart& c, const Frame&) const override
        {
            c.noteFrameStep("drawHRDiagram");
            c.placeHRDiagramStars();
            c.drawHRDiagramPlot();
        }
    };

    // The colour styles over the finished picture: inverted, then red for night vision.
    struct ColourStyle final : Layer {
        constexpr ColourStyle() : Layer("colour style", false) {}
        void draw(CSkyChart& c, const Frame&) const override
        {
            const float left = c.getViewportLeft(), top = c.getViewportTop();
            const float right = c.getViewportRight(), bottom = c.getViewportBottom();
            if (IsInverted(c.colorStyle_)) {
                c.noteFrameStep("invertChartColors");
                c.invertChartColors(left, top, right, bottom);
            }
            if (IsRed(c.colorStyle_)) {
                c.noteFrameStep("applyNightVisionFilter");
                c.applyNightVisionFilter(left, top, right, bottom);
            }
        }
    };

    // The strip of the view left of the viewport, in opaque black.
    struct LeftStrip final : Layer {
        constexpr LeftStrip() : Layer("left strip", false) {}
        void draw(CSkyChart& c, const Frame&) const override
        {
            c.setColor(0, 0, 0, 1);
            c.fillRect(0, c.getViewportTop(), c.getViewportLeft(), c.getViewportBottom());
        }
    };
};

namespace {

// The layers of a frame in drawing order, from the background up.
const ChartLayers::Kinds::SkyBackground kSkyBackground;
const ChartLayers::Kinds::AltitudeGraph kAltitudeGraph;
const ChartLayers::Kinds::MilkyWay kMilkyWay;
const ChartLayers::Kinds::GroundUnderTheSky kGroundUnderTheSky;
const ChartLayers::Kinds::Grids kGrids;
const ChartLayers::Kinds::SelectedObjectPath kSelectedObjectPath;
const ChartLayers::Kinds::Constellations kConstellations;
const ChartLayers::Kinds::Asterisms kAsterisms;
const ChartLayers::Kinds::SkyImages kSkyImages;
const ChartLayers::Kinds::Highlights kHighlightsUnder("drawHilitedObjects false", false);
const ChartLayers::Kinds::DeepSkyObjects kDeepSkyObjects;
const ChartLayers::Kinds::Stars kStars;
const ChartLayers::Kinds::SolarSystem kSolarSystem;
const ChartLayers::Kinds::Highlights kHighlightsOver("drawHilitedObjects true", true);
const ChartLayers::Kinds::Meteors kMeteors;
const ChartLayers::Kinds::Horizon kHorizon;
const ChartLayers::Kinds::Measurement kMeasurement;
const ChartLayers::Kinds::SelectionPointer kSelectionPointer;
const ChartLayers::Kinds::Telescope kTelescope;
const ChartLayers::Kinds::CameraBackground kCameraBackground;
const ChartLayers::Kinds::HRDiagram kHRDiagram;
const ChartLayers::Kinds::ColourStyle kColourStyle;
const ChartLayers::Kinds::LeftStrip kLeftStrip;

// clang-format off
const ChartLayers::Layer* const kDrawingOrder[] = {
    &kSkyBackground,
    &kAltitudeGraph,
    &kMilkyWay,
    &kGroundUnderTheSky,
    &kGrids,
    &kSelectedObjectPath,
    &kConstellations,
    &kAsterisms,
    &kSkyImages,
    &kHighlightsUnder,
    &kDeepSkyObjects,
    &kStars,
    &kSolarSystem,
    &kHighlightsOver,
    &kMeteors,
    &kHorizon,
    &kMeasurement,
    &kSelectionPointer,
    &kTelescope,
    &kCameraBackground,
    &kHRDiagram,
    &kColourStyle,
    &kLeftStrip,
};
// clang-format on

}  // namespace

int ChartLayers::count() { return static_cast<int>(std::size(kDrawingOrder)); }

const ChartLayers::Layer& ChartLayers::at(int index) { return *kDrawingOrder[index]; }

void ChartLayers::run(CSkyChart& chart, const Frame& frame)
{
    for (const Layer* layer : kDrawingOrder) {
        if (layer->ofTheSky() && frame.altitudeGraph) continue;
        if (!layer->shown(chart, frame)) continue;
        layer->update(chart, frame);
        layer->draw(chart, frame);
        CheckForOpenGLError(layer->name());
    }
}
