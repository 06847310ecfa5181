// The object information screen: the engine's pairs in sections with rows measured by the value
// font, the header, the live refresh throttle, the pages, the toolbar and the row cell.
#include "GalaxyViewViewController.h"
#include "InfoTestFixture.h"

#include "KVTableView.h"
#include "ObjectInfoRowDelegate.h"
#include "ObjectInfoStyledTableViewCell.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QMenu>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <cmath>

using info::ObjectInfoStyledTableViewCell;
using info::ObjectInfoViewController;
using infotest::InfoScreenTest;

namespace {

std::unique_ptr<ObjectInfoViewController> OpenScreen(const info::InfoContext& context, const SkyObjectID& id,
                                                     QSize size = {480, 800})
{
    std::unique_ptr<ObjectInfoViewController> screen(ObjectInfoViewController::create(context));
    screen->setObjectID(id);
    screen->resize(size);
    screen->show();
    QApplication::processEvents();
    return screen;
}

std::vector<QString> SectionTitles(const ObjectInfoViewController& screen)
{
    std::vector<QString> titles;
    for (int s = 0; s < screen.numSections(); s++)
        titles.push_back(QString::fromUtf8(screen.infoPair(screen.sectionStart(s)).pValue));
    return titles;
}

}  // namespace

TEST_F(InfoScreenTest, GalaxyShowsItsSectionsHeaderAndMeasuredRows)
{
    const SkyObjectID m31 = find("M31");
    auto screen = OpenScreen(context(), m31);
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &m31)) << "the screen selects its object";
    EXPECT_EQ(screen->objectNameLabel()->text(), "Andromeda Galaxy");
    EXPECT_FALSE(screen->objectDescriptionLabel()->text().isEmpty());
    const auto titles = SectionTitles(*screen);
    ASSERT_GE(titles.size(), 3u);
    EXPECT_EQ(titles[0], "Basic Information");

    // Every section's rows are its pairs and a title row; the table holds them with a gap each.
    int rows = 0;
    for (int s = 0; s < screen->numSections(); s++) {
        const int pairs = screen->tableView_numberOfInfoPairsInSection(s);
        EXPECT_EQ(screen->tableView_numberOfRowsInSection(s), pairs > 0 ? pairs + 1 : 0);
        rows += pairs > 0 ? pairs + 2 : 0;
    }
    EXPECT_EQ(screen->mainTableView()->model()->rowCount(), rows);

    // Row heights: 16-point steps of the value's measured height plus 16, at least 36; titles 44;
    // measured in the width of the data page.
    screen->forwardOnePage();
    const double width = screen->mainTableView()->viewport()->width() - 170 - 16;
    const QFontMetricsF metrics(ObjectInfoStyledTableViewCell::mainTextFont());
    for (int i = 0; i < screen->numPairs(); i++) {
        const SkyObjectInfoString& pair = screen->infoPair(i);
        if (!pair.pLabel) {
            EXPECT_EQ(screen->rowHeight(i), 44);
            continue;
        }
        const double w = width - (std::isfinite(pair.jd) ? 19 : 0);
        const double h = std::ceil(
            metrics.boundingRect(QRectF(0, 0, w, 400), Qt::TextWordWrap, QString::fromUtf8(pair.pValue)).height());
        EXPECT_EQ(screen->rowHeight(i), std::max(36.0, 16 * std::ceil(h / 16) + 16)) << pair.pLabel;
    }
    // The header's values are the engine's rows of the same labels.
    const auto& pairs = screen->infoPairsDictionary();
    ASSERT_TRUE(pairs.count("Visual Magnitude"));
    EXPECT_EQ(screen->valueLabel("Magnitude")->text().toStdString(), pairs.at("Visual Magnitude"));
    EXPECT_EQ(screen->valueLabel("Rises")->text().toStdString(), pairs.count("Rises") ? pairs.at("Rises") : "");
}

TEST_F(InfoScreenTest, RowHeightFollowsTheLinesOfTheValue)
{
    // On the data page, the rows measured in its table's width.
    auto screen = OpenScreen(context(), find("Sirius"));
    screen->forwardOnePage();
    const double width = screen->mainTableView()->viewport()->width() - 170 - 16;
    ASSERT_GT(width, 200);
    const QFontMetricsF metrics(ObjectInfoStyledTableViewCell::mainTextFont());
    // Rows grow in 16-point steps with the lines of the value: the height of n words wrapped one
    // to a line, as Qt lays them out.
    const auto rule = [&](const char* words) {
        const QRectF narrow(0, 0, metrics.horizontalAdvance("Wa") + 1, 400);
        const double h = std::ceil(metrics.boundingRect(narrow, Qt::TextWordWrap, words).height());
        return std::max(36.0, 16 * std::ceil(h / 16) + 16);
    };
    // A text that just fits a row without a time button, and so wraps beside one.
    QString text = "Wa";
    while (metrics.horizontalAdvance(text + " Wa") < width - 2) text += " Wa";
    while (metrics.horizontalAdvance(text + "a") < width - 1) text += "a";
    ASSERT_GT(metrics.horizontalAdvance(text), width - 19);
    const std::string value = text.toStdString();
    EXPECT_EQ(screen->measuredRowHeight(value.c_str(), false), rule("Wa"));
    EXPECT_EQ(screen->measuredRowHeight(value.c_str(), true), rule("Wa Wa")) << "two lines, 19 points narrower";
    EXPECT_EQ(screen->measuredRowHeight("", false), rule("Wa"));
    EXPECT_EQ(screen->measuredRowHeight("Wa\nWa\nWa", false), rule("Wa Wa Wa"));
    EXPECT_LT(rule("Wa"), rule("Wa Wa Wa"));
}

TEST_F(InfoScreenTest, TimeChangesRefreshAtMostEveryQuarterSecond)
{
    auto screen = OpenScreen(context(), find("Jupiter"));
    QLabel* rises = screen->valueLabel("Rises");
    auto& loop = fnd::RunLoop::main();
    screen->timeDateChanged();
    const QString first = rises->text();
    ASSERT_FALSE(first.isEmpty());
    // Ten days later the rise time differs; a change 0.1 s after the last refresh is skipped.
    controller->setJulianDate(infotest::kChartJD + 10.3);
    loop.runFor(0.1);
    screen->timeDateChanged();
    EXPECT_EQ(rises->text(), first);
    loop.runFor(0.2);
    screen->timeDateChanged();
    EXPECT_NE(rises->text(), first);
}

TEST_F(InfoScreenTest, PagesAndTheShowDescriptionsDefault)
{
    auto& defaults = fnd::UserDefaults::standard();
    // With a description (the engine's page for any named object) the screen opens on it.
    auto screen = OpenScreen(context(), find("Sirius"));
    ASSERT_EQ(screen->numPages(), 2);
    EXPECT_EQ(screen->descriptionPage(), 0);
    EXPECT_EQ(screen->currentPage(), 0);
    // Back on the first page and forward on the last stay where they are.
    screen->backOnePage();
    EXPECT_EQ(screen->currentPage(), 0);
    screen->forwardOnePage();
    screen->forwardOnePage();
    EXPECT_EQ(screen->currentPage(), screen->dataPage());
    EXPECT_FALSE(defaults.boolForKey("ShowDescriptions")) << "the next screen opens on the data";
    auto next = OpenScreen(context(), find("Vega"));
    EXPECT_EQ(next->currentPage(), next->dataPage());
    next->pageScrolledTo(0);
    EXPECT_TRUE(defaults.boolForKey("ShowDescriptions"));
}

TEST_F(InfoScreenTest, ToolbarFitsTheObject)
{
    // No telescope: Orbit in place of GoTo and no Align; the galaxy view only beyond the solar
    // system, where it opens; every observing action of the More menu disabled with its reason.
    struct Case {
        const char* text;
        bool galaxy;
    };
    for (const Case& c : {Case{"Jupiter", false}, Case{"Sirius", true}}) {
        auto screen = OpenScreen(context(), find(c.text));
        ASSERT_NE(screen->goToButton(), nullptr) << c.text;
        EXPECT_EQ(screen->goToButton()->text(), "Orbit");
        EXPECT_TRUE(screen->goToBtnDoesOther());
        EXPECT_EQ(screen->alignButton(), nullptr);
        EXPECT_EQ(screen->galaxyButton() != nullptr, c.galaxy) << c.text;
        if (screen->galaxyButton()) {
            EXPECT_TRUE(screen->galaxyButton()->isEnabled());
            screen->galaxyButton()->trigger();
            QApplication::processEvents();
            bool opened = false;
            for (QWidget* top : QApplication::allWidgets())
                opened = opened || (dynamic_cast<info::GalaxyViewViewController*>(top) && top->isVisible());
            EXPECT_TRUE(opened) << "the galaxy view";
        }
        ASSERT_EQ(screen->moreMenu()->actions().size(), 6);
        // The list, graph and survey-image actions work; the observations wait for their screens
        // and say so.
        for (QAction* action : screen->moreMenu()->actions()) {
            const bool works = !action->text().contains("Observation");
            EXPECT_EQ(action->isEnabled(), works) << action->text().toStdString();
            if (!works) {
                EXPECT_FALSE(action->toolTip().isEmpty());
            }
        }
    }
}

// The rows are painted from the table's model: none holds a widget. A click on a row's clock moves
// the chart to the row's instant; a press held half a second on a value copies it.
TEST_F(InfoScreenTest, RowsArePaintedAndTheirClockAndValueAnswerTheMouse)
{
    auto screen = OpenScreen(context(), find("Jupiter"));
    screen->forwardOnePage();
    kit::KVTableView* table = screen->mainTableView();
    info::ObjectInfoRowDelegate* rows = screen->rowDelegate();
    ASSERT_GT(table->model()->rowCount(), 10);
    for (int r = 0; r < table->model()->rowCount(); r++)
        EXPECT_EQ(table->indexWidget(table->model()->index(r, 0)), nullptr) << r;
    // The first row with an instant, and the first without one.
    QModelIndex timed, untimed;
    for (int r = 0; r < table->model()->rowCount(); r++) {
        const QModelIndex index = table->model()->index(r, 0);
        if (index.data(info::ObjectInfoRowDelegate::KindRole).toInt() != int(info::ObjectInfoRowDelegate::Kind::Pair))
            continue;
        const bool hasTime = std::isfinite(index.data(info::ObjectInfoRowDelegate::JulianDateRole).toDouble());
        if (hasTime && !timed.isValid()) timed = index;
        if (!hasTime && !untimed.isValid()) untimed = index;
    }
    ASSERT_TRUE(timed.isValid());
    ASSERT_TRUE(untimed.isValid());
    EXPECT_TRUE(rows->clockRect(untimed, table->visualRect(untimed)).isEmpty());

    // A long press copies the value under it; a click does not.
    QStringList messages;
    ObjectInfoViewController::setMessageHandler([&](const QString& title, const QString&, double seconds) {
        messages << title + " " + QString::number(seconds);
    });
    table->scrollTo(untimed);
    const QPoint value = rows->valueRect(untimed, table->visualRect(untimed)).center();
    QApplication::clipboard()->setText("before");
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, value);
    fnd::RunLoop::main().runFor(0.1);
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, value);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, value);
    fnd::RunLoop::main().runFor(0.6);
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, value);
    EXPECT_EQ(QApplication::clipboard()->text(), untimed.data().toString());
    EXPECT_EQ(messages, QStringList({"Copied to Pasteboard 2"}));
    // A press held on the caption copies nothing.
    const QRect row = table->visualRect(untimed);
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 20, value.y()));
    fnd::RunLoop::main().runFor(0.6);
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 20, value.y()));
    EXPECT_EQ(messages.size(), 1);
    ObjectInfoViewController::setMessageHandler(nullptr);

    controller->setRealTime(true);
    const double jd = timed.data(info::ObjectInfoRowDelegate::JulianDateRole).toDouble();
    table->scrollTo(timed);
    const QRect clock = rows->clockRect(timed, table->visualRect(timed));
    ASSERT_FALSE(clock.isEmpty());
    ASSERT_TRUE(table->viewport()->rect().contains(clock));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, clock.center());
    QApplication::processEvents();
    EXPECT_FALSE(controller->realTime());
    EXPECT_NEAR(chart()->mechanics().julianDate(), jd, 1e-9);
    EXPECT_TRUE(view->panningInProgress() || !screen->isVisible()) << "the object is centred and the screen closes";
}

TEST(InfoRowCell, ShowsOneClockAndPlainText)
{
    appfixture::QtTestApplication();
    ObjectInfoStyledTableViewCell cell;
    cell.resize(400, 36);
    // Shown twice, one clock; hidden, none.
    cell.setShowsClock(true);
    cell.setShowsClock(true);
    EXPECT_EQ(cell.findChildren<QToolButton*>("timeButton").size(), 1);
    cell.setShowsClock(false);
    EXPECT_EQ(cell.findChildren<QToolButton*>("timeButton").size(), 0);
    // Values are plain text, whatever they hold.
    cell.setMainText("<b>Vega</b>");
    EXPECT_EQ(cell.mainTextLabel()->textFormat(), Qt::PlainText);
}
