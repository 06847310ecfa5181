// The duration row and its duration view (units, limits, the stepper, the hidden units button),
// the object-category tiles' colours by theme and selection, and the object-type block (select
// all or none, a tap on a tile, the records it shares with its screen).
#include "AppTheme.h"
#include "CategoryInformation.h"
#include "DurationMillisTableViewCell.h"
#include "DurationMillisView.h"
#include "KitTestSupport.h"
#include "KVButton.h"
#include "KVObjectTypesTableViewCell.h"
#include "KVStepper.h"
#include "KVTableViewCell.h"
#include "KVTextField.h"
#include "ObjectTypeCell.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <climits>
#include <cmath>
#include <memory>

namespace {

using kit::AppTheme;
using kit::DurationMillisView;

class PlannerCells : public kittest::ThemedTest {};

// The unit constant doubles as the position of its action in the menu, so the constants and the
// menu order must change together.
QAction* UnitAction(DurationMillisView& view, int units) { return view.unitsMenu()->actions().at(units); }

TEST_F(PlannerCells, DurationViewShowsWholeUnitsAndHoldsTypedNumbersWithinTheUnitsLimit)
{
    // Seconds shown in each unit: truncated toward zero, at least 1.
    struct Shown {
        int units;
        double seconds;
        const char* text;
    };
    // In minutes, 20 s is a third of a unit and is raised to 1, while 150 s is 2.5 and is cut to
    // 2. The last row asks for 1e15 milliseconds, more than an int can hold, and the text stops at
    // the largest int. NAN is treated like zero.
    const Shown shown[] = {
        {DurationMillisView::kMinutes, 20, "1"},          {DurationMillisView::kMinutes, 150, "2"},
        {DurationMillisView::kSeconds, 90.9, "90"},       {DurationMillisView::kSeconds, 0, "1"},
        {DurationMillisView::kSeconds, -5, "1"},          {DurationMillisView::kSeconds, NAN, "1"},
        {DurationMillisView::kMilliseconds, 1.5, "1500"}, {DurationMillisView::kMilliseconds, 1e12, "2147483647"},
    };
    for (const Shown& s : shown) {
        // A fresh view per case, so that every case starts from seconds and no text is left over
        // from the case before.
        DurationMillisView view;
        EXPECT_EQ(view.durationUIUnits(), DurationMillisView::kSeconds);
        // The unit is chosen before the duration is set, because the setter converts into the unit
        // in force. The other way round the digits would stay and mean something else, as the 500
        // below shows.
        UnitAction(view, s.units)->trigger();
        ASSERT_EQ(view.durationUIUnits(), s.units);
        view.setDurationUIWithSeconds(s.seconds);
        EXPECT_EQ(view.durationField()->text(), QString::fromLatin1(s.text)) << s.units << " " << s.seconds;
        // The stepper holds the same number within its range of 1 to the unit's limit.
        EXPECT_EQ(view.durationStepper()->value(), std::min(view.durationField()->text().toDouble(),
                                                            double(DurationMillisView::limitForUnits(s.units))));
    }

    // The menu: the button shows the title underlined; the number keeps its digits.
    DurationMillisView view;
    view.setDurationUIWithSeconds(500);
    UnitAction(view, DurationMillisView::kMinutes)->trigger();
    EXPECT_EQ(view.durationUnitsButton()->text(), "Mins");
    EXPECT_TRUE(view.durationUnitsButton()->font().underline());
    EXPECT_EQ(view.durationField()->text(), "500");
    // 500 seconds have become 500 minutes, 500 * 60 = 30000 s. That is over the limit of 480
    // minutes that typing meets below, so a change of unit does not cut the number down.
    EXPECT_DOUBLE_EQ(view.getDurationSecondsFromUI(), 30000);

    // Typing: negatives become 0, numbers past the unit's limit the limit, anything else stays.
    struct Typed {
        int units;
        const char* typed;
        // What the field holds after the last key, which differs from the typed text once a
        // correction has been made.
        const char* kept;
        double seconds;
    };
    // The seconds follow from the kept text and not from the typed one: 480 * 60 = 28800 and 20000
    // / 1000 = 20. Text that is no number stays in the field and counts as 0 seconds.
    const Typed typed[] = {
        {DurationMillisView::kMinutes, "500", "480", 28800},
        {DurationMillisView::kSeconds, "3601", "3600", 3600},
        {DurationMillisView::kMilliseconds, "25000", "20000", 20},
        {DurationMillisView::kMilliseconds, "250", "250", 0.25},
        {DurationMillisView::kSeconds, "-3", "0", 0},
        {DurationMillisView::kSeconds, "ab", "ab", 0},
    };
    for (const Typed& t : typed) {
        UnitAction(view, t.units)->trigger();
        // The keys are added to what is already there, so the text of the case before has to go
        // first.
        view.durationField()->clear();
        // The keys arrive one at a time and the field corrects itself on the way: "25000" is
        // within the limit up to "2500", and the last zero takes it past 20000.
        QTest::keyClicks(view.durationField(), QString::fromLatin1(t.typed));
        EXPECT_EQ(view.durationField()->text(), QString::fromLatin1(t.kept)) << t.typed;
        EXPECT_DOUBLE_EQ(view.getDurationSecondsFromUI(), t.seconds) << t.typed;
    }

    // The stepper writes its value into the field.
    UnitAction(view, DurationMillisView::kSeconds)->trigger();
    // The last typed case left "ab" in the field, so a known number is set first. It also moves
    // the stepper to 30, from where one step up gives 31.
    view.setDurationUIWithSeconds(30);
    ASSERT_TRUE(view.durationStepper()->step(+1));
    EXPECT_EQ(view.durationField()->text(), "31");
    EXPECT_DOUBLE_EQ(view.getDurationSecondsFromUI(), 31);
}

TEST_F(PlannerCells, HidingTheUnitsButtonWidensTheFieldUpToTheStepper)
{
    DurationMillisView view;
    // Taken before the button is hidden, as the later checks need the original left edge, top and
    // height.
    const QRect field = view.durationField()->geometry();
    view.setDurationUnitsButtonHidden(true);
    // isHidden and not isVisible: the view itself is not shown in this test, so isVisible would be
    // false whether or not the button had been hidden.
    EXPECT_TRUE(view.durationUnitsButton()->isHidden());
    // The right edge alone moves. The expected width is worked out from the stepper's own
    // position, leaving a gap of 8 before it.
    EXPECT_EQ(view.durationField()->geometry(),
              QRect(field.x(), field.y(), view.durationStepper()->x() - field.x() - 8, field.height()));
    view.setDurationUnitsButtonHidden(true);  // no change: the width stays
    EXPECT_EQ(view.durationField()->width(), view.durationStepper()->x() - field.x() - 8);
    view.setDurationUnitsButtonHidden(false);
    // Showing the button again brings the field back to 8 short of the button instead of the
    // stepper.
    EXPECT_EQ(view.durationField()->width(), view.durationUnitsButton()->x() - field.x() - 8);
    EXPECT_FALSE(view.durationUnitsButton()->isHidden());
}

TEST_F(PlannerCells, DurationRowShowsItsDurationAndSpreadsTheEnabledFlag)
{
    // The factory hands back a plain pointer to a cell without a parent, so the test takes
    // ownership.
    std::unique_ptr<kit::DurationMillisTableViewCell> cell(
        kit::DurationMillisTableViewCell::cellWithLabel_durationInSeconds("Exposure between frames", 45));
    EXPECT_EQ(cell->style(), kit::KVTableViewCell::CellStyle::Default);
    // The row shows its duration view as its accessory, so replacing the accessory view would take
    // the duration controls out of the row.
    EXPECT_EQ(cell->accessoryView(), cell->durationMillisView());
    EXPECT_EQ(cell->durationMillisView()->durationField()->text(), "45");
    EXPECT_TRUE(cell->textLabel()->wordWrap());
    EXPECT_TRUE(cell->textLabel()->alignment() & Qt::AlignRight);
    EXPECT_EQ(cell->selectionStyle(), kit::KVTableViewCell::SelectionStyle::None);
    EXPECT_TRUE(cell->enabled());
    const DurationMillisView* view = cell->durationMillisView();
    // One call on the cell has to reach the three controls of the view and the row's label.
    cell->setEnabled(false);
    EXPECT_FALSE(cell->enabled());
    EXPECT_FALSE(view->durationField()->isEnabled());
    EXPECT_FALSE(view->durationUnitsButton()->isEnabled());
    EXPECT_FALSE(view->durationStepper()->isEnabled());
    EXPECT_FALSE(cell->textLabel()->isEnabled());
    cell->setEnabled(true);
    EXPECT_TRUE(view->durationField()->isEnabled());
    EXPECT_TRUE(view->durationStepper()->isEnabled());

    // The longer factory differs by its style argument; the shorter one above gave Default.
    std::unique_ptr<kit::DurationMillisTableViewCell> value1(
        kit::DurationMillisTableViewCell::cellWithLabel_durationInSeconds_style(
            "Settle", 2, kit::KVTableViewCell::CellStyle::Value1));
    EXPECT_EQ(value1->style(), kit::KVTableViewCell::CellStyle::Value1);
}

TEST_F(PlannerCells, TileColoursFollowTheSelectionAndNightVision)
{
    const QColor darkGray = QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3);
    const QColor nightDark(79, 0, 0), red(255, 0, 0);
    struct Case {
        int theme;
        bool selected;
        QColor fill, text, border;
    };
    // The highlight colour is read here, before the loop changes the theme. In night vision, fill
    // and text swap with the selection while the border keeps the dark red, so it blends into the
    // fill of an unselected tile.
    const Case cases[] = {
        {AppTheme::kDefault, true, AppTheme::themeHighlight2Color(), Qt::white, darkGray},
        {AppTheme::kDefault, false, Qt::transparent, Qt::white, darkGray},
        {AppTheme::kNightVision, true, red, nightDark, nightDark},
        {AppTheme::kNightVision, false, nightDark, red, nightDark},
    };
    for (const Case& c : cases) {
        // The theme is set before the tile is built and filled, so the tile has no earlier theme's
        // colours to carry over.
        AppTheme::setAppTheme(c.theme);
        const kit::CategoryInformation category("Galaxies", c.selected, 16, 19);
        kit::ObjectTypeCell tile;
        tile.setupCategory(category);
        EXPECT_EQ(tile.objectTypeLabel()->text(), "Galaxies");
        // Compared as packed 8-bit values with alpha, so two colours that are stored differently
        // but paint the same count as equal.
        EXPECT_EQ(tile.fillColor().rgba(), c.fill.rgba()) << c.theme << " " << c.selected;
        EXPECT_EQ(tile.textColor(), c.text) << c.theme << " " << c.selected;
        EXPECT_EQ(tile.borderColor(), c.border) << c.theme << " " << c.selected;
    }
}

kit::CategoryList FiveCategories()
{
    kit::CategoryList list;
    const char* names[] = {"Stars", "Double Stars", "Open Clusters", "Galaxies", "Comets"};
    const int types[][2] = {{1, 9}, {2, 5}, {11, 11}, {16, 19}, {34, 34}};
    // Indexes 1 and 3, Double Stars and Galaxies, start out selected. The block's test relies on
    // both this mix and Galaxies being at index 3. The list holds shared pointers, so a copy of it
    // still refers to the same records.
    for (int i = 0; i < 5; ++i)
        list.push_back(
            std::make_shared<kit::CategoryInformation>(names[i], i == 1 || i == 3, types[i][0], types[i][1]));
    return list;
}

TEST_F(PlannerCells, ObjectTypeBlockSelectsAllOrNoneAndFlipsATappedTile)
{
    // The screen's own list: the block changes these records, not copies.
    const kit::CategoryList planner = FiveCategories();
    kit::KVObjectTypesTableViewCell cell;
    EXPECT_EQ(cell.objectTypesLabel()->text(), "Object Types Included");
    EXPECT_EQ(cell.objectTypesSelectAllNoneButton()->text(), "Select All") << "no categories yet";
    cell.setCategoryInfo(planner);
    cell.reloadData();
    cell.updateSelectAllNoneButton();
    EXPECT_EQ(cell.numberOfItems(), 5);
    // Two selected categories out of five are enough for "Select None"; the button offers "Select
    // All" when none is selected.
    EXPECT_EQ(cell.objectTypesSelectAllNoneButton()->text(), "Select None");
    // The block is given the height it asks for at this width and is then shown, so the tile
    // positions read below come from a real layout.
    cell.resize(360, cell.heightForWidth(360));
    cell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cell));

    // "Select None" with two of five chosen clears all five; then "Select All" chooses all.
    QTest::mouseClick(cell.objectTypesSelectAllNoneButton(), Qt::LeftButton);
    // Read through the screen's list and not through the cell, which is what proves that the
    // records are shared.
    for (const auto& category : planner) EXPECT_FALSE(category->selected()) << category->name().toStdString();
    EXPECT_EQ(cell.objectTypesSelectAllNoneButton()->text(), "Select All");
    EXPECT_FALSE(cell.cellForItemAtIndex(3)->isChecked());
    QTest::mouseClick(cell.objectTypesSelectAllNoneButton(), Qt::LeftButton);
    for (const auto& category : planner) EXPECT_TRUE(category->selected());
    EXPECT_EQ(cell.objectTypesSelectAllNoneButton()->text(), "Select None");
    // Back to nothing selected, so that the tap below makes Galaxies the one selected category and
    // the button's text depends on it alone.
    cell.selectNone();

    // A tap on a tile flips its category and the button follows; the tiles stay in list order.
    kit::ObjectTypeCell* galaxies = cell.cellForItemAtIndex(3);
    ASSERT_NE(galaxies, nullptr);
    EXPECT_EQ(galaxies->objectTypeLabel()->text(), "Galaxies");
    QTest::mouseClick(galaxies, Qt::LeftButton);
    EXPECT_TRUE(planner[3]->selected());
    EXPECT_EQ(cell.objectTypesSelectAllNoneButton()->text(), "Select None");
    // The same tile pointer is used before and after the taps, so a tap has to recolour its tile
    // in place and must not rebuild the tiles.
    EXPECT_EQ(galaxies->fillColor(), AppTheme::themeHighlight2Color());
    QTest::mouseClick(galaxies, Qt::LeftButton);
    EXPECT_FALSE(planner[3]->selected());
    EXPECT_EQ(cell.objectTypesSelectAllNoneButton()->text(), "Select All");

    // The tiles flow from the left edge of the block, one after another.
    EXPECT_EQ(cell.cellForItemAtIndex(0)->x(), 0);
    EXPECT_GT(cell.cellForItemAtIndex(1)->x(), cell.cellForItemAtIndex(0)->x());
    // Five tiles have the indexes 0 to 4; an index past the end gives null.
    EXPECT_EQ(cell.cellForItemAtIndex(5), nullptr);

    // A theme change recolours the tiles without a reload by the screen.
    planner[0]->setSelected(true);
    // The record was changed behind the cell's back just before, so the recolouring must read the
    // selection afresh as well as the theme: tile 0 turns red, tile 1 is unselected and turns
    // dark.
    AppTheme::setAppTheme(AppTheme::kNightVision);
    EXPECT_EQ(cell.cellForItemAtIndex(0)->fillColor(), QColor(255, 0, 0));
    EXPECT_EQ(cell.cellForItemAtIndex(1)->fillColor(), QColor(79, 0, 0));

    // A shorter list drops the surplus tiles.
    cell.setCategoryInfo({planner[0]});
    // The reload may delete the tiles past the new end, so the galaxies pointer is not used from
    // here on.
    cell.reloadData();
    EXPECT_EQ(cell.numberOfItems(), 1);
    EXPECT_EQ(cell.cellForItemAtIndex(1), nullptr);
}

}  // namespace
