// Night vision has nothing but red: the clear button of a filled text field, made before or after
// the theme changed, is drawn in the theme's red like the field's text (pictures measured: no
// pixel above 25 in green or blue).
#include "AppTheme.h"
#include "KitTestSupport.h"
#include "KVTextField.h"
#include "KVThemeStyle.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {

// The brightest green or blue of the picture.
int PeakGreenOrBlue(const QImage& picture)
{
    int peak = 0;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); y++)
        for (int x = 0; x < rgb.width(); x++) peak = std::max({peak, qGreen(rgb.pixel(x, y)), qBlue(rgb.pixel(x, y))});
    return peak;
}

class NightVisionIcons : public kittest::ThemedTest {};

TEST_F(NightVisionIcons, TheClearButtonOfAFilledFieldIsRed)
{
    kit::KVThemeStyle::install(kittest::TestApplication());
    auto made = [] {
        auto field = std::make_unique<kit::KVTextField>();
        field->setClearButtonEnabled(true);
        field->setText("Orion Nebula");
        field->resize(240, 32);
        field->show();
        return field;
    };
    // Made in daylight, then night vision; and made in night vision.
    std::unique_ptr<kit::KVTextField> before = made();
    kit::AppTheme::setAppTheme(kit::AppTheme::kNightVision);
    std::unique_ptr<kit::KVTextField> after = made();
    for (kit::KVTextField* field : {before.get(), after.get()}) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(field));
        // The button fades in once the field holds text.
        auto* button = field->findChild<QToolButton*>();
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([button] { return button->property("opacity").toDouble() >= 1; }, 60000));
        const QImage picture = field->grab().toImage();
        picture.save(QString(ZENITHARA_TEST_OUTPUT_DIR "/clear-button-night-%1.png").arg(field == before.get()));
        EXPECT_LE(PeakGreenOrBlue(picture), 25) << (field == before.get() ? "made by day" : "made at night");
    }
}

}  // namespace
