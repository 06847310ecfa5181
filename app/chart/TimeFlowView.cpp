/*
 * Runs the time-flow bar: its segments send flow, step and Now commands to the chart controller,
 * and its labels and buttons are then set from the controller's state. timeFlowChanged is the full
 * refresh and adjustTimeFlowBtns the part for the segments. The bar also owns two helpers that it
 * creates on demand, the units panel above it and the date editor that takes its place while a
 * date is edited. shown_ tells whether the bar counts as open; it turns false when the fade-out
 * starts, while the widget itself is hidden by a delayed call at the end of the fade.
 */
#include "TimeFlowView.h"

#include "AppTheme.h"
#include "ChartArtwork.h"
#include "ChartScreen.h"
#include "ChartScreenToolbar.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "KVAlertController.h"
#include "KVButton.h"
#include "KVLabel.h"
#include "KVSegmentedControl.h"
#include "Localized.h"
#include "LoopAnimation.h"
#include "PluralFormatter.h"
#include "RunLoop.h"
#include "SelectableTimeLabel.h"
#include "Settings.h"
#include "TimeDateEditViewController.h"
#include "TimeFlowUnitsViewController.h"
#include "UnderlinedButton.h"
#include "Utility.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace app {

namespace {

// Used both for the fade and for the delay before the bar is hidden, so that the hide does not cut
// the fade short.
constexpr double kFadeSeconds = 0.5;
constexpr int kGap = 8;
// The unit index that means real time. It lies outside kUnitForms, so it has to be handled before
// the table is indexed.
constexpr int kRealTimeIndex = 100;

// The bar's and the date editor's widths at their first placement, kept for the process.
int gDesignWidth = 0;
int gEditorDesignWidth = 0;

struct UnitForms {
    const char* singular;
    const char* plural;
};
// Indexed by the flow unit index, so the order is fixed: 0 is years, 5 seconds and 12 saroses. The
// number takes the place of %@.
constexpr UnitForms kUnitForms[] = {
    {"%@ Year", "%@ Years"},
    {"%@ Month", "%@ Months"},
    {"%@ Day", "%@ Days"},
    {"%@ Hour", "%@ Hours"},
    {"%@ Minute", "%@ Minutes"},
    {"%@ Second", "%@ Seconds"},
    {"%@ Sidereal Day", "%@ Sidereal Days"},
    {"%@ Sidereal Month", "%@ Sidereal Months"},
    {"%@ Synodic Month", "%@ Synodic Months"},
    {"%@ Lunar Year", "%@ Lunar Years"},
    {"%@ Julian Year", "%@ Julian Years"},
    {"%@ Sidereal Year", "%@ Sidereal Years"},
    {"%@ Saros", "%@ Saroses"},
};

// The widget's opacity from the other end to opacity over the fade.
void FadeTo(QWidget* widget, double opacity)
{
    // The effect is kept on the widget and used again by later fades; setGraphicsEffect hands its
    // ownership to the widget.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    // Meant for the two ends only. A target of 1 starts from 0 and stands at 0.5 when t is 0.5; a
    // target of 0 starts from 1.
    const double from = 1 - opacity;
    effect->setOpacity(from);
    kit::LoopAnimation::run(effect, "fade", kFadeSeconds,
                            [effect, from, opacity](double t) { effect->setOpacity(from + (opacity - from) * t); });
}
}  // namespace

TimeFlowView::TimeFlowView(ChartScreen* screen) : kit::KVView(screen), screen_(screen)
{
    setObjectName("TimeFlowView");
    // The four empty titles belong to the flow and step segments, which get their icons in
    // timeFlowColorize.
    segments_ = new kit::KVSegmentedControl({"", "", Localized("Now"), "", ""}, this);
    for (int segment : {kFlowBackward, kStepBackward, kStepForward, kFlowForward})
        segments_->segmentAt(segment)->setIconSize(QSize(20, 20));
    // A tap on the segment already selected, such as Now in real time, must still reach the
    // handler.
    segments_->sendsEventForTapOnSelected = true;
    segments_->setValueChangedHandler([this](int segment) { timeFlowControlChanged(segment); });

    unitsButton_ = new kit::UnderlinedButton({}, this);
    connect(unitsButton_, &QAbstractButton::clicked, this, [this] { toggleTimeFlowUnitsView(); });
    timeLabel_ = new SelectableTimeLabel(this);
    timeLabel_->setChartViewController(controller());
    timeLabel_->setDrawUnderline(true);
    editButton_ = new kit::KVButton(Localized("Edit"), this);
    connect(editButton_, &QAbstractButton::clicked, this, [this] { editTimeButtonTapped(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(6);
    column->addWidget(segments_);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    unitsButton_->setMinimumSize(110, 34);
    row->addWidget(unitsButton_);
    row->addWidget(timeLabel_, 1);
    editButton_->setMinimumSize(48, 30);
    row->addWidget(editButton_);
    column->addLayout(row);
    setAutoFillBackground(true);
    // positionTimeFlowView takes this width as the design width the first time it runs.
    resize(480, 84);
    hide();
    timeFlowColorize();
    timeFlowChanged();
}

// The delayed hide captures this and must not run after the bar is gone.
TimeFlowView::~TimeFlowView() { fnd::RunLoop::main().cancelPreviousPerformRequests(this); }

// Asked of the screen each time rather than stored; callers check the result for null.
ChartViewController* TimeFlowView::controller() const { return screen_->controller(); }

void TimeFlowView::timeFlowControlChanged(int segment)
{
    ChartViewController* c = controller();
    if (!c) return;
    // Closing the panel also turns a multiplier of 0 back into 1, so this has to come before the
    // command that may start the flow.
    hideTimeFlowUnitsView();
    switch (segment) {
    case kFlowBackward: c->timeFlowBackwardTapped(); break;
    case kStepBackward: c->timeStepBackwardTapped(); break;
    case kNow: c->setTimeToNow(); break;
    case kStepForward: c->timeStepForwardTapped(); break;
    case kFlowForward: c->timeFlowForwardTapped(); break;
    default: break;
    }
    // The tap has moved the selection to the tapped segment. This puts it back in line with the
    // chart, so a step segment does not stay selected.
    adjustTimeFlowBtns();
}

void TimeFlowView::adjustTimeFlowBtns()
{
    ChartViewController* c = controller();
    if (!c) return;
    // Stays at -1, no selection, while time stands still. Real time is tested first, so it shows
    // as Now whatever the flow direction says.
    int selected = -1;
    if (c->realTime())
        selected = kNow;
    else if (c->timeFlowIsRunningBackward())
        selected = kFlowBackward;
    else if (c->timeFlowIsRunningForward())
        selected = kFlowForward;
    segments_->setSelectedSegmentIndex(selected);
    // Real time has no unit to step by, so both step segments are disabled for it.
    const bool steps = c->currentTimeFlowIndex() != kRealTimeIndex;
    segments_->segmentAt(kStepBackward)->setEnabled(steps);
    segments_->segmentAt(kStepForward)->setEnabled(steps);
}

void TimeFlowView::timeFlowChanged()
{
    adjustTimeFlowBtns();
    updateTimeFlowUnitsBtn();
    if (ChartViewController* c = controller()) timeLabel_->setSelectedTimeUnit(c->currentTimeFlowIndex());
    if (unitsPanel_) unitsPanel_->reload();
}

QString TimeFlowView::UnitsButtonTitle(int index, float multiplier, const QLocale& locale)
{
    // At most six decimals, without trailing zeros: 2.0 becomes 2 and is treated as a whole number
    // below.
    const QString number =
        QString::fromStdString(kit::Utility::stringValueWithoutTrailingZeros_maxFractionalDigits(multiplier, 6));
    if (index == kRealTimeIndex) return Localized("%@ X Real Time").replace("%@", number);
    // A fraction cannot go through the plural rules, which take a whole number here. Index 3 with
    // 2.5 joins the number to the row label, "2.5 Hours"; index 12 with 0.5 has no row and gives
    // "0.5 Saroses". Both decimal signs are looked for, since the number may be written with
    // either.
    if (number.contains('.') || number.contains(locale.decimalPoint())) {
        const QString label = TimeFlowUnitsViewController::unitLabelForTimeFlowIndex(index);
        // Units without a row label show their plural form with the number as it is.
        if (label.isEmpty() && index >= 0 && index < int(std::size(kUnitForms)))
            return Localized(kUnitForms[index].plural).replace("%@", number);
        return QString("%1 %2").arg(number, label);
    }
    // An unknown index gives an empty title instead of reading past the table.
    if (index < 0 || index >= int(std::size(kUnitForms))) return {};
    const fnd::Locale fndLocale(locale.name().toStdString());
    // The locale's plural rules choose between the two forms: index 3 gives "1 Hour" for 1 and "2
    // Hours" for 2.
    return QString::fromStdString(fnd::PluralFormatter::format(fndLocale, number.toLongLong(),
                                                               Localized(kUnitForms[index].singular).toStdString(),
                                                               Localized(kUnitForms[index].plural).toStdString()));
}

void TimeFlowView::updateTimeFlowUnitsBtn()
{
    ChartViewController* c = controller();
    if (!c) return;
    unitsButton_->setText(UnitsButtonTitle(c->currentTimeFlowIndex(), c->currentTimeFlowMultiplier()));
}

void TimeFlowView::updateTimeFlowTimeStr()
{
    if (ChartViewController* c = controller()) timeLabel_->setText(QString::fromStdString(c->timeFlowTimeString()));
}

// --- Showing and placing ----------------------------------------------------------------------

void TimeFlowView::showTimeFlow(bool show)
{
    ChartViewController* c = controller();
    // A bar shown again during its fade-out must not be hidden by the call still waiting from that
    // fade.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, "hideTimeFlow");
    if (show) {
        if (hideScopeControl) hideScopeControl();
        updateTimeFlowTimeStr();
        shown_ = true;
        QWidget::show();
        raise();
        // The toolbar goes back on top, because raise() has just put the bar above its siblings.
        if (screen_->toolbar()) screen_->toolbar()->raise();
        positionTimeFlowView();
        if (c) c->settings()->timeFlowVisible = true;
        FadeTo(this, 1);
        adjustTimeFlowBtns();
        screen_->updateZoomAndFlyButtonsConstraintsForOrientation();
        if (c) c->requestFrame();
        return;
    }
    // Done before the shown_ test, because the date editor is open while the bar itself is hidden
    // and would otherwise be left on the screen.
    hideTimeFlowUnitsView();
    dismissTimeDateEdit();
    if (!shown_) return;
    FadeTo(this, 0);
    // Turned off at the start of the fade, so that toggleTimeFlowView opens the bar again if it is
    // called while the bar is still fading.
    shown_ = false;
    screen_->updateZoomAndFlyButtonsConstraintsForOrientation();
    // The widget has to stay visible until the fade is over. The setting changes at the same
    // moment, and a frame is requested for the chart.
    fnd::RunLoop::main().performAfter(kFadeSeconds, this, "hideTimeFlow", [this] {
        if (ChartViewController* controller = this->controller()) {
            controller->settings()->timeFlowVisible = false;
            controller->requestFrame();
        }
        QWidget::hide();
        // The fade left the effect at 0; the hidden bar gets its full opacity back, so it is not
        // invisible if shown without a fade.
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect())) effect->setOpacity(1);
    });
}

void TimeFlowView::toggleTimeFlowView()
{
    if (!shown_) {
        // The speed panels close only when the bar opens; closing the bar leaves them alone.
        screen_->hideLeftSpeedPanel();
        screen_->hideRightSpeedPanel();
        showTimeFlow(true);
    } else {
        showTimeFlow(false);
    }
}

void TimeFlowView::positionTimeFlowView()
{
    // Taken once, because setGeometry below may narrow the bar and a later call would then take
    // the narrow width for the design.
    if (gDesignWidth <= 0) gDesignWidth = width();
    QWidget* toolbar = screen_->toolbar();
    const ChartViewController* c = controller();
    const int offset = c && c->chartView() ? int(c->chartView()->chartXOffset()) : 0;
    int w = 0, base = 0;
    // Above a visible toolbar the bar is no wider than the toolbar or its design width. Without
    // one it spans the screen less 20 and rests on the lower edge.
    if (toolbar && toolbar->isVisible()) {
        w = std::min(toolbar->width(), gDesignWidth);
        base = toolbar->y();
    } else {
        w = screen_->width() - 20;
        base = screen_->height();
    }
    const int h = height();
    // On a screen 800 high without a toolbar, a bar of height 84 gets y = 800 - 84 - 8 = 708.
    const int y = base - h - kGap;
    // Centred in the part of the screen to the right of the chart's offset: with a screen of 1000,
    // an offset of 200 and a width of 480, x = 200 + 320 / 2 = 360.
    const int x = offset + (screen_->width() - w - offset) / 2;
    setGeometry(x, y, w, h);
    // An open units panel moves with the bar. With the bar at y = 708, a panel of height 272 gets
    // y = 708 - 272 - 8 = 428.
    if (unitsPanel_ && unitsPanel_->isVisible()) {
        const int p = unitsPanel_->height();
        unitsPanel_->setGeometry(x, y - p - kGap, w - 30, p);
    }
}

// --- Units panel ------------------------------------------------------------------------------

void TimeFlowView::showTimeFlowUnitsView()
{
    if (!unitsPanel_) {
        // Made without a parent; showViewAt gives it the bar's own parent, since it lies above the
        // bar and would be clipped as its child.
        unitsPanel_ = new TimeFlowUnitsViewController;
        unitsPanel_->setChartViewController(controller());
        unitsPanel_->onDone = [this] { hideTimeFlowUnitsView(); };
        unitsPanel_->showViewAt(QPoint(x(), y() - (unitsPanel_->height() + kGap)), parentWidget());
    }
    // Gives the new panel its final width and place, which depend on the bar's.
    positionTimeFlowView();
    // The underline moves from the time label to the units button while the panel is open, and
    // hideTimeFlowUnitsView moves it back.
    timeLabel_->setDrawUnderline(false);
    unitsButton_->setDrawUnderline(true);
}

void TimeFlowView::hideTimeFlowUnitsView()
{
    ChartViewController* c = controller();
    // A multiplier of 0 would stop every tick; closing the panel makes it 1 again.
    if (c && c->currentTimeFlowMultiplier() == 0) c->setTimeFlowMultiplier(1);
    if (unitsPanel_) {
        TimeFlowUnitsViewController* panel = unitsPanel_;
        panel->hideTimeFlowUnitsView();
        // unitsPanel_ doubles as the open flag for toggleTimeFlowUnitsView, so it is cleared at
        // once although the panel lives a little longer.
        unitsPanel_ = nullptr;
        panel->hide();
        // Done in the panel leads here from its own click signal, so the panel must not be deleted
        // before that signal has returned.
        panel->deleteLater();
        updateTimeFlowUnitsBtn();
    }
    timeLabel_->setDrawUnderline(true);
    unitsButton_->setDrawUnderline(false);
}

void TimeFlowView::toggleTimeFlowUnitsView()
{
    // The pointer is set only while the panel is open, so it decides the direction.
    if (unitsPanel_)
        hideTimeFlowUnitsView();
    else
        showTimeFlowUnitsView();
}

// --- Date editor ------------------------------------------------------------------------------

void TimeFlowView::editTimeButtonTapped()
{
    ChartViewController* c = controller();
    CSkyChart* chart = c ? c->pSkyChart() : nullptr;
    if (!chart) return;
    // Dates before the first editable one are not offered in the editor. The sheet leads to the
    // advanced controls instead, and the bar stays open behind it.
    if (chart->mechanics().julianDate() < kFirstEditableJD) {
        kit::KVAlertController* sheet = kit::Utility::makeActionSheetWithTitle_message(
            Localized("Show Advanced Time Controls?"),
            Localized("Modifying dates in BCE require use of the Advanced Time Controls."));
        kit::Utility::addCancelAlertAction_toAlert_handler(Localized("Cancel"), sheet, nullptr);
        kit::Utility::addAlertAction_toAlert_handler(Localized("Show Advanced Time Settings"), sheet, [this] {
            if (showAdvancedTimeControls) showAdvancedTimeControls();
        });
        kit::Utility::showAlert(sheet);
        return;
    }
    // Hiding the bar also dismisses an editor left from the last use, so a new one is made below.
    showTimeFlow(false);
    if (!timeDateEdit_) timeDateEdit_ = new TimeDateEditViewController(c);
    if (gEditorDesignWidth <= 0) gEditorDesignWidth = timeDateEdit_->width() > 0 ? timeDateEdit_->width() : 350;
    QWidget* toolbar = screen_->toolbar();
    // Without a toolbar an empty strip at the screen's lower edge stands in for it, so the same
    // placement works for both.
    const QRect bar = toolbar ? toolbar->geometry() : QRect(0, screen_->height(), screen_->width(), 0);
    const int w = std::min(bar.width(), gEditorDesignWidth);
    const int h = timeDateEdit_->height();
    // The size has to be set before showViewAt, which takes the editor's width and height as they
    // are.
    timeDateEdit_->resize(w, h);
    // Set Time and Cancel both end here, so the bar comes back either way.
    timeDateEdit_->onClosed = [this] { showTimeFlow(true); };
    // Centred over the toolbar: with x = 100, a width of 600 and an editor 350 wide, the left edge
    // is 100 + 300 - 175 = 225. A negative y on a low screen is handled by showViewAt.
    timeDateEdit_->showViewAt(QPoint(bar.x() + bar.width() / 2 - w / 2, bar.y() - (h + kGap)), screen_);
}

void TimeFlowView::dismissTimeDateEdit()
{
    if (!timeDateEdit_) return;
    TimeDateEditViewController* editor = timeDateEdit_;
    // Closed without onClosed, which would show the bar again while it is being hidden.
    timeDateEdit_ = nullptr;
    editor->fadeViewOff();
    editor->hide();
    editor->deleteLater();
}

// The colours are copied into style sheets, icons and the palette, so this has to run again after
// the theme changes.
void TimeFlowView::timeFlowColorize()
{
    const QColor tint = kit::AppTheme::defaultTintColor();
    const QColor border = kit::AppTheme::themeTintColor();
    unitsButton_->setTitleColor_forState(tint, kit::KVThemeColorsDelegate::ControlState::Normal);
    unitsButton_->setStyleSheet(
        QString("border: 1px solid %1; border-radius: 6px; padding: 2px 6px;").arg(border.name()));
    timeLabel_->setStyleSheet(QString("color: %1;").arg(tint.name()));
    const std::pair<int, const char*> images[] = {{kFlowBackward, "v7-Backward"},
                                                  {kStepBackward, "v7-Backward-step"},
                                                  {kStepForward, "v7-Forward-step"},
                                                  {kFlowForward, "v7-Forward"}};
    // The icons are pictures tinted in the current colour, so they are made anew on every call.
    for (const auto& [segment, image] : images)
        segments_->segmentAt(segment)->setIcon(
            QPixmap::fromImage(ChartArtwork::tinted(ChartArtwork::imageNamed(image, 40), tint)));
    editButton_->colorize();
    segments_->colors()->colorize();
    QPalette p = palette();
    QColor background = kit::AppTheme::controlBackgroundColor();
    p.setColor(QPalette::Window, background);
    setPalette(p);
    update();
}

}  // namespace app
