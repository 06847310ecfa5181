/*
 * Passes reads and edits through to the attached controller's chart and turns the chart view's
 * change masks into Qt signals. Chart reads go through chart() and fall back to defaults when
 * there is none; edits go through editableChart() or the controller and then do nothing. Apart
 * from setRealTime, the setters emit nothing themselves: any signal for them comes through
 * ChartState and announce().
 */
#include "ChartModel.h"

#include "ChartState.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "Settings.h"

namespace app {

// document() and style() return references, so their fallbacks must be objects that outlive the
// call.
const ChartDocument ChartModel::kNoDocument;
const ChartStyle ChartModel::kNoStyle;

ChartModel::ChartModel(QObject* parent) : QObject(parent) {}

// Drops the connections while the members still exist; QObject's own destructor would do so only
// after they are gone.
ChartModel::~ChartModel() { attach(nullptr); }

void ChartModel::attach(ChartViewController* controller)
{
    // The program attaches the same controller twice, during launch and after it. Without this
    // step each change would then be announced twice.
    for (const QMetaObject::Connection& connection : connections_) disconnect(connection);
    connections_.clear();
    controller_ = controller;
    ChartView* view = controller ? controller->chartView() : nullptr;
    // A controller without a chart view is still held, so reads and setters reach it, but no
    // change is announced.
    if (!view) return;
    connections_.push_back(
        connect(&view->state(), &ChartState::changed, this, [this](unsigned changes) { announce(changes); }));
    connections_.push_back(connect(this, &ChartModel::frameRequested, &view->state(), &ChartState::requestFrame));
}

void ChartModel::announce(unsigned changes)
{
    emit changed(changes);
    // The clock includes the Julian date, so a time change counts for both groups. A mask of kTime
    // and kPlace emits changed, timeChanged, clockChanged and placeChanged, in that order.
    if (changes & ChartRevision::kTime) {
        emit timeChanged();
        emit clockChanged();
    }
    if (changes & ChartRevision::kPlace) emit placeChanged();
    if (changes & ChartRevision::kView) emit viewChanged();
    if (changes & ChartRevision::kLayers) emit layersChanged();
    if (changes & ChartRevision::kSelection) emit selectionChanged();
}

CSkyChart* ChartModel::editableChart() const { return controller_ ? controller_->pSkyChart() : nullptr; }

const CSkyChart* ChartModel::chart() const { return editableChart(); }

uint64_t ChartModel::revision() const
{
    const CSkyChart* sky = chart();
    return sky ? sky->revision().value() : 0;
}

double ChartModel::julianDate() const
{
    const CSkyChart* sky = chart();
    return sky ? sky->mechanics().julianDate() : 0;
}

void ChartModel::setJulianDate(double jd)
{
    if (controller_) controller_->setJulianDate(jd);
}

ChartModel::Place ChartModel::place() const
{
    const CSkyChart* sky = chart();
    if (!sky) return {};
    return {sky->mechanics().longitude(), sky->mechanics().latitude(), sky->mechanics().CSkyCoordinates::altitude()};
}

void ChartModel::setPlace(const Place& place)
{
    CSkyChart* sky = editableChart();
    if (!sky) return;
    // The controller hears the new place from the chart.
    sky->setLocation(place.longitude, place.latitude, place.elevation);
}

double ChartModel::timeZoneHours() const
{
    const CSkyChart* sky = chart();
    // The chart keeps the zone as a fraction of a day: 0.25 reads as 6 hours.
    return sky ? sky->mechanics().timeZone() * 24 : 0;
}

void ChartModel::setTimeZoneHours(double hours)
{
    if (controller_) controller_->setTimeZone(hours);
}

const ChartDocument& ChartModel::document() const
{
    const CSkyChart* sky = chart();
    return sky ? sky->document() : kNoDocument;
}

const ChartStyle& ChartModel::style() const
{
    const CSkyChart* sky = chart();
    return sky ? sky->style() : kNoStyle;
}

void ChartModel::changeDocument(const std::function<void(ChartDocument&)>& edit)
{
    if (CSkyChart* sky = editableChart()) sky->changeDocument(edit);
}

void ChartModel::changeStyle(const std::function<void(ChartStyle&)>& edit)
{
    if (CSkyChart* sky = editableChart()) sky->changeStyle(edit);
}

void ChartModel::setStarMagLimit(float magnitude)
{
    if (CSkyChart* sky = editableChart()) sky->setStarMagLimit(magnitude);
}

void ChartModel::setDeepSkyMagLimit(float magnitude)
{
    if (CSkyChart* sky = editableChart()) sky->setDeepSkyMagLimit(magnitude);
}

void ChartModel::setStarScale(float scale)
{
    CSkyChart* sky = editableChart();
    // An unchanged scale returns here, which spares a document change and a rebuild of the star
    // symbols.
    if (!sky || scale == sky->document().starScale) return;
    sky->changeDocument([scale](ChartDocument& d) { d.starScale = scale; });
    sky->setStarSymbolsNeedRebuild();
}

void ChartModel::setHorizonPanorama(const std::string& file)
{
    if (CSkyChart* sky = editableChart()) sky->setHorizonTexture(file.c_str());
}

SkyObjectID ChartModel::selection() const
{
    const CSkyChart* sky = chart();
    return sky ? sky->selectedObjectID() : SkyObjectID{};
}

void ChartModel::setSelection(const SkyObjectID& id)
{
    // The chart takes a null pointer, not an empty id, to clear the selection.
    if (CSkyChart* sky = editableChart()) sky->setSelectedObject(IsSkyObjectIDEmpty(&id) ? nullptr : &id);
}

ChartModel::Clock ChartModel::clock() const { return {julianDate(), realTime(), rate()}; }

bool ChartModel::realTime() const { return controller_ ? controller_->realTime() : true; }

void ChartModel::setRealTime(bool on)
{
    if (!controller_ || !controller_->settings()) return;
    const Clock was = clock();
    controller_->settings()->setRealTime(on);
    // Comparing whole clocks keeps a call that alters neither time, real time nor rate silent.
    if (clock() != was) emit clockChanged();
}

double ChartModel::rate() const
{
    if (!controller_) return 0;
    // The sign carries the direction: -1 with a multiplier of 60 gives -60, and 0 gives a stopped
    // clock.
    return controller_->timeFlowSign() * double(controller_->currentTimeFlowMultiplier());
}

void ChartModel::requestFrame() { emit frameRequested(); }

Settings* ChartModel::settings() const { return controller_ ? controller_->settings() : nullptr; }

}  // namespace app
