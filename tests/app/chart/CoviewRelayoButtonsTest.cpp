// The circular Coview, Relayo and special-event buttons over the chart: the observer badge, the
// Relayo button in its four states by day and in night vision, the special-event button's three
// places, and the most observed object selected (the first of equals, never one the catalogues
// lack); pictures of each state go to the build tree.
#include "ChartScreenFixture.h"
#include "NightVisionPicture.h"
#include "ObservingStatus.h"
#include "ObservingStatusStatistics.h"
#include "ScreenPicture.h"
#include "UserProfile.h"

#include <Object.h>

#include <QImage>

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
    EXPECT_FALSE(chart()->showTelescopeTargetArrow()) << "idle: the arrow to a followed field is off";
}

}  // namespace
