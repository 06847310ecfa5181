// The kit's buttons (toggle, night-vision colours, pill and bordered shapes, shared check-box
// images, the segmented control's layout and its tag -1 segment) and a table screen with every
// cell type, pictured in the day theme and in night vision (test-output/kit/table-screen-*.png,
// controls-screen-*.png, planner-screen-*.png).
#include "AppTheme.h"
#include "BezeledSegmentedControl.h"
#include "CategoryInformation.h"
#include "CheckboxTableViewCell.h"
#include "CubeRootSlider.h"
#include "DurationMillisTableViewCell.h"
#include "KitArtwork.h"
#include "KitTestSupport.h"
#include "KVButton.h"
#include "KVCheckbox.h"
#include "KVColor.h"
#include "KVColorWellTableViewCell.h"
#include "KVDatePicker.h"
#include "KVHighlightButton.h"
#include "KVImageView.h"
#include "KVNavigationController.h"
#include "KVObjectTypesTableViewCell.h"
#include "KVRangeSliderWithFieldsManager.h"
#include "KVRoundedBorderedButton.h"
#include "KVRoundedButton.h"
#include "KVSearchBar.h"
#include "KVSegmentedControl.h"
#include "KVStepper.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "KVTextField.h"
#include "KVTextView.h"
#include "KVThemeStyle.h"
#include "KVToolbarButton.h"
#include "KVView.h"
#include "NightVisionPicture.h"
#include "ObjectInfoTableViewCell.h"
#include "RadioButtonTableViewCell.h"
#include "RangeSeekSlider.h"
#include "RunLoop.h"
#include "SampleScreens.h"
#include "ScreenPicture.h"
#include "SectionTitleTableViewCell.h"
#include "SettingsSubviewTableController.h"
#include "SwitchedTableViewCell.h"
#include "UnderlinedButton.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

using kit::AppTheme;
using kit::KVTableViewCell;

// Works the kit's buttons, fields and views directly and reads back their state, geometry, colours
// and drawn pixels. The theme set with AppTheme::setAppTheme is shared by the widgets, so several
// tests switch it halfway and ask the same object again. Clicks come from QTest; where a control
// finishes its change on the run loop, the test drains the loop before it looks. InkBetween
// measures the glyphs of a rendered title. The last test builds three whole screens under both
// themes, writes their pictures and checks the colours of the night ones.
class Buttons : public kittest::ThemedTest {};

TEST_F(Buttons, ToggleFlipsTheSelectionOnlyWhenOn)
{
    kit::KVButton button("Track");
    button.resize(80, 30);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(button.isSelected());
    button.setToggleOnOff(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(button.isSelected());
    // Selection shows as a fill: the tint colour when selected, a fully transparent background
    // when not.
    EXPECT_EQ(button.backgroundColor(), AppTheme::themeTintColor());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(button.isSelected());
    EXPECT_EQ(button.backgroundColor().alpha(), 0);
    button.setToggleOnOff(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(button.isSelected());
}

TEST_F(Buttons, NightVisionColours)
{
    AppTheme::setAppTheme(AppTheme::kNightVision);
    kit::KVButton clear("Park");
    clear.setEnabled(false);
    EXPECT_EQ(clear.backgroundColor().alpha(), 0) << "a clear background stays clear";
    // QColor keeps 16 bits a channel and compares them exactly, so the expected values are built
    // from the same fractions. The disabled tint is 0.5 red, the enabled one further down 0.7.
    EXPECT_EQ(clear.tintColor(), QColor::fromRgbF(0.5f, 0, 0));
    EXPECT_EQ(clear.titleColor(), QColor(255, 0, 0));

    kit::KVButton filled("Slew");
    // A blue theme background must come out red at night: 0.3 while the button is enabled, 0.5
    // once it is disabled.
    filled.colors()->setThemeBackgroundColor(QColor(Qt::blue));
    EXPECT_EQ(filled.backgroundColor(), QColor::fromRgbF(0.3f, 0, 0));
    EXPECT_EQ(filled.tintColor(), QColor::fromRgbF(0.7f, 0, 0));
    filled.setEnabled(false);
    EXPECT_EQ(filled.backgroundColor(), QColor::fromRgbF(0.5f, 0, 0));
}

// The rows and bottom row of the ink a picture holds within columns [from, to).
struct Ink {
    int top = -1;
    int bottom = -1;
};

// Scans from the top down: the first inked row sets top and each inked row overwrites bottom, so
// ink in rows 5 to 12 gives 5 and 12, a height of 8. With no ink, or an empty column range, both
// stay -1. Columns outside the picture are clamped off.
Ink InkBetween(const QImage& picture, int from, int to)
{
    Ink ink;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = std::max(0, from); x < std::min(to, picture.width()); ++x) {
            // With white drawn on black, the red channel alone tells how far a pixel is covered;
            // edge pixels below about half do not count as ink.
            if (qRed(picture.pixel(x, y)) < 128) continue;
            if (ink.top < 0) ink.top = y;
            ink.bottom = y;
        }
    }
    return ink;
}

TEST_F(Buttons, TitleWithASmallPartDrawsItAtHalfSizeRaisedByAQuarter)
{
    kit::KVButton button;
    QFont font = button.font();
    font.setPixelSize(24);
    button.setFont(font);
    // Start 5 and length 2 pick out PM, since 9:41 and its space take positions 0 to 4.
    button.setTitle_withSmallRange("9:41 PM", 5, 2);
    EXPECT_EQ(button.text(), "9:41 PM") << "the whole title is what accessibility reads";
    button.sizeToFit();
    const QFontMetricsF big(font);
    QFont halfFont = font;
    halfFont.setPixelSize(12);
    EXPECT_NEAR(button.titleWidth(), big.horizontalAdvance("9:41 ") + QFontMetricsF(halfFont).horizontalAdvance("PM"),
                0.01);
    EXPECT_LT(button.sizeHint().width(), int(big.horizontalAdvance("9:41 PM")) + 16);

    // White title on black: the digits and the marker measured in the picture.
    QImage picture(button.size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    // DrawChildren without DrawWindowBackground keeps the widget's window background from being
    // painted over the black.
    button.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    // The title is centred, so it begins half its width left of the middle; the split falls after
    // the space, between digits and marker.
    const double left = button.width() / 2.0 - button.titleWidth() / 2;
    const int split = int(left + big.horizontalAdvance("9:41 "));
    const Ink digits = InkBetween(picture, 0, split);
    const Ink marker = InkBetween(picture, split, picture.width());
    // Without ink both rows are -1 and the height formula below would yield 1, a plausible but
    // meaningless number.
    ASSERT_GE(digits.top, 0);
    ASSERT_GE(marker.top, 0);
    const double ratio = double(marker.bottom - marker.top + 1) / (digits.bottom - digits.top + 1);
    EXPECT_NEAR(ratio, 0.5, 0.12) << "the marker's capitals are half the digits' height";
    // y grows downwards, so a raised marker has the smaller bottom: 24 / 4 is 6 pixels, with 1.5
    // allowed either way.
    EXPECT_NEAR(digits.bottom - marker.bottom, 24 / 4.0, 1.5) << "the marker's baseline a quarter of the size up";

    // Another text is drawn plainly; so is a range outside the title.
    button.setText("10:00");
    EXPECT_NEAR(button.titleWidth(), big.horizontalAdvance("10:00"), 0.01);
    // The five characters end at position 4, so a range of two from there runs past the end and
    // the whole title is drawn at full size.
    button.setTitle_withSmallRange("10:00", 4, 2);
    EXPECT_NEAR(button.titleWidth(), big.horizontalAdvance("10:00"), 0.01);
}

TEST_F(Buttons, ShapesAndSharedCheckboxImages)
{
    kit::KVRoundedButton add("Add");
    add.styleAsAddButton();
    EXPECT_EQ(add.height(), 40);
    EXPECT_EQ(add.cornerRadius(), 20);
    EXPECT_EQ(add.currentImage().deviceIndependentSize(), QSizeF(20, 20));
    EXPECT_EQ(add.backgroundColor(), AppTheme::themeTintColor());

    kit::KVRoundedBorderedButton bordered("Sync");
    bordered.resize(90, 30);
    EXPECT_EQ(bordered.cornerRadius(), 10);
    EXPECT_EQ(bordered.borderWidth(), 1);

    kit::KVCheckbox one;
    kit::KVCheckbox two;
    EXPECT_EQ(&kit::KVCheckbox::checkedImage(), &kit::KVCheckbox::checkedImage());
    // An equal cacheKey means the same pixel data, so the picture was not drawn again between the
    // calls; an equal address alone would not show that.
    EXPECT_EQ(kit::KVCheckbox::checkedImage().cacheKey(), kit::KVCheckbox::checkedImage().cacheKey());
    EXPECT_EQ(kit::KVCheckbox::uncheckedImage().deviceIndependentSize(), QSizeF(28, 28));
    one.toggleCheck();
    EXPECT_TRUE(one.checked());
    EXPECT_FALSE(two.checked());
}

TEST_F(Buttons, SegmentedControlLayoutAndAnUnselectableSegment)
{
    fnd::RunLoop::main().useVirtualClock();
    kit::BezeledSegmentedControl control({"Alt", "Az"});
    control.addSegment("Help", -1);
    control.resize(100, 30);
    control.show();
    std::vector<QRect> frames;
    for (int i = 0; i < 3; ++i) frames.push_back(control.btnAtIndex(i)->geometry());
    // The edges fall at thirds of 100 rounded to whole pixels, 33 and 67, so the middle segment is
    // 34 wide and no gap is left.
    EXPECT_EQ(frames, (std::vector<QRect>{QRect(0, 0, 33, 30), QRect(33, 0, 34, 30), QRect(67, 0, 33, 30)}));

    std::vector<long long> changes;
    control.setValueChangedHandler([&](long long index) { changes.push_back(index); });
    control.setSelectedSegmentIndex(0);
    EXPECT_TRUE(changes.empty()) << "setting the index runs no handler";
    QTest::mouseClick(control.btnAtIndex(2), Qt::LeftButton);
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(control.selectedSegmentIndex(), 2);
    EXPECT_EQ(changes, (std::vector<long long>{2}));
    // The index has moved to 2, and the handler was given that position and not the tag, yet Alt
    // still looks selected: for a segment tagged -1, selectedSegmentIndex and isSelected differ.
    EXPECT_TRUE(control.btnAtIndex(0)->isSelected()) << "the -1 segment does not show as selected";
    QTest::mouseClick(control.btnAtIndex(1), Qt::LeftButton);
    // Alt keeps its look until runUntilIdle, because the click leaves the change of the buttons to
    // the run loop.
    EXPECT_TRUE(control.btnAtIndex(0)->isSelected()) << "selected on the next pass of the loop";
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(control.btnAtIndex(1)->isSelected());
    EXPECT_FALSE(control.btnAtIndex(0)->isSelected());
    control.removeSegmentAt(2);
    EXPECT_EQ(control.numberOfSegments(), 2);
    EXPECT_EQ(control.btnAtIndex(1)->geometry(), QRect(50, 0, 50, 30));
}

TEST_F(Buttons, TextFieldColoursFollowTheEnabledStateAndNightVision)
{
    kit::KVTextField field;
    field.setEnabled(false);
    EXPECT_EQ(field.textColor(), QColor(Qt::lightGray));
    EXPECT_EQ(field.fieldBackgroundColor(), kit::KVColor::gray900());
    field.setEnabled(true);
    EXPECT_EQ(field.textColor(), QColor(Qt::white));
    EXPECT_EQ(field.fieldBackgroundColor(), QColor(Qt::black));
    field.highlightBorder();
    EXPECT_EQ(field.borderColor(), AppTheme::themeHighlightColor());
    field.unhighlightBorder();
    EXPECT_EQ(field.borderColor(), AppTheme::controlHighlightColor());

    AppTheme::setAppTheme(AppTheme::kNightVision);
    field.setPlaceholder("Name");
    EXPECT_EQ(field.placeholderColor(), QColor(255, 0, 0));
    EXPECT_EQ(field.textColor(), QColor::fromRgbF(0.7f, 0, 0));
    for (const QColor& color : {field.textColor(), field.fieldBackgroundColor(), field.borderColor()}) {
        EXPECT_TRUE(kit::KVThemeStyle::isNightVisionColor(color)) << color.name().toStdString();
    }
}

TEST_F(Buttons, SegmentedControlReportsATapOnTheSelectedSegmentOnlyWhenAsked)
{
    kit::KVSegmentedControl control({"Day", "Night"});
    control.setSelectedSegmentIndex(0);
    control.show();
    int changes = 0;
    control.setValueChangedHandler([&](int) { ++changes; });
    // No run loop is drained in this test: the handler runs within the click. A tap on the segment
    // already selected is dropped until sendsEventForTapOnSelected is set.
    QTest::mouseClick(control.segmentAt(0), Qt::LeftButton);
    EXPECT_EQ(changes, 0);
    control.sendsEventForTapOnSelected = true;
    QTest::mouseClick(control.segmentAt(0), Qt::LeftButton);
    EXPECT_EQ(changes, 1);
    QTest::mouseClick(control.segmentAt(1), Qt::LeftButton);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(control.selectedSegmentIndex(), 1);
    AppTheme::setAppTheme(AppTheme::kNightVision);
    // The selected segment stands out in night vision: filled with the darkest text red.
    EXPECT_EQ(control.selectedSegmentTint(), QColor::fromRgbF(0.4f, 0, 0));
}

TEST_F(Buttons, ImageViewShowsItsImageAsATemplateAndViewsFollowTheTheme)
{
    QImage coloured(8, 8, QImage::Format_ARGB32);
    // A colour that is neither white nor pure red, so an image shown in its own colours would fail
    // in both themes.
    coloured.fill(QColor(20, 120, 200));
    kit::KVImageView image(coloured);
    EXPECT_EQ(image.shownImage().pixelColor(3, 3), QColor(Qt::white));
    kit::KVView view;
    EXPECT_EQ(view.backgroundColor(), AppTheme::viewBackgroundColor());
    AppTheme::setAppTheme(AppTheme::kNightVision);
    // A pixel of this image holds 8 bits a channel and QColor 16, so both sides are compared
    // through rgb(), which reduces them to 8.
    EXPECT_EQ(image.shownImage().pixelColor(3, 3).rgb(), QColor::fromRgbF(0.7f, 0, 0).rgb());
    // The call now gives the new theme's colour, so a view that had kept the colour it was built
    // with would fail.
    EXPECT_EQ(view.backgroundColor(), AppTheme::viewBackgroundColor());

    kit::KVColorWellTableViewCell well;
    QColor reported;
    well.setColorChangedHandler([&](const QColor& color) { reported = color; });
    well.selectedColorChanged(QColor(255, 0, 0, 40));
    EXPECT_EQ(reported, QColor(255, 0, 0)) << "no alpha";
    EXPECT_EQ(well.accessoryView(), well.colorWell());
}

TEST_F(Buttons, TableScreenWithEveryCellInTheDayThemeAndInNightVision)
{
    kit::KVThemeStyle::install(kittest::TestApplication());
    for (int theme : {AppTheme::kDefault, AppTheme::kNightVision}) {
        AppTheme::setAppTheme(theme);
        KVTableViewCell::appThemeChanged();
        for (const char* screen : {"table-screen", "controls-screen", "planner-screen"}) {
            // A std::string compares by content; == on the char pointers would compare addresses.
            const std::string which = screen;
            kit::KVNavigationController navigation(which == "table-screen"      ? kittest::MakeTableScreen()
                                                   : which == "controls-screen" ? kittest::MakeControlsScreen()
                                                                                : kittest::MakePlannerScreen());
            navigation.resize(380, 900);
            navigation.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigation));
            std::string error;
            const std::string name = theme == AppTheme::kNightVision ? "night" : "day";
            // Gives names such as table-screen-night.png, and a failed write ends the test with
            // the text left in error.
            ASSERT_TRUE(ui::ScreenPicture::write(
                navigation, std::string(ZENITHARA_TEST_OUTPUT_DIR) + "/" + screen + "-" + name + ".png", &error))
                << error;
            // The red-on-black rule belongs to night vision, so a day screen is done once its
            // picture is written.
            if (theme != AppTheme::kNightVision) continue;
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(navigation))) << screen;
        }
    }
    KVTableViewCell::appThemeChanged();
}

}  // namespace
