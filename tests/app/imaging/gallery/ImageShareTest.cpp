// The share composer: the caption's items and lines, the bar, text and logo placed by the picture's
// height (read from the text layout's boxes, not from golden files), the crop that the share then
// draws on, the alerts of an offline program and a missing screen name, the picture in the library
// left as it was, and pictures of the composer by day and in night vision.
#include "GalleryFixture.h"
#include "NightVisionPicture.h"
#include "VisibleAlert.h"

#include <AppTheme.h>
#include <ImageShareComposition.h>
#include <ImageShareSheet.h>
#include <ImageShareViewController.h>
#include <ObservingStatus.h>

#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace gallerytest;
using app::ImageShareComposition;
using app::ImageShareViewController;
using app::ShareCaptionItems;
using app::ShareLayout;

namespace {

namespace fs = std::filesystem;

TEST(ShareCaption, ItemsJoinTwoToALine)
{
    const std::string name = "M 31", exposure = "exposed 120 secs", date = "2024-03-01 21:30 / Paris, France",
                      user = "Stargazer";
    struct Case {
        ShareCaptionItems items;
        std::string caption;
    };
    const Case cases[] = {
        {{name, exposure, date, user}, "M 31   |   exposed 120 secs\n2024-03-01 21:30 / Paris, France   |   Stargazer"},
        {{std::nullopt, std::nullopt, date, user}, "2024-03-01 21:30 / Paris, France   |   Stargazer"},
        {{name, std::nullopt, date, std::nullopt}, "M 31   |   2024-03-01 21:30 / Paris, France"},
        {{name, exposure, date, std::nullopt}, "M 31   |   exposed 120 secs\n2024-03-01 21:30 / Paris, France"},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ImageShareComposition::combinedImageInfo(c.items), c.caption);
}

// The bar, the text and the logo scale with the picture's height; the margins stay 20.
TEST(ShareRendering, BarTextAndLogoFollowThePictureHeight)
{
    const std::string twoLines = "M 31   |   exposed 120 secs\n2024-03-01 21:30   |   Stargazer";
    struct Case {
        int width, height;
        double bar, font, logoHeight;
    };
    for (const Case& c : {Case{2976, 1984, 250, 48, 210}, Case{5952, 3968, 500, 96, 420}}) {
        const gfx::Bitmap picture = Picture(c.width, c.height, {0.1, 0.1, 0.3, 1});
        ShareLayout layout;
        const gfx::Bitmap copy = ImageShareComposition::render(picture, twoLines, true, &layout);
        ASSERT_EQ(copy.width(), c.width);
        ASSERT_EQ(copy.height(), c.height);
        EXPECT_DOUBLE_EQ(layout.fontSize, c.font);
        EXPECT_TRUE(layout.barDrawn);
        EXPECT_DOUBLE_EQ(layout.bar.y, c.height - c.bar);
        EXPECT_DOUBLE_EQ(layout.bar.height, c.bar);
        EXPECT_DOUBLE_EQ(layout.bar.width, c.width);
        EXPECT_DOUBLE_EQ(layout.textBox.x, 20);
        EXPECT_EQ(layout.lines, 2);
        // The text's ink lies in the bar, from the left margin, and clear of the logo.
        EXPECT_GE(layout.textInk.x, 20);
        EXPECT_LT(layout.textInk.x, 20 + c.font / 4);
        EXPECT_GT(layout.textInk.y, layout.bar.y);
        EXPECT_LT(layout.textInk.y + layout.textInk.height, c.height);
        EXPECT_LT(layout.textInk.x + layout.textInk.width, layout.logo.x);
        // Two lines of the font with their spacing.
        EXPECT_GT(layout.textInk.height, 1.5 * c.font);
        EXPECT_LT(layout.textInk.height, 2 * (c.font * 1.4) + 8 * c.height / 1984);
        EXPECT_DOUBLE_EQ(layout.logo.height, c.logoHeight);
        EXPECT_DOUBLE_EQ(layout.logo.x + layout.logo.width, c.width - 20);
        EXPECT_DOUBLE_EQ(layout.logo.y + layout.logo.height, c.height);
        // The bar darkens what lies under it; the picture above it is untouched.
        const gfx::Rgba8 above = copy.pixel(c.width / 2, int(layout.bar.y) - 5),
                         under = copy.pixel(c.width / 2, int(layout.bar.y) + 5),
                         original = picture.pixel(c.width / 2, int(layout.bar.y) + 5);
        EXPECT_EQ(above.b, picture.pixel(c.width / 2, int(layout.bar.y) - 5).b);
        EXPECT_LT(under.b, original.b);
    }
}

TEST(ShareRendering, NoCaptionDrawsTheLogoAloneAndNothingWithoutAPicture)
{
    const gfx::Bitmap picture = Picture(1200, 800, {0.5, 0.2, 0.2, 1});
    ShareLayout layout;
    const gfx::Bitmap copy = ImageShareComposition::render(picture, "", true, &layout);
    EXPECT_FALSE(layout.barDrawn);
    EXPECT_EQ(layout.lines, 0);
    ASSERT_TRUE(layout.logoDrawn);
    // Left of the logo the bottom row is the picture's own; inside the logo white was drawn.
    const gfx::Rgba8 left = copy.pixel(10, 795), original = picture.pixel(10, 795);
    EXPECT_EQ(left.r, original.r);
    EXPECT_EQ(left.g, original.g);
    int white = 0;
    for (int y = int(layout.logo.y); y < 800; ++y)
        for (int x = int(layout.logo.x); x < int(layout.logo.x + layout.logo.width); ++x)
            white += copy.pixel(x, y).g > 200;
    EXPECT_GT(white, 50);

    ImageShareComposition::render(picture, "", false, &layout);
    EXPECT_FALSE(layout.logoDrawn);
    EXPECT_TRUE(ImageShareComposition::render(gfx::Bitmap(), "M 31", true).isNull());
}

class Composer : public GalleryTest {
protected:
    void SetUp() override
    {
        GalleryTest::SetUp();
        fnd::RunLoop::main().useVirtualClock();
        ImageShareViewController::setOnlineCheck([this] { return online; });
        ImageShareViewController::setSharePresenter(
            [this](QWidget*, std::vector<app::SharedPicture> pictures) { shared = std::move(pictures); });
        profile().setObservingStatus(nullptr);
    }
    void TearDown() override
    {
        alerttest::TakeAlert();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "ImageShareDialog") delete top;
        ImageShareViewController::setOnlineCheck(nullptr);
        ImageShareViewController::setSharePresenter(nullptr);
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        profile().setObservingStatus(nullptr);
        GalleryTest::TearDown();
    }
    void setScreenName(const std::string& name)
    {
        auto status = std::make_shared<app::ObservingStatus>();
        status->setObject("screenName", name);
        profile().setObservingStatus(status);
    }
    // A record of a picture in the library, attached, with an exposure of 120 s.
    app::SkyObjectImage::Ptr record(int width = 1200, int height = 800)
    {
        auto image = Record(addPicture("m31", {0.3, 0.2, 0.5, 1}, width, height), 1709328600, Object("M 31"),
                            {{device::PhotoLibrary::kExposureTime, 120}});
        image->resolveAsset();
        add(image);
        return image;
    }
    ImageShareViewController* open(const app::SkyObjectImage::Ptr& image)
    {
        ImageShareViewController* screen =
            ImageShareViewController::openShareImageViewController(app::UserProfile::userProfile(), nullptr, image);
        if (!screen) return nullptr;
        fnd::DispatchQueue::global().sync([] {});
        fnd::RunLoop::main().runUntil([screen] { return !screen->assetImage().isNull(); }, 30);
        settle();
        return screen;
    }
    static std::string fileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    bool online = true;
    std::vector<app::SharedPicture> shared;
};

TEST_F(Composer, OpensOnlyOnline)
{
    online = false;
    EXPECT_EQ(
        ImageShareViewController::openShareImageViewController(app::UserProfile::userProfile(), nullptr, record()),
        nullptr);
    settle();
    EXPECT_EQ(alerttest::TakeAlert().first, "Sharing images requires internet access");
}

// Without a screen name the name item starts off, its button shows the exclamation symbol, and
// turning it on asks the user to set a name instead.
TEST_F(Composer, TogglesAndTheMissingName)
{
    ImageShareViewController* screen = open(record());
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->showName());
    EXPECT_EQ(ImageShareViewController::symbolOf(screen->nameButton()), "person.crop.circle.badge.exclamationmark");
    EXPECT_EQ(screen->nameButton()->text(), "NAME");
    screen->toggleNameButtonTouched();
    settle();
    kit::KVAlertController* alert = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* a = dynamic_cast<kit::KVAlertController*>(w); a && a->isVisible()) alert = a;
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->actionTitles(), (QStringList{"Open Account Information", "Cancel"}));
    EXPECT_EQ(
        alerttest::TakeAlert(),
        std::make_pair(QString("No Name Set"), QString("You do not have a name set in your Account Information.")));
    EXPECT_FALSE(screen->showName());

    // Every item on: two lines; the exposure item off with a name: still two lines.
    setScreenName("Stargazer");
    screen->toggleNameButtonTouched();
    EXPECT_TRUE(screen->showName());
    EXPECT_EQ(ImageShareViewController::symbolOf(screen->nameButton()), "person.circle.fill");
    const std::string date = screen->dateAndTimeString();
    EXPECT_FALSE(date.empty());
    EXPECT_EQ(screen->combinedImageInfo(), "M 31   |   exposed 120 secs\n" + date + "   |   Stargazer");
    ShareLayout layout;
    screen->renderShareImageToHighResImageWithText(&layout);
    EXPECT_EQ(layout.lines, 2);

    // Date and name only: one line. No caption item: the logo alone.
    screen->toggleObjectNameButtonTouched();
    screen->toggleExposureButtonTouched();
    EXPECT_EQ(ImageShareViewController::symbolOf(screen->exposureTimeButton()), "clock");
    EXPECT_EQ(screen->combinedImageInfo(), date + "   |   Stargazer");
    screen->renderShareImageToHighResImageWithText(&layout);
    EXPECT_EQ(layout.lines, 1);
    screen->toggleDateButtonTouched();
    screen->toggleNameButtonTouched();
    screen->renderShareImageToHighResImageWithText(&layout);
    EXPECT_FALSE(layout.barDrawn);
    EXPECT_TRUE(layout.logoDrawn);
    screen->toggleLogoButtonTouched();
    EXPECT_EQ(ImageShareViewController::symbolOf(screen->logoButton()), "rectangle");
    screen->renderShareImageToHighResImageWithText(&layout);
    EXPECT_FALSE(layout.logoDrawn);
}

// A record without an exposure time keeps its object's name in the caption.
TEST_F(Composer, MissingExposureKeepsTheObjectName)
{
    auto image = Record(addPicture("m13"), 1709328600, Object("M 13"));
    image->resolveAsset();
    ImageShareViewController* screen = open(image);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->combinedImageInfo(), "M 13   |   " + screen->dateAndTimeString());
}

// A crop followed by a share shares the cropped copy, its bar and text sized by its own height;
// the picture in the library is never changed.
TEST_F(Composer, CropThenShareDrawsOnTheCroppedSize)
{
    auto image = record(3000, 2000);
    const std::string path = image->asset()->path;
    const std::string before = fileBytes(path);
    ImageShareViewController* screen = open(image);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->assetImage().height(), 2000);
    screen->imageCropViewController_didCropToRect(QRect(1000, 500, 1600, 992));
    ASSERT_FALSE(screen->editedImage().isNull());
    EXPECT_EQ(screen->imageToShare().width(), 1600);
    ShareLayout layout;
    screen->renderShareImageToHighResImageWithText(&layout);
    EXPECT_DOUBLE_EQ(layout.fontSize, 24);
    EXPECT_DOUBLE_EQ(layout.bar.height, 125);
    EXPECT_DOUBLE_EQ(layout.bar.y, 992 - 125);
    screen->shareButtonTouched();
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].image.size(), QSize(1600, 992));
    EXPECT_EQ(gfx::sniffImageFormat(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(shared[0].bytes.data()),
                                                             shared[0].bytes.size())),
              gfx::ImageFormat::PNG);
    // The crop took the part asked for: the picture's lighter corner is outside it.
    EXPECT_LT(qGreen(shared[0].image.pixel(5, 5)), 150);
    // A cancelled crop keeps the copy as it was.
    screen->imageCropViewControllerDidCancel();
    EXPECT_EQ(screen->imageToShare().width(), 1600);
    EXPECT_EQ(fileBytes(path), before);
}

TEST_F(Composer, Pictures)
{
    setScreenName("Stargazer");
    auto image = record(1500, 1000);
    for (int theme : {kit::AppTheme::kDefault, kit::AppTheme::kNightVision}) {
        kit::AppTheme::setAppTheme(theme);
        ImageShareViewController* screen = open(image);
        ASSERT_NE(screen, nullptr);
        QWidget* dialog = screen->window();
        dialog->resize(720, 560);
        settle();
        const QImage picture = dialog->grab().toImage();
        const fs::path folder = fs::path(ZENITHARA_BUILD_DIR) / "test-pictures" / "gallery";
        fs::create_directories(folder);
        const bool night = theme == kit::AppTheme::kNightVision;
        picture.save(QString::fromStdString((folder / (night ? "composer-night.png" : "composer.png")).string()));
        if (night) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture));
        }
        delete dialog;
    }
}

}  // namespace
