// Time flow on the main run loop's virtual clock: the tick against the engine's Julian dates at
// every rate, the loop rule, the flow controls and segments, the units button's titles, the bar's
// time text and its tappable components, the units panel and the entry to the date editor.
#include "ChartScreenFixture.h"
#include "ChartScreenToolbar.h"
#include "KVAlertController.h"
#include "KVDatePicker.h"
#include "KVSegmentedControl.h"
#include "MissingPeer.h"
#include "NightVisionPicture.h"
#include "ScreenDirectory.h"
#include "ScreenPicture.h"
#include "SelectableTimeLabel.h"
#include "Settings.h"
#include "TimeDateEditViewController.h"
#include "TimeFlowUnitsViewController.h"
#include "TimeFlowView.h"
#include "UnderlinedButton.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace chartscreen {
namespace {

constexpr double kJ2025 = 2460676.5;  // 2025-01-01 0h UT

class TimeFlowTest : public ChartScreenFixture {
protected:
    void SetUp() override
    {
        ChartScreenFixture::SetUp();
        if (!window) return;
        app::Settings::setClockForTesting([] { return fnd::RunLoop::main().date(); });
        controller->setJulianDate(kJ2025);
    }
    void TearDown() override
    {
        if (controller) controller->timeFlowStopTapped();
        app::Settings::setClockForTesting(nullptr);
        ChartScreenFixture::TearDown();
    }
    app::Settings& settings() { return *controller->settings(); }
    app::TimeFlowView& bar() { return *screen->timeFlowView(); }
};

// Sixty simulated seconds of forward flow move the chart by (ticks x the unit's length). The
// lengths come from their published definitions, not from the settings' table: the sidereal day
// of 86164.0905 s, the sidereal (27.321661 d) and synodic (29.530589 d) months, the lunar year of
// twelve synodic months, the Julian year, the sidereal year of 365.256363 d and the saros of 223
// synodic months. Year and month are the flow's calendar-free 365 and 30 days.
TEST_F(TimeFlowTest, SixtySecondsOfFlowAtEachRateMoveTheChartByTicksTimesTheUnit)
{
    view->setDrawingDisabled(true);
    const double synodic = 29.530589;
    const struct {
        int index;
        double days;
        double relative;  // tolerance of the published length
    } rates[] = {
        {0, 365, 0},
        {1, 30, 0},
        {2, 1, 0},
        {3, 1.0 / 24, 0},
        {4, 1.0 / 1440, 0},
        {5, 1.0 / 86400, 0},
        {6, 86164.0905 / 86400, 1e-8},
        {7, 27.321661, 1e-7},
        {8, synodic, 1e-7},
        {9, 12 * synodic, 1e-7},
        {10, 365.25, 0},
        {11, 365.256363, 1e-8},
        {12, 223 * synodic, 1e-5},
    };
    for (const auto& rate : rates) {
        SCOPED_TRACE(rate.index);
        controller->setJulianDate(kJ2025);
        controller->timeFlowUnitPressed(rate.index);
        const int before = controller->timeChanges();
        controller->timeFlowForwardTapped();
        fnd::RunLoop::main().runFor(60);
        controller->timeFlowStopTapped();
        const int ticks = controller->timeChanges() - before;
        EXPECT_NEAR(ticks, 6000, 2);
        const double expected = ticks * rate.days;
        // Adding a step to a date of 2.46e6 days rounds to about 5e-10 days each time.
        EXPECT_NEAR(chart()->mechanics().julianDate() - kJ2025, expected, expected * rate.relative + ticks * 5e-10);
    }
    // The real-time rate moves by the wall clock: the first tick after the start by nothing.
    controller->setJulianDate(kJ2025);
    controller->timeFlowUnitsChanged(100);
    settings().timeFlowMultiplier = 2;
    controller->timeFlowForwardTapped();
    fnd::RunLoop::main().runFor(0.01);
    EXPECT_DOUBLE_EQ(chart()->mechanics().julianDate(), kJ2025);
    fnd::RunLoop::main().runFor(59.99);
    // Each of the 6000 additions rounds by up to 5e-10 days (0.04 ms).
    EXPECT_NEAR((chart()->mechanics().julianDate() - kJ2025) * 86400, 2 * 59.99, 6000 * 5e-10 * 86400);
}

// Each step of the flow adds one point to the trail of every highlighted object, however many
// frames are drawn between steps.
TEST_F(TimeFlowTest, EachStepAddsOnePointToTheTrailsOfHighlightedObjects)
{
    const SkyObjectID ids[2] = {sky.bodyID(2), sky.bodyID(4)};
    chart()->setHighlightedObjects(ids, 2);
    chart()->changeDocument([&](ChartDocument& d) { d.showHighlightedObjectCircles = 1; });
    chart()->changeDocument([&](ChartDocument& d) { d.showHighlightedObjectPaths = 1; });
    controller->timeFlowUnitPressed(2);  // a day per step
    chart()->setSelectedObject(&ids[0]);
    showAt(420, 760);
    view->drawImmediately(true);
    const int before[2] = {chart()->highlightedTrailPointCount(0), chart()->highlightedTrailPointCount(1)};
    for (int step = 0; step < 5; ++step) {
        controller->flowTime();
        view->drawImmediately(true);
        view->drawImmediately(true);
    }
    for (int i = 0; i < 2; ++i) EXPECT_EQ(chart()->highlightedTrailPointCount(i), before[i] + 5) << i;
}

// The loop jumps from loop-at to loop-to only in the direction that runs towards loop-at from
// the far side; steps obey it too.
TEST_F(TimeFlowTest, LoopRuleJumpsOnlyTowardsLoopAtFromTheFarSide)
{
    controller->timeFlowUnitsChanged(2);
    const double nan = std::nan("");
    const struct {
        int sign;
        double at, to;  // days after kJ2025, or NaN / 0 as given
        double expected;
    } cases[] = {
        {+1, 1, 0.0001, 0.0001},  // forward, loop-at a day after loop-to: reaching it jumps
        {+1, 0.5, 0.0001, 0.0001},  // passing it jumps too
        {+1, -1, 0.0001, 1},  // loop-at before loop-to: forward never jumps
        {-1, -1, 0.0001, 0.0001},  // ...but backward does, from loop-at or earlier
        {-1, 1, 0.0001, -1},       {+1, nan, 0.0001, 1},  // a non-number never jumps
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        controller->setJulianDate(kJ2025);
        settings().timeFlowLoopAtJD = kJ2025 + c.at;
        settings().timeFlowLoopToJD = kJ2025 + c.to;
        if (c.sign > 0)
            controller->timeStepForwardTapped();
        else
            controller->timeStepBackwardTapped();
        EXPECT_NEAR(chart()->mechanics().julianDate() - kJ2025, c.expected, 1e-9);
    }
    // Loop-at set and loop-to 0: no jump either way.
    settings().timeFlowLoopAtJD = kJ2025 + 1;
    settings().timeFlowLoopToJD = 0;
    controller->setJulianDate(kJ2025);
    controller->timeStepForwardTapped();
    EXPECT_NEAR(chart()->mechanics().julianDate(), kJ2025 + 1, 1e-9);
}

TEST_F(TimeFlowTest, FlowControlsAndSegmentsFollowTheState)
{
    showAt(900, 600);
    kit::KVSegmentedControl& segments = *bar().segmentedControl();
    auto tap = [&](int segment) { segments.segmentAt(segment)->click(); };
    controller->timeFlowUnitsChanged(4);

    controller->settings()->setRealTime(true);
    EXPECT_EQ(segments.selectedSegmentIndex(), app::TimeFlowView::kNow);
    tap(app::TimeFlowView::kFlowForward);
    EXPECT_FALSE(controller->realTime());
    EXPECT_TRUE(controller->timeFlowIsRunningForward());
    EXPECT_TRUE(controller->isTimeFlowTimerRunning());
    EXPECT_EQ(segments.selectedSegmentIndex(), app::TimeFlowView::kFlowForward);
    tap(app::TimeFlowView::kFlowForward);  // again: stops
    EXPECT_FALSE(controller->timeFlowIsFlowing());
    EXPECT_FALSE(controller->isTimeFlowTimerRunning());
    EXPECT_EQ(segments.selectedSegmentIndex(), -1);

    tap(app::TimeFlowView::kFlowForward);
    tap(app::TimeFlowView::kFlowBackward);  // reverses at once
    EXPECT_TRUE(controller->timeFlowIsRunningBackward());
    EXPECT_TRUE(controller->isTimeFlowTimerRunning());

    // A step while flowing moves one step its own way and leaves the flow stopped.
    const double before = chart()->mechanics().julianDate();
    tap(app::TimeFlowView::kStepForward);
    EXPECT_NEAR((chart()->mechanics().julianDate() - before) * 1440, 1, 1e-6);
    EXPECT_FALSE(controller->timeFlowIsFlowing());
    EXPECT_FALSE(controller->isTimeFlowTimerRunning());

    tap(app::TimeFlowView::kNow);
    EXPECT_TRUE(controller->realTime());
    EXPECT_EQ(segments.selectedSegmentIndex(), app::TimeFlowView::kNow);

    // The real-time unit has no steps.
    controller->timeFlowUnitsChanged(100);
    EXPECT_FALSE(segments.segmentAt(app::TimeFlowView::kStepForward)->isEnabled());
    EXPECT_FALSE(segments.segmentAt(app::TimeFlowView::kStepBackward)->isEnabled());
    controller->timeFlowUnitsChanged(3);
    EXPECT_TRUE(segments.segmentAt(app::TimeFlowView::kStepForward)->isEnabled());
}

TEST_F(TimeFlowTest, ZoomPausesTheFlowAndItsEndResumesIt)
{
    controller->timeFlowForwardTapped();
    view->startZoom(1);
    EXPECT_FALSE(controller->isTimeFlowTimerRunning());
    EXPECT_TRUE(controller->timeFlowIsRunningForward());
    view->stopZoom();
    EXPECT_TRUE(controller->isTimeFlowTimerRunning());
}

TEST_F(TimeFlowTest, UnitsButtonTitles)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const struct {
        int index;
        float multiplier;
        const char* title;
    } cases[] = {
        {2, 2.5f, "2.5 Days"},
        {2, 1, "1 Day"},
        {2, 3, "3 Days"},
        {0, 1, "1 Year"},
        {12, 2, "2 Saroses"},
        {6, 1, "1 Sidereal Day"},
        {100, 10, "10 X Real Time"},
        {5, 0.25f, "0.25 Seconds"},
        {7, 7.2f, "7.2 Sidereal Months"},  // no row label: the plural form with the number
        {50, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::TimeFlowView::UnitsButtonTitle(c.index, c.multiplier, english), QString::fromUtf8(c.title))
            << c.index << " " << c.multiplier;
    // French takes the singular for 0 as well.
    EXPECT_EQ(app::TimeFlowView::UnitsButtonTitle(2, 0, QLocale(QLocale::French)), "0 Day");
    EXPECT_EQ(app::TimeFlowView::UnitsButtonTitle(2, 0, english), "0 Days");
}

TEST_F(TimeFlowTest, TimeLabelShowsSecondsWhileTheTimeButtonKeepsTheChartsFormat)
{
    EXPECT_EQ(app::ChartViewController::TimeFlowLabelFormat("%a %b %d, %Y BC", "%H:%M"), "%a %b %d, %Y BC  %H:%M:%S");
    EXPECT_EQ(app::ChartViewController::TimeFlowLabelFormat("%x", "%I:%M %p"), "%x  %I:%M:%S %p");
    EXPECT_EQ(app::ChartViewController::TimeFlowLabelFormat("%x", "%H.%M"), "%x  %H.%M");

    chart()->editableMechanics().setDateFormat("%a %b %d, %Y BC");
    chart()->editableMechanics().setTimeFormat("%H:%M");
    chart()->setTimeZone(0);
    chart()->editableMechanics().setAutoDST(false);
    showAt(900, 600);
    screen->timeFlowView()->showTimeFlow(true);
    controller->setJulianDate(kJ2025 + (22 * 3600 + 15 * 60 + 30) / 86400.0);
    // The era marker prints nothing after 1 AD, so its space stays before the two of the join.
    EXPECT_EQ(bar().timeLabel()->text(), "Wed Jan 01, 2025   22:15:30");
    EXPECT_EQ(screen->timeDateButton()->text(), "22:15");
    controller->setTimeFlowTimeLabelDisplayUTC(true);
    chart()->setTimeZone(2.0 / 24);
    controller->timeDateChanged();
    EXPECT_EQ(bar().timeLabel()->text(), "Wed Jan 01, 2025   22:15:30");
    EXPECT_EQ(screen->timeDateButton()->text(), "00:15");
}

// On a 12-hour clock the time button draws its AM or PM marker at half size, so the button is
// narrower than the plain text; a 24-hour clock's time is drawn plainly. Pictures by day and night.
TEST_F(TimeFlowTest, TimeButtonDrawsItsAmPmMarkerAtHalfSize)
{
    if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";
    chart()->setTimeZone(0);
    chart()->editableMechanics().setAutoDST(false);
    chart()->editableMechanics().setTimeFormat("%I:%M %p");
    showAt(900, 600);
    controller->setJulianDate(kJ2025 + (21 * 3600 + 30 * 60) / 86400.0);
    kit::KVRoundedButton& button = *screen->timeDateButton();
    EXPECT_EQ(button.text(), "09:30 PM") << "the whole time is what accessibility reads";
    const QFontMetricsF metrics(button.font());
    QFont half = button.font();
    if (half.pointSizeF() > 0)
        half.setPointSizeF(half.pointSizeF() / 2);
    else
        half.setPixelSize(half.pixelSize() / 2);
    EXPECT_NEAR(button.titleWidth(), metrics.horizontalAdvance("09:30 ") + QFontMetricsF(half).horizontalAdvance("PM"),
                0.01);
    EXPECT_LT(button.width(), int(metrics.horizontalAdvance("09:30 PM")) + 32);

    const std::string folder = ZENITHARA_BINARY_DIR "/pictures/chart-screen/";
    for (bool night : {false, true}) {
        if (night != kit::AppTheme::isNightVision()) delegate->toggleNightVision();
        showAt(900, 600);
        std::string error;
        ASSERT_TRUE(ui::ScreenPicture::write(button, folder + (night ? "time-button-night.png" : "time-button-day.png"),
                                             &error))
            << error;
        if (night) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(button)));
        }
    }

    chart()->editableMechanics().setTimeFormat("%H:%M");
    controller->timeDateChanged();
    EXPECT_EQ(button.text(), "21:30");
    EXPECT_NEAR(button.titleWidth(), metrics.horizontalAdvance("21:30"), 0.01);
}

// The x in the middle of the first occurrence of piece at or after from.
double MiddleOf(const app::SelectableTimeLabel& label, const QString& piece, int from = 0)
{
    const QString text = label.text();
    const int at = text.indexOf(piece, from);
    const QFontMetricsF metrics(label.font());
    const double right = label.width() - label.contentsMargins().right();
    return right - metrics.horizontalAdvance(text.mid(at)) + metrics.horizontalAdvance(piece) / 2;
}

TEST_F(TimeFlowTest, TimeLabelComponentsAreLocatedAndTapped)
{
    app::SelectableTimeLabel label;
    label.setChartViewController(controller.get());
    label.resize(400, 30);
    label.setDateFormatForTesting("%a %b %d, %Y BC");
    label.setText("Sat Jan 04, 2025  22:15:30");
    const struct {
        const char* piece;
        int from, unit;
    } pieces[] = {{"Jan", 0, 1}, {"04", 0, 2}, {"2025", 0, 0}, {"22", 0, 3}, {"15", 18, 4}, {"30", 0, 5}};
    for (const auto& p : pieces) EXPECT_EQ(label.unitAt(MiddleOf(label, p.piece, p.from)), p.unit) << p.piece;
    EXPECT_EQ(label.unitAt(MiddleOf(label, "Sat")), -1);

    // A tap on the minutes makes minutes the unit and keeps the multiplier.
    controller->timeFlowUnitsChanged(2);
    controller->setTimeFlowMultiplier(3);
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(int(MiddleOf(label, "15", 18)), 15));
    EXPECT_EQ(controller->currentTimeFlowIndex(), 4);
    EXPECT_EQ(controller->currentTimeFlowMultiplier(), 3.0f);

    // A date before 1 AD: the marker is piece 4 and the hour piece 5; the AM/PM marker of a
    // 12-hour time is never located.
    label.setText("Sat Jan 04, 0044 BC  10:15:30 PM");
    EXPECT_EQ(label.unitAt(MiddleOf(label, "10")), 3);
    EXPECT_EQ(label.unitAt(MiddleOf(label, "0044")), 0);
    EXPECT_EQ(label.unitAt(MiddleOf(label, "PM")), -1);
    EXPECT_EQ(label.unitAt(MiddleOf(label, "BC")), -1);

    // Another date format: the time is found from the start of the text, the date not at all.
    app::SelectableTimeLabel other;
    other.resize(400, 30);
    other.setDateFormatForTesting("%a %d %B %Y");
    other.setText("Sat 04 January 2025  22:15:30");
    EXPECT_EQ(other.unitAt(MiddleOf(other, "22")), 3);
    EXPECT_EQ(other.unitAt(MiddleOf(other, "30")), 5);
    EXPECT_EQ(other.unitAt(MiddleOf(other, "January")), -1);
    EXPECT_EQ(other.span(0).width, 0);
}

TEST_F(TimeFlowTest, UnitsPanelChoosesAUnitWithMultiplierOne)
{
    showAt(900, 600);
    bar().showTimeFlow(true);
    controller->timeFlowUnitsChanged(100);
    bar().unitsButton()->click();
    app::TimeFlowUnitsViewController* panel = bar().unitsPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->list()->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_TRUE(bar().unitsButton()->drawUnderline());
    EXPECT_FALSE(bar().timeLabel()->drawUnderline());
    // Above the bar, 8 points apart.
    EXPECT_EQ(panel->geometry().bottom() + 1 + 8, bar().y());

    controller->setTimeFlowMultiplier(5);
    const QModelIndex days = panel->list()->model()->index(3, 0);
    panel->list()->clicked(days);
    EXPECT_EQ(controller->currentTimeFlowIndex(), 2);
    EXPECT_EQ(controller->currentTimeFlowMultiplier(), 1.0f);
    EXPECT_EQ(panel->list()->selectionModel()->selectedIndexes().value(0), days);
    EXPECT_EQ(bar().unitsButton()->text(), "1 Day");

    // Closing with a multiplier of 0 makes it 1.
    controller->setTimeFlowMultiplier(0);
    panel->doneButton()->click();
    EXPECT_EQ(bar().unitsPanel(), nullptr);
    EXPECT_EQ(controller->currentTimeFlowMultiplier(), 1.0f);
    EXPECT_TRUE(bar().timeLabel()->drawUnderline());

    // A touch on the chart closes it too.
    bar().showTimeFlowUnitsView();
    ASSERT_NE(bar().unitsPanel(), nullptr);
    window->touchDown(1, {50, 50});
    window->touchUp(1, {50, 50});
    EXPECT_EQ(bar().unitsPanel(), nullptr);
}

TEST_F(TimeFlowTest, DatesBeforeYearOneGoToTheAdvancedControls)
{
    showAt(900, 600);
    // The action opens the settings' date and time page through the screen directory.
    bool advanced = false;
    app::ScreenDirectory::shared().setOpener("dateAndTimeSettings", [&](QWidget*) { advanced = true; });
    struct RemoveOpener {
        ~RemoveOpener() { app::ScreenDirectory::shared().setOpener("dateAndTimeSettings", nullptr); }
    } removeOpener;
    controller->setJulianDate(1721423.4);
    bar().editTimeButtonTapped();
    fnd::RunLoop::main().runFor(0.1);
    EXPECT_EQ(bar().timeDateEditor(), nullptr);
    QString title;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* sheet = dynamic_cast<kit::KVAlertController*>(w); sheet && sheet->isVisible()) {
            title = sheet->text();
            EXPECT_EQ(sheet->actionTitles(), QStringList({"Cancel", "Show Advanced Time Settings"}));
            for (QAbstractButton* b : sheet->buttons())
                if (b->text() == "Show Advanced Time Settings") b->click();
        }
    EXPECT_TRUE(title.contains("Show Advanced Time Controls?")) << title.toStdString();
    EXPECT_TRUE(advanced);

    controller->setJulianDate(1721423.5);
    bar().showTimeFlow(true);
    bar().editTimeButtonTapped();
    ASSERT_NE(bar().timeDateEditor(), nullptr);
    EXPECT_FALSE(bar().isShown());
    // Centred over the toolbar, 8 points above it.
    const QRect toolbar = screen->toolbar()->geometry();
    const QRect editor = bar().timeDateEditor()->geometry();
    EXPECT_EQ(editor.bottom() + 1 + 8, toolbar.y());
    EXPECT_NEAR(editor.center().x(), toolbar.center().x(), 1);
}

TEST_F(TimeFlowTest, SetTimeStopsTheFlowAndSetsTheChosenDate)
{
    showAt(900, 600);
    controller->setJulianDate(kJ2025 + 0.25);
    controller->timeFlowForwardTapped();
    fnd::RunLoop::main().runFor(0.05);
    const double opened = chart()->mechanics().julianDate();
    bar().editTimeButtonTapped();
    app::TimeDateEditViewController* editor = bar().timeDateEditor();
    ASSERT_NE(editor, nullptr);
    fnd::RunLoop::main().runFor(0.5);
    editor->doneButton()->click();
    EXPECT_FALSE(controller->timeFlowIsFlowing());
    EXPECT_FALSE(controller->realTime());
    // The wheel holds whole seconds: the date it opened with, to the second.
    EXPECT_NEAR((chart()->mechanics().julianDate() - opened) * 86400, 0, 1);
    EXPECT_TRUE(bar().isShown());

    // Now, then Set Time: the present.
    bar().editTimeButtonTapped();
    editor = bar().timeDateEditor();
    editor->dateTimePickerController()->nowBtn()->click();
    editor->doneButton()->click();
    EXPECT_NEAR((chart()->mechanics().julianDate() - CurrentJulianDate()) * 86400, 0, 60);

    // Cancel leaves the date alone.
    controller->setJulianDate(kJ2025);
    bar().editTimeButtonTapped();
    editor = bar().timeDateEditor();
    editor->dateTimePickerController()->nowBtn()->click();
    editor->cancelButton()->click();
    EXPECT_EQ(chart()->mechanics().julianDate(), kJ2025);
}

}  // namespace
}  // namespace chartscreen

namespace chartscreen {
namespace {

// The date field takes the keyboard as the editor opens: the first digits typed replace the
// year, the first part of the field.
TEST_F(TimeFlowTest, TheDateFieldTakesTheFirstDigitsTyped)
{
    showAt(900, 600);
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    controller->setJulianDate(kJ2025);
    bar().editTimeButtonTapped();
    app::TimeDateEditViewController* editor = bar().timeDateEditor();
    ASSERT_NE(editor, nullptr);
    kit::KVDatePicker* field = editor->dateTimePickerController()->datePicker();
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->currentSection(), QDateTimeEdit::YearSection);
    QTest::keyClicks(field, "2031");
    EXPECT_EQ(field->dateTime().date().year(), 2031);
    editor->cancelButton()->click();
}

}  // namespace
}  // namespace chartscreen
