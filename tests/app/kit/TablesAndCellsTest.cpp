// Tables and cells of the kit on the offscreen platform: theme colours and their cache, accessory
// marks, the enabled flag spread over a row, the search-text highlight, option rows bound to user
// defaults (written on change, never on creation), check-box and radio layout, the left-aligned
// flow, the single-choice list and the settings page's Done, and a large table that paints its
// rows without making widgets.
#include "AppTheme.h"
#include "BezeledSegmentedControl.h"
#include "CheckboxTableViewCell.h"
#include "KitTestSupport.h"
#include "KVCheckbox.h"
#include "KVReorderListModel.h"
#include "KVRoundedButton.h"
#include "KVSegmentedControl.h"
#include "KVSwitch.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "KVTableViewCellDelegate.h"
#include "KVThemeStyle.h"
#include "KVWidgetStampDelegate.h"
#include "LeftAlignedFlowLayout.h"
#include "NavigationController.h"
#include "NightVisionPicture.h"
#include "NotificationCenter.h"
#include "ObjectInfoTableViewCell.h"
#include "RadioButtonTableViewCell.h"
#include "RadioButtonTableViewController.h"
#include "SettingsSubviewTableController.h"
#include "SwitchedTableViewCell.h"
#include "UserDefaults.h"
#include "Utility.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QVBoxLayout>

namespace {

using kit::AppTheme;
using kit::KVTableView;
using kit::KVTableViewCell;

QColor Rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

QColor TextColor(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

class TablesAndCells : public kittest::ThemedTest {
protected:
    void TearDown() override
    {
        kittest::ThemedTest::TearDown();
        KVTableViewCell::appThemeChanged();
    }
};

// Counts the changes of one defaults key.
class DefaultsWrites {
public:
    explicit DefaultsWrites(std::string key) : key_(std::move(key))
    {
        id_ = fnd::NotificationCenter::defaultCenter().addObserver(
            this, fnd::UserDefaults::kDidChangeNotification, nullptr, [this](const fnd::Notification& n) {
                if (n.userInfo.value("key", std::string()) == key_) ++count;
            });
    }
    ~DefaultsWrites() { fnd::NotificationCenter::defaultCenter().removeObserver(id_); }
    int count = 0;

private:
    std::string key_;
    fnd::NotificationCenter::ObserverId id_ = 0;
};

TEST_F(TablesAndCells, SearchTextHighlightStylesOnlyTheFirstMatch)
{
    struct Case {
        QString text;
        QString search;
        std::optional<std::pair<int, int>> range;
    };
    const Case cases[] = {
        {"Orion Nebula", "", std::nullopt},       {"Orion Nebula", "ORI", std::pair(0, 3)},
        {"Orion Nebula", "neb", std::pair(6, 3)}, {"Ori Ori", "ori", std::pair(0, 3)},
        {"Orion Nebula", "Vega", std::nullopt},   {"", "a", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(KVTableView::matchRange(c.text, c.search), c.range) << c.text.toStdString();

    AppTheme::setAppTheme(AppTheme::kDefault);
    std::unique_ptr<KVTableViewCell> cell(new KVTableViewCell(KVTableViewCell::CellStyle::Subtitle));
    cell->textLabel()->setText("Orion <Nebula>");
    EXPECT_FALSE(KVTableView::highlightLabelMatchingText_inTableViewCell("", cell.get()));
    EXPECT_EQ(cell->textLabel()->text(), "Orion <Nebula>") << "untouched";
    ASSERT_TRUE(KVTableView::highlightLabelMatchingText_inTableViewCell("ORI", cell.get()));
    const QString html = cell->textLabel()->text();
    const QString colour = AppTheme::themeHighlightColor().name(QColor::HexArgb);
    EXPECT_TRUE(html.contains(">Ori</span>on &lt;Nebula&gt;")) << html.toStdString();
    EXPECT_TRUE(html.contains("font-weight:bold")) << html.toStdString();
    EXPECT_TRUE(html.contains(colour)) << html.toStdString();

    cell->detailTextLabel()->setText("M 42 in Orion");
    ASSERT_TRUE(KVTableView::highlightDetailLabelMatchingText_inTableViewCell("orion", cell.get()));
    EXPECT_TRUE(cell->detailTextLabel()->text().contains(">Orion</span>"));
    EXPECT_FALSE(cell->detailTextLabel()->text().contains("color:")) << "the detail keeps its colour";
}

TEST_F(TablesAndCells, CellColoursComeFromACacheEmptiedAfterAThemeChange)
{
    EXPECT_EQ(KVTableViewCell::textColor(), Rgb(0.9, 0.9, 0.9));
    // A theme taken up without the application's reload (read back from the defaults) leaves
    // the cache as it was.
    fnd::UserDefaults::standard().setInteger(AppTheme::kDefaultsKey, AppTheme::kNightVision);
    AppTheme::restore();
    ASSERT_TRUE(AppTheme::isNightVision());
    EXPECT_EQ(KVTableViewCell::textColor(), Rgb(0.9, 0.9, 0.9)) << "without appThemeChanged the cache stays";
    KVTableViewCell::appThemeChanged();
    EXPECT_EQ(KVTableViewCell::textColor(), Rgb(0.8, 0, 0));
    EXPECT_EQ(KVTableViewCell::detailTextColor(), Rgb(0.6, 0, 0));
    EXPECT_EQ(KVTableViewCell::backgroundColor(), QColor(Qt::black));

    // A cell made in the default theme follows the switch to night vision.
    AppTheme::setAppTheme(AppTheme::kDefault);
    KVTableViewCell::appThemeChanged();
    KVTableViewCell cell(KVTableViewCell::CellStyle::Value1);
    EXPECT_EQ(cell.cellBackgroundColor(), AppTheme::viewBackgroundColor());
    KVTableViewCell::appThemeChanged();
    AppTheme::setAppTheme(AppTheme::kNightVision);
    EXPECT_EQ(TextColor(cell.textLabel()), Rgb(0.8, 0, 0));
    EXPECT_EQ(cell.cellBackgroundColor(), QColor(Qt::black));
    // A selected row keeps its red text over the dim red fill.
    EXPECT_EQ(cell.textLabel()->palette().color(QPalette::HighlightedText), Rgb(0.8, 0, 0));
    EXPECT_EQ(KVTableView::tableSeparatorColor(), Rgb(0.4, 0, 0));
}

TEST_F(TablesAndCells, ThemeChangeOfTheStyledApplicationEmptiesTheCacheBeforeCellsRecolour)
{
    // As the program runs: the theme style is installed and a theme change alone must do.
    kit::KVThemeStyle::install(kittest::TestApplication());
    AppTheme::setAppTheme(AppTheme::kDefault);
    KVTableViewCell shown(KVTableViewCell::CellStyle::Value1);
    AppTheme::setAppTheme(AppTheme::kNightVision);
    EXPECT_EQ(KVTableViewCell::textColor(), Rgb(0.8, 0, 0));
    EXPECT_EQ(TextColor(shown.textLabel()), Rgb(0.8, 0, 0));
    EXPECT_EQ(TextColor(shown.detailTextLabel()), Rgb(0.6, 0, 0));
    KVTableViewCell made;
    EXPECT_EQ(made.cellBackgroundColor(), QColor(Qt::black));
    AppTheme::setAppTheme(AppTheme::kDefault);
    EXPECT_EQ(TextColor(shown.textLabel()), Rgb(0.9, 0.9, 0.9));
    EXPECT_EQ(shown.cellBackgroundColor(), AppTheme::viewBackgroundColor());
}

// A value beside its title is shown whole wherever the row has room for both (a narrow settings
// column's "Traditional+Mythical", a date and time), also when it grows after the row is shown;
// where there is no room the title keeps half the row.
TEST_F(TablesAndCells, ValuesBesideTheirTitlesAreShownWholeWhereTheyFit)
{
    kittest::TestApplication();
    struct Case {
        const char* title;
        const char* value;
    } cases[] = {
        {"Constellations", "Traditional+Mythical"}, {"Date & Time", "Dec 14, 2026  22:00"}, {"Stars", "Mag 5.1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        KVTableViewCell cell(KVTableViewCell::CellStyle::Value1);
        cell.textLabel()->setText(c.title);
        cell.detailTextLabel()->setText(c.value);
        cell.resize(310, 44);
        cell.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&cell));
        const QLabel* value = cell.detailTextLabel();
        EXPECT_GE(value->width(), value->sizeHint().width());
        EXPECT_GE(cell.textLabel()->width(), cell.textLabel()->sizeHint().width());
        EXPECT_LE(cell.textLabel()->geometry().right(), value->geometry().left());
    }

    KVTableViewCell cell(KVTableViewCell::CellStyle::Value1);
    cell.textLabel()->setText("Constellations");
    cell.detailTextLabel()->setText("Off");
    cell.resize(310, 44);
    cell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cell));
    cell.detailTextLabel()->setText("Traditional+Mythical");
    QCoreApplication::processEvents();
    EXPECT_GE(cell.detailTextLabel()->width(), cell.detailTextLabel()->sizeHint().width()) << "the row follows";

    cell.detailTextLabel()->setText(QString(80, QChar('W')));
    QCoreApplication::processEvents();
    EXPECT_GE(cell.textLabel()->width(), cell.textLabel()->sizeHint().width()) << "the title stays readable";
}

// Rows added to a shown table keep their own fill under the table's style sheet, and so do the
// section headers; a disabled row's disclosure arrow stays in the theme's colour (dimmed), never
// the style's grey; the scroll bar is as dark as the rest in night vision.
TEST_F(TablesAndCells, RowsOfAShownTableKeepTheirColoursAndDisabledArrowsStayRed)
{
    kit::KVThemeStyle::install(kittest::TestApplication());
    for (int theme : {6, AppTheme::kNightVision}) {
        SCOPED_TRACE(theme);
        AppTheme::setAppTheme(theme);
        KVTableView table;
        table.resize(320, 150);
        const int header = table.addSectionHeader("Stars");
        table.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
        auto* row = new KVTableViewCell(KVTableViewCell::CellStyle::Value1);
        row->textLabel()->setText("Magnitude limit");
        row->setAccessoryType(KVTableViewCell::kDisclosureIndicator);
        table.addCell(row);
        auto* disabled = new KVTableViewCell(KVTableViewCell::CellStyle::Value1);
        disabled->textLabel()->setText("Names");
        disabled->setAccessoryType(KVTableViewCell::kDisclosureIndicator);
        table.addCell(disabled);
        disabled->setEnabled(false);
        for (const char* more : {"Proper names", "Greek letters", "Symbol size"}) {
            auto* cell = new KVTableViewCell;
            cell->textLabel()->setText(more);
            table.addCell(cell);
        }
        for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();
        const QImage picture = table.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint fill = row->mapTo(&table, QPoint(4, 4));
        EXPECT_EQ(QColor(picture.pixel(fill)), row->cellBackgroundColor());
        EXPECT_EQ(TextColor(row->textLabel()), KVTableViewCell::textColor());
        const QPoint headerFill =
            table.viewport()->mapTo(&table, table.visualRect(table.model()->index(header, 0)).topLeft() + QPoint(2, 2));
        EXPECT_EQ(picture.pixel(headerFill), KVTableView::sectionHeaderBackgroundColor().rgb());
        ASSERT_TRUE(table.verticalScrollBar()->isVisible());
        if (theme != AppTheme::kNightVision) continue;
        EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture));
        // The disabled arrow shows, in red.
        const QRect arrow(disabled->accessoryView()->mapTo(&table, QPoint(0, 0)), disabled->accessoryView()->size());
        int red = 0;
        for (int y = arrow.top(); y <= arrow.bottom(); ++y)
            for (int x = arrow.left(); x <= arrow.right(); ++x) red += qRed(picture.pixel(x, y)) > 60;
        EXPECT_GT(red, 4);
    }
}

// A static table's section headers are painted from its model (no widget on their rows) in the
// theme's colours of the moment, with the title and text size a screen gives them later; its
// cells are the rows' persistent editors, which keep Tab and Return for themselves.
TEST_F(TablesAndCells, HeadersArePaintedFromTheModelAndCellsAreTheRowsEditors)
{
    kit::KVThemeStyle::install(kittest::TestApplication());
    AppTheme::setAppTheme(6);
    KVTableView table;
    table.resize(320, 200);
    const int header = table.addSectionHeader("Stars");
    auto* first = new KVTableViewCell;
    first->textLabel()->setText("Names");
    auto* field = new QLineEdit(first->contentView());
    field->setGeometry(150, 8, 100, 28);
    const int firstRow = table.addCell(first);
    auto* second = new KVTableViewCell;
    auto* secondField = new QLineEdit(second->contentView());
    secondField->setGeometry(150, 8, 100, 28);
    const int secondRow = table.addCell(second);
    int picked = -1;
    table.setRowSelectedHandler([&](int row) { picked = row; });
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));

    const QModelIndex headerIndex = table.model()->index(header, 0);
    EXPECT_EQ(table.indexWidget(headerIndex), nullptr);
    EXPECT_TRUE(table.viewport()->findChildren<QLabel*>("sectionHeader").isEmpty());
    EXPECT_EQ(table.sectionHeaderTitle(header), "Stars");
    EXPECT_EQ(table.cellAtRow(header), nullptr);
    for (auto [row, cell] : {std::pair{firstRow, first}, std::pair{secondRow, second}}) {
        const QModelIndex index = table.model()->index(row, 0);
        EXPECT_TRUE(table.isPersistentEditorOpen(index)) << row;
        EXPECT_EQ(table.cellAtRow(row), cell);
        EXPECT_EQ(cell->geometry(), table.visualRect(index)) << row;
    }

    // The ink of the header's title: its extent in the row's picture.
    const auto ink = [&] {
        QApplication::processEvents();
        const QRect place = table.visualRect(headerIndex);
        const QImage picture = table.viewport()->grab(place).toImage().convertToFormat(QImage::Format_RGB32);
        QRect extent;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) != KVTableView::sectionHeaderBackgroundColor().rgb())
                    extent |= QRect(x, y, 1, 1);
        return std::pair{extent, QColor(picture.pixel(2, 2))};
    };
    const auto [stars, fill] = ink();
    EXPECT_EQ(fill, KVTableView::sectionHeaderBackgroundColor());
    EXPECT_GE(stars.left(), 16) << "inset like the rows' text";
    EXPECT_LT(stars.left(), 20);
    EXPECT_GT(stars.top(), table.visualRect(headerIndex).height() / 2) << "at the bottom";
    table.setSectionHeaderTitle(header, "Stars and planets");
    const QRect longer = ink().first;
    EXPECT_GT(longer.width(), stars.width() * 2);
    table.setSectionHeaderPixelSize(header, 20);
    EXPECT_GT(ink().first.height(), longer.height());
    table.setSectionHeaderTitle(firstRow, "not a header");
    EXPECT_EQ(first->textLabel()->text(), "Names");
    // Night vision: the header in the night's colours as the table takes them.
    AppTheme::setAppTheme(AppTheme::kNightVision);
    table.colorize();
    EXPECT_EQ(ink().second.rgb(), KVTableView::sectionHeaderBackgroundColor().rgb());

    // Tab walks from one row's field to the next; Return in a row's field goes on to the row's
    // cell, which picks its row.
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(secondField->hasFocus());
    QTest::keyClick(secondField, Qt::Key_Return);
    EXPECT_EQ(picked, secondRow);
    EXPECT_TRUE(table.isPersistentEditorOpen(table.model()->index(secondRow, 0))) << "no editing ends";
    EXPECT_TRUE(secondField->isVisible());
}

TEST_F(TablesAndCells, AccessoryMarksAndEditing)
{
    AppTheme::setAppTheme(AppTheme::kNightVision);
    KVTableViewCell cell;
    cell.setAccessoryType(KVTableViewCell::kCheckmark);
    auto* mark = qobject_cast<QLabel*>(cell.accessoryView());
    ASSERT_NE(mark, nullptr);
    const QImage image = mark->pixmap().toImage();
    bool red = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0) continue;
            EXPECT_EQ(pixel.green(), 0);
            EXPECT_EQ(pixel.blue(), 0);
            red = red || pixel.red() > 200;
        }
    }
    EXPECT_TRUE(red) << "a pure red check mark";
    cell.setAccessoryType(KVTableViewCell::kDetailButton);
    EXPECT_EQ(cell.accessoryView(), nullptr) << "the plain accessory, no image view";
    EXPECT_EQ(cell.accessoryType(), KVTableViewCell::kDetailButton);

    cell.setEditing_animated(true, /*animated=*/false);
    EXPECT_TRUE(cell.isEditing());
    EXPECT_TRUE(cell.editingAnimated()) << "editing always animates";
}

TEST_F(TablesAndCells, EnabledFlagSpreadsOverTheRowsControls)
{
    // With an accessory: only the accessory.
    std::unique_ptr<kit::SwitchedTableViewCell> switched(kit::SwitchedTableViewCell::cellWithText_state("Grid", true));
    auto* plain = static_cast<KVTableViewCell*>(switched.get());
    plain->KVTableViewCell::setEnabled(false);
    EXPECT_FALSE(switched->accessoryView()->isEnabled());
    EXPECT_TRUE(switched->textLabel()->isEnabled());

    // Without: the content view's labels and controls.
    KVTableViewCell cell(KVTableViewCell::CellStyle::Value1);
    auto* field = new QLineEdit(cell.contentView());
    cell.setEnabled(false);
    EXPECT_FALSE(cell.textLabel()->isEnabled());
    EXPECT_FALSE(cell.detailTextLabel()->isEnabled());
    EXPECT_FALSE(field->isEnabled());
    cell.setEnabled(true);
    EXPECT_TRUE(field->isEnabled());

    // The utility: highlight only for enabled disclosure rows, the flag everywhere, then the
    // row's own setEnabled (the switch of an option row).
    struct Case {
        int accessory;
        bool enabled;
        KVTableViewCell::SelectionStyle style;
    };
    using Style = KVTableViewCell::SelectionStyle;
    const Case cases[] = {{KVTableViewCell::kDisclosureIndicator, true, Style::Blue},
                          {KVTableViewCell::kDetailDisclosureButton, true, Style::Blue},
                          {KVTableViewCell::kDisclosureIndicator, false, Style::None},
                          {KVTableViewCell::kAccessoryNone, true, Style::None}};
    for (const Case& c : cases) {
        KVTableViewCell row;
        row.setAccessoryType(c.accessory);
        kit::Utility::setCell_enabled(&row, c.enabled);
        EXPECT_EQ(row.selectionStyle(), c.style) << c.accessory << " " << c.enabled;
    }
    kit::Utility::setCell_enabled(switched.get(), false);
    EXPECT_FALSE(switched->enabled());
    EXPECT_FALSE(switched->textLabel()->isEnabled());
}

TEST_F(TablesAndCells, ObjectInfoRowPlacesItsAccessoryTwoPointsInside)
{
    kit::ObjectInfoTableViewCell cell;
    cell.resize(375, 44);
    auto* accessory = new QWidget;
    accessory->setMinimumWidth(30);
    accessory->resize(30, 30);
    cell.setAccessoryView(accessory);
    cell.setLabelText("Magnitude");
    cell.setMainText("4.0");
    EXPECT_EQ(accessory->x(), 343);
    EXPECT_EQ(cell.contentView()->width(), 343);
    EXPECT_EQ(cell.labelTextLabel()->geometry().topLeft(), QPoint(10, 5));
    EXPECT_EQ(cell.mainTextLabel()->geometry().topLeft(), QPoint(180, 5));
    cell.prepareForReuse();
    EXPECT_EQ(cell.accessoryView(), nullptr);
    EXPECT_TRUE(cell.mainTextLabel()->text().isEmpty());
}

TEST_F(TablesAndCells, BoundRowsWriteOnChangeNeverOnCreation)
{
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setBool("KitTestSwitch", true);
    defaults.removeObjectForKey("KitTestBox");
    DefaultsWrites switchWrites("KitTestSwitch");
    DefaultsWrites boxWrites("KitTestBox");

    std::unique_ptr<kit::SwitchedTableViewCell> row(
        kit::SwitchedTableViewCell::cellWithText_defaultsKey("Show grid", "KitTestSwitch", defaults));
    EXPECT_TRUE(row->checked()) << "the stored value";
    EXPECT_EQ(switchWrites.count, 0) << "made without writing";
    row->resize(320, 44);
    row->show();
    QTest::mouseClick(row->onOffSwitch(), Qt::LeftButton);
    EXPECT_FALSE(row->checked());
    EXPECT_EQ(switchWrites.count, 1);
    EXPECT_FALSE(defaults.boolForKey("KitTestSwitch"));

    std::unique_ptr<kit::CheckboxTableViewCell> box(
        kit::CheckboxTableViewCell::cellWithText_defaultsKey("Labels", "KitTestBox", defaults));
    EXPECT_FALSE(box->checked()) << "a key never written reads as off";
    EXPECT_EQ(boxWrites.count, 0);
    bool seen = false;
    QObject::connect(box->checkbox(), &QAbstractButton::clicked, [&] { seen = box->checked(); });
    box->show();
    QTest::mouseClick(box->checkbox(), Qt::LeftButton);
    EXPECT_TRUE(seen) << "a screen's own action reads the new state";
    EXPECT_TRUE(defaults.boolForKey("KitTestBox"));
    box->setChecked(false);
    EXPECT_EQ(boxWrites.count, 2) << "setChecked writes a bound row";
    EXPECT_FALSE(defaults.boolForKey("KitTestBox"));

    std::unique_ptr<kit::CheckboxTableViewCell> unbound(kit::CheckboxTableViewCell::cellWithText_state("x", false));
    box->setDefaultsKey("");
    box->setChecked(true);
    unbound->setChecked(true);
    EXPECT_EQ(boxWrites.count, 2) << "unbound rows write nothing";
    defaults.removeObjectForKey("KitTestSwitch");
    defaults.removeObjectForKey("KitTestBox");
}

TEST_F(TablesAndCells, CheckboxAndRadioIndentation)
{
    std::unique_ptr<kit::CheckboxTableViewCell> box(kit::CheckboxTableViewCell::cellWithText_state("Stars", true));
    box->setIndentationLevel(2);
    EXPECT_EQ(box->checkBoxLeft(), 81u);
    EXPECT_EQ(box->checkbox()->x(), 81);
    EXPECT_EQ(box->textLabel()->x(), 119);
    EXPECT_EQ(box->separatorInsetLeft(), 81);

    std::unique_ptr<kit::RadioButtonTableViewCell> radio(
        kit::RadioButtonTableViewCell::cellWithText_checked("Equatorial", true));
    radio->setIndentationLevel(1);
    EXPECT_EQ(radio->indentationWidth(), 28);
    EXPECT_EQ(radio->radioButtonLeft(), 44);
    EXPECT_EQ(radio->imageView()->x(), 44);
    EXPECT_FALSE(radio->imageView()->pixmap().isNull());
    // Laid out before it is shown (a page builds its rows hidden), the text still starts after
    // the mark.
    EXPECT_GT(radio->textLabel()->x(), radio->imageView()->geometry().right());
}

// An open page whose theme changes (the maker's orange, the eclipse companion's) shows the new
// theme's radio marks, check boxes, selected segments and rounded buttons at once, not the colours
// of the theme it was opened in.
TEST_F(TablesAndCells, AnOpenPageTakesTheNewThemesMarksAndHighlights)
{
    std::unique_ptr<kit::RadioButtonTableViewCell> radio(
        kit::RadioButtonTableViewCell::cellWithText_checked("Sidereal", true));
    kit::KVCheckbox box;
    box.setChecked(true);
    kit::KVSegmentedControl segments({"Off", "On"});
    segments.setSelectedSegmentIndex(1);
    kit::BezeledSegmentedControl bezeled({"Alt-Az", "Equatorial"});
    bezeled.setSelectedSegmentIndex(0);
    kit::KVRoundedButton add("Add");
    add.styleAsAddButton();
    const auto markColour = [&] {
        const QImage mark = radio->imageView()->pixmap().toImage();
        return QColor(mark.pixel(mark.width() / 2, mark.height() / 2)).rgb();
    };
    for (int theme : {4, 6, AppTheme::kDefault}) {
        SCOPED_TRACE(theme);
        AppTheme::setAppTheme(theme);
        EXPECT_EQ(markColour(), AppTheme::themeHighlightColor().rgb());
        EXPECT_EQ(box.tintColor(), AppTheme::themeHighlightColor());
        EXPECT_EQ(segments.selectedSegmentTint(), AppTheme::themeHighlightColor());
        EXPECT_EQ(bezeled.btnAtIndex(0)->backgroundColor(), AppTheme::themeTintColor());
        EXPECT_EQ(bezeled.btnAtIndex(1)->backgroundColor().alpha(), 0);
        EXPECT_EQ(add.backgroundColor(), AppTheme::themeTintColor());
    }
}

// The first layout of a row comes while it is being shown, before it counts as visible: the
// texts must still start after its picture.
TEST_F(TablesAndCells, TextsStartAfterThePictureFromTheFirstLayout)
{
    kit::KVTableViewCell cell(kit::KVTableViewCell::CellStyle::Subtitle);
    QPixmap picture(42, 33);
    picture.fill(Qt::white);
    cell.imageView()->setPixmap(picture);
    cell.textLabel()->setText("Glimmera");
    cell.resize(320, 80);
    cell.show();
    EXPECT_EQ(cell.imageView()->x(), 16);
    EXPECT_EQ(cell.textLabel()->x(), 16 + 42 + 12);
    EXPECT_EQ(cell.detailTextLabel()->x(), 16 + 42 + 12);
}

TEST_F(TablesAndCells, LeftAlignedFlowPacksEveryRowAgainstTheLeftEdge)
{
    // Frames as a justified flow gives them: one row spread out, then a second row.
    std::vector<QRectF> frames = {{0, 0, 100, 30}, {130, 0, 80, 30}, {260, 0, 60, 30}, {150, 40, 50, 30}};
    kit::LeftAlignedFlowLayout::leftAlign(frames, 10);
    EXPECT_EQ(frames[0].left(), 0);
    EXPECT_EQ(frames[1].left(), 110);
    EXPECT_EQ(frames[2].left(), 200);
    EXPECT_EQ(frames[3].left(), 0) << "below the previous item: a new row";
    EXPECT_EQ(frames[3].top(), 40) << "y is kept";

    // The layout on real widgets: 100, 80, 60 and 200 wide in 330 points.
    QWidget host;
    auto* layout = new kit::LeftAlignedFlowLayout(&host);
    for (int width : {100, 80, 60, 200}) {
        auto* chip = new QWidget;
        chip->setFixedSize(width, 30);
        layout->addWidget(chip);
    }
    host.resize(330, 100);
    layout->setGeometry(QRect(0, 0, 330, 100));
    std::vector<int> xs;
    for (int i = 0; i < layout->count(); ++i) xs.push_back(layout->itemAt(i)->geometry().x());
    EXPECT_EQ(xs, (std::vector<int>{0, 110, 200, 0}));
    EXPECT_EQ(layout->itemAt(3)->geometry().y(), 40);
}

class Picker : public kit::RadioButtonTableDelegate {
public:
    void itemPicked_fromTable(int row, KVTableView* /*table*/) override { picked.push_back(row); }
    void pickerDismissed() override { ++dismissed; }
    std::vector<int> picked;
    int dismissed = 0;
};

TEST_F(TablesAndCells, SingleChoiceListKeepsOneMarkAndTellsItsDelegate)
{
    Picker picker;
    auto* list = new kit::RadioButtonTableViewController;
    list->setTableItems({"Stereographic", "Orthographic", "Gnomonic"});
    list->setSelectedIndexPath(1);
    list->setRadioButtonTableDelegate(&picker);
    ui::NavigationController navigation(new QWidget);
    navigation.pushViewController(list);
    navigation.resize(360, 400);
    navigation.show();
    EXPECT_TRUE(list->isChecked(1));
    for (int row = 0; row < 3; row++)
        EXPECT_EQ(list->tableView()->indexWidget(list->tableView()->model()->index(row, 0)), nullptr)
            << "the rows are drawn";

    list->didSelectRow(2);
    list->didSelectRow(2);
    EXPECT_EQ(picker.picked, (std::vector<int>{2, 2})) << "picking the chosen row reports it again";
    EXPECT_FALSE(list->isChecked(1));
    EXPECT_TRUE(list->isChecked(2));

    // A click on a row of the table; Space on the current row.
    const QRect first = list->tableView()->visualRect(list->tableView()->model()->index(0, 0));
    QTest::mouseClick(list->tableView()->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(picker.picked.back(), 0);
    EXPECT_TRUE(list->isChecked(0));
    list->tableView()->setCurrentIndex(list->tableView()->model()->index(1, 0));
    QTest::keyClick(list->tableView(), Qt::Key_Space);
    EXPECT_EQ(picker.picked.back(), 1);

    struct Case {
        bool done;
        bool cancel;
        QString title;
    };
    const Case cases[] = {{true, false, "Close"}, {false, true, "Cancel"}, {true, true, "Cancel"}, {false, false, ""}};
    for (const Case& c : cases) {
        list->needsDone = c.done;
        list->needsCancel = c.cancel;
        list->viewWillAppear();
        EXPECT_EQ(list->rightBarButtonItem() ? list->rightBarButtonItem()->text() : QString(), c.title);
    }

    list->autoBack = true;
    list->didSelectRow(0);
    EXPECT_EQ(navigation.depth(), 1) << "autoBack returns to the previous screen";
    EXPECT_EQ(picker.dismissed, 1) << "the delegate hears the list went away";
}

TEST_F(TablesAndCells, SettingsPageDoneReturnsToTheRootBeforeTheSettingsClose)
{
    ui::NavigationController navigation(new QWidget);
    auto* page = new kit::SettingsSubviewTableController;
    navigation.pushViewController(new QWidget);
    navigation.pushViewController(page);
    int depthWhenClosed = -1;
    kit::SettingsSubviewTableController::setSettingsDoneHandler([&] { depthWhenClosed = navigation.depth(); });
    page->doneClicked();
    EXPECT_EQ(depthWhenClosed, 1);
    kit::SettingsSubviewTableController::setSettingsDoneHandler(nullptr);
}

// A pressed (selected) row in night vision: a dim red fill under bright red text, nothing in green
// or blue above 25, rather than a bright red bar with black text.
TEST_F(TablesAndCells, ASelectedRowInNightVisionIsDimRedWithRedText)
{
    kit::AppTheme::setAppTheme(kit::AppTheme::kNightVision);
    KVTableViewCell::appThemeChanged();
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("Andromeda Galaxy"));
    kit::KVTableViewCellDelegate delegate;
    QImage image(320, 44, QImage::Format_RGB32);
    image.fill(Qt::black);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.state = QStyle::State_Enabled | QStyle::State_Selected;
    {
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    int brightest = 0, fill = qRed(image.pixel(4, 4)), greenOrBlue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            brightest = std::max(brightest, qRed(pixel));
            greenOrBlue = std::max({greenOrBlue, qGreen(pixel), qBlue(pixel)});
        }
    EXPECT_LE(fill, 64) << "the row's fill";
    EXPECT_GE(brightest, 150) << "the text stands out in red";
    EXPECT_LE(greenOrBlue, 25);
}

TEST_F(TablesAndCells, LargeTableScrollsWithoutMakingWidgets)
{
    QStandardItemModel model(10000, 1);
    for (int row = 0; row < model.rowCount(); ++row) {
        model.setData(model.index(row, 0), QString("NGC %1").arg(row + 1));
        model.setData(model.index(row, 0), QString::number(row % 15), kit::KVTableViewCellDelegate::kDetailRole);
    }
    KVTableView table;
    kit::KVTableViewCellDelegate delegate;
    delegate.setSearchText("ngc 99");
    table.setItemDelegate(&delegate);
    table.setModel(&model);
    table.resize(360, 440);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    const int widgets = table.findChildren<QWidget*>().size();
    for (int step = 0; step < 20; ++step) {
        table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum() * step / 19);
        table.viewport()->repaint();
    }
    EXPECT_EQ(table.findChildren<QWidget*>().size(), widgets) << "no row widgets are made while scrolling";
    EXPECT_GT(delegate.rowsPainted(), 20 * 5);
    EXPECT_LT(delegate.rowsPainted(), 20 * 40) << "only the visible rows are painted";
}

}  // namespace

// A reorder list moves rows as a list view's internal drop asks (moveRows with the row the block
// lands before), announces each move once, and keeps the keys in the new order.
TEST(KVReorderListModel, MovesRowsAsADropAsks)
{
    struct Case {
        int from, count, before;
        bool moved;
        QVariantList keys;
    } cases[] = {
        {0, 1, 3, true, {"b", "c", "a", "d"}},  // down: lands before the old row 3
        {3, 1, 0, true, {"d", "a", "b", "c"}},  // up to the top
        {1, 2, 4, true, {"a", "d", "b", "c"}},  // a block to the end
        {1, 1, 1, false, {"a", "b", "c", "d"}},  // onto itself
        {1, 1, 2, false, {"a", "b", "c", "d"}},  // right behind itself
        {2, 3, 0, false, {"a", "b", "c", "d"}},  // past the end
        {0, 1, 5, false, {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " x" << c.count << " before " << c.before);
        kit::KVReorderListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setRows({{"A", {}, "a"}, {"B", {}, "b"}, {"C", {}, "c"}, {"D", {}, "d"}});
        int moves = 0;
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, [&] { ++moves; });
        EXPECT_EQ(model.moveRows({}, c.from, c.count, {}, c.before), c.moved);
        EXPECT_EQ(moves, c.moved ? 1 : 0);
        EXPECT_EQ(model.keys(), c.keys);
        // The title follows its key.
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_EQ(model.index(row, 0).data().toString(), model.keys().at(row).toString().toUpper());
    }
}

// A widget drawn into a row: a click on a shown, enabled button in it clicks the button once the
// view is done with the click; a click beside the button, or on a button hidden or disabled,
// clicks nothing. The view reports the click on its row either way.
TEST_F(TablesAndCells, AStampedRowPassesClicksOnlyToItsShownEnabledButton)
{
    struct Case {
        const char* what;
        bool shown, enabled, onButton;
        int pressed;
    } cases[] = {
        {"on the button", true, true, true, 1},
        {"beside the button", true, true, false, 0},
        {"disabled", true, false, true, 0},
        {"hidden", false, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget owner;
        auto* stamp = new QWidget(&owner);
        auto* line = new QHBoxLayout(stamp);
        line->setContentsMargins(60, 4, 60, 4);
        auto* button = new QPushButton("Create", stamp);
        line->addWidget(button);
        button->setVisible(c.shown);
        button->setEnabled(c.enabled);
        int pressed = 0, picked = 0;
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++pressed; });

        QStandardItemModel model(3, 1);
        QListView view;
        view.setModel(&model);
        view.setItemDelegateForRow(1, new kit::KVWidgetStampDelegate(stamp, nullptr, &view));
        QObject::connect(&view, &QAbstractItemView::clicked, [&] { ++picked; });
        view.resize(300, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        EXPECT_FALSE(stamp->isVisible()) << "the widget never shows by itself";
        const QRect row = view.visualRect(model.index(1, 0));
        const QPoint at = c.onButton ? row.center() : QPoint(row.left() + 20, row.center().y());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        EXPECT_EQ(pressed, c.pressed);
        EXPECT_EQ(picked, 1);
    }
}

// The button of a stamped row sits in a widget of the stamp, as a cell's content does, and the
// click comes before the row was ever painted (a window shown on a busy machine): the button
// is where the row would show it, and takes the click.
TEST_F(TablesAndCells, AStampedRowsNestedButtonTakesAClickBeforeTheRowIsFirstPainted)
{
    QWidget owner;
    auto* stamp = new QWidget(&owner);
    auto* content = new QWidget(stamp);
    auto* outer = new QVBoxLayout(stamp);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(content);
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(60, 12, 60, 12);
    auto* button = new QPushButton("Add Device", content);
    line->addWidget(button);
    int pressed = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++pressed; });
    QStandardItemModel model(3, 1);
    QListView view;
    view.setModel(&model);
    view.setItemDelegateForRow(1, new kit::KVWidgetStampDelegate(stamp, nullptr, &view));
    view.resize(300, 200);
    view.show();
    const QRect row = view.visualRect(model.index(1, 0));
    ASSERT_FALSE(row.isEmpty());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, row.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(pressed, 1);
}
