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
#include "ScreenPicture.h"
#include "SectionTitleTableViewCell.h"
#include "SettingsSubviewTableController.h"
#include "SwitchedTableViewCell.h"
#include "UnderlinedButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

using kit::AppTheme;
using kit::KVTableViewCell;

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
    EXPECT_EQ(clear.tintColor(), QColor::fromRgbF(0.5f, 0, 0));
    EXPECT_EQ(clear.titleColor(), QColor(255, 0, 0));

    kit::KVButton filled("Slew");
    filled.colors()->setThemeBackgroundColor(QColor(Qt::blue));
    EXPECT_EQ(filled.backgroundColor(), QColor::fromRgbF(0.3f, 0, 0));
    EXPECT_EQ(filled.tintColor(), QColor::fromRgbF(0.7f, 0, 0));
    filled.setEnabled(false);
    EXPECT_EQ(filled.backgroundColor(), QColor::fromRgbF(0.5f, 0, 0));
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
    EXPECT_EQ(frames, (std::vector<QRect>{QRect(0, 0, 33, 30), QRect(33, 0, 34, 30), QRect(67, 0, 33, 30)}));

    std::vector<long long> changes;
    control.setValueChangedHandler([&](long long index) { changes.push_back(index); });
    control.setSelectedSegmentIndex(0);
    EXPECT_TRUE(changes.empty()) << "setting the index runs no handler";
    QTest::mouseClick(control.btnAtIndex(2), Qt::LeftButton);
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(control.selectedSegmentIndex(), 2);
    EXPECT_EQ(changes, (std::vector<long long>{2}));
    EXPECT_TRUE(control.btnAtIndex(0)->isSelected()) << "the -1 segment does not show as selected";
    QTest::mouseClick(control.btnAtIndex(1), Qt::LeftButton);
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
    QTest::mouseClick(control.segmentAt(0), Qt::LeftButton);
    EXPECT_EQ(changes, 0);
    control.sendsEventForTapOnSelected = true;
    QTest::mouseClick(control.segmentAt(0), Qt::LeftButton);
    EXPECT_EQ(changes, 1);
    QTest::mouseClick(control.segmentAt(1), Qt::LeftButton);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(control.selectedSegmentIndex(), 1);
    AppTheme::setAppTheme(AppTheme::kNightVision);
    EXPECT_EQ(control.selectedSegmentTint(), QColor::fromRgbF(0.2f, 0, 0));
}

TEST_F(Buttons, ImageViewShowsItsImageAsATemplateAndViewsFollowTheTheme)
{
    QImage coloured(8, 8, QImage::Format_ARGB32);
    coloured.fill(QColor(20, 120, 200));
    kit::KVImageView image(coloured);
    EXPECT_EQ(image.shownImage().pixelColor(3, 3), QColor(Qt::white));
    kit::KVView view;
    EXPECT_EQ(view.backgroundColor(), AppTheme::viewBackgroundColor());
    AppTheme::setAppTheme(AppTheme::kNightVision);
    EXPECT_EQ(image.shownImage().pixelColor(3, 3).rgb(), QColor::fromRgbF(0.7f, 0, 0).rgb());
    EXPECT_EQ(view.backgroundColor(), AppTheme::viewBackgroundColor());

    kit::KVColorWellTableViewCell well;
    QColor reported;
    well.setColorChangedHandler([&](const QColor& color) { reported = color; });
    well.selectedColorChanged(QColor(255, 0, 0, 40));
    EXPECT_EQ(reported, QColor(255, 0, 0)) << "no alpha";
    EXPECT_EQ(well.accessoryView(), well.colorWell());
}

// A settings page with every kind of row the kit offers.
kit::SettingsSubviewTableController* MakeTableScreen()
{
    auto* screen = new kit::SettingsSubviewTableController;
    screen->setWindowTitle("Display");
    kit::KVTableView* table = screen->tableView();
    table->addCell(KVTableViewCell::titleCellWithLabel_forTableView("Chart", table));
    table->addSectionHeader("Options");
    table->addCell(kit::SwitchedTableViewCell::cellWithText_state("Constellation lines", true));
    table->addCell(kit::SwitchedTableViewCell::cellWithText_state("Horizon", false));
    auto* stars = kit::CheckboxTableViewCell::cellWithText_state("Stars", true);
    table->addCell(stars);
    auto* doubles = kit::CheckboxTableViewCell::cellWithText_state("Double stars", false);
    doubles->setIndentationLevel(1);
    table->addCell(doubles);
    table->addSectionHeader("Projection");
    table->addCell(kit::RadioButtonTableViewCell::cellWithText_checked("Stereographic", true));
    table->addCell(kit::RadioButtonTableViewCell::cellWithText_checked("Orthographic", false));
    table->addSectionHeader("Rows");
    auto* disclosure = new KVTableViewCell(KVTableViewCell::CellStyle::Value1);
    disclosure->textLabel()->setText("Location");
    disclosure->detailTextLabel()->setText("Greenwich");
    disclosure->setAccessoryType(KVTableViewCell::kDisclosureIndicator);
    table->addCell(disclosure);
    auto* check = new KVTableViewCell;
    check->textLabel()->setText("Orion Nebula");
    check->setAccessoryType(KVTableViewCell::kCheckmark);
    kit::KVTableView::highlightLabelMatchingText_inTableViewCell("neb", check);
    table->addCell(check);
    auto* info = new kit::ObjectInfoTableViewCell;
    info->setLabelText("Magnitude");
    info->setMainText("4.0");
    table->addCell(info);
    auto* gradient = new KVTableViewCell;
    gradient->textLabel()->setText("Tonight's best");
    gradient->resize(360, 44);
    kit::KVTableView::styleTableViewCell_withGradientFromColor_toColor_leftToRight_width(
        gradient, AppTheme::themeTintColor(), QColor(Qt::black), true, 360);
    table->addCell(gradient);
    table->addSectionHeader("Controls");
    auto* buttons = new KVTableViewCell;
    auto* add = new kit::KVRoundedButton("Add", buttons->contentView());
    add->styleAsAddButton();
    add->move(16, 2);
    auto* segments = new kit::BezeledSegmentedControl({"Alt-Az", "Equatorial"}, buttons->contentView());
    segments->setGeometry(130, 7, 200, 30);
    segments->setSelectedSegmentIndex(1);
    table->addCell(buttons);
    auto* modes = new KVTableViewCell;
    auto* modeControl = new kit::KVSegmentedControl({"Off", "Tracking", "Guiding"}, modes->contentView());
    modeControl->setSelectedSegmentIndex(1);
    modeControl->setGeometry(16, 7, 300, 30);
    table->addCell(modes);
    auto* range = new KVTableViewCell;
    auto* slider = new kit::RangeSeekSlider(range->contentView());
    slider->setSelectedMinValue(20);
    slider->setSelectedMaxValue(65);
    auto* minField = new kit::KVTextField(range->contentView());
    minField->setGeometry(246, 8, 52, 24);
    auto* maxField = new kit::KVTextField(range->contentView());
    maxField->setGeometry(302, 8, 52, 24);
    static std::unique_ptr<kit::KVRangeSliderWithFieldsManager> manager;
    manager = kit::KVRangeSliderWithFieldsManager::managerForSlider_minField_maxField_setStyle(slider, minField,
                                                                                               maxField, true);
    manager->setAbsoluteMin_max(0, 100);
    manager->setSelectedMin_max(20, 65);
    // Sized once the manager has styled it, so its value labels fit below the handles.
    const int sliderHeight = slider->sizeHint().height();
    range->setMinimumHeight(sliderHeight + 5);
    slider->setGeometry(0, 0, 240, sliderHeight);
    table->addCell(range);
    table->setRowHeight(table->rowCount() - 1, sliderHeight + 5);
    auto* cube = new KVTableViewCell;
    cube->textLabel()->setText("Cache");
    auto* cubeSlider = new kit::CubeRootSlider(1, 1000, 125, cube->contentView());
    cubeSlider->setGeometry(120, 10, 220, 24);
    table->addCell(cube);
    return screen;
}

// A page with the search bar, stepper, date picker, text view and the toolbar, underlined and
// highlight buttons.
kit::SettingsSubviewTableController* MakeControlsScreen()
{
    auto* screen = new kit::SettingsSubviewTableController;
    screen->setWindowTitle("Observing");
    kit::KVTableView* table = screen->tableView();
    table->addSectionHeader("Find and set");
    auto* search = new KVTableViewCell;
    auto* searchBar = new kit::KVSearchBar(search->contentView());
    searchBar->setScopeButtonTitles({"All", "Stars", "Deep sky"});
    searchBar->setGeometry(0, 0, 360, 84);
    table->addCell(search);
    table->setRowHeight(table->rowCount() - 1, 84);
    auto* limit = new KVTableViewCell(KVTableViewCell::CellStyle::Value1);
    limit->textLabel()->setText("Magnitude limit");
    auto* stepper = new kit::KVStepper(limit->contentView());
    stepper->move(250, 6);
    table->addCell(limit);
    auto* when = new KVTableViewCell;
    auto* picker = new kit::KVDatePicker(QDateTime(QDate(2026, 12, 15), QTime(21, 30)), when->contentView());
    picker->setGeometry(16, 7, 200, 30);
    table->addCell(when);
    auto* notes = new KVTableViewCell;
    auto* notesView = new kit::KVTextView(notes->contentView());
    notesView->setPlainText("Seeing 3/5, transparency good.");
    notesView->setGeometry(16, 6, 330, 58);
    table->addCell(notes);
    table->setRowHeight(table->rowCount() - 1, 70);
    auto* tools = new KVTableViewCell;
    const QImage add = kit::KitArtwork::imageNamed("v7-Add");
    const char* titles[] = {"Find", "Layers", "Time"};
    for (int i = 0; i < 3; ++i) {
        auto* tool = new kit::KVToolbarButton(titles[i], tools->contentView());
        tool->setGeometry(8 + 64 * i, 2, 60, 50);
        tool->setImage_forState(add);
        tool->setHasMore(i == 1);
    }
    auto* tab = new kit::UnderlinedButton("Planets", tools->contentView());
    tab->setGeometry(200, 8, 100, 40);
    tab->setDrawUnderline(true);
    table->addCell(tools);
    table->setRowHeight(table->rowCount() - 1, 56);
    auto* picks = new KVTableViewCell;
    auto* moon = new kit::KVHighlightButton("Moon", picks->contentView());
    moon->setGeometry(16, 4, 100, 36);
    moon->setSelected(true);
    auto* sun = new kit::KVHighlightButton("Sun", picks->contentView());
    sun->setGeometry(124, 4, 100, 36);
    table->addCell(picks);
    return screen;
}

// A planner page: duration rows and the object-type block with some categories chosen.
kit::SettingsSubviewTableController* MakePlannerScreen()
{
    auto* screen = new kit::SettingsSubviewTableController;
    screen->setWindowTitle("Planner");
    kit::KVTableView* table = screen->tableView();
    table->addSectionHeader("Timing");
    table->addCell(kit::DurationMillisTableViewCell::cellWithLabel_durationInSeconds("Exposure", 30));
    auto* settle = kit::DurationMillisTableViewCell::cellWithLabel_durationInSeconds("Settle time after a slew", 4);
    settle->setEnabled(false);
    table->addCell(settle);
    table->addSectionHeader("Objects");
    kit::CategoryList categories;
    const char* names[] = {
        "Stars",          "Double Stars",      "Variable Stars", "Open Clusters", "Globular Clusters",
        "Bright Nebulae", "Planetary Nebulae", "Galaxies",       "Planets",       "Comets"};
    for (int i = 0; i < 10; ++i)
        categories.push_back(std::make_shared<kit::CategoryInformation>(names[i], i % 3 == 0, i, i));
    auto* types = new kit::KVObjectTypesTableViewCell;
    types->setCategoryInfo(categories);
    types->reloadData();
    types->updateSelectAllNoneButton();
    table->addCell(types);
    table->setRowHeight(table->rowCount() - 1, types->heightForWidth(360));
    return screen;
}

TEST_F(Buttons, TableScreenWithEveryCellInTheDayThemeAndInNightVision)
{
    kit::KVThemeStyle::install(kittest::TestApplication());
    for (int theme : {AppTheme::kDefault, AppTheme::kNightVision}) {
        AppTheme::setAppTheme(theme);
        KVTableViewCell::appThemeChanged();
        for (const char* screen : {"table-screen", "controls-screen", "planner-screen"}) {
            const std::string which = screen;
            kit::KVNavigationController navigation(which == "table-screen"      ? MakeTableScreen()
                                                   : which == "controls-screen" ? MakeControlsScreen()
                                                                                : MakePlannerScreen());
            navigation.resize(380, 900);
            navigation.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigation));
            std::string error;
            const std::string name = theme == AppTheme::kNightVision ? "night" : "day";
            ASSERT_TRUE(ui::ScreenPicture::write(
                navigation, std::string(ZENITHARA_TEST_OUTPUT_DIR) + "/" + screen + "-" + name + ".png", &error))
                << error;
            if (theme != AppTheme::kNightVision) continue;
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(navigation))) << screen;
        }
    }
    KVTableViewCell::appThemeChanged();
}

}  // namespace
