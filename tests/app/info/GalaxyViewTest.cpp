// The Milky Way views: the two maps' first field and layout, where an object lands on each map
// (against ERFA's galactic coordinates), picking a listed object with a click, the automatic zoom,
// the display switches, and pictures by day and in night vision (test-output/info).
#include "InfoTestFixture.h"

#include "GalaxyPictures.h"
#include "GalaxyView.h"
#include "GalaxyViewViewController.h"
#include "InfoScreens.h"
#include "NightVisionPicture.h"
#include "ObservingList.h"
#include "ResolvedSkyObject.h"
#include "ScreenPicture.h"
#include "UserProfile.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QStandardPaths>
#include <QToolButton>
#include <QWheelEvent>

#include <erfa.h>
#include <erfam.h>

#include <cmath>

using info::GalaxyView;
using info::GalaxyViewViewController;
using infotest::InfoScreenTest;
using infotest::Sky;

namespace {

class GalaxyViews : public InfoScreenTest {
protected:
    void SetUp() override
    {
        InfoScreenTest::SetUp();
        if (IsSkipped()) return;
        useObservingRecords();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        if (controller) controller->highlightList({});
        InfoScreenTest::TearDown();
    }
    GalaxyViewViewController* open(bool list, QSize size = {400, 800})
    {
        GalaxyViewViewController* screen = info::ShowGalaxyView(context(), nullptr, list);
        screen->window()->resize(size.width(), size.height() + 40);
        QApplication::processEvents();
        return screen;
    }
    // Light years from the Sun, from the catalogue's distance and the published place (J2000)
    // turned galactic by ERFA.
    static void expectedPlace(double raHours, double decDegrees, double parsecs, double* x, double* yFace,
                              double* yEdge)
    {
        double l = 0, b = 0;
        eraIcrs2g(raHours * 15 * ERFA_DD2R, decDegrees * ERFA_DD2R, &l, &b);
        const double R = parsecs * GalaxyView::kLightYearsPerParsec;
        *x = R * std::cos(b) * std::cos(l);
        *yFace = -R * std::cos(b) * std::sin(l);
        *yEdge = -R * std::sin(b);
    }
    double distance(const SkyObjectID& id) const
    {
        ResolvedSkyObject object(chart()->mechanics().database(), &id);
        return object.get() ? object.get()->getDistance() : NAN;
    }
};

}  // namespace

TEST_F(GalaxyViews, FirstOpeningAndLayout)
{
    GalaxyViewViewController* screen = open(false);
    for (GalaxyView* map : {screen->faceOnGalaxyView(), screen->edgeOnGalaxyView()}) {
        EXPECT_EQ(map->fieldWidth(), 100000);
        EXPECT_EQ(map->galacticCenterOffsetX(), 0);
        EXPECT_EQ(map->galacticCenterOffsetY(), 0);
    }
    EXPECT_EQ(screen->titleView()->text(), "Field of view = 100,000 ly");

    // Taller than wide: stacked; wider than high: side by side, over the 44-point bar.
    screen->layoutForSize({390, 800});
    EXPECT_EQ(screen->faceOnGalaxyView()->geometry(), QRect(0, 0, 390, 377));
    EXPECT_EQ(screen->edgeOnGalaxyView()->geometry(), QRect(0, 378, 390, 377));
    screen->layoutForSize({800, 390});
    EXPECT_EQ(screen->faceOnGalaxyView()->height(), 345);
    EXPECT_NEAR(screen->faceOnGalaxyView()->width(), 399.5, 0.5);
    EXPECT_NEAR(screen->edgeOnGalaxyView()->x(), 400.5, 0.5);

    // Centred on the galaxy, the Sun lies 26000 ly to the left of the centre; centred on the
    // Sun, it is in the middle of both maps.
    GalaxyView* face = screen->faceOnGalaxyView();
    face->setGeometry(0, 0, 400, 300);
    screen->edgeOnGalaxyView()->setGeometry(0, 300, 400, 300);
    EXPECT_DOUBLE_EQ(face->lightYearsPerPixel(), 250);
    EXPECT_EQ(face->screenCoordsForLocationFromSun(0, 0), QPointF(200 - 104, 150));
    GalaxyView* edge = screen->edgeOnGalaxyView();
    face->centerOnSun();
    edge->centerOnSun();
    EXPECT_EQ(face->screenCoordsForLocationFromSun(0, 0), QPointF(200, 150));
    EXPECT_EQ(edge->screenCoordsForLocationFromSun(0, 0), QPointF(200, 150));
    // The screen centres the face-on map and gives the edge-on map the same offsets.
    screen->centerOnGalaxy();
    screen->centerOnSun();
    EXPECT_EQ(edge->galacticCenterOffsetX(), 26000);
    EXPECT_EQ(edge->galacticCenterOffsetY(), 0);
}

TEST_F(GalaxyViews, ObjectsLieAtTheirDistanceInTheirGalacticDirection)
{
    // Published J2000 places (SIMBAD): Deneb 20h 41m 25.9s +45° 16' 49"; Rigel 5h 14m 32.27s
    // -8° 12' 05.9".
    struct Case {
        const char* text;
        double raHours, decDegrees;
    };
    const Case cases[] = {{"Deneb", 20 + 41 / 60.0 + 25.9 / 3600, 45 + 16 / 60.0 + 49 / 3600.0},
                          {"Rigel", 5 + 14 / 60.0 + 32.27 / 3600, -(8 + 12 / 60.0 + 5.9 / 3600)}};
    GalaxyView face(*model), edge(*model);
    edge.setOrientation(GalaxyView::kEdgeOn);
    for (const Case& c : cases) {
        const SkyObjectID id = find(c.text);
        const double parsecs = distance(id);
        ASSERT_TRUE(std::isfinite(parsecs)) << c.text;
        double x = 0, yFace = 0, yEdge = 0, gotX = 0, gotY = 0;
        expectedPlace(c.raHours, c.decDegrees, parsecs, &x, &yFace, &yEdge);
        // Within 0.3 degrees of direction (the chart's frame is of its date).
        const double tolerance = parsecs * GalaxyView::kLightYearsPerParsec * 0.005;
        ASSERT_TRUE(face.mapPosition(id, &gotX, &gotY)) << c.text;
        EXPECT_NEAR(gotX, x, tolerance) << c.text;
        EXPECT_NEAR(gotY, yFace, tolerance) << c.text;
        ASSERT_TRUE(edge.mapPosition(id, &gotX, &gotY)) << c.text;
        EXPECT_NEAR(gotX, x, tolerance) << c.text;
        EXPECT_NEAR(gotY, yEdge, tolerance) << c.text;
    }
}

TEST_F(GalaxyViews, AStarAt1000ParsecsTowardsGalacticLongitude90)
{
    // The direction l = 90°, b = 0 in J2000 from ERFA, at 1000 pc: 3261.56 ly straight above the
    // Sun on the face-on map (the Sun's orbit runs that way), on the Sun's line on the edge-on map.
    double ra = 0, dec = 0;
    eraG2icrs(M_PI / 2, 0, &ra, &dec);
    const double direction[3] = {std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec)};
    GalaxyView face(*model), edge(*model);
    edge.setOrientation(GalaxyView::kEdgeOn);
    // 0.3 degrees of direction (the chart's frame is of its date) at 3261.56 ly.
    const double tolerance = 3261.56 * 0.005;
    double x = 0, y = 0;
    ASSERT_TRUE(face.mapPositionOfDirection(direction, 1000, &x, &y));
    EXPECT_NEAR(x, 0, tolerance);
    EXPECT_NEAR(y, -3261.56, tolerance);
    EXPECT_NEAR(std::hypot(x, y), 3261.56, 0.01) << "1000 pc in light years";
    for (GalaxyView* map : {&face, &edge}) {
        map->resize(400, 300);
        map->setFieldWidth(10000);  // 25 ly a point
        map->centerOnSun();
    }
    const QPointF faceOn = face.screenCoordsForLocationFromSun(x, y);
    EXPECT_NEAR(faceOn.x(), 200, 1);
    EXPECT_NEAR(faceOn.y(), 150 - 3261.56 / 25, 1) << "above the Sun";
    ASSERT_TRUE(edge.mapPositionOfDirection(direction, 1000, &x, &y));
    EXPECT_NEAR(x, 0, tolerance);
    EXPECT_NEAR(y, 0, tolerance);
    const QPointF edgeOn = edge.screenCoordsForLocationFromSun(x, y);
    EXPECT_NEAR(edgeOn.x(), 200, 1);
    EXPECT_NEAR(edgeOn.y(), 150, 1) << "on the Sun's line";
}

TEST_F(GalaxyViews, AClickNearAListedObjectSelectsIt)
{
    auto list = app::ObservingList::create();
    list->setTitle("Clusters");
    for (const char* text : {"Vega", "Deneb"}) {
        const SkyObjectID id = find(text);
        list->addSkyObjectID_saveImmediately(&id, false);
    }
    app::UserProfile::userProfile().collectionForKey("observingLists").push_back(list);
    controller->highlightList(list->listName());
    ASSERT_EQ(chart()->highlightedCount(), 2);
    const SkyObjectID vega = find("Vega"), deneb = find("Deneb");
    chart()->setSelectedObject(&vega);

    // 25 ly per point: Deneb stands well clear of the Sun and of Vega.
    GalaxyView map(*model);
    map.resize(400, 300);
    map.setFieldWidth(10000);
    map.setShowHighlightedList(true);
    double x = 0, y = 0;
    ASSERT_TRUE(map.mapPosition(deneb, &x, &y));
    const QPointF p = map.screenCoordsForLocationFromSun(x, y);
    map.tap(p + QPointF(11, 0));
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &vega));
    map.tap(p + QPointF(9, 0));
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &deneb));
    // Without the list shown a click selects nothing.
    chart()->setSelectedObject(&vega);
    map.setShowHighlightedList(false);
    map.tap(p);
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &vega));
    app::UserProfile::userProfile().collectionForKey("observingLists").clear();
}

TEST_F(GalaxyViews, AutomaticZoomFramesTheSelectedObject)
{
    // Deneb, 1400 ly away: from 500 ly across the maps open out until it lies inside their
    // central 80%; from 100000 ly they close in until it leaves the central 40% of one of them.
    const SkyObjectID deneb = find("Deneb");
    chart()->setSelectedObject(&deneb);
    for (const double start : {500.0, 100000.0}) {
        GalaxyViewViewController* screen = open(false);
        GalaxyView* face = screen->faceOnGalaxyView();
        GalaxyView* edge = screen->edgeOnGalaxyView();
        for (GalaxyView* map : {face, edge}) map->setFieldWidth(start);
        screen->autoZoom();
        fnd::RunLoop::main().runFor(5);
        EXPECT_FALSE(screen->autoZooming()) << start;
        face->repaint();
        edge->repaint();
        EXPECT_EQ(screen->titleView()->text(),
                  QString("Field of view = %1 ly").arg(QLocale().toString(qlonglong(face->fieldWidth()))));
        if (start < 1000) {
            EXPECT_GT(face->fieldWidth(), start);
            EXPECT_FALSE(face->selectedObjectNeedsZoomOut() || edge->selectedObjectNeedsZoomOut());
            // One step less and it was still outside.
            for (GalaxyView* map : {face, edge}) map->setFieldWidth(map->fieldWidth() / 1.075);
            face->repaint();
            edge->repaint();
            EXPECT_TRUE(face->selectedObjectNeedsZoomOut() || edge->selectedObjectNeedsZoomOut());
        } else {
            EXPECT_LT(face->fieldWidth(), start);
            EXPECT_FALSE(face->selectedObjectNeedsZoomIn() && edge->selectedObjectNeedsZoomIn());
            for (GalaxyView* map : {face, edge}) map->setFieldWidth(map->fieldWidth() / 0.925);
            face->repaint();
            edge->repaint();
            EXPECT_TRUE(face->selectedObjectNeedsZoomIn() && edge->selectedObjectNeedsZoomIn());
        }
        screen->doneTouched();
    }
}

TEST_F(GalaxyViews, AutomaticZoomEndsForAnObjectAtTheSunAndForNoObject)
{
    // The Earth, seen from its surface, lies at the Sun's place on both maps. The zoom closes in
    // and ends, at the latest at the narrowest field (with both maps sharing the face-on map's
    // offsets, the Sun stands 67 ly off the edge-on map's middle and leaves its central 40% first).
    // A selection that does not resolve is not drawn and the zoom ends at once.
    SkyObjectID earth{}, none{};
    Sky::shared().database()->fillSkyObjectID(&earth, kSolarSystemFile, 0, 3, 0, "", 0);  // the Earth's record
    Sky::shared().database()->fillSkyObjectID(&none, kSolarSystemFile, 0, 999, 0, "Nothing", 0);
    const struct {
        const char* name;
        const SkyObjectID* id;
        double fieldMin, fieldMax;
    } cases[] = {{"the Earth", &earth, GalaxyView::kMinimumFieldWidth, 1000},
                 {"an object not found", &none, 100000, 100000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chart()->setSelectedObject(c.id);
        GalaxyViewViewController* screen = open(false);
        screen->autoZoom();
        for (int pass = 0; pass < 100 && screen->autoZooming(); ++pass) fnd::RunLoop::main().runFor(1);
        EXPECT_FALSE(screen->autoZooming());
        for (GalaxyView* map : {screen->faceOnGalaxyView(), screen->edgeOnGalaxyView()}) {
            EXPECT_GE(map->fieldWidth(), c.fieldMin);
            EXPECT_LE(map->fieldWidth(), c.fieldMax);
            if (c.id == &earth) {
                EXPECT_LT(std::hypot(map->selectedObjectSunOffsetX(), map->selectedObjectSunOffsetY()), 0.01);
            } else {
                EXPECT_FALSE(std::isfinite(map->selectedObjectSunOffsetX()));
            }
        }
        screen->doneTouched();
    }
}

TEST_F(GalaxyViews, TheArmNamesFollowTheirSwitchAndTheScale)
{
    fnd::UserDefaults::standard().removeObjectForKey(GalaxyViewViewController::kLabelArmsKey);
    GalaxyViewViewController* screen = open(false);
    const auto item = [&](int i) { return screen->moreMenu()->actions()[i]->text(); };
    EXPECT_EQ(item(4), "Show Spiral Arm Labels");
    screen->labelArmsTouched();
    EXPECT_TRUE(fnd::UserDefaults::standard().boolForKey(GalaxyViewViewController::kLabelArmsKey));
    EXPECT_EQ(item(4), "Hide Spiral Arm Labels");
    GalaxyView* face = screen->faceOnGalaxyView();
    face->resize(400, 300);
    face->repaint();
    EXPECT_NEAR(face->imageScale(), 0.192, 1e-9);
    EXPECT_TRUE(face->drewArmLabels());
    face->setFieldWidth(200000);
    face->repaint();
    EXPECT_FALSE(face->drewArmLabels());
    screen->labelArmsTouched();
}

TEST_F(GalaxyViews, Pictures)
{
    controller->highlightList("Brightest Stars");
    fnd::UserDefaults::standard().removeObjectForKey(GalaxyViewViewController::kLabelArmsKey);
    fnd::UserDefaults::standard().removeObjectForKey(GalaxyViewViewController::kShowSectorsKey);
    for (bool night : {false, true}) {
        setTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        for (bool list : {false, true}) {
            const SkyObjectID deneb = find("Deneb");
            chart()->setSelectedObject(&deneb);
            GalaxyViewViewController* screen = open(list, {480, 860});
            if (list) {
                // Arm names and sectors on, closer in.
                screen->labelArmsTouched();
                screen->showSectorsTouched();
                screen->centerOnSun();
                for (GalaxyView* map : {screen->faceOnGalaxyView(), screen->edgeOnGalaxyView()})
                    map->setFieldWidth(8000);
                screen->fovChanged();
            }
            QWidget* window = screen->window();
            const QImage picture = ui::ScreenPicture::grab(*window);
            const std::string name =
                std::string("galaxy-view-") + (list ? "list" : "selection") + (night ? "-night" : "-day");
            std::string error;
            EXPECT_TRUE(
                ui::ScreenPicture::write(*window, std::string(ZENITHARA_TEST_OUTPUT_DIR) + "/" + name + ".png", &error))
                << error;
            if (night) {
                EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture)) << name;
            } else if (!list) {
                // The Sun's orange disc at its place on the face-on map.
                GalaxyView* face = screen->faceOnGalaxyView();
                const QPoint sun = face->mapTo(window, face->screenCoordsForLocationFromSun(0, 0).toPoint());
                const QColor colour = picture.pixelColor(sun * picture.devicePixelRatio());
                EXPECT_GT(colour.red(), 200) << name;
                EXPECT_LT(colour.blue(), 80) << name;
            }
            if (list) {
                screen->labelArmsTouched();
                screen->showSectorsTouched();
            }
            screen->doneTouched();
        }
    }
}

namespace {

// Mean difference of the grey levels of two pictures of one size.
double MeanGreyDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); y++)
        for (int x = 0; x < a.width(); x++) sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / (double(a.width()) * a.height());
}

}  // namespace

// Close in, where the kept picture's pixels (a quarter of a picture point each) would be enlarged
// twenty times into blurred blocks, the face-on map shows the picture painted at the screen's own
// resolution: its pixels match the picture drawn afresh at that scale and not the kept one
// enlarged. The galactic centre is the picture's centre.
TEST_F(GalaxyViews, ACloseUpIsPaintedAtTheScreensResolution)
{
    fnd::UserDefaults::standard().removeObjectForKey(GalaxyViewViewController::kLabelArmsKey);
    fnd::UserDefaults::standard().removeObjectForKey(GalaxyViewViewController::kShowSectorsKey);
    GalaxyViewViewController* screen = open(false, {480, 860});
    GalaxyView* face = screen->faceOnGalaxyView();
    face->setFieldWidth(2000);
    face->setGalacticCenterOffsets(9600, -19920);  // the Scutum-Centaurus arm in view
    face->repaint();
    const QImage shown = face->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double s = GalaxyView::kLightYearsPerPicturePoint / face->lightYearsPerPixel();
    ASSERT_GT(s * shown.devicePixelRatio(), 20 * info::GalaxyPicturePixelsPerPoint());
    const QPointF centre = face->screenCoordsForLocationFromSun(GalaxyView::kSunFromCentre, 0);
    const QSizeF size = info::GalaxyFaceOnPictureSize();
    const QRectF placed(centre.x() - size.width() * s / 2, centre.y() - size.height() * s / 2, size.width() * s,
                        size.height() * s);
    auto canvas = [&] {
        QImage image(shown.size(), QImage::Format_RGB32);
        image.setDevicePixelRatio(shown.devicePixelRatio());
        image.fill(Qt::black);
        return image;
    };
    QImage fresh = canvas(), enlarged = canvas();
    {
        QPainter painter(&fresh);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(placed.topLeft());
        painter.scale(s, s);
        info::PaintGalaxyFaceOn(painter);
    }
    {
        QPainter painter(&enlarged);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(placed, info::GalaxyFaceOnPicture());
    }
    const double toFresh = MeanGreyDifference(shown, fresh), toEnlarged = MeanGreyDifference(shown, enlarged);
    std::string error;
    EXPECT_TRUE(
        ui::ScreenPicture::write(*face, std::string(ZENITHARA_TEST_OUTPUT_DIR) + "/galaxy-view-close-up.png", &error))
        << error;
    fresh.save(QString(ZENITHARA_TEST_OUTPUT_DIR) + "/galaxy-view-close-up-fresh.png");
    enlarged.save(QString(ZENITHARA_TEST_OUTPUT_DIR) + "/galaxy-view-close-up-enlarged.png");
    EXPECT_LT(toFresh, 1.0);
    EXPECT_GT(toEnlarged, 3 * toFresh);
    screen->doneTouched();
}

TEST_F(GalaxyViews, NoZoomBringsTheFieldBelowItsNarrowest)
{
    // The wheel (the pinch of a mouse) and a field set directly stop at the narrowest field; the
    // automatic zoom ends there too, so that an object at the centre of both maps does not close
    // the field in on nothing.
    GalaxyViewViewController* screen = open(false);
    QWheelEvent in(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, 120 * 200), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(screen->faceOnGalaxyView(), &in);
    EXPECT_EQ(screen->faceOnGalaxyView()->fieldWidth(), GalaxyView::kMinimumFieldWidth);
    EXPECT_EQ(screen->edgeOnGalaxyView()->fieldWidth(), GalaxyView::kMinimumFieldWidth);
    screen->faceOnGalaxyView()->setFieldWidth(0);
    EXPECT_EQ(screen->faceOnGalaxyView()->fieldWidth(), GalaxyView::kMinimumFieldWidth);
    screen->faceOnGalaxyView()->setFieldWidth(NAN);
    EXPECT_EQ(screen->faceOnGalaxyView()->fieldWidth(), GalaxyView::kMinimumFieldWidth);
    screen->doneTouched();
}

TEST_F(GalaxyViews, SharingOffersThePictureOfTheScreenExceptInNightVision)
{
    GalaxyViewViewController* screen = open(false);
    setTheme(kit::AppTheme::kNightVision);
    screen->shareButton()->click();
    EXPECT_EQ(alerts(), QStringList{"Sharing: This feature is not available while in Night Vision mode."});
    EXPECT_EQ(screen->shareSheet(), nullptr);
    closeAlerts();
    setTheme(kit::AppTheme::kDefault);
    screen->shareButton()->click();
    ASSERT_NE(screen->shareSheet(), nullptr);
    const std::string path = (bundle / "galaxy.png").string();
    ASSERT_TRUE(screen->saveSnapshotToFile(QString::fromStdString(path)));
    EXPECT_EQ(QImage(QString::fromStdString(path)).size(), screen->size() * screen->devicePixelRatio());
    QString mailed;
    screen->sendEmail = [&](const QString& subject, const QString& attachment) {
        mailed = subject + " " + QFileInfo(attachment).fileName();
        return true;
    };
    EXPECT_TRUE(screen->emailSnapshot());
    EXPECT_EQ(mailed, "Galaxy View Zenithara-galaxy.png");
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::TempLocation) + "/Zenithara-galaxy.png");
    screen->doneTouched();
}
