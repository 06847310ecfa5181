// The settings as a user meets them: a scripted run through the root and four pages that ends
// with Done (the settings document changed, the chart drawn anew, pictures before and after),
// Done of a page shown on its own, and pictures of every page in the day theme and in night
// vision, where nothing but red on black may show.
#include "SettingsFixture.h"

#include "AppearanceSettingsViewController.h"
#include "ChartSettingsPage.h"
#include "ChartView.h"
#include "CSkyChart.h"
#include "CustomSplitViewController.h"
#include "FOVIndicatorsSettingsViewController.h"
#include "KVNavigationController.h"
#include "KVSwitch.h"
#include "KVTableViewCell.h"
#include "LiveAdjustPanel.h"
#include "LocalNotifications.h"
#include "NightVisionPicture.h"
#include "ScreenPicture.h"
#include "SolarSystemSettingsViewController.h"
#include "StarsSettingsViewController.h"
#include "SwitchedTableViewCell.h"
#include "ZenitharaAppDelegate.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <fstream>
#include <sstream>

namespace {

using settings::ChartSettingsPage;
using settings::SettingsViewController;
using settingstest::ReadFile;
using settingstest::SettingsFixture;

// Returns the path of a picture in the test output folder and creates that folder first, since a
// PNG cannot be written into a missing one. "chart-before" gives "chart-before.png" there. The
// name is used as it is, so a caller with free text has to replace awkward characters beforehand.
std::string OutputPath(const std::string& name)
{
    std::filesystem::create_directories(ZENITHARA_TEST_OUTPUT_DIR);
    return std::string(ZENITHARA_TEST_OUTPUT_DIR) + "/" + name + ".png";
}

// Selects a row of the root and returns the page now on top of the detail stack, or null if it is
// not a ChartSettingsPage. The stack holds the page, so callers finish with one page before they
// open the next.
ChartSettingsPage* OpenPage(SettingsViewController& root, int section, int row)
{
    root.selectRow(section, row);
    QApplication::processEvents();
    return dynamic_cast<ChartSettingsPage*>(
        root.splitViewController()->detailNavigationController()->topViewController());
}

// Sends a real mouse click to the centre of the switch, so the page reacts through the control's
// own signals. A click toggles: the result depends on the state before it.
void Click(ChartSettingsPage& page, const std::string& id)
{
    kit::KVSwitch* control = page.switchCell(id)->onOffSwitch();
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

TEST_F(SettingsFixture, AScriptedRunEndsInTheSettingsDocumentAndANewChart)
{
    // The star limit depends on the field, so the field is fixed. At 90 degrees the limit read
    // from the chart and the one written to the document are both about 4.5.
    controller->setDisplayFOV(90);
    // This save gives the text to compare with at the end, written while the chart still has its
    // starting values.
    ASSERT_TRUE(controller->saveDefaultSettings());
    const std::string before = ReadFile(settings().defaultsPath());
    std::string error;
    ASSERT_TRUE(app::WriteSnapshot(*window, *view, OutputPath("chart-before"), &error)) << error;
    const QImage pictureBefore(QString::fromStdString(OutputPath("chart-before")));

    SettingsViewController* root = SettingsViewController::showSettings(*model, app::UserProfile::userProfile(),
                                                                        fnd::UserDefaults::standard(), host);
    ChartSettingsPage* stars = OpenPage(*root, 2, 4);
    ASSERT_NE(stars, nullptr);
    stars->didSelect("StarMagLimit");
    settings::LiveAdjustPanel* panel = stars->liveAdjustViewController();
    ASSERT_NE(panel, nullptr);
    // Moving the slider changes the chart at once, without a confirmation. The tolerance below
    // allows for the slider's whole-number steps.
    panel->slider()->setValue(panel->slider()->maximum() / 2);  // about 4.5
    EXPECT_NEAR(chart()->getStarMagLimit(), 4.5f, 0.05);

    ChartSettingsPage* constellations = OpenPage(*root, 2, 7);
    // Modern figures go on and traditional ones off, which leaves "Modern" as the one kind in the
    // summary. With both off it would read "None".
    Click(*constellations, "ShowConstellationsModern");
    Click(*constellations, "ShowConstellationsTraditional");
    ChartSettingsPage* milkyWay = OpenPage(*root, 2, 6);
    Click(*milkyWay, "ShowMilkyWay");
    ChartSettingsPage* horizon = OpenPage(*root, 2, 2);
    horizon->didSelect("HorizonStyle2");
    // The summaries are refreshed after a delay, so the cells are read once it has passed. Their
    // labels show that the table was really reloaded, which calling detailText would not.
    fnd::RunLoop::main().runFor(0.6);
    EXPECT_EQ(root->cellAt(2, 2)->detailTextLabel()->text().toStdString(), "Translucent");
    EXPECT_EQ(root->cellAt(2, 6)->detailTextLabel()->text().toStdString(), "Off");
    EXPECT_EQ(root->cellAt(2, 7)->detailTextLabel()->text().toStdString(), "Modern");

    // The count is taken after the loop has settled, so frames still due from the edits are not
    // credited to Done.
    const int frames = view->frameCount();
    QPointer<QWidget> dialog = root->window();
    // Done is pressed on the page, not on the root. Inside the settings it closes the whole dialog
    // and saves the document.
    dynamic_cast<settings::SettingsSubviewController*>(horizon)->doneClicked();
    QApplication::processEvents();
    fnd::RunLoop::main().runFor(0.1);
    EXPECT_TRUE(!dialog || !dialog->isVisible());

    const std::string after = ReadFile(settings().defaultsPath());
    EXPECT_NE(before, after);
    // Each line must be new: absent before and present after. The search finds text within a line,
    // so "StarMagLimit=4.5" also accepts 4.52, but not 4.49.
    for (const char* line : {"ShowConstellationsModern=1", "ShowConstellationsTraditional=0", "ShowMilkyWay=0",
                             "HorizonStyle=2", "StarMagLimit=4.5"}) {
        EXPECT_NE(after.find(line), std::string::npos) << line;
        EXPECT_EQ(before.find(line), std::string::npos) << line;
    }
    EXPECT_GT(view->frameCount(), frames) << "the chart is drawn anew";
    ASSERT_TRUE(app::WriteSnapshot(*window, *view, OutputPath("chart-after"), &error)) << error;
    const QImage pictureAfter(QString::fromStdString(OutputPath("chart-after")));
    EXPECT_NE(pictureBefore, pictureAfter) << "the translucent ground and the missing Milky Way show";
}

TEST_F(SettingsFixture, DoneOfAPageOnItsOwnClosesOnlyThatPage)
{
    // The file is saved before the stars are turned off, so a page that wrote the document on
    // closing would change its text.
    ASSERT_TRUE(controller->saveDefaultSettings());
    const std::string before = ReadFile(settings().defaultsPath());
    editDoc([&](ChartDocument& d) { d.showStars = false; });
    for (bool modal : {true, false}) {
        SCOPED_TRACE(modal ? "modalDismiss" : "no settings open");
        auto* page = new settings::StarsSettingsViewController(*model);
        page->setModalDismiss(modal);
        QPointer<QWidget> shown = page;
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->show();
        page->doneClicked();
        QApplication::processEvents();
        // Deferred deletions are sent by hand, because processEvents() called outside an event
        // loop does not deliver them. The page has no parent and relies on WA_DeleteOnClose to be
        // freed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull() || !shown->isVisible());
        EXPECT_EQ(ReadFile(settings().defaultsPath()), before) << "nothing written";
    }
    EXPECT_EQ(settings::SettingsSubviewController::cellWithTextField(host), nullptr);
}

TEST_F(SettingsFixture, PicturesOfEveryPageShowOnlyRedOnBlackInNightVision)
{
    app::LocalNotifications::registerDefaults(fnd::UserDefaults::standard());
    for (int theme : {kit::AppTheme::kDefault, kit::AppTheme::kNightVision}) {
        // The theme is set before the dialog is built, so each pass makes its pages in that theme
        // instead of recolouring existing ones.
        useTheme(theme);
        const std::string suffix = theme == kit::AppTheme::kNightVision ? "-night" : "-day";
        SettingsViewController* root = SettingsViewController::showSettings(*model, app::UserProfile::userProfile(),
                                                                            fnd::UserDefaults::standard(), host);
        QWidget* dialog = root->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        kit::KVNavigationController* detail = root->splitViewController()->detailNavigationController();
        // An ASSERT inside the lambda leaves the lambda, not the test. By day it just writes the
        // picture; in night vision it also checks the colours.
        const auto picture = [&](const std::string& name) {
            std::string file;
            // Row titles hold blanks and signs that do not belong in a file name: "Horizon & Sky"
            // becomes "Horizon___Sky". The cast matters because std::isalnum is undefined for
            // negative char values, which UTF-8 bytes can have.
            for (char c : name) file += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            std::string error;
            ASSERT_TRUE(ui::ScreenPicture::write(*dialog, OutputPath("settings-" + file + suffix), &error)) << error;
            if (theme != kit::AppTheme::kNightVision) return;
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(*dialog))) << name;
        };
        for (int row = 0; row < root->numberOfRowsInSection(2); ++row) {
            root->selectRow(2, row);
            QApplication::processEvents();
            ASSERT_NE(detail->topViewController(), nullptr);
            picture(root->rowTitle(2, row).toStdString());
        }
        // The pages pushed from the appearance page and the scope display page.
        root->selectRow(2, 0);
        QApplication::processEvents();
        auto* appearance = dynamic_cast<settings::AppearanceSettingsViewController*>(detail->topViewController());
        ASSERT_NE(appearance, nullptr);
        // The sound files are made before the page is opened and hold plain text; no sound is
        // played from them here. The setting then names one through the ${Documents} placeholder.
        for (const char* sound : {"Crickets.caf", "Wind.mp3"}) std::ofstream(documents + "/" + sound) << "sound";
        settings().ambientSound = "${Documents}/Wind.mp3";
        appearance->didSelect(appearance->ambientSoundCell());
        QApplication::processEvents();
        picture("Ambient Sound");
        // The page is pushed straight onto the stack, above the sound page, without going through
        // the scope display row.
        detail->pushViewController(new settings::FOVIndicatorsSettingsViewController(*model));
        QApplication::processEvents();
        picture("Scope Display Options");
        // A slider panel too.
        ChartSettingsPage* stars = OpenPage(*root, 2, 4);
        stars->didSelect("StarScale");
        picture("slider");
        // The dialog is closed at the end of the pass, so the next theme starts with a new one.
        root->doneTouched();
        QApplication::processEvents();
    }
}

}  // namespace
