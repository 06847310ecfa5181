// The chart's steps and layers and their order. Each layer names the passes it runs as frame
// steps (see CSkyChart::setFrameHook), so that the order of a frame can be checked without pixels.
#include "ChartLayers.h"

#include "ChartPainter.h"
#include "CSkyChart.h"
#include "CSkyObject.h"
#include "EngineBridge.h"
#include "GLErrorCheck.h"

bool ChartLayers::Layer::shown(CSkyChart&, const Frame&) const { return true; }

void ChartLayers::Layer::update(CSkyChart&, ChartPainter&, const Frame&) {}

void ChartLayers::Layer::draw(CSkyChart&, ChartPainter&, const Frame&) {}

void ChartLayers::PenLayer::update(CSkyChart& c, ChartPainter& painter, const Frame& f)
{
    painter.beginRecording();
    record(c, painter, f);
    painter.endRecording();
}

void ChartLayers::PenLayer::draw(CSkyChart&, ChartPainter& painter, const Frame&) { painter.submitRecording(); }

// ---- The steps of the frame's update.

void ChartLayers::EclipseCircumstances::update(CSkyChart& c, ChartPainter&, const Frame&)
{
    c.updateEclipseCircumstances();
}

// ---- The drawing layers that keep state.

bool ChartLayers::MilkyWay::shown(CSkyChart& c, const Frame& f) const
{
    return !f.cameraFrame && c.frameInputs().document.showMilkyWay == 1;
}

// ---- The drawing layers that keep nothing between frames.

struct ChartLayers::Stateless {
    // The first frame joins the process's GL objects; a reload releases every texture.
    struct TextureReload final : ChartLayers::Layer {
        TextureReload() : Layer("texture reload", Kind::kStep) {}
        void update(CSkyChart& c, ChartPainter&, const ChartLayers::Frame&) override { c.reloadTexturesIfAsked(); }
    };

    // Where the selection was drawn is not known until a layer draws it.
    struct SelectionPlacement final : ChartLayers::Layer {
        SelectionPlacement() : Layer("selection placement", Kind::kStep) {}
        void update(CSkyChart& c, ChartPainter&, const ChartLayers::Frame&) override
        {
            c.setSelectedScreenPlace(-1, -1, -1);
            const float none[4] = {-1, -1, -1, -1};
            std::copy(none, none + 4, c.painter().labels.selectedRect);
        }
    };

    // In orbit the viewpoint follows the home object when the sky changed.
    struct OrbitViewpoint final : ChartLayers::Layer {
        OrbitViewpoint() : Layer("orbit viewpoint", Kind::kStep) {}
        void update(CSkyChart& c, ChartPainter&, const ChartLayers::Frame&) override
        {
            if (!c.skyChanged()) return;
            c.noteFrameStep("updateOrbitModeViewpoint");
            c.updateOrbitModeViewpoint();
        }
    };

    // A locked selection stays at the centre.
    struct Centring final : ChartLayers::Layer {
        Centring() : Layer("centring", Kind::kStep) {}
        void update(CSkyChart& c, ChartPainter&, const ChartLayers::Frame&) override
        {
            if (!c.frameInputs().selectedLocked || !c.frameInputs().selectedObject) return;
            c.noteFrameStep("centerOnObject");
            const SkyObjectID id = c.frameInputs().selectedID;
            c.centerOnObject(&id);
        }
    };

    // A camera frame narrows the field to the camera's along the frame's longer side. A frame
    // without a size has no proportions: the field is left alone rather than made infinite.
    struct CameraField final : ChartLayers::Layer {
        CameraField() : Layer("camera field", Kind::kStep) {}
        void update(CSkyChart& c, ChartPainter&, const ChartLayers::Frame&) override
        {
            const double cameraField = GetCameraImageFOV() * kDegToRad;
            const float w = static_cast<float>(GetCameraImageWidth()), h = static_cast<float>(GetCameraImageHeight());
            if (cameraField > 0 && w > 0 && h > 0) {
                const float ratio = w <= h ? h / w : w / h;
                c.setFieldOfView(cameraField / ratio);
            }
        }
    };

    // Horizon style 2 lays the ground under the grids and everything in the sky, with the horizon
    // layer's textures and grid.
    struct GroundUnderTheSky final : PenLayer {
        GroundUnderTheSky() : PenLayer("drawHorizonPanorama", Kind::kSky) {}
        bool shown(CSkyChart& c, const Frame& f) const override
        {
            return !f.cameraFrame && c.mechanics_.getDisplayCoordSystem() == kCoordHorizon &&
                   c.frameInputs().document.showHorizon == 1 && c.frameInputs().document.horizonStyle == 2 &&
                   c.isObserverNearSurface();
        }
        void record(CSkyChart& c, ChartPainter& p, const Frame&) override
        {
            c.noteFrameStep("drawHorizonPanorama");
            c.layers().horizon.drawPanorama(c, p);
        }
    };

    // The strip of the view left of the viewport, in opaque black.
    struct LeftStrip final : Layer {
        LeftStrip() : Layer("left strip", Kind::kOverlay) {}
        void draw(CSkyChart& c, ChartPainter&, const Frame&) override
        {
            c.setColor(0, 0, 0, 1);
            c.fillRect(0, c.mechanics_.getViewportTop(), c.mechanics_.getViewportLeft(),
                       c.mechanics_.getViewportBottom());
        }
    };

    TextureReload textureReload;
    SelectionPlacement selectionPlacement;
    OrbitViewpoint orbitViewpoint;
    Centring centring;
    CameraField cameraField;
    GroundUnderTheSky groundUnderTheSky;
    LeftStrip leftStrip;
};

ChartLayers::ChartLayers() : stateless_(std::make_unique<Stateless>())
{
    Stateless& s = *stateless_;
    // clang-format off
    // The steps of the frame's update, then the layers of a frame in drawing order, from the
    // background up.
    order_ = {
        &eclipses,
        &s.textureReload,
        &s.selectionPlacement,
        &s.orbitViewpoint,
        &s.centring,
        &s.cameraField,

        &sky,
        &graph,
        &milkyWay,
        &s.groundUnderTheSky,
        &grids,
        &selectedObjectPath,
        &constellations,
        &asterisms,
        &skyImages,
        &highlightsUnder,
        &deepSky,
        &stars,
        &solarSystem,
        &highlightsOver,
        &meteors,
        &horizon,
        &measurement,
        &selectionPointer,
        &telescope,
        &cameraBackground,
        &hrDiagram,
        &colourStyle,
        &s.leftStrip,
    };
    // clang-format on
}

ChartLayers::~ChartLayers() = default;

int ChartLayers::count() const { return static_cast<int>(order_.size()); }

ChartLayers::Layer& ChartLayers::at(int index) const { return *order_[index]; }

void ChartLayers::runLayer(Layer& layer, CSkyChart& chart, ChartPainter& painter, const Frame& frame)
{
    if (layer.ofTheSky() && frame.altitudeGraph) return;
    if (!layer.shown(chart, frame)) return;
    layer.update(chart, painter, frame);
    layer.draw(chart, painter, frame);
    CheckForOpenGLError(layer.name());
}
