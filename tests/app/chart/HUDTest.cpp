// The read-outs over the chart: the field-of-view text around the degree boundary, the short
// form's rule, the centre in each coordinate system (short and full forms), refraction in the
// horizon read-out against the published refraction at the horizon, and the hooks that keep the
// labels current as the controller's display operations change the chart.
#include "AngleFormats.h"
#include "ChartScreenFixture.h"
#include "HUDFormats.h"
#include "Settings.h"
#include "StatusBar.h"

#include <QLabel>
#include <QPainter>

#include <iterator>

namespace {

using chartscreen::ChartScreenFixture;
using chartscreen::kDegree;

TEST(HUDFormats, FieldOfViewSwitchesToArcminutesBelowOneDegree)
{
    const struct {
        float w, h;
        const char* text;
    } cases[] = {
        {0.99f, 0.5f, "59.4' x 30.0'"},
        {1.0f, 0.5f, " 1.0° x  0.5°"},
        {0.5f, 1.0f, " 0.5° x  1.0°"},
        {120.0f, 90.0f, "120.0° x 90.0°"},
    };
    for (const auto& c : cases) EXPECT_EQ(app::FieldOfViewText(c.w, c.h).toStdString(), c.text) << c.w << " x " << c.h;
}

TEST(HUDFormats, ShortFormRule)
{
    const double arcminute = 1.0 / 60;
    EXPECT_TRUE(app::UseShortHUDForm(arcminute * 1.01, false, false));  // zoomed out
    EXPECT_FALSE(app::UseShortHUDForm(arcminute * 0.5, false, true));  // zoomed in, wide window
    EXPECT_TRUE(app::UseShortHUDForm(arcminute * 0.5, true, true));  // narrow and upright
    EXPECT_FALSE(app::UseShortHUDForm(arcminute * 0.5, true, false));  // narrow lying
}

TEST_F(ChartScreenFixture, CentreReadOutInEachSystem)
{
    // RA 4h (60 degrees), Dec +20 degrees; the chart's own RA format prints seconds.
    chart()->editableMechanics().setRADecFormat(kAngleSexagesimal);
    controller->setDisplayCenterLon_lat_coordinateSystem(60 * kDegree, 20 * kDegree, 1);
    EXPECT_EQ(app::CenterCoordsText(*chart(), true).toStdString(), "RA 04h 00.0m Dec +20° 00'");
    EXPECT_EQ(app::CenterCoordsText(*chart(), false).toStdString().substr(0, 17), "RA 04h 00m 00.00s");

    chart()->setDisplayCoordSystem(3);
    EXPECT_EQ(app::CenterCoordsText(*chart(), true).left(13).toStdString(), "Ecliptic Lon ");
    chart()->setDisplayCoordSystem(4);
    EXPECT_EQ(app::CenterCoordsText(*chart(), true).left(13).toStdString(), "Galactic Lon ");
}

TEST_F(ChartScreenFixture, HorizonReadOutIncludesRefractionOnlyWhenItIsOn)
{
    // Looking east at the geometric horizon: refraction at the horizon for 1010 mbar and 10 °C
    // is close to 29 arcminutes (Saemundsson's formula), so the read-out reads +0.5°.
    controller->setDisplayCenterLon_lat_coordinateSystem(90 * kDegree, 0.0, 2);
    chart()->editableMechanics().setRefractionOn(true);
    EXPECT_EQ(app::CenterCoordsText(*chart(), true).toStdString(), "E 90.0° Alt +0.5°");
    chart()->editableMechanics().setRefractionOn(false);
    EXPECT_EQ(app::CenterCoordsText(*chart(), true).toStdString(), "E 90.0° Alt +0.0°");
}

TEST_F(ChartScreenFixture, DisplayOperationsKeepTheLabelsCurrent)
{
    showAt(900, 600);
    controller->setDisplayFOV(0.5);
    EXPECT_TRUE(screen->fovLabel()->text().endsWith("'")) << screen->fovLabel()->text().toStdString();
    controller->setDisplayFOV(40);
    EXPECT_TRUE(screen->fovLabel()->text().endsWith("°"));
    controller->setDisplayCenterLon_lat_coordinateSystem(60 * kDegree, 20 * kDegree, 1);
    EXPECT_TRUE(screen->centerCoordsLabel()->text().startsWith("RA 04h"))
        << screen->centerCoordsLabel()->text().toStdString();
    // The setting's faded HUD stays on screen, nearly transparent.
    controller->showHUDIndicator(false);
    EXPECT_TRUE(screen->onScreenStatusBar()->isVisible());
    EXPECT_TRUE(screen->centerCoordsLabel()->styleSheet().contains("0.02"));
    // Time zones cross in hours; the chart keeps days.
    controller->setTimeZone(-5);
    EXPECT_DOUBLE_EQ(chart()->mechanics().timeZone(), -5.0 / 24);
}

TEST_F(ChartScreenFixture, ZoomButtonsFollowTheirDefaultAndLiveAdjust)
{
    showAt(900, 600);
    // Absent at first launch: written as off, and the buttons hide.
    EXPECT_FALSE(fnd::UserDefaults::standard().objectForKey("DisplayZoomButtons").is_null());
    EXPECT_FALSE(screen->zoomInButton()->isVisible());
    fnd::UserDefaults::standard().setBool("DisplayZoomButtons", true);
    screen->layoutForCurrentOrientation();
    EXPECT_TRUE(screen->zoomInButton()->isVisible());
    controller->setDoingLiveAdjust(true);
    EXPECT_FALSE(screen->zoomInButton()->isVisible());
    EXPECT_FALSE(screen->onScreenStatusBar()->isVisible());
    controller->setDoingLiveAdjust(false);
    EXPECT_TRUE(screen->zoomInButton()->isVisible());
    EXPECT_TRUE(screen->onScreenStatusBar()->isVisible());
}

// Each read-out follows its state at once: the field from the first frame (the viewport takes the
// window's shape when the chart draws), the centre of a followed body once a new time has moved
// it, the appearance settings' switches as they change, and the HUD's switch from the start.
TEST_F(ChartScreenFixture, ReadOutsFollowTheirStateAtOnce)
{
    // A fresh document leaves "Show Coordinates & FOV" off: the read-out starts faded.
    EXPECT_FALSE(controller->settings()->showHUDAlways);
    EXPECT_TRUE(screen->centerCoordsLabel()->styleSheet().contains("0.02"));
    showAt(900, 600);
    view->drawImmediately(true);
    ASSERT_NE(chart()->mechanics().getFieldWidth(), chart()->mechanics().getFieldHeight()) << "a 400 x 300 surface";
    EXPECT_EQ(screen->fovLabel()->text(), app::FieldOfViewText(float(chart()->mechanics().getFieldWidth() / kDegree),
                                                               float(chart()->mechanics().getFieldHeight() / kDegree)));

    // Mars followed in the horizon system; three hours later it stands elsewhere in the sky.
    const SkyObjectID mars = sky.bodyID(4);
    chart()->setSelectedObject(&mars);
    controller->updateSelectedObject();
    chart()->setDisplayCoordSystem(2);
    chart()->setSelectedObjectLocked(true);
    view->drawImmediately(true);
    const QString before = screen->centerCoordsLabel()->text();
    controller->setJulianDate(chart()->mechanics().julianDate() + 0.125);
    view->drawImmediately(true);
    const QString after = screen->centerCoordsLabel()->text();
    EXPECT_NE(after, before);
    EXPECT_TRUE(after == app::CenterCoordsText(*chart(), true) || after == app::CenterCoordsText(*chart(), false))
        << after.toStdString() << " / " << app::CenterCoordsText(*chart(), true).toStdString();

    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    defaults.setBool("DisplayZoomButtons", false);
    EXPECT_FALSE(screen->zoomInButton()->isVisible());
    defaults.setBool("DisplayZoomButtons", true);
    EXPECT_TRUE(screen->zoomInButton()->isVisible());
    defaults.setBool("DisplayLocationAndDate", true);
    EXPECT_TRUE(screen->locationLabel()->isVisible());
    defaults.setBool("DisplayLocationAndDate", false);
    EXPECT_FALSE(screen->locationLabel()->isVisible());
}

// The place read-out: a longitude west of Greenwich reads west, not as 359 degrees; a place named
// by its coordinates (as a command line's place is) shows them once.
TEST_F(ChartScreenFixture, PlaceReadOutSaysEastOrWestAndNamesCoordinatesOnce)
{
    chart()->setLocation(-0.1278 * kDegree, 51.5074 * kDegree, 0);
    const std::string london = app::LocationText(*chart(), "London", true).toStdString();
    EXPECT_EQ(london.find("359"), std::string::npos) << london;
    EXPECT_NE(london.find("000"), std::string::npos) << london;
    EXPECT_EQ(london.back(), 'W') << london;
    chart()->setLocation(2.35 * kDegree, 48.85 * kDegree, 0);
    EXPECT_EQ(app::LocationText(*chart(), "48.85° N, 2.35° E", true).toStdString(), "48.85° N, 2.35° E");
    EXPECT_EQ(app::LocationText(*chart(), "Paris", true).toStdString().back(), 'E');
}

}  // namespace

// The read-out's bar keeps its rounded shape between paints: at every size and colour the bar
// takes (a longer read-out, a faded read-out, night vision), what it paints over the chart is, to
// the byte, the shape filled there directly. The chart under it is a pattern of colours.
TEST_F(ChartScreenFixture, TheReadOutsBarKeepsItsShapeAsFilledInPlace)
{
    showAt(900, 600);
    app::StatusBar* bar = screen->onScreenStatusBar();
    const QColor colours[] = {QColor(40, 40, 40, 200), QColor(90, 0, 0, 5), QColor(0, 0, 0, 255)};
    const QSize sizes[] = {{300, 32}, {361, 32}, {361, 32}, {240, 30}};
    for (size_t i = 0; i < std::size(sizes); i++) {
        const QColor colour = colours[i % std::size(colours)];
        bar->setBackgroundColor(colour);
        bar->resize(sizes[i]);
        // Painted twice: the second paint draws the kept shape.
        for (int paint = 0; paint < 2; paint++) {
            QImage shown(bar->size(), QImage::Format_RGB32);
            for (int y = 0; y < shown.height(); y++)
                for (int x = 0; x < shown.width(); x++) shown.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, 90));
            QImage filled = shown.copy();
            bar->render(&shown, {}, {}, {});
            QPainter p(&filled);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawRoundedRect(QRectF(bar->rect()), bar->height() / 2.0, bar->height() / 2.0);
            p.end();
            EXPECT_EQ(shown, filled) << "size " << i << ", paint " << paint;
        }
    }
}
