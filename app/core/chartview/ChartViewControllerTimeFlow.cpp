// Time flow of the chart screen: the tick that moves the chart's date, the loop between two
// dates, the flow controls, the unit and multiplier, the bar's time text and the set-up of the
// chart from a sky event.
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyObject.h"
#include "CTelescope.h"
#include "EventsFinder.h"
#include "LocationDatabase.h"
#include "Settings.h"
#include "SkyConstants.h"
#include "Timer.h"

#include <cmath>
#include <cstring>

namespace app {

namespace {

// Below this field of view (5 degrees) a flow that starts centres the selected object, so that
// it stays in view while the sky turns.
constexpr double kCentreSelectionFOV = 5.0 * kDegToRad;

// No object: a reference with a file, region or index of all ones, or the all-zero reference.
bool IsEmptyObjectID(const SkyObjectID& id)
{
    return id.file == 0xFFFF || id.region == 0xFFFFFFFFu || id.index == 0xFFFF ||
           (id.file == 0 && id.region == 0 && id.index == 0);
}

}  // namespace

void ChartViewController::flowTime()
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return;
    const double loopAt = settings_->timeFlowLoopAtJD, loopTo = settings_->timeFlowLoopToJD;
    const double step = settings_->timeFlowAmt();
    setJulianDate(chart->mechanics().julianDate() + timeFlowSign_ * step);
    chart->setTimeFlowAmount(timeFlowSign_ * step);
    chart->requestTrailStep();
    if (loopAt == 0 || loopTo == 0) return;
    // Comparisons with a non-number are false, so a non-finite loop date never jumps.
    const double jd = chart->mechanics().julianDate();
    const bool backwardJump = timeFlowSign_ < 0 && loopAt < loopTo && jd <= loopAt;
    const bool forwardJump = timeFlowSign_ > 0 && loopAt > loopTo && jd >= loopAt;
    // The jump goes through the chart's setter, so its revision moves; the read-outs follow at the
    // next tick.
    if (backwardJump || forwardJump) chart->setJulianDate(loopTo);
}

void ChartViewController::timeFlowStartTimeFlowTimer()
{
    if (timeFlowTimer_) return;
    settings_->lastTimeFlowTime = 0;
    timeFlowTimer_ = fnd::Timer::scheduledTimer(kTimeFlowInterval, true, [this](fnd::Timer&) { flowTime(); });
    CSkyChart* chart = pSkyChart();
    if (!chart || !chartView_) return;
    if (chart->selectedObject() && std::isfinite(chart->selectedScreenRadius()) && chart->selectedScreenRadius() >= 0 &&
        chart->mechanics().getDisplayFOV() < kCentreSelectionFOV)
        chartView_->startPanToSelectedObject_withAnimation(&chart->selectedObjectID(), false);
    chartView_->stopPulseTimer();
    chart->screen().chartInMotion = true;
}

void ChartViewController::timeFlowStopTimeFlowTimer()
{
    if (!timeFlowTimer_) return;
    timeFlowTimer_->invalidate();
    timeFlowTimer_.reset();
    if (!chartView_) return;
    chartView_->startPulseTimer();
    if (CSkyChart* chart = pSkyChart()) chart->screen().chartInMotion = false;
    chartView_->drawImmediately();
}

void ChartViewController::timeFlowTapped(int sign)
{
    settings_->setRealTime(false);
    // Tapping the running direction again stops; the other direction reverses without a new timer.
    if (timeFlowSign_ == sign) {
        timeFlowSign_ = 0;
        timeFlowStopTimeFlowTimer();
    } else {
        timeFlowSign_ = sign;
        timeFlowStartTimeFlowTimer();
    }
}

void ChartViewController::timeStepTapped(int sign)
{
    settings_->setRealTime(false);
    timeFlowSign_ = sign;
    flowTime();
    timeFlowSign_ = 0;
    timeFlowStopTimeFlowTimer();
}

void ChartViewController::timeFlowStopTapped()
{
    settings_->setRealTime(false);
    timeFlowSign_ = 0;
    timeFlowStopTimeFlowTimer();
}

void ChartViewController::setTimeToNow()
{
    timeFlowStopTapped();
    settings_->setRealTime(true);
}

void ChartViewController::realTimeChanged()
{
    if (screen_) screen_->timeFlowChanged();
}

int ChartViewController::currentTimeFlowIndex() const { return settings_->timeFlowIndex; }

float ChartViewController::currentTimeFlowMultiplier() const { return settings_->timeFlowMultiplier; }

void ChartViewController::setTimeFlowMultiplier(float multiplier)
{
    settings_->timeFlowMultiplier = multiplier;
    timeFlowAmtChanged();
}

void ChartViewController::timeFlowUnitsChanged(int index)
{
    settings_->timeFlowIndex = index;
    timeFlowAmtChanged();
}

void ChartViewController::timeFlowUnitPressed(int index)
{
    if (settings_->timeFlowMultiplier != 1.0f) settings_->timeFlowMultiplier = 1.0f;
    timeFlowUnitsChanged(index);
}

void ChartViewController::timeFlowAmtChanged()
{
    // The real-time rate measures the wall clock on each call; its step here is that of a call
    // made right after the previous one, so the measurement of the next tick is kept.
    const double lastTime = settings_->lastTimeFlowTime;
    const double amount = settings_->timeFlowAmt();
    settings_->lastTimeFlowTime = lastTime;
    if (CSkyChart* chart = pSkyChart()) chart->setTimeFlowAmount(amount);
    if (screen_) screen_->timeFlowChanged();
}

std::string ChartViewController::TimeFlowLabelFormat(const char* dateFormat, const char* timeFormat)
{
    std::string time = timeFormat ? timeFormat : "";
    if (time == "%I:%M %p")
        time = "%I:%M:%S %p";
    else if (time == "%H:%M")
        time = "%H:%M:%S";
    std::string format = std::string(dateFormat ? dateFormat : "") + "  " + time;
    if (format.size() > 511) format.resize(511);
    return format;
}

std::string ChartViewController::timeFlowTimeString() const
{
    const CSkyChart* chart = pSkyChart();
    if (!chart) return {};
    const std::string format = TimeFlowLabelFormat(chart->mechanics().dateFormat(), chart->mechanics().timeFormat());
    char text[256] = "";
    if (timeFlowTimeLabelDisplayUTC_)
        chart->mechanics().formatCurrentUTDateTime(text, sizeof text, format.c_str());
    else
        chart->mechanics().formatCurrentDateTime(text, sizeof text, format.c_str());
    return text;
}

void ChartViewController::readFromEvent(const SkyEvent& event)
{
    readFromEvent(event, event.jdMax == INFINITY ? event.jdStart : event.jdMax);
}

void ChartViewController::readFromEvent(const SkyEvent& event, double julianDate)
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return;
    if (std::isfinite(event.jdStart) && std::isfinite(event.jdEnd)) {
        settings_->timeFlowLoopAtJD = event.jdStart;
        settings_->timeFlowLoopToJD = event.jdEnd;
    }
    if (std::isfinite(event.lonMax) && std::isfinite(event.latMax)) {
        chart->setLocation(event.lonMax, event.latMax, std::isfinite(event.elevationMax) ? event.elevationMax : 0);
        Location city{};
        if (FindNearestCity(0, GetCityCount(), &city, event.lonMax, event.latMax) >= 0)
            chart->editableMechanics().CSkyTime::setTimeZone(city.timeZone / 24.0);
    }
    settings_->setRealTime(false);
    settings_->timeFlowIndex = 4;
    setJulianDate(julianDate);
    if (!event.skyObjectIds.empty() && !IsEmptyObjectID(event.skyObjectIds.front())) {
        const SkyObjectID id = event.skyObjectIds.front();
        // From the Earth's surface, the object selected and centred where it is (never a flight
        // into orbit around it).
        chart->editableMechanics().setHomeObjectID(nullptr);
        centerObject_withAnimation(id, false);
        if (CSkyDatabase* database = chartView_ ? chartView_->database() : nullptr) {
            bool resident = true;
            if (CSkyObject* object = database->getSkyObject(&id, &resident)) {
                setDisplayFOV(2.0 * chart->framingFOVForObject(object));
                if (!resident) delete object;
            }
        }
    }
    timeDateChanged();
}

}  // namespace app
