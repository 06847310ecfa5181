// The saved settings list and editor inside the settings, on a live chart, with the user's cloud
// records kept locally (no server answers; the backend points at a closed loopback port): rows of
// the records, "Fetching…" records left alone, delete and move, a copy of the current settings
// created and cancelled, renaming and describing, the copy of the chart settings into a record,
// applying a record to the chart, the mail's refusals and contents, and pictures day and night.
#include "SettingsFixture.h"

#include "Client.h"
#include "CSkyChart.h"
#include "CustomSplitViewController.h"
#include "KVAlertController.h"
#include "KVButton.h"
#include "KVEditableRowDelegate.h"
#include "KVRoundedButton.h"
#include "KVTableView.h"
#include "KVTextField.h"
#include "KVTextView.h"
#include "NightVisionPicture.h"
#include "RunLoop.h"
#include "SavedSettingsEditViewController.h"
#include "SavedSettingsListEntry.h"
#include "SavedSettingsListViewController.h"
#include "ScreenPicture.h"
#include "User.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "WebBrowserViewController.h"
#include "ZenitharaAppDelegate.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolBar>

namespace {

using settings::SavedSettingsEditViewController;
using settings::SavedSettingsListViewController;
using Entry = app::UserSavedSettingsListEntry;

// The tests depend on these exact lines: the name is looked for in the saved defaults after
// applying, 7.5 is the magnitude the chart must then have, and the whole text is compared to show
// that nothing was rewritten.
constexpr const char* kDocument =
    "ZenitharaSettingsVersion=3.0\nSavedSettingsName=Orion\n"
    "SavedSettingsDescription=Winter sky\nStarMagLimit=7.5\n";

std::string OutputPath(const std::string& name)
{
    std::filesystem::create_directories(ZENITHARA_TEST_OUTPUT_DIR);
    return std::string(ZENITHARA_TEST_OUTPUT_DIR) + "/" + name + ".png";
}

// The visible alert's title and message, answered with the action titled answer (none: left open).
struct Alert {
    QString title, message;
};
// Runs both the application's loop and Qt's events, since an alert may need either to appear, then
// takes the first visible alert among all widgets. If there is none, both strings come back empty,
// which is how a test checks that no alert was shown.
Alert AnswerAlert(const QString& answer = {})
{
    fnd::RunLoop::main().runFor(0.01);
    QApplication::processEvents();
    for (QWidget* top : QApplication::allWidgets()) {
        auto* alert = dynamic_cast<kit::KVAlertController*>(top);
        if (!alert || !alert->isVisible()) continue;
        // The title is shown in bold: its plain text is what the user reads.
        Alert shown{QTextDocumentFragment::fromHtml(alert->text()).toPlainText(), alert->informativeText()};
        // An alert without a title shows its message as its text.
        if (shown.message.isEmpty()) shown.message = shown.title;
        // The texts are copied before the click because answering can destroy the alert. An answer
        // that matches no button clicks nothing and leaves the alert open, so the title must match
        // exactly.
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == answer) button->click();
        // Without an answer the alert is closed here, so the next call cannot find the same one
        // again.
        if (answer.isEmpty()) alert->close();
        QApplication::processEvents();
        return shown;
    }
    return {};
}

// Signs in a local user and starts each test with an empty record list. Tests add records first,
// then call openList(), which the other page helpers depend on.
class SavedSettingsTest : public settingstest::SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before using anything the base would have prepared.
        if (IsSkipped()) return;
        // The order matters: the client is configured before the record class is registered and
        // before the shared client is given its user.
        cloud::Client::reset();
        cloud::Client::Configuration offline;
        offline.server = "http://127.0.0.1:9/1/";
        offline.localDatastorePath = documents + "/../store.sqlite";
        cloud::Client::configure(offline);
        Entry::registerRecordClass();
        // The user is built from JSON as if a server had sent it, so no login request is needed.
        nlohmann::json user = {{"objectId", "u1"}, {"username", "u1"}};
        cloud::Client::shared().setCurrentUser(
            std::dynamic_pointer_cast<cloud::User>(cloud::Object::fromServer("_User", user)));
        // The profile is one object shared by all tests in the process, so records from an earlier
        // test would show up as extra rows. TearDown clears it again for the tests that follow.
        profile().settingsFiles().clear();
    }
    void TearDown() override
    {
        profile().settingsFiles().clear();
        cloud::Client::shared().setCurrentUser(nullptr);
        // The mail test installs functions that refer to its own local variables. Putting the
        // defaults back keeps them from being called after that test has ended.
        SavedSettingsEditViewController::setMailServices(SavedSettingsEditViewController::defaultMailServices());
        SettingsFixture::TearDown();
    }
    static app::UserProfile& profile() { return app::UserProfile::userProfile(); }

    // A record the user has, saved locally, at the end of the list.
    std::shared_ptr<Entry> addRecord(const std::string& title, const std::string& text = kDocument)
    {
        auto record = std::dynamic_pointer_cast<Entry>(app::ZNPFObject::object(Entry::kClassName));
        record->setTitle(title);
        record->setFileDescription("Winter sky");
        record->setSkysetData(text);
        record->setRevision(3);
        // Every record starts with sort order 0, so a different value later can only come from the
        // list. In the first test, moving Leo above Orion changes Orion's from 0 to 1.
        record->setSortOrder(0);
        bool added = false;
        // The block reports success through a local variable, so the loop runs for a moment before
        // the value is checked and the function returns.
        profile().addSettingsFile_withBlock(record, [&](bool ok, const fnd::Error*) { added = ok; });
        fnd::RunLoop::main().runFor(0.01);
        EXPECT_TRUE(added);
        return record;
    }
    // The list in the settings' detail column, as the root's "Saved Settings" row opens it.
    SavedSettingsListViewController* openList()
    {
        root = settings::SettingsViewController::showSettings(*model, app::UserProfile::userProfile(),
                                                              fnd::UserDefaults::standard(), host);
        QApplication::processEvents();
        // The row is chosen by position. If the root's rows are rearranged, another page opens and
        // the cast below gives null.
        root->selectRow(3, 0);
        QApplication::processEvents();
        auto* list = dynamic_cast<SavedSettingsListViewController*>(detail()->topViewController());
        // An ASSERT cannot be used in a function that returns a value, so a null list is reported
        // here and still handed back to the caller.
        EXPECT_NE(list, nullptr);
        return list;
    }
    kit::KVNavigationController* detail() const { return root->splitViewController()->detailNavigationController(); }
    // Pending events are handled first so that a page just opened is on top of the stack. The
    // result is null when the top page is not an editor.
    SavedSettingsEditViewController* editor() const
    {
        QApplication::processEvents();
        return dynamic_cast<SavedSettingsEditViewController*>(detail()->topViewController());
    }
    static QStringList rowTexts(SavedSettingsListViewController* list)
    {
        QStringList texts;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            texts << list->model()->index(row, 0).data().toString();
        return texts;
    }

    // Set by openList() and null before it, so detail() and editor() must not be called earlier.
    // Closing the settings can leave it pointing at a destroyed page; each openList() replaces it.
    settings::SettingsViewController* root = nullptr;
};

TEST_F(SavedSettingsTest, RowsFollowTheRecordsAndOnlyFetchedRecordsOpenMoveOrDelete)
{
    auto orion = addRecord("Orion");
    addRecord("Leo");
    auto fetching = std::dynamic_pointer_cast<Entry>(cloud::Object::objectWithoutData(Entry::kClassName, "remote1"));
    ASSERT_NE(fetching, nullptr);
    // This record has only a class and an id, with no fields to save, so it goes straight into the
    // list instead of through addRecord().
    profile().settingsFiles().push_back(fetching);
    auto* list = openList();
    ASSERT_NE(list, nullptr);
    // Watches the model until the test ends and aborts at the first inconsistent signal or index,
    // so the moves and deletes below are checked for correct row notifications too.
    QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(list->tableView()->model(), list->model());
    EXPECT_EQ(rowTexts(list), (QStringList{"Orion", "Leo", "Fetching…"}));
    EXPECT_EQ(list->createButton()->text(), "Create Settings");

    // The record still being fetched can be neither opened, moved nor deleted.
    EXPECT_FALSE(list->editSavedSettings(2));
    EXPECT_EQ(detail()->topViewController(), list);
    list->setEditing_animated(true, false);
    EXPECT_EQ(list->editButton()->text(), "End Edit");
    EXPECT_FALSE(list->tableView_canEditRowAtIndexPath(2));
    EXPECT_FALSE(list->tableView_moveRowAtIndexPath_toIndexPath(2, 0));
    // The delete is called directly, although the list has just said the row cannot be edited, to
    // show that the method itself refuses. All three records must still be there afterwards.
    list->tableView_commitDeleteForRowAtIndexPath(2);
    fnd::RunLoop::main().runFor(0.01);
    EXPECT_EQ(profile().settingsFiles().size(), 3u);

    // The rows' drawn controls: a press on one is no pick of its row; the fetching record's do
    // nothing. A move is stored with the records; a delete removes the row.
    QApplication::processEvents();
    // The controls are painted by the row delegate and have no widgets to click, so the position
    // is worked out from the row's rectangle and the control's place in it. The rows must be laid
    // out first, hence the event pass above.
    const auto press = [&](int row, kit::KVEditableRowDelegate::Control control) {
        const QRect rect = list->tableView()->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->tableView()->viewport(), Qt::LeftButton, {},
                          list->rowDelegate()->controlRect(rect, control).center());
        QApplication::processEvents();
    };
    EXPECT_TRUE(list->tableView()->viewport()->findChildren<QWidget*>().empty()) << "no widget per row";
    press(2, kit::KVEditableRowDelegate::kMoveUp);
    EXPECT_EQ(rowTexts(list), (QStringList{"Orion", "Leo", "Fetching…"}));
    // Moving row 1 up swaps it with row 0: Orion, Leo becomes Leo, Orion, and the fetching record
    // stays last.
    press(1, kit::KVEditableRowDelegate::kMoveUp);
    EXPECT_EQ(rowTexts(list), (QStringList{"Leo", "Orion", "Fetching…"}));
    EXPECT_EQ(detail()->topViewController(), list);
    EXPECT_EQ(orion->sortOrder(), 1u);
    // After the move row 0 is Leo, so Orion is the record that remains and is opened below.
    list->tableView_commitDeleteForRowAtIndexPath(0);
    fnd::RunLoop::main().runFor(0.01);
    EXPECT_EQ(rowTexts(list), (QStringList{"Orion", "Fetching…"}));
    list->setEditing_animated(false, false);

    // A fetched record opens in the editor, outside edit mode.
    ASSERT_TRUE(list->editSavedSettings(0));
    SavedSettingsEditViewController* page = editor();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isEditing());
    EXPECT_EQ(page->nameLabel()->text(), "Orion");
    EXPECT_EQ(page->descriptionView()->toPlainText(), "Winter sky");
    // Outside edit mode the preview button is opaque and the name field fully transparent. In edit
    // mode the two values are swapped, as the next test checks.
    EXPECT_EQ(SavedSettingsEditViewController::alphaOf(page->previewButton()), 1.0);
    EXPECT_EQ(SavedSettingsEditViewController::alphaOf(page->nameField()), 0.0);
}

TEST_F(SavedSettingsTest, SaveCurrentSettingsOpensTheNewRecordAndCancelTakesItBack)
{
    addRecord("Orion");
    // The chart gets a name of its own so that the check below can tell whether creating a record
    // overwrote it.
    settings().savedSettingsName = "My chart";
    chart()->setStarMagLimit(8.25f);
    auto* list = openList();
    ASSERT_NE(list, nullptr);
    list->createSettingsTouched();
    AnswerAlert("Save Current Settings");
    // The record is in the profile as soon as the alert is answered, while its row and the editor
    // are only checked after further passes of the loop.
    ASSERT_EQ(profile().settingsFiles().size(), 2u);
    auto made = list->recordAt(1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->revision(), 3);
    EXPECT_FALSE(made->title().empty());
    // The title and description are held twice, as fields of the record and as lines in its
    // document, and the two must agree.
    EXPECT_EQ(made->valueForKey("SavedSettingsName"), made->title());
    EXPECT_EQ(made->valueForKey("SavedSettingsDescription"), made->fileDescription());
    EXPECT_EQ(settings().savedSettingsName, "My chart") << "the chart keeps its own name";

    // Once saved, the row is there and, on the next pass, the editor opens on it in edit mode,
    // without the update button.
    fnd::RunLoop::main().runFor(0.01);
    EXPECT_EQ(rowTexts(list).size(), 2);
    fnd::RunLoop::main().runFor(0.01);
    SavedSettingsEditViewController* page = editor();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->initialEditMode());
    EXPECT_TRUE(page->isEditing());
    EXPECT_FALSE(page->updateButton()->isVisible());
    EXPECT_EQ(SavedSettingsEditViewController::alphaOf(page->nameField()), 1.0);
    EXPECT_EQ(SavedSettingsEditViewController::alphaOf(page->previewButton()), 0.0);

    page->nameField()->setText("Changed");
    // Setting the text from code does not end an edit as a user would, so the handler is called by
    // hand. Other tests do the same for the description.
    page->nameFieldDidEndEditing();
    page->cancelTouched();
    fnd::RunLoop::main().runFor(0.01);
    QApplication::processEvents();
    EXPECT_EQ(detail()->topViewController(), list);
    EXPECT_EQ(profile().settingsFiles().size(), 1u);
    EXPECT_EQ(rowTexts(list), (QStringList{"Orion"}));
    // Cancelling a newly created record deletes it instead of only dropping the edits. The shared
    // pointer held by the test keeps the object alive so it can still be asked.
    EXPECT_TRUE(made->isDeleted());
}

TEST_F(SavedSettingsTest, CreateWithoutACloudUserShowsTheError)
{
    cloud::Client::shared().setCurrentUser(nullptr);
    auto* list = openList();
    ASSERT_NE(list, nullptr);
    // Called directly, without the menu of createSettingsTouched(), so the only alert that can be
    // found next is the error.
    list->saveCurrentSettings();
    const Alert alert = AnswerAlert();
    EXPECT_EQ(alert.title, "Could Not Create Settings File");
    EXPECT_FALSE(alert.message.isEmpty());
    EXPECT_TRUE(profile().settingsFiles().empty());
    EXPECT_EQ(list->tableView()->rowCount(), 0);
}

TEST_F(SavedSettingsTest, RenamingAndDescribingChangeTheRecordAndItsLinesOnly)
{
    auto orion = addRecord("Orion");
    auto* list = openList();
    ASSERT_TRUE(list->editSavedSettings(0));
    SavedSettingsEditViewController* page = editor();
    ASSERT_NE(page, nullptr);

    // Done with the name cleared is refused and the page stays in edit mode.
    page->editTouched();
    page->nameField()->setText("");
    page->nameFieldDidEndEditing();
    page->doneClicked();
    EXPECT_EQ(AnswerAlert("OK").title, "Untitled Settings");
    EXPECT_TRUE(page->isEditing());
    EXPECT_EQ(orion->title(), "Orion");

    page->nameField()->setText("Orion Nebula");
    page->nameFieldDidEndEditing();
    page->descriptionView()->setPlainText("M42 at high power");
    page->descriptionDidEndEditing();
    // Leaving edit mode is what carries the edits into the record; until then the record keeps its
    // old title, as the refused attempt above showed.
    page->setEditing_animated(false, false);
    EXPECT_EQ(orion->title(), "Orion Nebula");
    EXPECT_EQ(orion->fileDescription(), "M42 at high power");
    // Only the two lines changed (each rewrite ends the text with one more line feed).
    std::string text = orion->skysetData();
    while (text.ends_with("\n\n")) text.pop_back();
    // The loop above strips line feeds until one is left. With two rewrites the text ends in
    // three, two are removed, and the comparison does not depend on how many rewrites took place.
    EXPECT_EQ(text,
              "ZenitharaSettingsVersion=3.0\nSavedSettingsName=Orion Nebula\n"
              "SavedSettingsDescription=M42 at high power\nStarMagLimit=7.5\n");
    EXPECT_FALSE(page->noDescriptionLabel()->isVisible());

    // An empty description shows "No Description" outside edit mode.
    page->editTouched();
    page->descriptionView()->setPlainText("");
    page->descriptionDidEndEditing();
    page->setEditing_animated(false, false);
    EXPECT_TRUE(page->noDescriptionLabel()->isVisible());
    // The value is optional, so comparing it with an empty string passes only if the line is still
    // in the document with nothing after the equals sign, not if the line was removed.
    EXPECT_EQ(orion->valueForKey("SavedSettingsDescription"), "");
}

TEST_F(SavedSettingsTest, UpdateWithTheChartCopiesOnApplyAndCancelKeepsTheText)
{
    auto orion = addRecord("Orion");
    // Differs from the 7.5 in the record's document, so a copy from the chart can be told from the
    // old text.
    chart()->setStarMagLimit(9.5f);
    auto* list = openList();
    ASSERT_TRUE(list->editSavedSettings(0));
    SavedSettingsEditViewController* page = editor();
    ASSERT_NE(page, nullptr);

    page->editTouched();
    EXPECT_TRUE(page->updateButton()->isVisible());
    // The alert confirms the copy at once, but the record's text is replaced only when edit mode
    // is left, so that cancelling can still drop it.
    page->saveCurrentSettingsTouched();
    EXPECT_EQ(AnswerAlert("OK").message, "The current application settings have been copied to \"Orion\".");
    EXPECT_EQ(orion->skysetData(), kDocument) << "nothing copied before the changes are applied";
    // For a record that already existed, cancelling leaves edit mode but keeps the record and the
    // page, which is used again below.
    page->cancelTouched();
    EXPECT_FALSE(page->isEditing());
    EXPECT_EQ(orion->skysetData(), kDocument);

    page->editTouched();
    page->saveCurrentSettingsTouched();
    AnswerAlert("OK");
    page->setEditing_animated(false, false);
    EXPECT_NE(orion->skysetData(), kDocument);
    EXPECT_EQ(orion->revision(), 3);
    EXPECT_EQ(orion->valueForKey("SavedSettingsName"), "Orion") << "the record keeps its name";
    // The copy reads back as the chart it was taken from.
    const float copied = std::stof(orion->valueForKey("StarMagLimit").value_or("0"));
    // Moves the chart away from the copied value, so finding 9.5 again after applying proves that
    // it came from the record.
    chart()->setStarMagLimit(6.0f);
    // The chart is passed as a function around a guarded pointer, so a model destroyed before the
    // call yields null instead of a dangling pointer.
    app::ZenitharaAppDelegate::applySettings(
        orion, [chart = QPointer<app::ChartModel>(model.get())] { return chart ? chart->settings() : nullptr; });
    EXPECT_NEAR(copied, 9.5f, 1e-3);
    EXPECT_NEAR(chart()->getStarMagLimit(), copied, 1e-3);
}

TEST_F(SavedSettingsTest, ApplyAsksThenReadsTheRecordIntoTheChartAndCloses)
{
    addRecord("Orion");
    chart()->setStarMagLimit(9.0f);
    auto* list = openList();
    ASSERT_TRUE(list->editSavedSettings(0));
    SavedSettingsEditViewController* page = editor();
    ASSERT_NE(page, nullptr);
    // Applying closes the settings and may destroy the window. The guarded pointer then becomes
    // null, and the last check accepts either a hidden or a destroyed window.
    QPointer<QWidget> dialog = root->window();

    page->applySettings();
    const Alert declined = AnswerAlert("Cancel");
    EXPECT_EQ(declined.title, "Apply Settings");
    EXPECT_EQ(declined.message, "Apply these settings to the Main Chart?  This cannot be undone.");
    // Declining must leave the chart at 9.0; only the second round, answered with Apply, brings in
    // the record's 7.5.
    EXPECT_NEAR(chart()->getStarMagLimit(), 9.0f, 1e-3);

    page->applySettings();
    AnswerAlert("Apply");
    EXPECT_NEAR(chart()->getStarMagLimit(), 7.5f, 1e-3);
    EXPECT_EQ(settingstest::ReadFile(settings().defaultsPath()).find("SavedSettingsName=Orion") != std::string::npos,
              true)
        << "Done wrote the applied settings as the current document";
    QApplication::processEvents();
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
}

TEST_F(SavedSettingsTest, MailIsRefusedWithItsReasonOrCarriesTheDocument)
{
    auto orion = addRecord("Orion");
    auto empty = addRecord("Empty", "");
    auto* list = openList();
    std::vector<SavedSettingsEditViewController::MailMessage> sent;
    struct Case {
        bool online, canMail;
        int row;
        const char* refusal;
    };
    // Each of the first three cases fails exactly one condition: no connection, no mail, or row 1,
    // whose document is empty. The last meets all of them and has no refusal, so it is the only
    // one that sends.
    const Case cases[] = {
        {false, true, 0, "You must be connected to the internet to use this function."},
        {true, false, 0, "This Device Cannot Send Email"},
        {true, true, 1, "Could Not Export Settings File. No data available."},
        {true, true, 0, nullptr},
    };
    for (const Case& c : cases) {
        // The three functions are given in order: online, able to mail, and send. They refer to
        // the current case and to the list of sent messages, so they are installed anew on each
        // turn.
        SavedSettingsEditViewController::setMailServices(
            {[&] { return c.online; }, [&] { return c.canMail; },
             [&](const SavedSettingsEditViewController::MailMessage& m) { sent.push_back(m); }});
        ASSERT_TRUE(list->editSavedSettings(c.row));
        SavedSettingsEditViewController* page = editor();
        ASSERT_NE(page, nullptr);
        page->shareSettings();
        const Alert alert = AnswerAlert();
        if (c.refusal) {
            EXPECT_EQ(alert.title, "Email Saved Settings");
            EXPECT_EQ(alert.message, c.refusal);
        } else {
            EXPECT_TRUE(alert.title.isEmpty());
        }
        // Goes back to the list so that the next turn opens its own record and editor() cannot
        // return the page of the previous case.
        detail()->popViewController();
        QApplication::processEvents();
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].subject, "Zenithara Settings File: Orion");
    EXPECT_EQ(sent[0].fileName, "Orion.skyset");
    EXPECT_EQ(sent[0].mimeType, "application/x-zenithara_settings");
    EXPECT_EQ(sent[0].attachment, kDocument);
    // A search from the end limited to position 0 matches only at the very start, so this checks
    // how the body begins.
    EXPECT_EQ(sent[0].htmlBody.rfind(
                  "Tap the .skyset item below to import it into Zenithara and be sure to visit <a href=\"", 0),
              0u);
    EXPECT_NE(sent[0].htmlBody.find("</a> for more import, export and sharing options."), std::string::npos);
    (void)orion;
    (void)empty;
}

TEST_F(SavedSettingsTest, RefreshWithoutACloudUserStopsAtOnceAndTheRepositoryFollowsTheTheme)
{
    cloud::Client::shared().setCurrentUser(nullptr);
    auto* list = openList();
    list->refreshData();
    // Checked without running the loop in between, so the refresh must have ended inside the call
    // itself.
    EXPECT_FALSE(list->isRefreshing());
    EXPECT_FALSE(list->refreshControl()->isVisible());

    std::string opened;
    SavedSettingsListViewController::setRepositoryOpener([&](const std::string& url, const QString& title, QWidget*) {
        opened = url;
        EXPECT_EQ(title, "Saved Settings Repository");
    });
    list->createSettingsTouched();
    AnswerAlert("Import From Online Repository");
    EXPECT_EQ(opened, SavedSettingsListViewController::repositoryURL(fnd::UserDefaults::standard(), false));
    EXPECT_NE(opened.find("/repositories/?dir=skyset&theme=onyx"), std::string::npos);
    EXPECT_NE(
        SavedSettingsListViewController::repositoryURL(fnd::UserDefaults::standard(), true).find("theme=nightvision"),
        std::string::npos);
    // The opener is shared by all list pages and refers to a local string of this test. TearDown
    // does not reset it, so it has to be cleared here.
    SavedSettingsListViewController::setRepositoryOpener(nullptr);
}

TEST_F(SavedSettingsTest, TheRepositoryOpensInTheInAppBrowserInsideTheSettings)
{
    // The repository host on a closed loopback port: nothing leaves the machine.
    fnd::UserDefaults::standard().setString("MakerWebServerURL", "http://127.0.0.1:9/");
    auto* list = openList();
    QPointer<QWidget> settingsWindow = list->window();
    list->browseSavedSettingsRepository();
    QApplication::processEvents();
    // The browser's stack is a window of the list page, so it goes with the settings.
    tonight::WebBrowserViewController* browser = nullptr;
    // Searching below the list page, not among all widgets, is itself the check that the browser
    // belongs to that page.
    for (QWidget* child : list->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<tonight::WebBrowserViewController*>(child)) browser = found;
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->home(), "http://127.0.0.1:9/repositories/?dir=skyset&theme=onyx");
    EXPECT_EQ(browser->windowTitle(), "Saved Settings Repository");
    EXPECT_TRUE(browser->inSettings());
    EXPECT_TRUE(browser->hideToolbar());
    EXPECT_FALSE(browser->showSettingsFiles()) << "documents are imported, not viewed";
    EXPECT_FALSE(browser->toolbar()->isVisible());
    // Done closes the settings with the browser.
    bool closed = false;
    browser->doneTouched_withCompletion([&] { closed = true; });
    QApplication::processEvents();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(settingsWindow.isNull() || !settingsWindow->isVisible());
}

TEST_F(SavedSettingsTest, PicturesOfTheListAndTheEditorDayAndNight)
{
    addRecord("Orion");
    addRecord("Messier marathon");
    for (int theme : {kit::AppTheme::kDefault, kit::AppTheme::kNightVision}) {
        // The theme is set before the settings are opened, so both pages are built under it.
        useTheme(theme);
        const std::string suffix = theme == kit::AppTheme::kNightVision ? "-night" : "-day";
        auto* list = openList();
        ASSERT_NE(list, nullptr);
        QWidget* dialog = root->window();
        // Waits until the window is really on screen, so the pictures are not taken before it has
        // been shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // An ASSERT inside this lambda leaves only the lambda, so after a failed picture the test
        // goes on with the next one. At night the window is grabbed again and its colours are
        // checked as well.
        const auto picture = [&](const std::string& name) {
            std::string error;
            ASSERT_TRUE(ui::ScreenPicture::write(*dialog, OutputPath(name + suffix), &error)) << error;
            if (theme == kit::AppTheme::kNightVision) {
                EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(*dialog))) << name;
            }
        };
        picture("saved-settings-list");
        list->setEditing_animated(true, false);
        QApplication::processEvents();
        picture("saved-settings-list-editing");
        list->setEditing_animated(false, false);
        ASSERT_TRUE(list->editSavedSettings(0));
        ASSERT_NE(editor(), nullptr);
        picture("saved-settings-editor");
        editor()->setEditing_animated(true, false);
        QApplication::processEvents();
        picture("saved-settings-editor-editing");
        // Cancelling leaves the record as it was, so the night round shows the same contents as
        // the day round. The window is then closed because openList() opens the settings anew.
        editor()->cancelTouched();
        dialog->close();
        QApplication::processEvents();
    }
}

}  // namespace
