// The circular Coview, Relayo and special-event buttons over the chart: the observer badge, the
// Relayo button in its four states by day and in night vision, the special-event button's three
// places, and Coview on with its badge and the observed objects labelled on the chart, by day and
// in night vision; pictures of each state go to the build tree.
#include "ChartScreenFixture.h"
#include "KVAlertController.h"
#include "NightVisionPicture.h"
#include "ObservingStatus.h"
#include "ObservingStatusStatistics.h"
#include "ScreenPicture.h"
#include "SkyConstants.h"
#include "SkyDatabaseCatalogue.h"
#include "SkyObjectDictionary.h"
#include "UserProfile.h"

#include <Object.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using app::ChartViewController;
using app::UserProfile;
using chartscreen::ChartScreenFixture;

class CoviewRelayoButtons : public ChartScreenFixture {
protected:
    void SetUp() override
    {
        ChartScreenFixture::SetUp();
        if (!screen) return;
        app::ObservingStatusStatistics::registerRecordClass();
        app::ObservingStatus::registerClass();
        fnd::UserDefaults::standard().setBool("CoviewHelpShown", true);
        UserProfile::userProfile().setParseServerConnected(true);
    }
    void TearDown() override
    {
        UserProfile& profile = UserProfile::userProfile();
        profile.stopFollowingObservingStatusStatisticsWithBlock(nullptr);
        profile.unsubscribeAndResetFollowing();
        profile.setObservingStatus(nullptr);
        profile.setParseServerConnected(false);
        ChartScreenFixture::TearDown();
    }
    void statistics(double observers, nlohmann::json active = nlohmann::json::array())
    {
        static int version = 0;
        auto record =
            cloud::Object::fromServer("ObservingStatusStatistics", {{"objectId", "stats" + std::to_string(++version)},
                                                                    {"totalActiveObservers", observers},
                                                                    {"activeObservations", active}});
        UserProfile::userProfile().updateObservingStatusStatistics(record);
        // The program's status source passes each version on to the chart screen.
        controller->updateUIForObservingStatusStatistics();
    }
    void picture(const std::string& name)
    {
        std::string error;
        ASSERT_TRUE(
            ui::ScreenPicture::write(*screen, ZENITHARA_BINARY_DIR "/pictures/chart-screen/" + name + ".png", &error))
            << error;
    }
    // Where a body of the small sky stands on the chart; false when it is out of view.
    bool placeOf(uint16_t body, float* x, float* y)
    {
        const SkyObjectID id = sky.bodyID(body);
        bool resident = true;
        CSkyObject* object = sky.database()->getSkyObject(&id, &resident);
        if (!object) return false;
        chart()->editableMechanics().computeObject(object);
        Vector3 v;
        object->getPosition(&v.x);
        if (!resident) delete object;
        return chart()->mechanics().project(&v, x, y) && chart()->mechanics().isOnScreen(*x, *y);
    }
    // The colour at the middle of the button's left border.
    QColor borderOf(QWidget* button)
    {
        const QImage image = ui::ScreenPicture::grab(*screen);
        return image.pixelColor(button->x() + 1, button->y() + button->height() / 2);
    }
};

TEST_F(CoviewRelayoButtons, TheBadgeCountsObserversAndTheSpecialEventButtonMovesAboveTheOthers)
{
    showAt(900, 600);
    const struct {
        double observers;
        const char* badge;
    } badges[] = {{999, "999"}, {1000, "1.0k"}, {1500, "1.5k"}, {1549.9, "1.5k"}};
    for (const auto& b : badges) {
        statistics(b.observers);
        EXPECT_EQ(screen->coviewActiveUsersBadge()->text().toStdString(), b.badge) << b.observers;
    }
    EXPECT_TRUE(screen->toggleCoviewButton()->isVisible());
    controller->updateUIForSpecialEventButtonVisibility();
    EXPECT_TRUE(screen->specialEventButton()->isVisible());
    EXPECT_FALSE(screen->specialEventButton()->isEnabled()) << "no events screens on this build";
    EXPECT_FALSE(screen->specialEventButton()->toolTip().isEmpty());

    // Coview shown, Relayo hidden: -142; both: -192; Coview hidden: -92 whatever Relayo shows.
    EXPECT_EQ(controller->sharingButtons().specialEventConstant, -142);
    picture("special-event-142");
    controller->updateUIForRelayoState(true);
    EXPECT_EQ(controller->sharingButtons().specialEventConstant, -192);
    EXPECT_EQ(screen->specialEventButton()->y(), screen->toggleCoviewButton()->y() - 100);
    EXPECT_EQ(screen->toggleRelayoingButton()->y(), screen->toggleCoviewButton()->y() - 50);
    picture("special-event-192");
    UserProfile::userProfile().stopFollowingObservingStatusStatisticsWithBlock(nullptr);
    controller->updateUIForObservingStatusStatistics();
    EXPECT_FALSE(screen->toggleCoviewButton()->isVisible());
    EXPECT_EQ(controller->sharingButtons().specialEventConstant, -92);
    picture("special-event-92");
}

TEST_F(CoviewRelayoButtons, TheRelayoButtonShowsEachStateByDayAndInNightVision)
{
    showAt(900, 600);
    UserProfile& profile = UserProfile::userProfile();
    auto own = app::ObservingStatus::cast(cloud::Object::fromServer(
        "ObservingStatus", {{"objectId", "own1"}, {"relayoing", true}, {"followerCount", 3}}));
    auto followed = app::ObservingStatus::cast(cloud::Object::fromServer(
        "ObservingStatus", {{"objectId", "other1"}, {"relayoing", true}, {"observingType", 1}}));
    using Border = ChartViewController::SharingButtons::Border;
    const struct {
        const char* name;
        std::function<void()> set;
        bool shown, badge;
        Border border;
    } states[] = {
        {"failed", [&] { controller->updateUIForRelayoState(true); }, true, false, Border::Red},
        {"sharing",
         [&] {
             profile.setObservingStatus(own);
             controller->updateUIForRelayoState(false);
         },
         true, true, Border::Green},
        {"following",
         [&] {
             profile.setObservingStatus(nullptr);
             profile.updateFollowingWithObservingStatus(followed);
             controller->updateUIForRelayoState(false);
         },
         true, false, Border::Tint},
        {"idle",
         [&] {
             profile.unsubscribeAndResetFollowing();
             controller->updateUIForRelayoState(false);
         },
         false, false, Border::Green},
    };
    for (bool night : {false, true}) {
        kit::AppTheme::setAppTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        screen->adjustColorScheme();
        for (const auto& s : states) {
            s.set();
            const std::string name = std::string("relayo-") + s.name + (night ? "-night" : "-day");
            EXPECT_EQ(screen->toggleRelayoingButton()->isVisible(), s.shown) << name;
            EXPECT_EQ(screen->relayoFollowersBadge()->isVisible(), s.badge) << name;
            EXPECT_EQ(controller->sharingButtons().relayoBorder, s.border) << name;
            if (s.badge) EXPECT_EQ(screen->relayoFollowersBadge()->text(), "3");
            picture(name);
            if (!s.shown) continue;
            const QColor border = borderOf(screen->toggleRelayoingButton());
            if (night || s.border == Border::Red)
                EXPECT_TRUE(border.red() > 150 && border.green() < 80 && border.blue() < 80) << name;
            else if (s.border == Border::Green)
                EXPECT_GT(border.green(), border.red()) << name;
        }
    }
    EXPECT_FALSE(chart()->screen().showTelescopeTargetArrow) << "idle: the arrow to a followed field is off";
}

// Coview on, as its first statistics leave it: the badge over the button, the observed objects
// above the horizon circled on the chart with their names and observer counts, the most observed
// of them selected and centred; the Coview sheet counts the observers in whole numbers and its
// "Hide Labels" takes the names off; in night vision the button, its badge and the chart are red
// on black.
TEST_F(CoviewRelayoButtons, CoviewOnShowsTheBadgeAndLabelsTheObservedObjects)
{
    showAt(900, 600);
    app::SkyDatabaseCatalogue::installFor(sky.database());
    // Paris, 2024-01-15 at 18:00 UT: Jupiter near the meridian, Saturn and the young Moon low in
    // the south-west, Mars in the Sun's glare below the horizon.
    chart()->setLocation(2.3522 * kDegToRadFull, 48.8566 * kDegToRadFull, 0);
    chart()->setJulianDate(2460325.25);
    controller->setDisplayFOV(130);
    constexpr uint16_t kMars = 4, kJupiter = 5, kSaturn = 6, kMoon = 10;
    const auto entry = [&](uint16_t body, const char* count) {
        nlohmann::json dict = app::SkyObjectDictionary::initWithSkyObjectID(sky.bodyID(body))->parseDict();
        dict["observerCount"] = count;
        return dict;
    };
    // Mars has the most observers but is below the horizon; Jupiter is the first of the two
    // with 12.
    statistics(1523.7, {entry(kMars, "40"), entry(kSaturn, "3"), entry(kJupiter, "12"), entry(kMoon, "12")});
    controller->highlightList(ChartViewController::kCoviewListName);
    controller->selectMostPopularCoviewObject();
    fnd::RunLoop::main().runFor(3);
    const SkyObjectID jupiter = sky.bodyID(kJupiter);
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &jupiter));
    EXPECT_EQ(screen->coviewActiveUsersBadge()->text(), "1.5k");
    EXPECT_TRUE(screen->coviewActiveUsersBadge()->isVisible());
    EXPECT_TRUE(screen->toggleCoviewButton()->isVisible());
    EXPECT_EQ(chart()->highlightedCount(), 4);
    EXPECT_EQ(chart()->highlightLabelCount(), 4);
    EXPECT_EQ(chart()->document().showHighlightedObjectLabels, 1);

    // The names drawn beside the circled objects in the highlight's orange: orange pixels near each
    // object but off every circle, which stay while the names go.
    const uint16_t shown[] = {kJupiter, kSaturn, kMoon};
    std::vector<std::pair<float, float>> circles;
    for (uint16_t body : shown) {
        float x = 0, y = 0;
        ASSERT_TRUE(placeOf(body, &x, &y)) << body << " in view";
        circles.emplace_back(x, y);
    }
    const auto orangeNear = [&](const pgl::Frame& frame, size_t object) {
        const auto [x, y] = circles[object];
        int orange = 0;
        for (int j = int(y) - 12; j <= int(y) + 8; ++j)
            for (int i = int(x) - 80; i <= int(x) + 80; ++i) {
                const uint8_t* p = frame.pixel(i, j);
                const bool offCircles = std::all_of(circles.begin(), circles.end(), [&](const auto& c) {
                    return std::hypot(i - c.first, j - c.second) > 14;
                });
                if (p && offCircles) orange += p[0] > 180 && p[1] > 60 && p[1] < 190 && p[2] < 90 && p[0] - p[1] > 50;
            }
        return orange;
    };
    const pgl::Frame labelled = showChartFrame();
    picture("coview-on-day");
    for (size_t i = 0; i < circles.size(); ++i) EXPECT_GT(orangeNear(labelled, i), 20) << shown[i];
    // The Coview button's sheet: the observers counted in whole numbers, and "Hide Labels".
    screen->toggleCoviewButton()->click();
    fnd::RunLoop::main().runFor(0.1);
    kit::KVAlertController* sheet = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* shown = dynamic_cast<kit::KVAlertController*>(w); shown && shown->isVisible()) sheet = shown;
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->informativeText().startsWith("There are currently 1523 other people observing"))
        << sheet->informativeText().toStdString();
    EXPECT_EQ(sheet->actionTitles(),
              QStringList({"Cancel", "Center Most Popular", "Center Next", "Hide Labels", "Turn off Coview"}));
    for (QAbstractButton* b : sheet->buttons())
        if (b->text() == "Hide Labels") b->click();
    EXPECT_FALSE(fnd::UserDefaults::standard().boolForKey("CoviewShowLabels"));
    const pgl::Frame bare = showChartFrame();
    picture("coview-on-no-labels-day");
    for (size_t i = 0; i < circles.size(); ++i) EXPECT_LT(orangeNear(bare, i), 5) << shown[i];
    fnd::UserDefaults::standard().setBool("CoviewShowLabels", true);
    controller->refreshHighlightedList();

    kit::AppTheme::setAppTheme(kit::AppTheme::kNightVision);
    screen->adjustColorScheme();
    fnd::RunLoop::main().runFor(0.5);
    showChartFrame();
    picture("coview-on-night");
    const QImage night = ui::ScreenPicture::grab(*screen);
    const QRect button = screen->toggleCoviewButton()->geometry().united(screen->coviewActiveUsersBadge()->geometry());
    EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(night.copy(button)));
    EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(
        night.copy(QRect(chartWidget->mapTo(screen.get(), QPoint()), chartWidget->size()))));
    app::SkyDatabaseCatalogue::installFor(nullptr);
}

}  // namespace
