// The date and time pickers and the date-and-time page: a site's clock across daylight-saving
// switches against the IANA time-zone database, the wheel re-fixing its offset, the page's fields
// (era, AM/PM, carries), the repeating step buttons on the virtual clock, event jumps, the
// time-zone list, and pictures of the bar, the panel and the pickers by day and in night vision.
#include "Calendars.h"
#include "ChartScreenFixture.h"
#include "ChartScreenToolbar.h"
#include "KVAlertController.h"
#include "KVButton.h"
#include "KVDatePicker.h"
#include "KVSwitch.h"
#include "LocationDatabase.h"
#include "Settings.h"
#include "TimeDateEditViewController.h"
#include "TimeDatePickerViewController.h"
#include "TimeFlowView.h"
#include "TimeViewController.h"
#include "TimeZonePickerViewController.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimeZone>
#include <QToolButton>

#include <cmath>
#include <utility>

#include <erfa.h>

namespace chartscreen {
namespace {

using app::TimeViewController;

double JulianDateOf(const QDateTime& utc) { return double(utc.toMSecsSinceEpoch()) / 86400000.0 + 2440587.5; }

class TimePickersTest : public ChartScreenFixture {
protected:
    void SetUp() override
    {
        ChartScreenFixture::SetUp();
        if (!window) return;
        if (GetCityCount() == 0) InitLocationDatabase(false);
        chart()->editableMechanics().setCalendar(kCalendarMixed);
        chart()->editableMechanics().setAutoDST(true);
    }
    // Closes the alerts on screen and returns the text of the last one shown.
    static QString takeAlert()
    {
        fnd::RunLoop::main().runFor(0.05);
        QString text;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* alert = dynamic_cast<kit::KVAlertController*>(w); alert && alert->isVisible()) {
                text = alert->text() + " / " + alert->informativeText();
                alert->close();
            }
        return text;
    }
    // The chart at a place (degrees) and standard zone (hours), without daylight saving.
    void placeChart(double lonDegrees, double latDegrees, double zoneHours, bool autoDST = false)
    {
        chart()->setLocation(lonDegrees * kDegree, latDegrees * kDegree, 0);
        chart()->editableMechanics().setAutoDST(autoDST);
        controller->setTimeZone(zoneHours);
    }
};

// A site's clock one minute either side of every switch of 2025, against the IANA database.
TEST_F(TimePickersTest, SiteOffsetFollowsTheTimeZoneDatabaseAcrossDaylightSavingSwitches)
{
    const struct {
        const char* zone;
        app::PickerSite site;
    } sites[] = {
        {"Europe/Berlin", {"Berlin", 13.405, 52.52, 34, 1}},
        {"America/New_York", {"New York", -74.006, 40.713, 10, -5}},
        {"Australia/Sydney", {"Sydney", 151.21, -33.87, 3, 10}},
        {"America/Phoenix", {"Phoenix", -112.07, 33.45, 331, -7}},
    };
    const QDateTime start(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC), end(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    for (const auto& s : sites) {
        SCOPED_TRACE(s.zone);
        const QTimeZone zone(s.zone);
        ASSERT_TRUE(zone.isValid());
        const QTimeZone::OffsetDataList switches = zone.transitions(start, end);
        EXPECT_EQ(switches.size(), std::string(s.zone) == "America/Phoenix" ? 0 : 2);
        std::vector<QDateTime> instants = {QDateTime(QDate(2025, 1, 15), QTime(12, 0), Qt::UTC),
                                           QDateTime(QDate(2025, 7, 15), QTime(12, 0), Qt::UTC)};
        for (const QTimeZone::OffsetData& t : switches) {
            instants.push_back(t.atUtc.addSecs(-60));
            instants.push_back(t.atUtc.addSecs(60));
        }
        for (const QDateTime& at : instants) {
            EXPECT_EQ(app::TimeDatePickerViewController::siteOffsetSeconds(s.site, JulianDateOf(at)),
                      zone.offsetFromUtc(at))
                << at.toString(Qt::ISODate).toStdString();
            // With the chart's automatic daylight saving off the site keeps its standard zone.
            EXPECT_EQ(app::TimeDatePickerViewController::siteOffsetSeconds(s.site, JulianDateOf(at), false),
                      zone.standardTimeOffset(at))
                << at.toString(Qt::ISODate).toStdString();
        }
    }
    // A zone of a fraction of an hour gives the wheel that offset in seconds.
    EXPECT_EQ(app::TimeDatePickerViewController::siteOffsetSeconds({"Kolkata", 88.36, 22.57, 9, 5.5}, 2460676.5),
              19800);
}

// Scrolling the wheel past the spring switch keeps the instant and shows it at the new offset.
TEST_F(TimePickersTest, WheelTakesTheDaylightOffsetWhenScrolledPastTheSwitch)
{
    struct Recorder : app::TimeDatePickerDelegate {
        double picked = 0, changed = 0;
        int dismissed = 0;
        void timeDatePicked(double jd) override { picked = jd; }
        void timeDateChanged(double jd) override { changed = jd; }
        void pickerDismissed() override { ++dismissed; }
    } recorder;
    app::TimeDatePickerViewController picker;
    picker.observingSite = app::PickerSite{"Berlin", 13.405, 52.52, 34, 1};
    picker.timeDatePickerDelegate = &recorder;
    picker.initialJD = JulianDateOf(QDateTime(QDate(2025, 3, 20), QTime(11, 0), Qt::UTC));
    picker.show();  // a presented picker sets itself up
    EXPECT_EQ(picker.wheelOffsetSeconds(), 3600);
    EXPECT_EQ(picker.datePicker()->dateTime().time(), QTime(12, 0));

    picker.datePicker()->setDateTime(QDateTime(QDate(2025, 3, 31), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(picker.wheelOffsetSeconds(), 7200);
    EXPECT_EQ(picker.datePicker()->dateTime().time(), QTime(13, 0));
    EXPECT_DOUBLE_EQ(recorder.changed, JulianDateOf(QDateTime(QDate(2025, 3, 31), QTime(11, 0), Qt::UTC)));

    picker.hide();
    EXPECT_DOUBLE_EQ(recorder.picked, recorder.changed);
    EXPECT_EQ(recorder.dismissed, 1);

    app::TimeDatePickerViewController dateOnly;
    dateOnly.dateOnly = true;
    dateOnly.minimumJD = 2460676.5;
    dateOnly.updateDateTimeUI();
    EXPECT_TRUE(dateOnly.nowBtn()->isHidden());
    EXPECT_EQ(dateOnly.datePicker()->minimumDate(), QDate(2025, 1, 1));

    dateOnly.setWindowTitle("Start");
    dateOnly.setErrorTitle("Too early");
    dateOnly.setErrorTitle("Still too early");
    dateOnly.clearErrorTitle();
    EXPECT_EQ(dateOnly.windowTitle(), "Start");
}

TEST_F(TimePickersTest, FieldsShowErasAndTwelveHourClock)
{
    placeChart(0, 0, 0);
    const struct {
        int year, month, day, hour, minute, second;  // astronomical year, 24-hour clock
        TimeViewController::Fields shown;
    } cases[] = {
        {-99, 6, 15, 0, 30, 5, {100, 6, 15, 12, 30, 5, true, false}},  // 100 BCE, 12 AM
        {0, 1, 1, 12, 0, 0, {1, 1, 1, 12, 0, 0, true, true}},  // 1 BCE, 12 PM
        {2025, 3, 9, 23, 59, 59, {2025, 3, 9, 11, 59, 59, false, true}},
        {1582, 10, 15, 13, 5, 0, {1582, 10, 15, 1, 5, 0, false, true}},  // first Gregorian day
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        const double jd = CalendarToJulianDate(c.year, c.month, c.day, c.hour, c.minute, c.second, kCalendarMixed, 0);
        controller->setJulianDate(jd);
        EXPECT_EQ(TimeViewController::FieldsForChart(*chart()), c.shown);
        EXPECT_NEAR(TimeViewController::JulianDateForFields(*chart(), c.shown), jd, 1e-8);
    }
    // Seconds that round to 60 carry into the next minute.
    controller->setJulianDate(CalendarToJulianDate(2025, 1, 1, 10, 14, 59.7, kCalendarMixed, 0));
    EXPECT_EQ(TimeViewController::FieldsForChart(*chart()), (TimeViewController::Fields{2025, 1, 1, 10, 15, 0}));
    // Out-of-range values carry over: day 32 is the next month's first, minute 60 the next hour.
    EXPECT_NEAR(TimeViewController::JulianDateForFields(*chart(), {2025, 1, 32, 10, 60, 0}),
                CalendarToJulianDate(2025, 2, 1, 11, 0, 0, kCalendarMixed, 0), 1e-8);
    // In daylight saving the fields are an hour ahead of the zone.
    placeChart(13.405, 52.52, 1, true);
    const double summer = CalendarToJulianDate(2025, 7, 1, 10, 0, 0, kCalendarMixed, 0);
    controller->setJulianDate(summer);
    EXPECT_EQ(TimeViewController::FieldsForChart(*chart()).hour, 12);
    EXPECT_TRUE(TimeViewController::FieldsForChart(*chart()).pm);
}

TEST_F(TimePickersTest, PageEditsEraHourStepsAndJulianDate)
{
    placeChart(0, 0, 0);
    controller->setJulianDate(CalendarToJulianDate(-99, 6, 15, 12, 0, 0, kCalendarMixed, 0));
    TimeViewController page(controller.get());
    page.show();
    EXPECT_EQ(page.page(), 1);  // a date before 1 AD opens the fields
    EXPECT_EQ(page.field(TimeViewController::kYear)->text(), "100");
    EXPECT_TRUE(page.adBCButton()->isSelected());
    page.adBCButton()->click();  // era off: 100 AD
    EXPECT_EQ(chart()->mechanics().year(), 100);
    EXPECT_FALSE(page.adBCButton()->isSelected());

    // 12 AM is midnight; stepping the hour down from it gives 11 PM of the day before.
    controller->setJulianDate(CalendarToJulianDate(2025, 1, 1, 0, 0, 0, kCalendarMixed, 0));
    page.updateAdvancedFields();
    EXPECT_EQ(page.field(TimeViewController::kHour)->text(), "12");
    EXPECT_FALSE(page.amPMButton()->isSelected());
    page.unitUpDownTouchDown(TimeViewController::kHour, -1);
    page.unitUpDownTouchUp();
    EXPECT_EQ(int(chart()->mechanics().day()), 31);
    EXPECT_EQ(chart()->mechanics().hour(), 23);
    EXPECT_EQ(page.field(TimeViewController::kHour)->text(), "11");
    EXPECT_TRUE(page.amPMButton()->isSelected());

    // Holding minute-up for 1.2 s steps at 0, 0.5, 0.75 and 1.0 s; nothing after the release.
    const double held = chart()->mechanics().julianDate();
    page.unitUpDownTouchDown(TimeViewController::kMinute, 1);
    fnd::RunLoop::main().runFor(1.2);
    page.unitUpDownTouchUp();
    fnd::RunLoop::main().runFor(1);
    EXPECT_NEAR((chart()->mechanics().julianDate() - held) * 1440, 4, 1e-6);

    // A typed Julian date takes effect when editing ends; real time goes off with any edit.
    controller->settings()->setRealTime(true);
    page.realTimeSwitch()->setOn(true);
    page.textFieldDidBeginEditing(page.julianDateTF());
    EXPECT_FALSE(controller->realTime());
    page.julianDateTF()->setText("2451545");
    page.julianDateTF()->editingFinished();
    EXPECT_DOUBLE_EQ(chart()->mechanics().julianDate(), 2451545.0);
    EXPECT_FALSE(controller->realTime());
    // Text that is not a number reads as 0.
    page.field(TimeViewController::kSecond)->setText("x");
    EXPECT_EQ(page.fieldsFromUI().second, 0);
}

// Years before 1752 are enterable: the pickers take every year from 100 (Qt's floor) on, and the
// Date & Time page's second segment, Advanced, opens the numeric fields with the era for any
// year the engine takes.
TEST_F(TimePickersTest, EarlyYearsAreEnterableInThePickersAndTheAdvancedFields)
{
    placeChart(0, 0, 0);
    controller->setJulianDate(CalendarToJulianDate(2025, 1, 15, 12, 0, 0, kCalendarMixed, 0));
    TimeViewController page(controller.get());
    page.show();
    EXPECT_EQ(page.timeDatePicker()->minimumDate(), QDate(100, 1, 1));
    page.timeDatePicker()->setDate(QDate(1600, 6, 1));
    EXPECT_EQ(page.timeDatePicker()->date().year(), 1600);
    EXPECT_EQ(chart()->mechanics().year(), 1600);
    app::TimeDatePickerViewController picker;
    EXPECT_EQ(picker.datePicker()->minimumDate(), QDate(100, 1, 1));
    picker.datePicker()->setDate(QDate(1066, 10, 14));
    EXPECT_EQ(picker.datePicker()->date().year(), 1066);

    // Advanced, without an event pressed first: 44 BCE typed in the year field.
    ASSERT_EQ(page.timeDateControl()->numberOfSegments(), 2);
    page.timeDateControl()->segmentAt(1)->click();
    EXPECT_EQ(page.page(), 1);
    EXPECT_TRUE(page.field(TimeViewController::kYear)->isVisible());
    EXPECT_TRUE(page.adBCButton()->isVisible());
    page.field(TimeViewController::kYear)->setText("44");
    page.field(TimeViewController::kYear)->editingFinished();
    if (!page.adBCButton()->isSelected()) page.adBCButton()->click();
    EXPECT_EQ(chart()->mechanics().year(), -43) << "44 BCE is the astronomical year -43";
    page.timeDateControl()->segmentAt(0)->click();
    EXPECT_EQ(page.page(), 0);
}

// The pickers show and take the chart's calendar: Julian before the Gregorian reform (Julian
// 4 October 1582 is followed by Gregorian 15 October), Gregorian after. Julian dates at 0h UT
// from the published Julian-day tables; the Gregorian ones from ERFA's eraCal2jd, whose proleptic
// Gregorian reading of the Julian days (eraJd2cal) the pickers must not show.
TEST_F(TimePickersTest, PickersShowAndTakeTheChartsJulianCalendarBeforeTheReform)
{
    placeChart(0, 0, 0);
    const auto gregorian = [](int year, int month, int day) {
        double zero = 0, mjd = 0;
        EXPECT_EQ(eraCal2jd(year, month, day, &zero, &mjd), 0);
        return zero + mjd;
    };
    const struct {
        const char* date;  // as the pickers show it
        int year, month, day;
        double julianDay;  // at 0h UT
        const char* proleptic;  // the same day in the proleptic Gregorian calendar
    } cases[] = {
        {"1000-01-01", 1000, 1, 1, 2086307.5, "1000-01-06"},
        {"1582-10-04", 1582, 10, 4, 2299159.5, "1582-10-14"},
        {"1582-10-15", 1582, 10, 15, gregorian(1582, 10, 15), "1582-10-15"},
        {"2000-01-01", 2000, 1, 1, gregorian(2000, 1, 1), "2000-01-01"},
    };
    TimeViewController page(controller.get());
    page.show();
    app::TimeDatePickerViewController edit;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        int year = 0, month = 0, day = 0;
        double fraction = 0;
        ASSERT_EQ(eraJd2cal(c.julianDay, 0.5, &year, &month, &day, &fraction), 0);
        EXPECT_EQ(QDate(year, month, day).toString("yyyy-MM-dd").toStdString(), c.proleptic);
        const double noon = c.julianDay + 0.5;

        // From the chart to the pickers.
        controller->setJulianDate(noon);
        page.setPickerFromChart();
        EXPECT_TRUE(page.timeDatePicker()->text().startsWith(c.date)) << page.timeDatePicker()->text().toStdString();
        edit.setWheelJulianDate(noon);
        EXPECT_TRUE(edit.datePicker()->text().startsWith(c.date)) << edit.datePicker()->text().toStdString();
        EXPECT_EQ(kit::KVDatePicker::chartDate(c.year, c.month, c.day).toJulianDay(), qint64(noon));

        // From the pickers to the chart: the date typed as shown, from a picker showing a date
        // of the other calendar.
        const auto type = [&](kit::KVDatePicker* picker) {
            QLineEdit* line = picker->findChild<QLineEdit*>();
            ASSERT_NE(line, nullptr);
            line->setText(QString(c.date) + "  12:00");
            picker->interpretText();
        };
        const double other = c.julianDay < 2299160.5 ? 2451545.0 : 2086307.5;
        controller->setJulianDate(other);
        page.setPickerFromChart();
        type(page.timeDatePicker());
        EXPECT_NEAR(chart()->mechanics().julianDate(), noon, 1e-6);
        edit.setWheelJulianDate(other);
        type(edit.datePicker());
        EXPECT_NEAR(edit.wheelJulianDate(), noon, 1e-6);
    }

    // A day's step crosses the reform as the chart does: 15 October back to 4 October and on again.
    edit.setWheelJulianDate(gregorian(1582, 10, 15) + 0.5);
    edit.datePicker()->setCurrentSection(QDateTimeEdit::DaySection);
    edit.datePicker()->stepBy(-1);
    EXPECT_TRUE(edit.datePicker()->text().startsWith("1582-10-04")) << edit.datePicker()->text().toStdString();
    EXPECT_NEAR(edit.wheelJulianDate(), 2299159.5 + 0.5, 1e-6);
    edit.datePicker()->stepBy(1);
    EXPECT_TRUE(edit.datePicker()->text().startsWith("1582-10-15")) << edit.datePicker()->text().toStdString();
    // A year's step keeps the day's number across the reform: Julian 1 June 1582, then Gregorian
    // 1 June 1583.
    edit.setWheelJulianDate(kit::KVDatePicker::chartDate(1582, 6, 1).toJulianDay());
    edit.datePicker()->setCurrentSection(QDateTimeEdit::YearSection);
    edit.datePicker()->stepBy(1);
    EXPECT_TRUE(edit.datePicker()->text().startsWith("1583-06-01")) << edit.datePicker()->text().toStdString();
    EXPECT_NEAR(edit.wheelJulianDate(), gregorian(1583, 6, 1) + 0.5, 1e-6);

    // 44 BCE, 15 March (Julian), before the pickers' first year: the calendar's own day, and the
    // Advanced fields' date on the chart.
    EXPECT_EQ(kit::KVDatePicker::chartDate(-44, 3, 15).toJulianDay(), 1705426);
    page.timeDateControl()->segmentAt(1)->click();
    for (const auto& [field, text] : {std::pair{TimeViewController::kYear, "44"},
                                      {TimeViewController::kMonth, "3"},
                                      {TimeViewController::kDay, "15"},
                                      {TimeViewController::kHour, "12"},
                                      {TimeViewController::kMinute, "0"}}) {
        page.field(field)->setText(text);
        page.field(field)->editingFinished();
    }
    if (!page.adBCButton()->isSelected()) page.adBCButton()->click();
    EXPECT_NEAR(chart()->mechanics().julianDate(), 1705425.5 + 0.5, 1e-6);
}

TEST_F(TimePickersTest, EventJumpsCutToTheMinuteAndReportEventsThatDoNotOccur)
{
    // Longyearbyen at midsummer: the Sun never sets.
    placeChart(15.63, 78.22, 1);
    controller->setJulianDate(CalendarToJulianDate(2025, 6, 21, 12, 0, 0, kCalendarMixed, 1.0 / 24));
    const double before = chart()->mechanics().julianDate();
    TimeViewController page(controller.get());
    page.eventTouched(TimeViewController::kSunset);
    EXPECT_TRUE(takeAlert().contains("Event Does Not Occur"));
    EXPECT_EQ(chart()->mechanics().julianDate(), before);
    EXPECT_EQ(page.page(), 1);

    // Paris: the Moon rises that local day; the chart goes to the rise with seconds 0.
    placeChart(2.35, 48.85, 1);
    controller->setJulianDate(CalendarToJulianDate(2025, 1, 15, 12, 0, 0, kCalendarMixed, 1.0 / 24));
    page.eventTouched(TimeViewController::kMoonrise);
    EXPECT_EQ(takeAlert(), "");
    EXPECT_EQ(int(chart()->mechanics().day()), 15);
    // On the minute (a few microseconds short of it reads as second 59.99...).
    EXPECT_NEAR(std::remainder(chart()->mechanics().second(), 60.0), 0, 1e-3);
    // And sunrise: the Sun rises in the morning, local time.
    page.eventTouched(TimeViewController::kSunrise);
    EXPECT_EQ(int(chart()->mechanics().day()), 15);
    EXPECT_GE(chart()->mechanics().hour(), 7);
    EXPECT_LE(chart()->mechanics().hour(), 9);
    EXPECT_FALSE(controller->realTime());
    // Now returns to real time: the switch and the chart follow the clock from the present on.
    page.eventTouched(TimeViewController::kNowEvent);
    EXPECT_TRUE(controller->realTime());
    EXPECT_TRUE(page.realTimeSwitch()->isOn());
    EXPECT_NEAR(chart()->mechanics().julianDate(), CurrentJulianDate(), 2.0 / 1440);
}

TEST_F(TimePickersTest, ZoneListIsSearchableAndDoneReturnsTheSelectedZone)
{
    app::TimeZonePickerViewController picker;
    QByteArray picked;
    picker.timeZonePicked = [&](const QByteArray& id) { picked = id; };
    picker.searchField()->setText("berlin");
    const QStringList rows = picker.visibleRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.front().endsWith("(Europe/Berlin)")) << rows.front().toStdString();
    // Done without a selection only closes.
    picker.doneTouched();
    EXPECT_TRUE(picked.isEmpty());
    ASSERT_TRUE(picker.selectRow(rows.front()));
    picker.doneTouched();
    EXPECT_EQ(picked, "Europe/Berlin");

    // The page offers it: a chosen zone becomes the chart's standard zone.
    TimeViewController page(controller.get());
    page.showTimeZonePicker();
    page.timeZonePicker()->searchField()->setText("Kolkata");
    page.timeZonePicker()->selectRow(page.timeZonePicker()->visibleRows().value(0));
    page.timeZonePicker()->doneTouched();
    EXPECT_DOUBLE_EQ(chart()->mechanics().timeZone() * 24, 5.5);
}

// Pictures for review: the bar with its units panel, the date editor, both pages of the
// date-and-time page and the zone list, by day and in night vision.
TEST_F(TimePickersTest, PicturesOfTheBarPanelAndPickers)
{
    const std::string folder = ZENITHARA_BINARY_DIR "/pictures/time-flow/";
    QDir().mkpath(QString::fromStdString(folder));
    placeChart(2.35, 48.85, 1, true);
    controller->setJulianDate(CalendarToJulianDate(2025, 8, 12, 21, 30, 0, kCalendarMixed, 1.0 / 24));
    chartWidget->setStyleSheet("background: #0a0f24;");
    for (int night = 0; night < 2; night++) {
        kit::AppTheme::setAppTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        screen->adjustColorScheme();
        const std::string suffix = night ? "-night.png" : "-day.png";
        showAt(900, 600);
        app::TimeFlowView& bar = *screen->timeFlowView();
        bar.showTimeFlow(true);
        bar.showTimeFlowUnitsView();
        fnd::RunLoop::main().runFor(0.6);
        QApplication::processEvents();
        const QImage withPanel = screen->grab().toImage();
        EXPECT_TRUE(withPanel.save(QString::fromStdString(folder + "bar-and-units" + suffix)));
        // Above the toolbar the bar is drawn: its pixels are not the chart's background.
        const QPoint inBar = bar.geometry().center();
        EXPECT_NE(withPanel.pixelColor(inBar), QColor("#0a0f24"));

        bar.hideTimeFlowUnitsView();
        bar.editTimeButtonTapped();
        fnd::RunLoop::main().runFor(0.6);
        QApplication::processEvents();
        EXPECT_TRUE(screen->grab().toImage().save(QString::fromStdString(folder + "date-editor" + suffix)));
        bar.dismissTimeDateEdit();

        TimeViewController page(controller.get());
        page.show();
        QApplication::processEvents();
        EXPECT_TRUE(page.grab().toImage().save(QString::fromStdString(folder + "time-page" + suffix)));
        page.segControlChanged(1);
        QApplication::processEvents();
        EXPECT_TRUE(page.grab().toImage().save(QString::fromStdString(folder + "time-page-fields" + suffix)));
        page.showTimeZonePicker();
        page.timeZonePicker()->searchField()->setText("Europe/");
        QApplication::processEvents();
        EXPECT_TRUE(page.timeZonePicker()->grab().toImage().save(QString::fromStdString(folder + "zones" + suffix)));
    }
}

}  // namespace
}  // namespace chartscreen
