// Pictures of the information screen of a star, a planet, a galaxy and a satellite, and of the
// search screen with matches, by day and in night vision (test-output/info). Night vision must
// stay red: no pixel may carry more green or blue than red.
#include "InfoTestFixture.h"

#include "KVNavigationController.h"
#include "KVSearchBar.h"
#include "ScreenPicture.h"
#include "SearchViewController.h"

#include <QTest>

#include <set>

using info::ObjectInfoViewController;
using infotest::InfoScreenTest;

namespace {

// Pixels whose green or blue exceeds their red by more than rounding.
int NonRedPixels(const QImage& image)
{
    int count = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); y++)
        for (int x = 0; x < rgb.width(); x++) {
            const QRgb p = rgb.pixel(x, y);
            if (qGreen(p) > qRed(p) + 8 || qBlue(p) > qRed(p) + 8) count++;
        }
    return count;
}

// Distinct colours: a screen that drew its texts has many.
int Colours(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// Checks the picture of the screen; the area of skip (the text field, whose caret is drawn
// inverted whatever the theme) is left out of the night-vision test.
void Check(QWidget& screen, const std::string& name, bool night, QWidget* skip = nullptr)
{
    QImage picture = ui::ScreenPicture::grab(screen);
    std::string error;
    EXPECT_TRUE(ui::ScreenPicture::write(screen, std::string(ZENITHARA_TEST_OUTPUT_DIR) + "/" + name + ".png", &error))
        << error;
    EXPECT_GT(Colours(picture), 20) << name;
    if (night) {
        if (skip) {
            const QRect area(skip->mapTo(&screen, QPoint(0, 0)), skip->size());
            picture = picture.convertToFormat(QImage::Format_RGB32);
            for (int y = area.top(); y <= area.bottom(); y++)
                for (int x = area.left(); x <= area.right(); x++)
                    if (picture.rect().contains(x, y)) picture.setPixel(x, y, qRgb(0, 0, 0));
        }
        EXPECT_EQ(NonRedPixels(picture), 0) << name;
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
            ObjectInfoViewController* screen = ObjectInfoViewController::create();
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
        auto* search = new info::SearchViewController;
        kit::KVNavigationController stack(search);
        search->setWindowTitle("Search");
        stack.resize(480, 760);
        stack.show();
        QTest::keyClicks(search->searchBar()->searchTextField(), "Al");
        QApplication::processEvents();
        Check(stack, std::string("search-results") + (night ? "-night" : "-day"), night,
              search->searchBar()->searchTextField());
        search->searchBar()->searchTextField()->clear();
        QApplication::processEvents();
        Check(stack, std::string("search-lists") + (night ? "-night" : "-day"), night,
              search->searchBar()->searchTextField());
    }
}
