// The search screen and the search results over the default catalogues: texts that find one
// object, several or none, the matches as the user types, the built-in lists, and the results'
// rows.
#include "InfoTestFixture.h"

#include "ObjectListViewController.h"

#include "KVSearchBar.h"
#include "KVTableView.h"
#include "NavigationController.h"
#include "SearchResultsViewController.h"
#include "SearchViewController.h"
#include "SkyObjectResultsModel.h"

#include <QListView>
#include <QTest>

using info::ObjectInfoViewController;
using info::SearchResultsViewController;
using info::SearchViewController;
using infotest::InfoScreenTest;

namespace {

// A search screen as the root of a shown navigation stack. The order of the members matters: the
// stack's initialiser uses the search pointer, so that pointer has to be declared first.
struct SearchStack {
    explicit SearchStack(const info::InfoContext& context) : search(new SearchViewController(context))
    {
        stack.resize(480, 800);
        stack.show();
    }
    SearchViewController* search;
    ui::NavigationController stack{search};
    // Types the text and presses Return; the search runs 0.02 s later.
    void type(const QString& text)
    {
        // Text left from an earlier call would otherwise stand before the new text.
        search->searchBar()->searchTextField()->clear();
        QTest::keyClicks(search->searchBar()->searchTextField(), text);
        QTest::keyClick(search->searchBar()->searchTextField(), Qt::Key_Return);
        // Runs longer than the delay, so the search has been carried out when this returns.
        fnd::RunLoop::main().runFor(0.05);
    }
};

}  // namespace

// The screen on top of the stack after Return tells the outcome: an information screen, a list of
// results, or still the search screen together with an alert.
TEST_F(InfoScreenTest, SearchOpensInformationResultsOrSaysNoMatch)
{
    struct Case {
        const char* text;
        const char* opens;  // "info", "results" or "none"
        const char* name;  // the information screen's object, or one of the results
    };
    // Several texts lead to the same object by name and by catalogue number. The last is misspelt
    // on purpose: Return must not fall back on a similar name.
    const Case cases[] = {{"M31", "info", "Andromeda Galaxy"}, {"NGC 224", "info", "Andromeda Galaxy"},
                          {"HIP 32349", "info", "Sirius"},     {"Sirius", "info", "Sirius"},
                          {"Jupiter", "results", "Jupiter"},   {"ISS", "info", "ISS (ZARYA)"},
                          {"Ve", "results", "Vega"},           {"Andromdea Galaxy", "none", ""}};
    for (const Case& c : cases) {
        // A new stack for each case, so the search screen is on top before typing.
        SearchStack s(context());
        s.type(c.text);
        QWidget* top = s.stack.topViewController();
        const QStringList alerts = InfoScreenTest::alerts();
        if (std::string(c.opens) == "none") {
            EXPECT_EQ(top, s.search) << c.text;
            EXPECT_EQ(alerts, QStringList({"Not Found: No objects found matching search string."})) << c.text;
        } else if (std::string(c.opens) == "results") {
            // The cast gives null for a screen of another kind, which the assertion turns into a
            // clear failure.
            auto* results = dynamic_cast<SearchResultsViewController*>(top);
            ASSERT_NE(results, nullptr) << c.text;
            EXPECT_GT(results->numObjects(), 1);
            EXPECT_EQ(results->windowTitle(), QString("%1 Objects Found").arg(results->numObjects()));
            const auto* model = results->model();
            QStringList names;
            // The wanted name may be in any row, as the order of the results is not part of this
            // test.
            for (int row = 0; row < model->rowCount(); row++) names << model->index(row).data().toString();
            EXPECT_TRUE(names.contains(c.name)) << c.text << ": " << names.join(", ").toStdString();
        } else {
            auto* screen = dynamic_cast<ObjectInfoViewController*>(top);
            ASSERT_NE(screen, nullptr) << c.text << " " << top->windowTitle().toStdString();
            EXPECT_EQ(screen->objectNameLabel()->text(), c.name);
            // Opening the information screen also selects the object in the chart.
            EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &screen->currentObjID()));
            EXPECT_GE(screen->numSections(), 2) << c.text;
        }
        // Alerts left open would be counted with those of the next case.
        InfoScreenTest::closeAlerts();
    }
}

// No Return is pressed here: the list follows the keystrokes alone.
TEST_F(InfoScreenTest, MatchesShowAsTheUserTypes)
{
    SearchStack s(context());
    s.search->searchBar()->searchTextField()->clear();
    QTest::keyClicks(s.search->searchBar()->searchTextField(), "Veg");
    EXPECT_TRUE(s.search->liveResultsView()->isVisible());
    const int n = s.search->liveResultsModel()->rowCount();
    ASSERT_GE(n, 1);
    EXPECT_EQ(s.search->liveResultsModel()->index(0).data().toString(), "Vega");
    // A misspelt name shows no match; an empty field the lists again.
    QTest::keyClicks(s.search->searchBar()->searchTextField(), "xq");
    EXPECT_EQ(s.search->liveResultsModel()->rowCount(), 0);
    s.search->searchBar()->searchTextField()->clear();
    EXPECT_TRUE(s.search->mainTable()->isVisible());
    // A match of the list opens its information screen.
    QTest::keyClicks(s.search->searchBar()->searchTextField(), "Vega");
    QListView* live = s.search->liveResultsView();
    // visualRect gives viewport coordinates, so the click has to be sent to the viewport and not
    // to the list itself.
    QTest::mouseClick(live->viewport(), Qt::LeftButton, {}, live->visualRect(live->model()->index(0, 0)).center());
    auto* screen = dynamic_cast<ObjectInfoViewController*>(s.stack.topViewController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->objectNameLabel()->text(), "Vega");
}

TEST_F(InfoScreenTest, ListsOpenAndTheTextComesBack)
{
    {
        // This first stack lives only in the inner block. It is gone before the next one is built,
        // so the text found later must have been kept outside the screen.
        SearchStack s(context());
        const auto& titles = s.search->listList();
        ASSERT_EQ(titles.size(), 15u);
        const auto messier = std::find(titles.begin(), titles.end(), "Messier Objects");
        ASSERT_NE(messier, titles.end());
        // Row 0 is the header "Common Object Lists".
        s.search->tableView_didSelectRowAtIndexPath(int(messier - titles.begin()) + 1);
        auto* list = dynamic_cast<info::ObjectListViewController*>(s.stack.topViewController());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->windowTitle(), "Messier Objects");
        EXPECT_GE(list->skyObjectIDs().size(), 100u);
        EXPECT_FALSE(list->choosingObjectForNewObservation());
        // Going back makes the search screen the top again, so the next selection starts from the
        // same state.
        s.stack.popViewController();
        // Choosing the object of a new observation: the mode goes on to the list.
        s.search->setChoosingObjectForNewObservation(true);
        s.search->tableView_didSelectRowAtIndexPath(int(messier - titles.begin()) + 1);
        // The list is looked up anew, because the earlier pointer belongs to a screen that has
        // been popped.
        list = dynamic_cast<info::ObjectListViewController*>(s.stack.topViewController());
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->choosingObjectForNewObservation());
        s.stack.popViewController();
        // The text must survive from here, through hiding and destroying the stack, to the next
        // SearchStack.
        s.search->searchBar()->setText("Rigel");
        s.stack.hide();
    }
    SearchStack again(context());
    EXPECT_EQ(again.search->searchBar()->text(), "Rigel");
    EXPECT_EQ(again.search->searchBar()->searchTextField()->placeholderText(), "Enter Object Name");
    setTheme(kit::AppTheme::kNightVision);
    SearchStack night(context());
    // In night vision the field has no placeholder text at all.
    EXPECT_TRUE(night.search->searchBar()->searchTextField()->placeholderText().isEmpty());
}

TEST_F(InfoScreenTest, ResultRowsDimBelowTheHorizonAndVoiceChoiceBecomesEntryZero)
{
    // The results screen works on this array and writes to it, as the voice choice below shows. It
    // is declared before the screen and so outlives it.
    SkyObjectID ids[3];
    ids[0] = find("Sirius");
    ids[1] = find("Polaris");
    ids[2] = find("Vega");
    SearchResultsViewController results(context());
    results.setObjectIDs_count(ids, 3);
    EXPECT_EQ(results.windowTitle(), "3 Objects Found");
    info::SkyObjectResultsModel* model = results.model();
    for (int row = 0; row < 3; row++) {
        char summary[256] = {};
        // A summary call that returns nonzero means the object is above the horizon. The row must
        // agree with that flag, and its detail text is the first line of the summary only.
        const bool above =
            chart()->objectInfo().getObjectSummaryForID(&ids[row], summary, sizeof summary, true, true, true) != 0;
        const QModelIndex index = model->index(row);
        EXPECT_EQ(index.data(info::SkyObjectResultsModel::kAboveHorizonRole).toBool(), above);
        EXPECT_EQ(index.data(info::SkyObjectResultsModel::kDetailRole).toString(),
                  QString::fromUtf8(summary).section('\n', 0, 0));
    }
    // Voice control: the second candidate becomes entry 0, and the handler acts a second later.
    int handled = 0;
    results.setSpeechDelegate([&] { handled++; });
    // Row 2 is Vega. Choosing it copies the entry over ids[0] in this test's own array, where the
    // handler is to look for it.
    results.tableView_didSelectRowAtIndexPath(2);
    EXPECT_TRUE(SkyObjectIDsEqual(&ids[0], &ids[2]));
    // Nothing may happen after 0.9 s; the further 0.2 s passes the one-second mark.
    fnd::RunLoop::main().runFor(0.9);
    EXPECT_EQ(handled, 0);
    fnd::RunLoop::main().runFor(0.2);
    EXPECT_EQ(handled, 1);
    // An empty list.
    results.setObjectIDs_count(ids, 0);
    EXPECT_EQ(results.windowTitle(), "0 Objects Found");
    EXPECT_EQ(model->rowCount(), 0);
}
