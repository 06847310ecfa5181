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
// Layers reach the chart through its public members only.
#pragma once

#include "CSkyChart.h"

class ChartPainter;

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
        // The pass, run while the pen records.
        virtual void record(CSkyChart& chart, const Frame& frame) = 0;
    };

    // ---- The layers that keep state between frames (the others are defined in ChartLayers.cpp).

    // The eclipses near the chart time and the Sun's obscuration, kept current by the frame's
    // first step.
    struct EclipseCircumstances final : Layer {
        EclipseCircumstances() : Layer("eclipse circumstances", Kind::kStep) {}
        void update(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        CSkyChart::EclipseState state;
    };
    // The colour of the sky from the Sun's altitude and an eclipse, and the magnitude limits the
    // later layers use, dimmed by daylight; then the background filled in that colour.
    struct SkyBackground final : Layer {
        SkyBackground() : Layer("drawSkyBackground", Kind::kOverlay) {}
        void update(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        void draw(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        CSkyChart::SkyLight state;
    };
    struct AltitudeGraph final : PenLayer {
        AltitudeGraph() : PenLayer("drawAltitudeGraph", Kind::kOverlay) {}
        bool shown(CSkyChart& chart, const Frame& frame) const override;
        void record(CSkyChart& chart, const Frame& frame) override;
        CSkyChart::GraphState state;
    };
    // The outline or the all-sky image from within the Galaxy, the particle galaxy from afar.
    struct MilkyWay final : PenLayer {
        MilkyWay() : PenLayer("draw milky way", Kind::kSky) {}
        bool shown(CSkyChart& chart, const Frame& frame) const override;
        void record(CSkyChart& chart, const Frame& frame) override;
        CSkyChart::ParticleState particles;
    };
    // The figures in view with their stars computed and their names placed, then the artwork,
    // lines, names and the selected figure's marker.
    struct Constellations final : PenLayer {
        Constellations() : PenLayer("drawConstellations", Kind::kSky) {}
        void record(CSkyChart& chart, const Frame& frame) override;
        CSkyChart::FigureState state;
    };
    struct Asterisms final : PenLayer {
        Asterisms() : PenLayer("drawAsterisms", Kind::kSky) {}
        void record(CSkyChart& chart, const Frame& frame) override;
        CSkyChart::FigureState state;
    };
    // The selection and the catalogue objects shown, placed on the view, then their symbols and
    // labels.
    struct DeepSkyObjects final : PenLayer {
        DeepSkyObjects() : PenLayer("drawDeepSkyObjects", Kind::kSky) {}
        void record(CSkyChart& chart, const Frame& frame) override;
        CSkyChart::DeepSkyState state;
    };
    // The stars bright enough and in the field, placed on the view region by region (the nearest
    // last), then their sprites, glows, orbits and labels.
    struct Stars final : PenLayer {
        Stars() : PenLayer("drawStars", Kind::kSky) {}
        void record(CSkyChart& chart, const Frame& frame) override;
        CSkyChart::StarState state;
    };
    // The bodies farthest first from a draw list rebuilt when the sky changed.
    struct SolarSystem final : Layer {
        SolarSystem() : Layer("drawSolarSystem", Kind::kSky) {}
        void update(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        void draw(CSkyChart& chart, ChartPainter& painter, const Frame& frame) override;
        CSkyChart::SolarSystemState state;
    };
    // Meteors streaking from the radiant of the selected shower: spawned at the shower's rate on
    // wall-clock time, the spent ones removed and the radiant placed (advance); then the streaks
    // and the shower's name at the radiant (drawStreaks).
    struct Meteors final : PenLayer {
        Meteors() : PenLayer("drawMeteors", Kind::kSky) {}
        bool shown(CSkyChart& chart, const Frame& frame) const override;
        void record(CSkyChart& chart, const Frame& frame) override;
        void advance(CSkyChart& chart, CSkyObject* shower);
        void drawStreaks(CSkyChart& chart, CSkyObject* shower);
        void drawMeteor(CSkyChart& chart, const CSkyChart::Meteor* meteor, double age);
        CSkyChart::Meteor* spawn(CSkyObject* shower, double timeMs);
        void remove(int slot);
        void clear();
        // Restarts the uniform generator the meteors draw from; its next value.
        void seed(uint32_t seed);
        double nextUniform();
        CSkyChart::MeteorState state;
    };
    // The ground over the sky, the horizon line and the cardinal points; over a camera frame the
    // ground is black and unlit, with the horizon line on top. It keeps the panorama's and the
    // glow's textures and the camera's horizon mask, which the ground under the sky uses too.
    struct Horizon final : PenLayer {
        Horizon() : PenLayer("drawHorizon", Kind::kSky) {}
        void record(CSkyChart& chart, const Frame& frame) override;
        CSkyChart::HorizonState state;
    };
    // The telescope's marker, its target circle and the arrow toward the target, with the
    // compass letters of its reticle.
    struct Telescope final : PenLayer {
        Telescope() : PenLayer("drawTelescope", Kind::kSky) {}
        void record(CSkyChart& chart, const Frame& frame) override;
        CSkyChart::CompassNames compass;
    };
    struct HRDiagram final : PenLayer {
        HRDiagram() : PenLayer("drawHRDiagram", Kind::kOverlay) {}
        bool shown(CSkyChart& chart, const Frame& frame) const override;
        void record(CSkyChart& chart, const Frame& frame) override;
        CSkyChart::HRDiagramState state;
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
    Constellations constellations;
    Asterisms asterisms;
    DeepSkyObjects deepSky;
    Stars stars;
    SolarSystem solarSystem;
    Meteors meteors;
    Horizon horizon;
    Telescope telescope;
    HRDiagram hrDiagram;

private:
    static void runLayer(Layer& layer, CSkyChart& chart, ChartPainter& painter, const Frame& frame);
    struct Stateless;
    std::unique_ptr<Stateless> stateless_;
    std::vector<Layer*> order_;
};
