// What the screens change on the program's one chart, in one object they are handed: the
// observer's time and place, the chart's document and style, the selection, and the clock (the
// chart's time, whether it follows the present, and the rate at which it flows). Each group is a
// property with its change signal, emitted for every change of the group whoever made it (the
// chart's counted changes come through the chart view's ChartState); the setters are typed and
// go through the chart's controller, so that the chart screen's read-outs and the telescope
// follow as they do for the chart's own controls. The document and the style are read as const
// references and changed only through changeDocument/changeStyle.
//
// The model is made by the program before the chart exists and attached to the chart screen's
// controller once the delegate has launched it; until then it reads defaults and its setters do
// nothing. The chart view keeps drawing from the chart's revision, which the model reads as its
// cheap test of "anything changed".
#pragma once

#include "ChartDocument.h"
#include "ChartStyle.h"
#include "SkyObjectID.h"

#include <QMetaObject>
#include <QObject>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CSkyChart;

namespace app {

class ChartViewController;
class Settings;

class ChartModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double julianDate READ julianDate WRITE setJulianDate NOTIFY timeChanged)
    Q_PROPERTY(app::ChartModel::Place place READ place WRITE setPlace NOTIFY placeChanged)
    Q_PROPERTY(app::ChartModel::Clock clock READ clock NOTIFY clockChanged)
    Q_PROPERTY(SkyObjectID selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(quint64 revision READ revision NOTIFY changed)
public:
    // The observer's place: longitude and latitude in radians (east and north positive) and the
    // elevation in metres.
    struct Place {
        double longitude = 0, latitude = 0, elevation = 0;
        bool operator==(const Place&) const = default;
    };
    // The clock: the chart's Julian date (UT), whether it follows the present, and how it flows
    // (0 stopped, 1 forward or -1 backward, times the time-flow multiplier).
    struct Clock {
        double julianDate = 0;
        bool realTime = true;
        double rate = 0;
        bool operator==(const Clock&) const = default;
    };

    explicit ChartModel(QObject* parent = nullptr);
    ~ChartModel() override;

    // Attaches the chart screen's controller (borrowed; null detaches): its chart becomes the
    // model's chart and its chart view's changes the model's signals.
    void attach(ChartViewController* controller);
    bool isAttached() const { return controller_ != nullptr; }

    // The chart as it stands, for reading (null before the model is attached). A frame reads it
    // whole; a screen reads what it shows.
    const CSkyChart* chart() const;
    // The chart's revision: it moves with every change announced by the signals below (0
    // before the model is attached).
    uint64_t revision() const;

    // ---- The observer.
    double julianDate() const;
    void setJulianDate(double jd);
    Place place() const;
    // Moves the observer; the daylight-saving rule, the place label and a telescope that is
    // not connected follow.
    void setPlace(const Place& place);
    // The time zone in hours east of Greenwich.
    double timeZoneHours() const;
    void setTimeZoneHours(double hours);

    // ---- The document and the style.
    const ChartDocument& document() const;
    const ChartStyle& style() const;
    // The edit is handed the chart's own copy; the layers' signal follows once it returns.
    void changeDocument(const std::function<void(ChartDocument&)>& edit);
    void changeStyle(const std::function<void(ChartStyle&)>& edit);
    // The magnitude limits as they stand at the present field of view (infinity: no limit).
    void setStarMagLimit(float magnitude);
    void setDeepSkyMagLimit(float magnitude);
    // The stars' symbol size; the symbols are rebuilt for a new size.
    void setStarScale(float scale);
    // The horizon panorama's file, which the horizon loads anew when it changes.
    void setHorizonPanorama(const std::string& file);

    // ---- The selection (an empty id: nothing selected).
    SkyObjectID selection() const;
    void setSelection(const SkyObjectID& id);

    // ---- The clock.
    Clock clock() const;
    bool realTime() const;
    // Real time on takes the chart to the present and keeps it there.
    void setRealTime(bool on);
    double rate() const;

    // Asks the chart view for a frame, for a change of what the chart shows that its revision
    // does not count (the setters above need none): the view hears frameRequested.
    void requestFrame();

    // The settings document the chart shows (null before the model is attached).
    Settings* settings() const;
    // The chart screen's controller, for the chart screen's own operations (centring, the time
    // flow, highlights) that the model does not hold (null before the model is attached).
    ChartViewController* controller() const { return controller_; }

signals:
    // Every change, with the mask of its kinds (ChartRevision::Change), then that of each group.
    void changed(unsigned changes);
    void timeChanged();
    void placeChanged();
    void viewChanged();
    void layersChanged();
    void selectionChanged();
    // The time moved, or real time or the rate changed.
    void clockChanged();
    // A screen asked for a frame (requestFrame); the attached chart view draws one.
    void frameRequested();

private:
    CSkyChart* editableChart() const;
    void announce(unsigned changes);

    ChartViewController* controller_ = nullptr;
    std::vector<QMetaObject::Connection> connections_;
    static const ChartDocument kNoDocument;
    static const ChartStyle kNoStyle;
};

}  // namespace app
