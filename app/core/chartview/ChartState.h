// The chart's state as the screens observe it: one object per chart, which hears every counted
// change of the chart (its revision, ChartRevision.h) as the chart's setters make it and announces
// what changed: the time, the place, the view (centre, field, projection), the layers (document,
// style, limits, highlights) or the selection. Screens connect to the signals instead of being
// told by hand; the chart view redraws from the same changes.
#pragma once

#include <QObject>

#include <cstdint>

class CSkyChart;

namespace app {

class ChartState : public QObject {
    Q_OBJECT
public:
    // The chart is borrowed and must outlive the object, which is its one observer.
    explicit ChartState(CSkyChart& chart, QObject* parent = nullptr);
    ~ChartState() override;

    CSkyChart& chart() const { return chart_; }
    // The chart's revision: it moves with every change announced here.
    uint64_t revision() const;
    // Holds the announcements while it lives: the chart's changes made meanwhile (a settings
    // document read, which sets the time, the place and the view one after another) are
    // announced once, together, when the outermost batch ends, so that nothing that follows the
    // chart sees it half changed.
    // A null state holds nothing.
    class Batch {
    public:
        explicit Batch(ChartState* state);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        ChartState* state_;
    };

    // Asks the chart view for a frame, for a change of what the chart shows that the revision
    // does not count (a camera picture, a highlighted list, the device's motion): the view hears
    // frameRequested on the thread that asks. Any thread.
    void requestFrame() { emit frameRequested(); }

signals:
    // Every change, with the mask of its kinds (ChartRevision::Change), then the signal of each kind.
    void changed(unsigned changes);
    void timeChanged();
    void placeChanged();
    void viewChanged();
    void layersChanged();
    void selectionChanged();
    void frameRequested();

private:
    void announce(unsigned changes);

    CSkyChart& chart_;
    int batches_ = 0;
    unsigned held_ = 0;
};

}  // namespace app
