// Pictures of the information screen of a star, a planet, a galaxy and a satellite, and of the
// search screen with matches, by day and in night vision (test-output/info). Night vision must
// stay red on black, the search field's caret included.
#include "InfoTestFixture.h"

#include "KVNavigationController.h"
#include "KVSearchBar.h"
#include "NightVisionPicture.h"
#include "ScreenPicture.h"
#include "SearchViewController.h"

#include <QTest>

#include <set>

using info::ObjectInfoViewController;
using infotest::InfoScreenTest;

namespace {

// Distinct colours: a screen that drew its texts has many.
int Colours(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// Writes the picture of the screen and checks that it shows its texts and, in night vision,
// nothing but red on black.
void Check(QWidget& screen, const std::string& name, bool night)
{
    const QImage picture = ui::ScreenPicture::grab(screen);
    std::string error;
    EXPECT_TRUE(ui::ScreenPicture::write(screen, std::string(ZENITHARA_TEST_OUTPUT_DIR) + "/" + name + ".png", &error))
        << error;
    EXPECT_GT(Colours(picture), 20) << name;
    if (night) {
        EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture)) << name;
    }
}

}  // namespace

TEST_F(InfoScreenTest, PicturesOfTheInformationScreen)
{
    bundleFile("SkyInfo/Onyx.css", "body { color: #dddddd; background: #1c1530; }");
    bundleFile("SkyInfo/NightVision.css", "body { color: #bb0000; background: #000000; }");
    const std::pair<const char*, const char*> objects[] = {
        {"Sirius", "star"}, {"Jupiter", "planet"}, {"M31", "galaxy"}, {"ISS", "satellite"}};
    for (bool night : {false, true}) {
        setTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        for (const auto& [text, kind] : objects) {
            fnd::UserDefaults::standard().setBool(ObjectInfoViewController::kShowDescriptionsKey, false);
            ObjectInfoViewController* screen = ObjectInfoViewController::create(context());
            screen->setObjectID(find(text));
            kit::KVNavigationController stack(screen);
            stack.resize(480, 860);
            stack.show();
            // Rows made while the screen showed are polished on the next passes.
            for (int pass = 0; pass < 3; pass++) QApplication::processEvents();
            Check(stack, std::string("info-") + kind + (night ? "-night" : "-day"), night);
        }
    }
}

TEST_F(InfoScreenTest, PictureOfTheSearchScreen)
{
    for (bool night : {false, true}) {
        setTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        auto* search = new info::SearchViewController(context());
        kit::KVNavigationController stack(search);
        search->setWindowTitle("Search");
        stack.resize(480, 760);
        stack.show();
        QTest::keyClicks(search->searchBar()->searchTextField(), "Al");
        QApplication::processEvents();
        Check(stack, std::string("search-results") + (night ? "-night" : "-day"), night);
        search->searchBar()->searchTextField()->clear();
        QApplication::processEvents();
        Check(stack, std::string("search-lists") + (night ? "-night" : "-day"), night);
    }
}
