// The kit's controls for someone who uses a screen reader or the keyboard alone: on the sample
// screens every control has a name and a role that assistive technology reads, the Tab key reaches
// each of them in turn, and Space, Enter and the arrow keys work them.
#include "CategoryInformation.h"
#include "KitTestSupport.h"
#include "KVCheckbox.h"
#include "KVNavigationController.h"
#include "KVSwitch.h"
#include "ObjectTypeCell.h"
#include "RunLoop.h"
#include "SampleScreens.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

namespace {

using kit::AppTheme;
using kit::KVTableViewCell;

// Checks the kit's controls the way a keyboard or screen-reader user meets them, through Qt's
// accessibility interfaces and simulated key presses. The first test collects a sample screen's
// controls with ShownControls, tabs through the window and compares the widgets that took focus
// with that list. The second runs a table of cases, building one control in a fresh window,
// pressing its keys and reading what its handlers left in local variables. The last looks at table
// rows and the focus ring. The tests wait for an active window first, since keyboard focus depends
// on it.
class Accessibility : public kittest::ThemedTest {};

// The widgets someone works: buttons of every kind, sliders, fields, pickers and steppers (not
// the parts inside one of them, such as a picker's own field, nor scroll bars).
bool IsControlKind(const QWidget* widget)
{
    // dynamic_cast goes by the C++ type alone, where qobject_cast needs Q_OBJECT in the target
    // class. QAbstractSlider matches scroll bars too, so IsControl sorts those out.
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QAbstractSlider*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || dynamic_cast<const kit::KVStepper*>(widget) ||
           dynamic_cast<const kit::RangeSeekSlider*>(widget);
}

// Keeps the outermost widget of a nest of controls: a spin box's line edit is of a control kind
// itself, but the walk up meets the spin box and rejects it, which leaves the spin box as the one
// control.
bool IsControl(const QWidget* widget)
{
    if (!IsControlKind(widget) || qobject_cast<const QScrollBar*>(widget)) return false;
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (IsControlKind(up)) return false;
    return true;
}

// Text for failure messages. It prints the accessibleName property set on the widget, not the name
// AccessibleName asks for, so a control named by its text or its row can show '' here and still
// pass the name check.
std::string Describe(const QWidget* widget)
{
    std::ostringstream out;
    out << widget->metaObject()->className() << " '" << widget->accessibleName().toStdString() << "'";
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        out << " text '" << button->text().toStdString() << "'";
    return out.str();
}

// Asks the accessible interface, as assistive technology does, so a name Qt derives from a
// button's text counts too. No interface gives an empty string, which fails the name check. Qt
// owns the interface, so it is not deleted here.
QString AccessibleName(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

std::vector<QWidget*> ShownControls(QWidget& screen)
{
    std::vector<QWidget*> controls;
    // isVisibleTo leaves out widgets hidden within the screen. Disabled controls are dropped
    // because they cannot take focus and Tab passes them by.
    for (QWidget* widget : screen.findChildren<QWidget*>())
        if (widget->isVisibleTo(&screen) && widget->isEnabled() && IsControl(widget)) controls.push_back(widget);
    return controls;
}

struct ShownScreen {
    explicit ShownScreen(kit::SettingsSubviewTableController* page) : navigation(page)
    {
        navigation.resize(380, 900);
        navigation.show();
        QApplication::setActiveWindow(&navigation);
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&navigation));
    }
    kit::KVNavigationController navigation;
};

TEST_F(Accessibility, EveryControlOfTheSampleScreensHasANameAndTheTabKeyReachesIt)
{
    for (auto make : {kittest::MakeTableScreen, kittest::MakeControlsScreen, kittest::MakePlannerScreen}) {
        ShownScreen shown(make());
        QWidget& screen = shown.navigation;
        SCOPED_TRACE(shown.navigation.topViewController()->windowTitle().toStdString());
        const std::vector<QWidget*> controls = ShownControls(screen);
        // With no controls the loops below would pass without checking a thing, and front() on an
        // empty vector is undefined.
        ASSERT_FALSE(controls.empty());
        for (QWidget* control : controls) {
            EXPECT_FALSE(AccessibleName(control).trimmed().isEmpty()) << Describe(control) << " has no name";
            EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus) << Describe(control) << " takes no keyboard focus";
        }
        // Tab from the first control round the whole screen.
        std::set<QWidget*> reached;
        controls.front()->setFocus(Qt::TabFocusReason);
        // A generous bound, 60 presses for ten controls. Widgets outside the list, such as table
        // rows, may be Tab stops as well, and Tab wraps round at the end, so extra presses just
        // revisit widgets already in the set.
        for (int press = 0; press < 4 * int(controls.size()) + 20; ++press) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            reached.insert(focused);
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        for (QWidget* control : controls) {
            // A row of choices is one Tab stop; the arrow keys move along it.
            auto* choice = qobject_cast<QAbstractButton*>(control);
            // In an exclusive group one button reached is enough for all: if Tab stops at the
            // second of three segments, the first and third pass too. The continue then skips the
            // check on the button itself, which those two would fail.
            if (choice && choice->group() && choice->group()->exclusive()) {
                const auto buttons = choice->group()->buttons();
                EXPECT_TRUE(
                    std::any_of(buttons.begin(), buttons.end(), [&](QAbstractButton* b) { return reached.count(b); }))
                    << Describe(control) << " is in a row of choices never reached by Tab";
                continue;
            }
            // A field's inner editor or a spin box's line edit stands for its owner.
            const bool inner = control->focusProxy() || reached.count(control->parentWidget());
            // Focus given to a widget with a focus proxy lands on the proxy, so the widget itself
            // is missing from the set; a control whose parent was reached counts in the same way.
            EXPECT_TRUE(reached.count(control) || inner) << Describe(control) << " is never reached by Tab";
        }
    }
}

// Each control worked from the keyboard alone: the keys a keyboard user presses and what they do.
TEST_F(Accessibility, SpaceEnterAndTheArrowKeysWorkEachControl)
{
    fnd::RunLoop::main().useVirtualClock();
    // One row of the table. make runs after the counters are reset and parents the control to the
    // host; check runs while that host still exists, so the pointers kept by make are good until
    // then.
    struct Case {
        const char* name;
        // Makes the control in the host and returns the widget to focus.
        std::function<QWidget*(QWidget& host)> make;
        std::vector<Qt::Key> keys;
        // What the keys must have done.
        std::function<void()> check;
    };
    // The handlers write these and every case resets them. segment and row start at -1, which is
    // no valid index, so a handler that never ran cannot look like one that reported 0.
    int clicks = 0;
    long long segment = -1;
    int row = -1;
    kit::KVSwitch* onOff = nullptr;
    kit::KVCheckbox* box = nullptr;
    kit::KVStepper* stepper = nullptr;
    kit::CubeRootSlider* slider = nullptr;
    kit::KVSearchBar* search = nullptr;
    const Case cases[] = {
        {"button, Return then Space",
         [&](QWidget& host) {
             auto* button = new kit::KVButton("Track", &host);
             QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
             return button;
         },
         {Qt::Key_Return, Qt::Key_Space},
         [&] { EXPECT_EQ(clicks, 2); }},
        {"highlight button, Enter",
         [&](QWidget& host) {
             auto* button = new kit::KVHighlightButton("Moon", &host);
             QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
             return button;
         },
         {Qt::Key_Enter},
         [&] { EXPECT_EQ(clicks, 1); }},
        {"object type tile, Return",
         [&](QWidget& host) {
             auto* tile = new kit::ObjectTypeCell(&host);
             tile->setupCategory(kit::CategoryInformation("Galaxies", false, 0, 0));
             QObject::connect(tile, &QAbstractButton::clicked, [&] { ++clicks; });
             return tile;
         },
         {Qt::Key_Return},
         [&] { EXPECT_EQ(clicks, 1); }},
        {"switch, Space on and Return off",
         [&](QWidget& host) {
             onOff = new kit::KVSwitch(&host);
             QObject::connect(onOff, &QAbstractButton::toggled, [&] { ++clicks; });
             return onOff;
         },
         {Qt::Key_Space, Qt::Key_Return},
         [&] {
             // The count matters because the switch starts off: had neither key worked, isOn would
             // still be false.
             EXPECT_EQ(clicks, 2);
             EXPECT_FALSE(onOff->isOn());
         }},
        {"check box, Space",
         [&](QWidget& host) { return box = new kit::KVCheckbox(&host); },
         {Qt::Key_Space},
         [&] {
             EXPECT_TRUE(box->checked());
             EXPECT_TRUE(QAccessible::queryAccessibleInterface(box)->state().checked);
         }},
        {"segmented control, Right",
         [&](QWidget& host) {
             auto* control = new kit::KVSegmentedControl({"Off", "Tracking", "Guiding"}, &host);
             control->setSelectedSegmentIndex(0);
             control->setValueChangedHandler([&](int index) { segment = index; });
             return control->segmentAt(0);
         },
         {Qt::Key_Right},
         [&] { EXPECT_EQ(segment, 1); }},
        {"bezeled segments, Left at the end then Right",
         [&](QWidget& host) {
             auto* control = new kit::BezeledSegmentedControl({"Alt-Az", "Equatorial"}, &host);
             control->resize(200, 30);
             // Left has nowhere to go from index 0, and Right then moves to 1. If the selection
             // wrapped both ways, Left would go to 1 and Right back to 0.
             control->setSelectedSegmentIndex(0);
             control->setValueChangedHandler([&](long long index) { segment = index; });
             return control->btnAtIndex(0);
         },
         {Qt::Key_Left, Qt::Key_Right},
         [&] { EXPECT_EQ(segment, 1); }},
        {"stepper, Up twice and Down",
         [&](QWidget& host) {
             stepper = new kit::KVStepper(&host);
             stepper->setValue(5);
             return stepper;
         },
         {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down},
         [&] {
             EXPECT_EQ(stepper->value(), 6);
             QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(stepper);
             EXPECT_EQ(accessible->role(), QAccessible::SpinBox);
             ASSERT_NE(accessible->valueInterface(), nullptr);
             EXPECT_EQ(accessible->valueInterface()->currentValue().toDouble(), 6);
         }},
        {"cube-root slider, Right",
         [&](QWidget& host) { return slider = new kit::CubeRootSlider(1, 1000, 125, &host); },
         {Qt::Key_Right},
         [&] { EXPECT_GT(slider->trackValue(), 5.0f); }},
        {"search scope, Space",
         [&](QWidget& host) {
             search = new kit::KVSearchBar(&host);
             search->setScopeButtonTitles({"All", "Stars"});
             search->setScopeChangedHandler([&](int index) { segment = index; });
             return search->findChildren<QPushButton*>().at(1);
         },
         {Qt::Key_Space},
         [&] { EXPECT_EQ(segment, 1); }},
        {"table row without a control, Space and Enter",
         [&](QWidget& host) {
             auto* table = new kit::KVTableView(&host);
             table->resize(320, 200);
             table->addSectionHeader("Tracking rate");
             table->addCell(kit::RadioButtonTableViewCell::cellWithText_checked("Sidereal", true));
             table->addCell(kit::RadioButtonTableViewCell::cellWithText_checked("Lunar", false));
             table->setRowSelectedHandler([&](int picked) {
                 row = picked;
                 ++clicks;
             });
             // The section header counts as a row: header 0, Sidereal 1, Lunar 2.
             return table->cellAtRow(2);
         },
         {Qt::Key_Space, Qt::Key_Enter},
         [&] {
             EXPECT_EQ(row, 2);
             // row would be 2 after a single pick; the count shows that both keys picked it.
             EXPECT_EQ(clicks, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        segment = -1;
        row = -1;
        QWidget host;
        host.resize(400, 300);
        QWidget* control = c.make(host);
        host.show();
        QApplication::setActiveWindow(&host);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        // setFocus works whatever the focus policy is, so without this check a control that Tab
        // cannot reach would still pass.
        ASSERT_TRUE(control->focusPolicy() & Qt::TabFocus);
        control->setFocus(Qt::TabFocusReason);
        // The focus is looked up again for each key, since an arrow key may have moved it to the
        // next segment.
        for (Qt::Key key : c.keys) QTest::keyClick(QApplication::focusWidget(), key);
        // A control may finish its change on a later pass of the run loop, so the loop is drained
        // before the result is read.
        fnd::RunLoop::main().runUntilIdle();
        c.check();
    }
}

// A row reads as its title and detail; a switch, stepper or colour well in a row without a name of
// its own reads as the row's title; the focused control shows a ring the keyboard put there.
TEST_F(Accessibility, RowsLendTheirTitlesToUnnamedControlsAndFocusShowsARing)
{
    kit::KVTableView table;
    table.resize(320, 200);
    auto* location = new KVTableViewCell(KVTableViewCell::CellStyle::Value1);
    location->textLabel()->setText("Location");
    location->detailTextLabel()->setText("Greenwich");
    // The match is the middle of Lo-cat-ion, so the label carries highlight markup when its name
    // is read below.
    kit::KVTableView::highlightLabelMatchingText_inTableViewCell("cat", location);
    table.addCell(location);
    auto* well = new kit::KVColorWellTableViewCell;
    well->textLabel()->setText("Grid colour");
    table.addCell(well);
    auto* limit = new KVTableViewCell;
    limit->textLabel()->setText("Magnitude limit");
    auto* stepper = new kit::KVStepper(limit->contentView());
    table.addCell(limit);
    table.show();
    QApplication::setActiveWindow(&table);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&table));

    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(location);
    EXPECT_EQ(row->text(QAccessible::Name), "Location") << "the search highlight's markup is not read";
    EXPECT_EQ(row->text(QAccessible::Description), "Greenwich");
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(AccessibleName(well->colorWell()), "Grid colour");
    EXPECT_EQ(AccessibleName(stepper), "Magnitude limit");

    // The ring: the stepper drawn before and after the keyboard put the focus on it.
    const QImage before = stepper->grab().toImage();
    // Mouse focus sets the starting point without the keyboard. One Tab must then land on the
    // stepper, so the row around it may take no Tab stop of its own.
    well->colorWell()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(well->colorWell(), Qt::Key_Tab);
    ASSERT_TRUE(stepper->hasFocus());
    const QImage after = stepper->grab().toImage();
    EXPECT_NE(before, after);
    // The pictures could differ for other reasons, so a pixel by the left edge at mid-height has
    // to be the highlight colour as well.
    EXPECT_EQ(after.pixelColor(1, stepper->height() / 2).rgb(), AppTheme::themeHighlightColor().rgb());
}

}  // namespace
