// The chart's layers: every drawing pass of a frame is one layer, and ChartLayers.cpp lists them
// in the order the frame draws them. A layer says whether it takes part in the frame, computes
// what it needs (update: positions, colours, lists; no GL) and then draws (draw: GL). The frame
// runs the layers one after the other, each updating and then drawing, so that a layer sees what
// the layers before it computed and drew. Most layers draw with the chart's pen, texture queue and
// labels: their update() runs the pass with the pen recording (projection, clipping, colours, label
// measuring and placement) into a draw list the chart keeps between frames, and their draw()
// submits that list; the solar system, whose bodies are drawn by GL renderers of their own,
// computes its draw list in update() and draws in draw(). Layers keep no state of their own: the chart, its
// document and its observer hold it, and a frame allocates nothing for its layers.
#pragma once

class CSkyChart;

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
        // The name that labels the layer's GL error checkpoint.
        explicit constexpr Layer(const char* name, bool ofTheSky) : name_(name), ofTheSky_(ofTheSky) {}
        virtual ~Layer() = default;
        const char* name() const { return name_; }
        // A layer of the sky gives way to the altitude graph.
        bool ofTheSky() const { return ofTheSky_; }
        virtual bool shown(CSkyChart& chart, const Frame& frame) const;
        virtual void update(CSkyChart& chart, const Frame& frame) const;
        virtual void draw(CSkyChart& chart, const Frame& frame) const = 0;

    private:
        const char* name_;
        bool ofTheSky_;
    };

    // The layers in drawing order.
    static int count();
    static const Layer& at(int index);
    // Runs every layer the frame shows: update, draw, then a GL error checkpoint.
    static void run(CSkyChart& chart, const Frame& frame);

    // The layer classes, defined in ChartLayers.cpp beside the list; the layers whose pass runs
    // in update() with the pen recording and whose draw() submits the recording.
    struct Kinds;
    struct PenLayer;
};
