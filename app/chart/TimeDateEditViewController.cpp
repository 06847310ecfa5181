/*
 * Edits the chart's date in an overlay and leaves the chart alone until the user confirms.
 * showViewAt loads the place and date from the chart into the embedded picker, the picker reports
 * each change to this class as its delegate, and the value waits in tempJD_. Set Time writes it to
 * the chart and Cancel drops it; both then start the fade and call onClosed. The hide that follows
 * the fade is a named delayed call, so that a new showing or the destructor can cancel it.
 */
#include "TimeDateEditViewController.h"

#include "KVDatePicker.h"

#include "ChartViewController.h"
#include "CSkyChart.h"
#include "KVButton.h"
#include "Localized.h"
#include "RunLoop.h"
#include "SkyConstants.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace app {

namespace {}

TimeDateEditViewController::TimeDateEditViewController(ChartViewController* controller, QWidget* parent)
    : kit::KVViewController(parent), chartViewController_(controller)
{
    setObjectName("TimeDateEditView");
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
    const CSkyChart* chart = controller ? controller->pSkyChart() : nullptr;
    tempJD_ = chart ? chart->mechanics().julianDate() : 0;
    picker_ = new TimeDatePickerViewController(this);
    picker_->timeDatePickerDelegate = this;
    picker_->initialJD = tempJD_;
    doneButton_ = new kit::KVButton(Localized("Set Time"), this);
    cancelButton_ = new kit::KVButton(Localized("Cancel"), this);
    doneButton_->setMinimumHeight(32);
    cancelButton_->setMinimumHeight(32);
    connect(doneButton_, &QAbstractButton::clicked, this, [this] { doneTouched(); });
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelTouched(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(picker_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancelButton_);
    buttons->addWidget(doneButton_);
    layout->addLayout(buttons);
    resize(350, 140);
}

// The delayed hide captures this, so it must not outlive the editor.
TimeDateEditViewController::~TimeDateEditViewController() { fnd::RunLoop::main().cancelPreviousPerformRequests(this); }

void TimeDateEditViewController::showViewAt(QPoint point, QWidget* parent)
{
    // An editor opened again before its last fade has ended would otherwise be hidden by the
    // waiting call.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, "hideAfterFade");
    // Qt hides a widget when its parent is set, so show() has to come after this.
    setParent(parent);
    int h = height();
    if (point.y() < 0) {
        h += point.y();
        point.setY(0);
    }
    // A point at y = -20 with a height of 140 gives a top of 0 and a height of 120, which keeps
    // the lower edge where it was asked for.
    setGeometry(point.x(), point.y(), width(), std::max(0, h));
    setDateTimeLocationFromSkyChart();
    picker_->colorize();
    show();
    raise();
    fadeViewOn();
    // The date field takes the keyboard with its first part selected, so that the first digits
    // typed replace it.
    kit::KVDatePicker* field = picker_->datePicker();
    field->setFocus(Qt::OtherFocusReason);
    field->setCurrentSectionIndex(0);
    field->setSelectedSection(field->sectionAt(0));
}

void TimeDateEditViewController::setDateTimeLocationFromSkyChart()
{
    const CSkyChart* chart = chartViewController_ ? chartViewController_->pSkyChart() : nullptr;
    if (!chart) return;
    PickerSite site;
    site.name = Localized("Current Location").toStdString();
    // The chart holds angles in radians and the zone as a fraction of a day, the picker degrees
    // and hours: a zone of -5/24 becomes -5.
    site.latitude = chart->mechanics().latitude() * kRadToDegFull;
    site.longitude = chart->mechanics().longitude() * kRadToDegFull;
    site.elevation = chart->mechanics().CSkyCoordinates::altitude();
    site.timeZone = chart->mechanics().timeZone() * 24.0;
    picker_->observingSite = site;
    picker_->automaticDaylightSaving = chart->mechanics().autoDST();
    // updateDateTimeUI does not report to the delegate, so tempJD_ is set here. Set Time without
    // an edit then gives back the chart's exact date, not the whole minutes the field shows.
    tempJD_ = chart->mechanics().julianDate();
    picker_->initialJD = tempJD_;
    picker_->updateDateTimeUI();
}

void TimeDateEditViewController::doneTouched()
{
    if (chartViewController_) {
        // Flow stops first, so that it does not carry the chart on from the date set next.
        chartViewController_->timeFlowStopTapped();
        chartViewController_->setJulianDate(tempJD_);
    }
    fadeOut();
    if (onClosed) onClosed();
}

void TimeDateEditViewController::cancelTouched()
{
    fadeOut();
    if (onClosed) onClosed();
}

void TimeDateEditViewController::fadeOut()
{
    fadeViewOff();
    // The faded editor stays the chart screen's editor but no longer takes clicks.
    fnd::RunLoop::main().performAfter(kFadeSeconds, this, "hideAfterFade", [this] { hide(); });
}

}  // namespace app
