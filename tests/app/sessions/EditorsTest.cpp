// The session and observation editors over records placed in the profile, without a server:
// the start and end rule, the site's clear button, one save on leaving, the condition fields'
// refusals and rounding, the seeing picker, a list lacking the object, and an equipment row
// removed a quarter of a second after its item was taken out and saved.
#include "ChartModel.h"
#include "InfoScreens.h"
#include "RecordsFixture.h"

#include "QtTestApplication.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "VisibleAlert.h"

#include <AppTheme.h>
#include <KVTableViewCell.h>
#include <KVTextField.h>
#include <NightVisionPicture.h>
#include <ObservationsViewController.h>
#include <ObservationViewController.h>
#include <ObservingSession.h>
#include <ObservingSessionSummaryViewController.h>
#include <ObservingSessionsViewController.h>
#include <ObservingSessionViewController.h>
#include <ObservingSite.h>
#include <RunLoop.h>
#include <SortFilterViewController.h>
#include <UserEquipment.h>

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QTextDocumentFragment>

#include <cmath>
#include <filesystem>

using namespace recordstest;
using app::UserProfile;
using app::ZNPFObject;
using sessions::ObservationViewController;
using sessions::ObservingSessionViewController;

namespace {

// Records that count the saves asked of them.
template <class Record>
class Counted : public Record {
public:
    int saves = 0;
    // Counts the request and then passes it on, so the record still goes through its normal
    // preparation. The count says that a save was asked for, not that it succeeded.
    void prepareAuxToPersistForUserProfile_withBlock(UserProfile& profile, app::ZNPFObject::ResultBlock block) override
    {
        ++saves;
        Record::prepareAuxToPersistForUserProfile_withBlock(profile, std::move(block));
    }
};

class EditorsTest : public RecordsTestBase {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is made, so this comes before
        // everything else.
        appfixture::QtTestApplication();
        RecordsTestBase::SetUp();
        // Each test gets a temporary store of its own, so records kept by an earlier test cannot
        // show up, and the profile is marked as not connected to the server.
        cloud::Client::Configuration c;
        c.server = "http://127.0.0.1:9/1/";
        c.localDatastorePath = cloudtest::temporaryStore();
        cloud::Client::configure(c);
        profile().setParseServerConnected(false);
        // The lists' stored choices from earlier tests: the defaults.
        sessions::ObservingSessionsViewController::setFiltersToDefaults(fnd::UserDefaults::standard());
        sessions::ObservationsViewController::setFiltersToDefaults(fnd::UserDefaults::standard());
    }
    void TearDown() override
    {
        // The profile is shared by all tests, so sessions and sites left in it would appear in the
        // next test's lists and row counts.
        for (const char* key : {"observingSessions", "observingSites"}) profile().collectionForKey(key).clear();
        RecordsTestBase::TearDown();
    }
    static UserProfile& profile() { return UserProfile::userProfile(); }
    // The observation is held by the profile as well as by the caller, so the screens find it
    // there while the test reads its save count. Its object is entry(4); the list test relies on
    // that being different from entry(1).
    static std::shared_ptr<Counted<app::SkyObjectObservation>> observation(double begin, double end)
    {
        auto made = std::make_shared<Counted<app::SkyObjectObservation>>();
        made->setSkyObjectDictionary(entry(4));
        made->setBeginJD(begin);
        made->setEndJD(end);
        app::records::Observations(profile()).push_back(made);
        return made;
    }
    static double number(const ZNPFObject& record, const char* key)
    {
        const nlohmann::json value = record.objectForKey(key);
        // NAN equals nothing, itself included, so a missing or non-numeric value fails a
        // comparison instead of passing as 0.
        return value.is_number() ? value.get<double>() : NAN;
    }
    // The chart model the screens are handed (no chart: nothing to refresh or select).
    app::ChartModel model;
    // The context refers to the fixture's model, which outlives the editors because they are local
    // to the test body.
    info::InfoContext context() { return {model, app::UserProfile::userProfile(), fnd::UserDefaults::standard()}; }
};

TEST_F(EditorsTest, SessionEditorKeepsTheStartBeforeTheEndClearsItsSiteAndSavesOnceOnLeaving)
{
    auto site = app::UserObservingSite::create();
    site->setObject("name", "Back Garden");
    profile().collectionForKey("observingSites").push_back(site);
    auto session = std::make_shared<Counted<app::ObservingSession>>();
    session->setObject("name", "Night");
    session->setObject("startJD", 2460000.5);
    session->setObject("endJD", 2460000.7);
    session->setPointer("site", site);
    profile().collectionForKey("observingSessions").push_back(session);

    // The editor works directly on the session in the profile, so the picks below can be read back
    // from the record without leaving the editor.
    ObservingSessionViewController editor(model, app::UserProfile::userProfile(), session);
    editor.show();
    EXPECT_EQ(editor.sessionNameTF()->text(), "Night");
    EXPECT_EQ(editor.siteCell()->detailTextLabel()->text(), "Back Garden");
    ASSERT_NE(editor.deleteSiteBtn(), nullptr);

    // One pick and the times expected after it. The picks build on each other, so their order
    // matters.
    struct Pick {
        int row;
        double jd, start, end;
    };
    // The time just picked wins and the other one gives way only when the order would be reversed.
    // From 0.5 to 0.7, a start of 0.8 pulls the end along to 0.8; an end of 0.6 pulls the start
    // back to 0.6; an end of 0.9 lies after that start and leaves it alone.
    for (const Pick& pick : {Pick{ObservingSessionViewController::kStartRow, 2460000.8, 2460000.8, 2460000.8},
                             Pick{ObservingSessionViewController::kEndRow, 2460000.6, 2460000.6, 2460000.6},
                             Pick{ObservingSessionViewController::kEndRow, 2460000.9, 2460000.6, 2460000.9}}) {
        editor.timeDatePicked(pick.row, pick.jd);
        EXPECT_EQ(number(*session, "startJD"), pick.start) << pick.row << " " << pick.jd;
        EXPECT_EQ(number(*session, "endJD"), pick.end) << pick.row << " " << pick.jd;
    }

    // The click removes the button together with the site, so the editor has to be asked for it
    // again afterwards; a pointer kept from before must not be used.
    editor.deleteSiteBtn()->click();
    EXPECT_TRUE(session->objectForKey("site").is_null());
    EXPECT_EQ(editor.siteCell()->detailTextLabel()->text(), "Undefined");
    EXPECT_EQ(editor.deleteSiteBtn(), nullptr);
    EXPECT_EQ(editor.siteCell()->accessoryView(), nullptr);

    editor.sessionNameTF()->setText("Clear Night");
    EXPECT_EQ(session->saves, 0) << "nothing is saved while the editor shows";
    // Leaving takes the typed name into the record and then asks for one save, which covers the
    // times and the cleared site too.
    editor.hide();
    EXPECT_EQ(session->objectForKey("name"), "Clear Night");
    EXPECT_EQ(session->saves, 1);
    // Shown and left again without a change: no second save.
    editor.show();
    // The first leaving also settled the pending changes; otherwise this one would count a second
    // save.
    editor.hide();
    EXPECT_EQ(session->saves, 1);
}

TEST_F(EditorsTest, ObservationTimesFollowTheSameRule)
{
    auto made = observation(2460000.5, 2460000.6);
    ObservationViewController editor(context(), app::UserProfile::userProfile(), made);
    // True picks the beginning, false the end. Beginning at 0.7 passes the end at 0.6, so both
    // become 0.7; the end at 0.4 then lies before that, so both become 0.4.
    editor.timeDatePicked(true, 2460000.7);
    EXPECT_EQ(made->beginJD(), 2460000.7);
    EXPECT_EQ(made->endJD(), 2460000.7);
    editor.timeDatePicked(false, 2460000.4);
    EXPECT_EQ(made->beginJD(), 2460000.4);
    EXPECT_EQ(made->endJD(), 2460000.4);
    // The editor was never shown or left, so the changes are in the record but still wait for a
    // save.
    EXPECT_TRUE(editor.needsSave());
}

TEST_F(EditorsTest, ConditionFieldsRefuseWhatTheRecordRefusesAndRoundTheirValues)
{
    auto made = observation(2460000.5, 2460000.6);
    made->setFaintestStar(6.5f);
    ObservationViewController editor(context(), app::UserProfile::userProfile(), made);
    kit::KVTextField* magnitude = editor.faintestStarTF();
    EXPECT_EQ(magnitude->text(), "6.5");

    struct Typed {
        const char* text;
        float stored;
        const char* shown;
    };
    // Refused texts bring back the value held before, so these rows come first, while that is
    // still 6.5; a decimal comma is among them. Spaces around a number are ignored. 7.25 is stored
    // in full and only its display is cut to one decimal, as 7.2. An empty text is accepted and
    // stores 0, which is shown as an empty field.
    for (const Typed& typed : {Typed{"9", 6.5f, "6.5"}, Typed{"nan", 6.5f, "6.5"}, Typed{"inf", 6.5f, "6.5"},
                               Typed{"5,5", 6.5f, "6.5"}, Typed{" 7.25 ", 7.25f, "7.2"}, Typed{"", 0.0f, ""}}) {
        magnitude->setText(typed.text);
        // Setting the text from code does not finish the editing, so the handler that reads,
        // checks and rewrites the field is called by hand.
        editor.faintestStarDidEndEditing();
        // Exact comparison works here because 6.5, 7.25 and 0 have exact float forms; the sky
        // quality 21.456 below has none and is compared with a tolerance.
        EXPECT_EQ(made->faintestStar(), typed.stored) << '"' << typed.text << '"';
        EXPECT_EQ(magnitude->text(), typed.shown) << '"' << typed.text << '"';
    }
    EXPECT_EQ(magnitude->placeholderText(), "Undefined");

    editor.skyQualityTF()->setText("21.456");
    editor.skyQualityDidEndEditing();
    // Rounding touches only the text: the record keeps 21.456 while the field shows two decimals,
    // 21.46.
    EXPECT_FLOAT_EQ(made->skyQuality(), 21.456f);
    EXPECT_EQ(editor.skyQualityTF()->text(), "21.46");
    editor.skyQualityTF()->setText("24");
    editor.skyQualityDidEndEditing();
    EXPECT_EQ(editor.skyQualityTF()->text(), "21.46") << "out of range: the previous value again";

    // The seeing picker's "Undefined" row stores 0.
    made->setSeeing(3);
    // The row number is the seeing value itself, so row 0 replaces the 3 set above and row 5 shows
    // the text of step V.
    editor.itemPicked_fromTable(0, nullptr);
    EXPECT_EQ(made->seeing(), 0);
    EXPECT_EQ(editor.seeingCell()->detailTextLabel()->text(), "Undefined");
    editor.itemPicked_fromTable(5, nullptr);
    EXPECT_EQ(editor.seeingCell()->detailTextLabel()->text(),
              "V. Very bad seeing, hardly stable enough to allow a rough sketch to be made.");
}

TEST_F(EditorsTest, AListLackingTheObjectAsksAndCancelLeavesEverything)
{
    auto made = observation(2460000.5, 2460000.6);
    auto list = app::ObservingList::create();
    list->setTitle("Winter");
    // The list holds entry(1) only, while the observation is of entry(4), so picking this list has
    // to raise the question.
    list->addSkyObject_saveImmediately(entry(1), false);
    profile().collectionForKey("observingLists").push_back(list);
    ObservationViewController editor(context(), app::UserProfile::userProfile(), made);
    editor.show();

    editor.observingListPicked(list);
    fnd::RunLoop::main().runFor(0.5);
    EXPECT_TRUE(alerttest::TakeAlert().first.isEmpty()) << "the question comes a second later";
    // Together with the half second already spent, this runs past the delay, so the alert must be
    // up by now.
    fnd::RunLoop::main().runFor(ObservationViewController::kAddToListAlertDelay);
    kit::KVAlertController* alert = nullptr;
    // The alert is a window of its own and not a child of the editor, so it is looked for among
    // the application's top-level widgets.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* shown = dynamic_cast<kit::KVAlertController*>(top); shown && shown->isVisible()) alert = shown;
    ASSERT_NE(alert, nullptr);
    // The alert's text is rich text, so it is reduced to plain text before it is compared with the
    // list's title.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(alert->text()).toPlainText(), "Winter");
    EXPECT_EQ(alert->actionTitles(), (QStringList{"Add To List", "Cancel"}));
    for (QAbstractButton* button : alert->buttons())
        if (button->text() == "Cancel") button->click();
    // Lets events still queued after the click run, so the checks below see the final state after
    // the refusal.
    QApplication::processEvents();
    EXPECT_TRUE(made->objectForKey("observingList").is_null());
    EXPECT_EQ(list->skyObjectsList().size(), 1u);
    EXPECT_EQ(editor.listCell()->detailTextLabel()->text(), "None");
    EXPECT_FALSE(editor.needsSave());

    // A list holding the object is taken at once.
    list->addSkyObject_saveImmediately(entry(4), false);
    // No time passes between this call and the checks: with the object in the list there is
    // neither a question nor a delay, and the observation is linked to the list straight away.
    editor.observingListPicked(list);
    EXPECT_FALSE(made->objectForKey("observingList").is_null());
    EXPECT_EQ(editor.listCell()->detailTextLabel()->text(), "Winter");
    EXPECT_TRUE(editor.needsSave());
}

TEST_F(EditorsTest, RemovingTheOnlyTelescopeSavesAtOnceAndTheRowGoesAQuarterSecondLater)
{
    auto made = observation(2460000.5, 2460000.6);
    auto scope = app::Equipment::createUserEquipmentForType("telescope");
    scope->setName("Refractor");
    scope->setObject("make", "Acme");
    profile().collectionForKey("telescopes").push_back(scope);
    // Added without a save, so the only save this test measures is the one made by the removal.
    made->addEquipment_saveImmediately(scope, false);
    ObservationViewController editor(context(), app::UserProfile::userProfile(), made);
    editor.show();
    ASSERT_EQ(editor.equipmentCells(0).size(), 1);
    EXPECT_EQ(editor.equipmentCells(0)[0]->textLabel()->text(), "Acme Refractor");

    // Rows are removed in edit mode; while it lasts the button offers to end it and no equipment
    // can be added.
    editor.editTouched();
    EXPECT_EQ(editor.editBtn()->text(), "End Edit");
    EXPECT_FALSE(editor.addEquipmentBtn()->isEnabled());
    // Taken as a starting point so that the check counts only the removal's save, whatever was
    // asked for before.
    const int savesBefore = made->saves;
    // The record changes and is saved within this call, but the table follows later. In between,
    // the editor shows a row whose item is already gone, so a row number must not be taken as an
    // index into the record's equipment during that time.
    editor.removeEquipmentRow(0, 0);
    EXPECT_TRUE(made->scopes().empty());
    EXPECT_EQ(made->saves, savesBefore + 1) << "saved at once";
    // Stops at 0.2 seconds, before the quarter second is over; the further 0.1 below brings the
    // total to 0.3, past it.
    fnd::RunLoop::main().runFor(0.2);
    EXPECT_EQ(editor.equipmentCells(0).size(), 1) << "the row stays for a quarter of a second";
    fnd::RunLoop::main().runFor(0.1);
    EXPECT_TRUE(editor.equipmentCells(0).empty());
}

// Every screen of the folder with a session, its observations and their equipment, day and night;
// at night each shows dim red on black only.
TEST_F(EditorsTest, PicturesDayAndNight)
{
    auto site = app::UserObservingSite::create();
    site->setObject("name", "Back Garden");
    profile().collectionForKey("observingSites").push_back(site);
    ZNPFObject::Ptr session = ZNPFObject::object(app::ObservingSession::kClassName);
    session->setObject("name", "Clear Night");
    session->setObject("startJD", 2460000.5);
    session->setObject("endJD", 2460000.7);
    session->setObject("comments", "Steady air after midnight.");
    session->setPointer("site", site);
    profile().collectionForKey("observingSessions").push_back(session);
    auto made = observation(2460000.55, 2460000.6);
    made->setPointer("session", session);
    made->setFaintestStar(6.2f);
    made->setSkyQuality(21.3f);
    made->setSeeing(2);
    made->setObject("comments", "Dust lane visible with averted vision.");
    auto scope = app::Equipment::createUserEquipmentForType("telescope");
    scope->setName("Refractor 102");
    scope->setMake("Acme");
    made->addEquipment_saveImmediately(scope, false);
    // A second observation without equipment or conditions, so the pictures also cover a row with
    // hardly any content; it makes the expected row count 2.
    observation(2460000.6, 2460000.62)->setPointer("session", session);

    const std::string dir = ZENITHARA_BINARY_DIR "/pictures/sessions/";
    // Succeeds as well when the folder is left from an earlier run; the pictures in it are then
    // overwritten.
    std::filesystem::create_directories(dir);
    for (int theme : {kit::AppTheme::kDefault, kit::AppTheme::kNightVision}) {
        // The theme is set before the screens are built, and they are built anew in each round, so
        // none carries colours over from the other theme.
        kit::AppTheme::setAppTheme(theme);
        kit::KVTableViewCell::appThemeChanged();
        const std::string name = theme == kit::AppTheme::kDefault ? "day" : "night";
        sessions::ObservingSessionsViewController list(app::UserProfile::userProfile(), fnd::UserDefaults::standard(),
                                                       nullptr);
        sessions::ObservingSessionSummaryViewController summary(app::UserProfile::userProfile(), session);
        ObservingSessionViewController sessionEditor(model, app::UserProfile::userProfile(), session);
        sessions::ObservationsViewController observations(context(), app::UserProfile::userProfile());
        observations.setConfiguration({std::nullopt, nullptr, nullptr, true});
        ObservationViewController observationEditor(context(), app::UserProfile::userProfile(), made);
        sessions::SortFilterViewController sessionFilters(sessions::SortFilterViewController::sessionKeys(),
                                                          fnd::UserDefaults::standard());
        sessions::SortFilterViewController observationFilters(sessions::SortFilterViewController::observationKeys(),
                                                              fnd::UserDefaults::standard());
        // The two lists are shown before their rows are counted; the other screens are first shown
        // in the loop below.
        list.show();
        observations.show();
        EXPECT_EQ(list.mainTable()->model()->rowCount(), 1);
        EXPECT_EQ(observations.mainTable()->model()->rowCount(), 2);
        // The first part becomes part of the file name, as in "session-editor-night.png", so each
        // has to be unique or one picture would replace another.
        const std::pair<const char*, QWidget*> pages[] = {{"sessions", &list},
                                                          {"session-summary", &summary},
                                                          {"session-editor", &sessionEditor},
                                                          {"observations", &observations},
                                                          {"observation-editor", &observationEditor},
                                                          {"session-filters", &sessionFilters},
                                                          {"observation-filters", &observationFilters}};
        for (const auto& [page, widget] : pages) {
            widget->resize(420, 720);
            widget->show();
            // Gives pending layout and paint work a turn, so the picture is taken of the finished
            // screen at its new size.
            fnd::RunLoop::main().runFor(0);
            const QImage picture = widget->grab().toImage();
            EXPECT_TRUE(picture.save(QString::fromStdString(dir + page + "-" + name + ".png")));
            if (theme == kit::AppTheme::kNightVision) EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture)) << page;
            widget->hide();
        }
    }
    // The theme applies to the whole process, so later tests would run in night colours without
    // this. The checks above do not end the test when they fail, so this point is reached even
    // then.
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    kit::KVTableViewCell::appThemeChanged();
}

}  // namespace
