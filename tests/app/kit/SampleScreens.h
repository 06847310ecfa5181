// Sample screens with every kind of row and control the kit offers, shared by the tests that
// picture them and the tests that walk them with the keyboard and accessibility.
#pragma once

#include "AppTheme.h"
#include "BezeledSegmentedControl.h"
#include "CategoryInformation.h"
#include "CheckboxTableViewCell.h"
#include "CubeRootSlider.h"
#include "DurationMillisTableViewCell.h"
#include "KitArtwork.h"
#include "KVColorWellTableViewCell.h"
#include "KVDatePicker.h"
#include "KVHighlightButton.h"
#include "KVObjectTypesTableViewCell.h"
#include "KVRangeSliderWithFieldsManager.h"
#include "KVRoundedButton.h"
#include "KVSearchBar.h"
#include "KVSegmentedControl.h"
#include "KVStepper.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "KVTextField.h"
#include "KVTextView.h"
#include "KVToolbarButton.h"
#include "ObjectInfoTableViewCell.h"
#include "RadioButtonTableViewCell.h"
#include "RangeSeekSlider.h"
#include "SectionTitleTableViewCell.h"
#include "SettingsSubviewTableController.h"
#include "SwitchedTableViewCell.h"
#include "UnderlinedButton.h"

#include <QLabel>

#include <memory>

namespace kittest {

using kit::AppTheme;
using kit::KVTableViewCell;

// A settings page with every kind of row the kit offers.
inline kit::SettingsSubviewTableController* MakeTableScreen()
{
    // Made without a parent, so the caller owns the page until it hands it to a container. Cells
    // go to the table in reading order, since addCell and addSectionHeader append.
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
    // One level deeper than "Stars" above it, so the page shows both a flush and an indented
    // checkbox row.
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
    // The label already has its text here, because the match is looked up in the cell as it
    // stands. "neb" lies in the middle of "Orion Nebula", so the highlight starts inside the label
    // and not at its beginning.
    kit::KVTableView::highlightLabelMatchingText_inTableViewCell("neb", check);
    table->addCell(check);
    auto* info = new kit::ObjectInfoTableViewCell;
    info->setLabelText("Magnitude");
    info->setMainText("4.0");
    table->addCell(info);
    auto* gradient = new KVTableViewCell;
    gradient->textLabel()->setText("Tonight's best");
    // The cell is not in the table yet and so has no row size. It gets 360 by 44 by hand, and the
    // same 360 is passed as the gradient's width, so the colours run across the whole row.
    gradient->resize(360, 44);
    kit::KVTableView::styleTableViewCell_withGradientFromColor_toColor_leftToRight_width(
        gradient, AppTheme::themeTintColor(), QColor(Qt::black), true, 360);
    table->addCell(gradient);
    table->addSectionHeader("Controls");
    auto* buttons = new KVTableViewCell;
    // The controls below are children of the cell's content view, so Qt deletes them with the
    // cell. No layout places them: their positions are fixed in content view coordinates.
    auto* add = new kit::KVRoundedButton("Add", buttons->contentView());
    add->styleAsAddButton();
    add->move(16, 2);
    auto* segments = new kit::BezeledSegmentedControl({"Alt-Az", "Equatorial"}, buttons->contentView());
    segments->setGeometry(130, 7, 200, 30);
    segments->setSelectedSegmentIndex(1);
    table->addCell(buttons);
    auto* modes = new KVTableViewCell;
    auto* modeControl = new kit::KVSegmentedControl({"Off", "Tracking", "Guiding"}, modes->contentView());
    // Index 1 is "Tracking", the middle segment, so the picture shows a selection with an
    // unselected neighbour on both sides.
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
    // The manager is no widget and has no parent in the page, so a static keeps it alive after
    // this function returns. There is one slot: a second call replaces the manager of the page
    // made before, so tests that move the range slider should use the latest page.
    static std::unique_ptr<kit::KVRangeSliderWithFieldsManager> manager;
    manager = kit::KVRangeSliderWithFieldsManager::managerForSlider_minField_maxField_setStyle(slider, minField,
                                                                                               maxField, true);
    // The limits go in before the selection, so that 20 and 65 are set within a range of 0 to 100
    // that is already in force.
    manager->setAbsoluteMin_max(0, 100);
    manager->setSelectedMin_max(20, 65);
    // Sized once the manager has styled it, so its value labels fit below the handles.
    const int sliderHeight = slider->sizeHint().height();
    // Five more than the slider's own height, and the same sum is used for the table row below.
    // Change both together, or the row and the cell's minimum disagree.
    range->setMinimumHeight(sliderHeight + 5);
    slider->setGeometry(0, 0, 240, sliderHeight);
    table->addCell(range);
    // setRowHeight takes an index, and the cell just added is the last row, hence rowCount() - 1.
    // The call must follow addCell directly, before another row is added.
    table->setRowHeight(table->rowCount() - 1, sliderHeight + 5);
    auto* cube = new KVTableViewCell;
    cube->textLabel()->setText("Cache");
    // The three numbers are whole cubes, of 1, 10 and 5.
    auto* cubeSlider = new kit::CubeRootSlider(1, 1000, 125, cube->contentView());
    cubeSlider->setGeometry(120, 10, 220, 24);
    table->addCell(cube);
    return screen;
}

// A page with the search bar, stepper, date picker, text view and the toolbar, underlined and
// highlight buttons.
inline kit::SettingsSubviewTableController* MakeControlsScreen()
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
    // The row is as tall as the search bar with its scope buttons, 84, so the bar set at the
    // cell's top fills it exactly.
    table->setRowHeight(table->rowCount() - 1, 84);
    auto* limit = new KVTableViewCell(KVTableViewCell::CellStyle::Value1);
    limit->textLabel()->setText("Magnitude limit");
    auto* stepper = new kit::KVStepper(limit->contentView());
    stepper->move(250, 6);
    table->addCell(limit);
    auto* when = new KVTableViewCell;
    // A fixed date and time, not the current one, so that pictures of this page are the same from
    // run to run.
    auto* picker = new kit::KVDatePicker(QDateTime(QDate(2026, 12, 15), QTime(21, 30)), when->contentView());
    picker->setGeometry(16, 7, 200, 30);
    table->addCell(when);
    auto* notes = new KVTableViewCell;
    auto* notesView = new kit::KVTextView(notes->contentView());
    notesView->setPlainText("Seeing 3/5, transparency good.");
    // The text view has no label beside it, so assistive technology would have no name to read
    // without this.
    notesView->setAccessibleName("Notes");
    notesView->setGeometry(16, 6, 330, 58);
    table->addCell(notes);
    table->setRowHeight(table->rowCount() - 1, 70);
    auto* tools = new KVTableViewCell;
    const QImage add = kit::KitArtwork::imageNamed("v7-Add");
    const char* titles[] = {"Find", "Layers", "Time"};
    // The buttons stand 64 apart and are 60 wide, so they start at 8, 72 and 136 with gaps of 4.
    // The last ends at 196, just before the underlined button at 200. A fourth tool would overlap
    // that button.
    for (int i = 0; i < 3; ++i) {
        auto* tool = new kit::KVToolbarButton(titles[i], tools->contentView());
        tool->setGeometry(8 + 64 * i, 2, 60, 50);
        tool->setImage_forState(add);
        // True for i = 1 alone, so "Layers" is drawn with the mark and its two neighbours without
        // it.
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
    // "Moon" is selected and "Sun" is not, so both states can be compared side by side in one row.
    moon->setSelected(true);
    auto* sun = new kit::KVHighlightButton("Sun", picks->contentView());
    sun->setGeometry(124, 4, 100, 36);
    table->addCell(picks);
    return screen;
}

// A planner page: duration rows and the object-type block with some categories chosen.
inline kit::SettingsSubviewTableController* MakePlannerScreen()
{
    auto* screen = new kit::SettingsSubviewTableController;
    screen->setWindowTitle("Planner");
    kit::KVTableView* table = screen->tableView();
    table->addSectionHeader("Timing");
    table->addCell(kit::DurationMillisTableViewCell::cellWithLabel_durationInSeconds("Exposure", 30));
    auto* settle = kit::DurationMillisTableViewCell::cellWithLabel_durationInSeconds("Settle time after a slew", 4);
    // The second duration row is disabled, so the page has an enabled and a disabled one. Its
    // longer label also tries the space left beside the duration.
    settle->setEnabled(false);
    table->addCell(settle);
    table->addSectionHeader("Objects");
    kit::CategoryList categories;
    const char* names[] = {
        "Stars",          "Double Stars",      "Variable Stars", "Open Clusters", "Globular Clusters",
        "Bright Nebulae", "Planetary Nebulae", "Galaxies",       "Planets",       "Comets"};
    // i % 3 == 0 holds for 0, 3, 6 and 9, so "Stars", "Open Clusters", "Planetary Nebulae" and
    // "Comets" are chosen and the other six are not. The mixture keeps the select-all-or-none
    // button from facing a plain all or none.
    for (int i = 0; i < 10; ++i)
        categories.push_back(std::make_shared<kit::CategoryInformation>(names[i], i % 3 == 0, i, i));
    auto* types = new kit::KVObjectTypesTableViewCell;
    types->setCategoryInfo(categories);
    // The order matters: the categories are set first, then the block is rebuilt from them, and
    // then the button is brought in line with what is chosen.
    types->reloadData();
    types->updateSelectAllNoneButton();
    table->addCell(types);
    // The height is asked for after the categories are loaded, since it depends on the block's
    // contents at a width of 360.
    table->setRowHeight(table->rowCount() - 1, types->heightForWidth(360));
    return screen;
}

}  // namespace kittest
