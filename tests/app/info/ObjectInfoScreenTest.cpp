// The object information screen: the engine's pairs in sections with rows measured by the value
// font, the header, the live refresh throttle, the pages, the toolbar and the row cell.
#include "GalaxyViewViewController.h"
#include "InfoTestFixture.h"

#include "KVTableView.h"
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

TEST_F(InfoScreenTest, ClockButtonMovesTheChartToTheRowsInstant)
{
    auto screen = OpenScreen(context(), find("Jupiter"));
    controller->setRealTime(true);
    // The first row with an instant.
    ObjectInfoStyledTableViewCell* timed = nullptr;
    for (int r = 0; r < screen->mainTableView()->rowCount() && !timed; r++) {
        auto* cell = dynamic_cast<ObjectInfoStyledTableViewCell*>(screen->mainTableView()->cellAtRow(r));
        if (cell && cell->accessoryButton()) timed = cell;
    }
    ASSERT_NE(timed, nullptr);
    const double jd = timed->infoJulianDate();
    ASSERT_TRUE(std::isfinite(jd));
    QTest::mouseClick(timed->accessoryButton(), Qt::LeftButton);
    EXPECT_FALSE(controller->realTime());
    EXPECT_NEAR(chart()->mechanics().julianDate(), jd, 1e-9);
    EXPECT_TRUE(view->panningInProgress() || !screen->isVisible()) << "the object is centred and the screen closes";
}

TEST(InfoRowCell, ClockButtonAndCopy)
{
    appfixture::QtTestApplication();
    fnd::RunLoop::main().useVirtualClock();
    ObjectInfoStyledTableViewCell cell;
    cell.resize(400, 36);
    // Two buttons in a row leave one, with the later date; a tap without a screen does nothing.
    cell.addTimeButtonWithJD_forObjectInfoController(2451545.0, nullptr);
    cell.addTimeButtonWithJD_forObjectInfoController(2451546.0, nullptr);
    EXPECT_EQ(cell.findChildren<QToolButton*>("timeButton").size(), 1);
    EXPECT_EQ(cell.infoJulianDate(), 2451546.0);
    cell.accessoryButtonTapped();
    // Values are plain text, whatever they hold.
    cell.setMainText("<b>Vega</b>");
    EXPECT_EQ(cell.mainTextLabel()->textFormat(), Qt::PlainText);

    QStringList messages;
    ObjectInfoViewController::setMessageHandler([&](const QString& title, const QString&, double seconds) {
        messages << title + " " + QString::number(seconds);
    });
    QApplication::clipboard()->setText("before");
    QLabel* value = cell.mainTextLabel();
    cell.show();
    // A click copies nothing; a press held half a second does; so does the press of an empty value.
    QTest::mousePress(value, Qt::LeftButton);
    fnd::RunLoop::main().runFor(0.1);
    QTest::mouseRelease(value, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    QTest::mousePress(value, Qt::LeftButton);
    fnd::RunLoop::main().runFor(0.6);
    QTest::mouseRelease(value, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "<b>Vega</b>");
    cell.setMainText("");
    cell.textPressed(value, true);
    EXPECT_EQ(QApplication::clipboard()->text(), "");
    EXPECT_EQ(messages, QStringList({"Copied to Pasteboard 2", "Copied to Pasteboard 2"}));
    // A cancelled press and a long press on the caption copy nothing.
    cell.textPressed(value, false);
    QTest::mousePress(cell.labelTextLabel(), Qt::LeftButton);
    fnd::RunLoop::main().runFor(0.6);
    QTest::mouseRelease(cell.labelTextLabel(), Qt::LeftButton);
    EXPECT_EQ(messages.size(), 2);
    ObjectInfoViewController::setMessageHandler(nullptr);
}
