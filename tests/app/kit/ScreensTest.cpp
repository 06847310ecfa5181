// The screens' side of the kit on the offscreen platform: a sample screen drawn in every theme
// (pictures in test-output/kit) with nothing but dim red on black in night vision, alerts answered
// with Qt Test, the controller on top, the split and paged containers, and the small views.
#include "AppTheme.h"
#include "AstroImageView.h"
#include "BorderedView.h"
#include "ChartButtonGestureRecognizer.h"
#include "CrosshairView.h"
#include "CustomSplitViewController.h"
#include "DraggableView.h"
#include "KitTestSupport.h"
#include "KVAlertController.h"
#include "KVNavigationController.h"
#include "KVThemeStyle.h"
#include "KVToolbar.h"
#include "KVViewController.h"
#include "MultiPageViewController.h"
#include "NightVisionPicture.h"
#include "Paths.h"
#include "QueueAdditions.h"
#include "RoundedRectView.h"
#include "RunLoop.h"
#include "ScreenPicture.h"
#include "Sizing.h"
#include "SpeedPanelView.h"
#include "TapticEngine.h"
#include "TouchableView.h"
#include "Utility.h"
#include "View.h"
#include "ZoomGestureRecognizer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <string>

namespace {

using kit::AppTheme;
using kit::KVThemeStyle;

// A settings-like screen with the controls the application's screens use.
kit::KVViewController* MakeSampleScreen()
{
    // Made without a parent; the navigation controller it is passed to takes it over. The widgets
    // below get their parent from the layout, which belongs to the screen.
    auto* screen = new kit::KVViewController;
    screen->setWindowTitle("Telescope");
    auto* layout = new QVBoxLayout(screen);
    auto* toolbar = new kit::KVToolbar;
    toolbar->addAction("Connect")->setToolTip("Connect the telescope");
    toolbar->addAction("Park");
    layout->addWidget(toolbar);
    auto* label = new QLabel("Mount address");
    layout->addWidget(label);
    auto* address = new QLineEdit("127.0.0.1:7624");
    address->setAccessibleName("Mount address");
    // The buddy ties the label to the field, so that assistive technology can relate the two.
    label->setBuddy(address);
    layout->addWidget(address);
    auto* tracking = new QCheckBox("Tracking");
    tracking->setChecked(true);
    layout->addWidget(tracking);
    auto* rate = new QComboBox;
    rate->setAccessibleName("Slew rate");
    rate->addItems({"Guide", "Centre", "Find", "Max"});
    layout->addWidget(rate);
    auto* speed = new QSlider(Qt::Horizontal);
    speed->setAccessibleName("Speed");
    // Inside the default range of a QSlider, 0 to 99, so the groove is drawn both filled and
    // empty.
    speed->setValue(40);
    layout->addWidget(speed);
    auto* list = new QListWidget;
    list->setAccessibleName("Recent targets");
    list->addItems({"M 31", "NGC 7000", "Vega"});
    // Selects the middle row, so the list is pictured with its selection colour between two plain
    // rows.
    list->setCurrentRow(1);
    layout->addWidget(list);
    auto* crosshair = new kit::CrosshairView;
    crosshair->setMinimumSize(60, 60);
    layout->addWidget(crosshair);
    auto* connect = new QPushButton("Connect");
    connect->setAccessibleName("Connect");
    layout->addWidget(connect);
    auto* disabled = new QPushButton("Disconnect");
    // Brings the disabled colours into the picture, which the night vision check reads pixel by
    // pixel.
    disabled->setEnabled(false);
    layout->addWidget(disabled);
    return screen;
}

// Fixture for the tests that need the theme's style. The base class prepares the theme first and
// the style is installed on the shared application after it, so widgets made in a test body are
// styled from the start.
class Screens : public kittest::ThemedTest {
protected:
    void SetUp() override
    {
        kittest::ThemedTest::SetUp();
        KVThemeStyle::install(kittest::TestApplication());
    }
};

// Joins the output folder fixed at build time, the name and ".png": "alert-night" becomes
// <folder>/alert-night.png. It makes no folder and does not check the name.
std::string PicturePath(const std::string& name)
{
    return std::string(ZENITHARA_TEST_OUTPUT_DIR) + "/" + name + ".png";
}

// Pictures the same screen under five themes and, for night vision, checks colours in two ways:
// the palettes catch colours that are not on screen at the moment, and the pixels catch what is
// painted without the palette.
TEST_F(Screens, SampleScreenInEveryThemeAndNothingButRedInNightVision)
{
    for (int theme : {2, 4, 5, 6, 3}) {
        // Set before the screen is built, so the widgets are created under the theme they are
        // pictured in. The navigation controller is local to the loop, so no widget carries over
        // from one theme to the next.
        AppTheme::setAppTheme(theme);
        kit::KVNavigationController navigation(MakeSampleScreen());
        navigation.resize(360, 560);
        navigation.setBordered(true);
        navigation.show();
        // Waits until the window is really on screen; a picture taken earlier could miss its final
        // layout.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigation));
        std::string error;
        ASSERT_TRUE(ui::ScreenPicture::write(navigation, PicturePath("sample-theme-" + std::to_string(theme)), &error))
            << error;
        if (theme != AppTheme::kNightVision) continue;

        // Every widget, every colour of its palette, and every pixel of the picture.
        QList<QWidget*> widgets = navigation.findChildren<QWidget*>();
        // findChildren returns descendants and not the object itself, so the navigation controller
        // is added by hand.
        widgets.append(&navigation);
        for (QWidget* widget : widgets) {
            const QPalette palette = widget->palette();
            // The groups are active, disabled and inactive, so a colour that would show up when
            // the window loses focus is tested as well.
            for (int group = 0; group < QPalette::NColorGroups; ++group) {
                for (int role = 0; role < QPalette::NColorRoles; ++role) {
                    const QColor color = palette.color(QPalette::ColorGroup(group), QPalette::ColorRole(role));
                    EXPECT_TRUE(KVThemeStyle::isNightVisionColor(color))
                        << widget->metaObject()->className() << " role " << role << " " << color.name().toStdString();
                }
            }
        }
        EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(navigation)));
    }
}

// Covers windows that open on top of a screen and so do not share its widget tree: a menu, an
// alert and the tooltip. Menu and alert are checked by pixel, the tooltip by palette.
TEST_F(Screens, MenusAlertsAndTooltipsStayRedInNightVision)
{
    AppTheme::setAppTheme(AppTheme::kNightVision);
    kit::KVViewController screen;
    screen.resize(400, 300);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));

    QMenu menu(&screen);
    menu.addAction("Centre");
    // The disabled entry is there for its colour, which a style often takes from a grey of its
    // own.
    menu.addAction("Go to")->setEnabled(false);
    menu.popup(screen.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(menu)));
    menu.close();

    kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message("Telescope", "The mount did not answer.");
    kit::Utility::addCancelAlertAction_toAlert_handler("Cancel", alert, nullptr);
    kit::Utility::addAlertAction_toAlert_handler("Retry", alert, nullptr);
    // Becomes null when the alert is deleted, which makes the deletion below testable. The raw
    // pointer would dangle.
    QPointer<kit::KVAlertController> shown = alert;
    kit::Utility::showAlert(alert);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
    // Grabbed while the alert is still up, because answering it deletes it.
    const QImage picture = ui::ScreenPicture::grab(*alert);
    std::string error;
    ASSERT_TRUE(ui::ScreenPicture::write(*alert, PicturePath("alert-night"), &error)) << error;
    EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture));
    QTest::keyClick(alert, Qt::Key_Escape);
    // An object marked with deleteLater goes when its DeferredDelete event is delivered, and no
    // event loop that would do so is running here. Sending those events by hand makes the deletion
    // happen at this point. The tests below use the same step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull()) << "a shown alert is deleted once answered";

    // No tooltip is shown: QToolTip keeps one palette for the application, so its two colours can
    // be read directly.
    EXPECT_TRUE(KVThemeStyle::isNightVisionColor(QToolTip::palette().color(QPalette::ToolTipBase)));
    EXPECT_TRUE(KVThemeStyle::isNightVisionColor(QToolTip::palette().color(QPalette::ToolTipText)));
}

// Follows an alert from its making to its answer, then does the same with the short form that
// builds and shows an OK alert in one call.
TEST_F(Screens, AlertActionsCallTheirHandlerOnce)
{
    kit::KVViewController screen;
    screen.resize(400, 300);
    screen.show();
    // The screen must be on display first, since it is the window the alert is expected to attach
    // itself to.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));

    int deleted = 0, cancelled = 0;
    kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message("Delete list", "Delete “Tonight”?");
    kit::Utility::addDestructiveAlertAction_toAlert_handler("Delete", alert, [&] { ++deleted; });
    kit::Utility::addCancelAlertAction_toAlert_handler("Cancel", alert, [&] { ++cancelled; });
    // The titles come back in the order the actions were added.
    EXPECT_EQ(alert->actionTitles(), QStringList({"Delete", "Cancel"}));
    kit::Utility::showAlert(alert);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
    EXPECT_EQ(alert->parentWidget(), &screen) << "shown over the controller on top";
    // The button is looked up by its text, so the test does not depend on how the alert arranges
    // its buttons.
    QAbstractButton* remove = nullptr;
    for (QAbstractButton* button : alert->buttons()) {
        if (button->text() == "Delete") remove = button;
    }
    ASSERT_NE(remove, nullptr);
    // The first click closes the alert, but the alert and this button live until the deferred
    // deletion is delivered further down. That is why the pointer may be used for the second
    // click.
    QTest::mouseClick(remove, Qt::LeftButton);
    QTest::mouseClick(remove, Qt::LeftButton);  // a second click after closing reaches nothing
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(cancelled, 0);

    // The OK alert of another thread is shown on the next pass of the main loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The first alert is deleted by now, so an alert found under the screen from here on is the
    // new one. The call merely queues it, which the null result on the next line proves.
    kit::Utility::showAlertWithTitle_message("Downloads", "Elements updated.");
    EXPECT_EQ(screen.findChild<kit::KVAlertController*>(), nullptr) << "not before the next pass";
    // Runs the queued work until nothing is left, and the alert is put up during it.
    fnd::RunLoop::main().runUntilIdle();
    auto* ok = screen.findChild<kit::KVAlertController*>();
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ok));
    EXPECT_EQ(ok->actionTitles(), QStringList({"OK"}));
    // Return answers through the default button. The alert is closed by it but not yet deleted, so
    // asking it for its visibility on the next line is still valid.
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_FALSE(ok->isVisible());

    kit::Utility::showAlert(nullptr);  // nothing happens
}

// The file dialog (the program's own, not the desktop's) shows its toolbar's pictures: back,
// forward, parent folder, new folder and the two views, each drawn in the theme's text colour on
// its button; by night only in red.
TEST_F(Screens, FileDialogToolbarShowsItsPictures)
{
    for (int theme : {AppTheme::kDefault, AppTheme::kNightVision}) {
        AppTheme::setAppTheme(theme);
        // The style was installed in SetUp under the theme of that moment. It is reloaded here,
        // before the dialog is built, so the dialog's pictures belong to the theme just set.
        KVThemeStyle::reloadForThemeChange(kittest::TestApplication());
        QFileDialog dialog(nullptr, "Import Images");
        dialog.resize(640, 420);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const std::string name = theme == AppTheme::kNightVision ? "night" : "day";
        const QImage picture = ui::ScreenPicture::grab(dialog);
        EXPECT_TRUE(picture.save(QString::fromStdString(PicturePath("file-dialog-" + name))));
        for (const char* button : {"backButton", "forwardButton", "toParentButton", "newFolderButton", "listModeButton",
                                   "detailModeButton"}) {
            SCOPED_TRACE(std::string(button) + " " + name);
            // These are the object names Qt gives the buttons inside its own file dialog. Should
            // Qt name one differently, the lookup returns null and the assertion stops the test
            // before the pointer is used.
            auto* tool = dialog.findChild<QToolButton*>(button);
            ASSERT_NE(tool, nullptr);
            const QImage shown = tool->grab().toImage();
            // The button's ground is sampled one pixel in from the left edge at half height,
            // beside the picture and not on it.
            const QColor ground = shown.pixelColor(1, shown.height() / 2);
            int drawn = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QColor c = shown.pixelColor(x, y);
                    // A pixel counts as drawn when its largest channel difference from the ground
                    // exceeds 30; the comparison adds 1 or 0. On a ground of (40, 40, 40), (40,
                    // 75, 40) differs by 35 and counts, while (60, 60, 60) differs by 20 and does
                    // not.
                    drawn += std::max({std::abs(c.red() - ground.red()), std::abs(c.green() - ground.green()),
                                       std::abs(c.blue() - ground.blue())}) > 30;
                }
            // More than a dozen pixels are asked for, so that a few stray ones do not pass for a
            // picture.
            EXPECT_GT(drawn, 12) << "the button's picture stands out from its ground";
            if (theme == AppTheme::kNightVision) {
                EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(shown));
            }
        }
        // The single buttons were checked above; this looks at the whole dialog, with its list,
        // fields and labels.
        if (theme == AppTheme::kNightVision) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture));
        }
        dialog.close();
    }
}

// An alert with a short message is as wide as its whole title needs in a window manager's title
// bar (a bold, larger font between the bar's buttons), so the bar does not cut the title short.
TEST_F(Screens, AnAlertIsWideEnoughForItsTitleInATitleBar)
{
    kit::KVViewController screen;
    screen.resize(400, 300);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    // One short and one long title over the same short message, so that with the long one it is
    // the title and not the message that decides the width.
    for (const char* title : {"No Telescope Presets", "Sharing images requires internet access today"}) {
        SCOPED_TRACE(title);
        kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(title, "Create one.");
        kit::Utility::addCancelAlertAction_toAlert_handler("OK", alert, nullptr);
        kit::Utility::showAlert(alert);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
        QFont bar = alert->font();
        bar.setBold(true);
        // Models the title bar's font as bold and a fifth larger: 10 points become 12. This needs
        // a font sized in points, since pointSizeF is -1 for one sized in pixels.
        bar.setPointSizeF(bar.pointSizeF() * 1.2);
        // The width left after the bar's buttons must hold the title in that font.
        EXPECT_GE(alert->width() - kit::KVAlertController::kTitleBarButtonsWidth,
                  QFontMetrics(bar).horizontalAdvance(title));
        alert->close();
        // Deletes the alert before the next title's turn, so the second alert meets the bare
        // screen again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A choice of one alert that asks a further question (a sheet's "Use This Preset" asking to
// disconnect first): the question stays on screen over the screen under the first alert, which
// closes; its answer is carried out.
TEST_F(Screens, AlertShownByAnotherAlertsActionOutlivesIt)
{
    kit::KVViewController screen;
    screen.resize(400, 300);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    // Activation is set by hand so that the result does not hang on when the platform gets round
    // to activating the window.
    QApplication::setActiveWindow(&screen);

    // Declared outside the handler, which fills it in by reference. As a QPointer it turns null if
    // the question is deleted along with the sheet, which is the failure this test looks for.
    QPointer<kit::KVAlertController> question;
    int disconnected = 0;
    kit::KVAlertController* sheet = kit::Utility::makeActionSheetWithTitle_message("Alpha", "LX200 over the network");
    kit::Utility::addCancelAlertAction_toAlert_handler("Cancel", sheet, nullptr);
    // The handler runs during the click on the sheet, while the sheet still exists. Its reference
    // captures are sound because the locals live until the test ends.
    kit::Utility::addAlertAction_toAlert_handler("Use This Preset", sheet, [&] {
        question = kit::Utility::makeAlertWithTitle_message("Disconnect the Telescope?",
                                                            "The telescope must disconnect before switching presets.");
        kit::Utility::addAlertAction_toAlert_handler("Disconnect", question, [&] { ++disconnected; });
        kit::Utility::addCancelAlertAction_toAlert_handler("Cancel", question, nullptr);
        kit::Utility::showAlert(question);
    });
    kit::Utility::showAlert(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    // Makes the sheet the active window at the moment of the choice. This is the hard case: a
    // question parented to the active window would be the sheet's child and would be deleted with
    // it.
    QApplication::setActiveWindow(sheet);
    QPointer<kit::KVAlertController> shownSheet = sheet;
    // The loop goes on after the click. The sheet is closed by then but not deleted, so its
    // remaining buttons can still be read.
    for (QAbstractButton* button : sheet->buttons())
        if (button->text() == "Use This Preset") QTest::mouseClick(button, Qt::LeftButton);
    // Here the sheet is really deleted, with all its children. The question survives only if its
    // parent is another widget.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shownSheet.isNull()) << "the sheet closed";
    // An assertion and not an expectation, because the lines below use the question.
    ASSERT_FALSE(question.isNull()) << "the question was closed with the sheet";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(question));
    EXPECT_EQ(question->parentWidget(), &screen);
    for (QAbstractButton* button : question->buttons())
        if (button->text() == "Disconnect") QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(disconnected, 1);
}

// Checks which parent an alert gets when there is no ordinary screen to carry it: none if no
// window is shown, otherwise the dialog on screen.
TEST_F(Screens, AlertAmongDialogsOnlyIsShownOverTheShownDialogNeverOverItself)
{
    // No window at all: the alert stands alone.
    QApplication::setActiveWindow(nullptr);
    // With no active window and no screen made by this test, the alert has nothing to attach to
    // and becomes a window of its own.
    kit::KVAlertController* alone = kit::Utility::makeAlertWithTitle_message("Sync", "Nothing to sync.");
    kit::Utility::addAlertAction_toAlert_handler("OK", alone, nullptr);
    kit::Utility::showAlert(alone);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alone));
    EXPECT_EQ(alone->parentWidget(), nullptr);
    QTest::keyClick(alone, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Every window a dialog, none active: the shown dialog carries the alert, whatever order
    // the application lists its windows in.
    QDialog settings;
    settings.resize(300, 200);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    QApplication::setActiveWindow(nullptr);
    // Each round makes and deletes a fresh alert, so its place among the application's windows may
    // change from round to round. The expected parent stays the settings dialog, never the alert
    // itself.
    for (int i = 0; i < 3; ++i) {
        kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message("Revert", "Revert all settings?");
        kit::Utility::addAlertAction_toAlert_handler("OK", alert, nullptr);
        kit::Utility::showAlert(alert);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
        EXPECT_EQ(alert->parentWidget(), &settings);
        QTest::keyClick(alert, Qt::Key_Return);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Starts from several kinds of container and expects the screen a user would see in front. The
// cases build on each other: a stack, a dialog over the stack, a split container and a plain
// widget holding a stack.
TEST_F(Screens, TopControllerFollowsPresentedDialogsStacksAndSplitColumns)
{
    auto* root = new kit::KVViewController;
    auto* pushed = new kit::KVViewController;
    kit::KVNavigationController navigation(root);
    navigation.resize(600, 400);
    navigation.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigation));
    EXPECT_EQ(kit::Utility::topControllerFrom(nullptr), nullptr);
    EXPECT_EQ(kit::Utility::topControllerFrom(&navigation), root);
    // The result moves from root to pushed, so it follows the top of the stack and not its first
    // screen.
    navigation.pushViewController(pushed);
    EXPECT_EQ(kit::Utility::topControllerFrom(&navigation), pushed);

    // A dialog presented by the top screen lies over it, until it is being dismissed.
    auto* presented = new QDialog(pushed);
    // Being a shown dialog with the top screen as parent is enough to count as presented; no call
    // of the kit is needed.
    presented->show();
    EXPECT_EQ(kit::Utility::topControllerFrom(&navigation), presented);
    // The dialog is still visible at this point, so it is this property alone that takes it out of
    // the search.
    presented->setProperty("kvDismissing", true);
    EXPECT_EQ(kit::Utility::topControllerFrom(&navigation), pushed);
    presented->close();

    // In a split container the detail column is on top; a plain screen holding a stack defers
    // to the stack's top screen.
    auto* detail = new kit::KVViewController;
    kit::CustomSplitViewController split(new kit::KVViewController, detail);
    split.resize(1024, 768);
    split.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&split));
    EXPECT_EQ(kit::Utility::topControllerFrom(&split), detail);
    // The master column takes 320 of the 1024 and the detail column starts at 321, leaving one
    // pixel between them: 320 + 1 + 703 = 1024.
    EXPECT_EQ(split.masterNavigationController()->geometry(), QRect(0, 0, 320, 768));
    EXPECT_EQ(split.detailNavigationController()->geometry(), QRect(321, 0, 703, 768));

    QWidget holder;
    auto* inner = new kit::KVViewController;
    auto* layout = new QVBoxLayout(&holder);
    // The layout makes the stack a child of holder, so the search has to go down from a plain
    // widget that is no controller.
    layout->addWidget(new kit::KVNavigationController(inner));
    holder.show();
    EXPECT_EQ(kit::Utility::topControllerFrom(&holder), inner);
}

// A paged screen gets its pages by overriding buildViewControllers and filling viewControllers().
// Without the override, viewDidLoad throws std::logic_error, as the end of the next test shows.
class ThreePages : public kit::MultiPageViewController {
public:
    void buildViewControllers() override
    {
        for (const char* title : {"Sun", "Moon", "Planets"}) viewControllers().push_back(new QLabel(title));
    }
};

// Walks three pages, with valid indices 0 to 2, and tries both ends and the first index past them.
TEST_F(Screens, PagedScreenShowsPagesAndIgnoresIndicesOutsideThem)
{
    ThreePages pages;
    pages.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
    QWidget* first = pages.viewControllerAtIndex(0);
    QWidget* last = pages.viewControllerAtIndex(2);
    EXPECT_EQ(pages.pageController()->currentWidget(), first);
    EXPECT_EQ(pages.presentationCountForPageViewController(), 3);
    // The pages do not wrap round: nothing comes before the first or after the last.
    EXPECT_EQ(pages.pageViewController_viewControllerBeforeViewController(first), nullptr);
    EXPECT_EQ(pages.pageViewController_viewControllerAfterViewController(last), nullptr);
    EXPECT_EQ(pages.pageViewController_viewControllerAfterViewController(first), pages.viewControllerAtIndex(1));

    bool completed = false;
    // Although animation is asked for, the completion must have run by the time the call returns,
    // since no event loop turns before the flag is read.
    pages.showViewControllerAtIndex_animated_completion(2, true, [&](bool) { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(pages.presentationPageIndex(), 2);
    // With three pages, 3 is the first index outside. The call changes nothing, and a null
    // completion is accepted.
    pages.showViewControllerAtIndex_animated_completion(3, false, nullptr);
    EXPECT_EQ(pages.presentationPageIndex(), 2);
    EXPECT_EQ(pages.viewControllerAtIndex(3), nullptr);

    // Turning pages with the keyboard leaves the presentation index alone.
    pages.setFocus();
    // From page 2 the left key goes to page 1, while the presentation index keeps the 2 set by the
    // last successful show call. Code that needs the visible page must ask the page controller.
    QTest::keyClick(&pages, Qt::Key_Left);
    EXPECT_EQ(pages.pageController()->currentWidget(), pages.viewControllerAtIndex(1));
    EXPECT_EQ(pages.presentationPageIndex(), 2);

    kit::MultiPageViewController unbuilt;
    EXPECT_THROW(unbuilt.viewDidLoad(), std::logic_error);
}

// Checks how a help page's path is put together, and then, on fixed sizes, which orientation masks
// a screen accepts.
TEST_F(Screens, HelpPagesComeFromTheLanguagesFolder)
{
    kit::KVViewController screen;
    screen.setHelpFilename("Telescope.html");
    // The path is the bundle's folder, "Help/" with the folder for the current language, and the
    // file name. The expected value asks for the language folder too, so the test passes under any
    // locale.
    EXPECT_EQ(screen.helpPagePath(),
              fnd::Paths::join(fnd::Paths::bundleDirectory(), "Help/" + kit::Utility::resourceDirForLocale()) +
                  "/Telescope.html");
    screen.setHelpFilename("../secrets");
    EXPECT_EQ(screen.helpPagePath(), "") << "a page name is a file name, never a path";

    EXPECT_TRUE(kit::KVViewController::orientationMaskAllows(kit::kAll, QSize(300, 600)));
    // 300 by 600 is taller than wide, so it counts as portrait: a mask of landscape alone refuses
    // it, while the portrait mask and the one for all orientations accept it.
    EXPECT_FALSE(kit::KVViewController::orientationMaskAllows(kit::kLandscapeLeft, QSize(300, 600)));
    EXPECT_TRUE(kit::KVViewController::orientationMaskAllows(kit::kPortrait, QSize(300, 600)));
}

// Groups small pieces that need neither theme nor window: the crosshair's geometry, the border's
// rectangle and the queue functions.
TEST(SmallViews, CrosshairBorderAndQueue)
{
    const auto lines = kit::CrosshairView::crossLines(QSizeF(100, 40));
    // Both lines cross at the centre, (50, 20), and are 28 long: 6 to 34 down and 36 to 64 across.
    // The horizontal one does not grow with the width of 100, so the cross keeps equal arms in an
    // oblong view.
    EXPECT_EQ(lines[0], QLineF(50, 6, 50, 34));
    EXPECT_EQ(lines[1], QLineF(36, 20, 64, 20));

    // A plain TEST has no fixture to create the application, and Qt needs one before the first
    // widget. The lines above are pure geometry and do without.
    kittest::TestApplication();
    kit::BorderedView border;
    border.resize(200, 100);
    // The rectangle is inset by 1 on each side, so 200 by 100 leaves 198 by 98 starting at (1, 1).
    EXPECT_EQ(border.borderRect(), QRectF(1, 1, 198, 98));
    // The border may lie over other views, since the mouse passes through it to what is beneath.
    EXPECT_TRUE(border.testAttribute(Qt::WA_TransparentForMouseEvents));

    std::deque<std::string> queue;
    kit::enqueue(queue, std::string("A"));
    kit::enqueue(queue, std::string("B"));
    // First in, first out: "A" leaves and "B" stays. An empty queue yields nullopt instead of
    // throwing, as checked below.
    EXPECT_EQ(kit::dequeue(queue), "A");
    EXPECT_EQ(queue, std::deque<std::string>{"B"});
    queue.clear();
    EXPECT_EQ(kit::dequeue(queue), std::nullopt);
}

// Builds one small tree with a nested field, a field inside a switch, a segment and a plain
// button, then runs each helper over its root to see which of them it changes.
TEST_F(Screens, TreeHelpersReachTextFieldsAndSegmentsButNotSwitches)
{
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    auto* inner = new QWidget;
    auto* field = new QLineEdit(inner);
    layout->addWidget(inner);
    auto* toggle = new QCheckBox;  // a switch: its own children are never entered
    auto* hidden = new QLineEdit(toggle);
    layout->addWidget(toggle);
    QButtonGroup segments;
    auto* segment = new QToolButton;
    // This button is checkable and belongs to a button group, which is all that sets it apart from
    // the plain one below.
    segment->setCheckable(true);
    segments.addButton(segment);
    layout->addWidget(segment);
    auto* plain = new QToolButton;
    layout->addWidget(plain);

    kit::Utility::setSubviewsOf_userInteractionEnabled(&root, false);
    // The field is a grandchild of root, so the helper goes down through the tree and not just
    // over direct children. Turning interaction off both disables the field and lets the mouse
    // pass through it; turning it on undoes both.
    EXPECT_FALSE(field->isEnabled());
    EXPECT_TRUE(field->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(plain->isEnabled()) << "only text fields take the flag";
    kit::Utility::setSubviewsOf_userInteractionEnabled(&root, true);
    EXPECT_TRUE(field->isEnabled());
    EXPECT_FALSE(field->testAttribute(Qt::WA_TransparentForMouseEvents));

    kit::Utility::setUITextFieldsStyleOf(&root);
    kit::Utility::setUITextFieldsOf_keyboardAppearance(&root, kit::Utility::KeyboardAppearance::kDark);
    EXPECT_EQ(field->font().pointSizeF(), 12);
    EXPECT_FALSE(field->styleSheet().isEmpty());
    EXPECT_EQ(field->property("kvKeyboardAppearance").toInt(), 1);
    // The field inside the switch has neither the style nor the property, though both helpers ran
    // over the whole tree.
    EXPECT_TRUE(hidden->styleSheet().isEmpty());
    EXPECT_FALSE(hidden->property("kvKeyboardAppearance").isValid());

    kit::Utility::changeUISegmentFont(&root);
    EXPECT_TRUE(segment->font().bold());
    EXPECT_EQ(segment->font().pointSizeF(), 14);
    EXPECT_FALSE(plain->font().bold());

    int calls = 0;
    // The action is taken into a unique_ptr because the test owns it; no parent widget would
    // delete it.
    std::unique_ptr<QAction> day(
        kit::Utility::actionWithTitle_imageName_identifier_handler("Centre", "", "centre", [&] { ++calls; }));
    day->trigger();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(day->objectName(), "centre");
    EXPECT_FALSE(day->property("kvDestructive").toBool());
    AppTheme::setAppTheme(AppTheme::kNightVision);
    std::unique_ptr<QAction> night(
        kit::Utility::actionWithTitle_imageName_identifier_handler("Centre", "", "c", nullptr));
    // The flag is false for the same action by day and true here, so it follows the theme in force
    // when the action is made. A later theme change is not tested.
    EXPECT_TRUE(night->property("kvDestructive").toBool());
    EXPECT_EQ(kit::Utility::keyboardWindow(), nullptr);
}

// First tests the panel's mouse handling with a view behind it that counts presses, then its
// colours by day and by night.
TEST_F(Screens, PanelsSwallowPressesAndKeepTheirBackgroundInNightVision)
{
    // A press on the panel never reaches the view behind it.
    struct Behind : QWidget {
        int presses = 0;
        // Qt hands a press that a child ignores on to its parent, so a panel that failed to accept
        // it would raise this count.
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    } behind;
    behind.resize(300, 200);
    auto* panel = new kit::SpeedPanelView(&behind);
    panel->setGeometry(20, 20, 100, 60);
    behind.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&behind));
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(behind.presses, 0);
    // The counter-check: (250, 150) lies outside the panel, which spans 20 to 120 by 20 to 80. The
    // press must arrive, or the zero above would prove nothing.
    QTest::mouseClick(&behind, Qt::LeftButton, {}, QPoint(250, 150));
    EXPECT_EQ(behind.presses, 1);

    EXPECT_EQ(panel->palette().color(QPalette::WindowText), QColor(Qt::white));
    AppTheme::setAppTheme(AppTheme::kNightVision);
    // The same panel changes its text from white to red, so it follows the theme without being
    // made again.
    EXPECT_EQ(panel->palette().color(QPalette::WindowText), QColor(Qt::red));
    const QImage picture = ui::ScreenPicture::grab(*panel);
    const QColor middle = picture.pixelColor(picture.rect().center());
    // More blue than red in the middle means the night theme has not recoloured the background. A
    // check for red on black alone would therefore fail on this panel.
    EXPECT_GT(middle.blue(), middle.red()) << "its own dark purple stays: " << middle.name().toStdString();
}

// A widget's own position is in whole pixels, so the view keeps a fractional one beside it in
// framePosition. Without that, a slow drag made of steps below one pixel would never move the
// view.
TEST_F(Screens, DraggedViewsFollowThePointerAndKeepFractions)
{
    QWidget parent;
    kit::DraggableView view(&parent);
    view.touchesBegan(QPointF(10, 10));
    view.touchesMoved(QPointF(10.1, 10));
    // 10.1 - 10 is 0.09999999999999964 in double; the step is that difference in single precision.
    EXPECT_EQ(view.framePosition().x(), 0.100000001490116119384765625) << view.framePosition().x() - 0.1;
    view.touchesMoved(QPointF(40.1, 30));
    // The second move adds 30 to the 0.1 already gathered, about 30.1 across, and 20 down. The
    // widget itself stands at the whole position (30, 20).
    EXPECT_EQ(view.pos(), QPoint(30, 20));
}

// Both views hold back presses from what lies behind them, but the touchable one also tells its
// delegate. The panel's background is then followed through a theme change.
TEST_F(Screens, RoundedPanelsAndTouchableViews)
{
    struct Behind : QWidget {
        int presses = 0;
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    } behind;
    behind.resize(300, 200);
    auto* panel = new kit::RoundedRectView(&behind);
    panel->setGeometry(20, 20, 100, 60);
    // Counts the reports and keeps the view that sent the last one, so the test can tell that it
    // came from the right view.
    struct Reporter : kit::TouchableViewDelegate {
        int ended = 0;
        kit::TouchableView* from = nullptr;
        void touchesEnded_withEvent_inView(const QList<QEventPoint>& touches, const QPointerEvent&,
                                           kit::TouchableView& view) override
        {
            ++ended;
            from = &view;
            EXPECT_EQ(touches.size(), 1);
        }
    };
    auto reporter = std::make_shared<Reporter>();
    auto* touchable = new kit::TouchableView(&behind);
    touchable->setGeometry(150, 20, 100, 60);
    touchable->delegate = reporter;
    behind.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&behind));

    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(50, 30));
    QTest::mouseClick(touchable, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(behind.presses, 0) << "neither passes the press on";
    EXPECT_EQ(reporter->ended, 1) << "the press is reported once, at its end";
    EXPECT_EQ(reporter->from, touchable);
    // The test held the owning reference, so the delegate ends here. The click that follows must
    // find that out and not call into a deleted object.
    reporter.reset();
    QTest::mouseClick(touchable, Qt::LeftButton, {}, QPoint(50, 30));  // the delegate is gone: nothing

    // The expected colour is built from the same float divisions, so the comparison can be exact.
    EXPECT_EQ(panel->backgroundColor(), QColor::fromRgbF(7 / 255.0f, 5 / 255.0f, 16 / 255.0f, 0.9f));
    AppTheme::setAppTheme(AppTheme::kNightVision);
    EXPECT_EQ(panel->backgroundColor(), AppTheme::viewBackgroundColor());
}

// Takes a picture view through its life: tap to fade out, fade back in, recolour at night, and
// removal at the end of the last animation.
TEST_F(Screens, FullScreenPictureFadesOnATapAndRemovesItself)
{
    QWidget parent;
    parent.resize(200, 100);
    // The view deletes itself at the end, so it is watched through a QPointer, which then reads
    // null.
    QPointer<kit::AstroImageView> view = new kit::AstroImageView(&parent);
    view->resize(200, 100);
    QImage grey(4, 2, QImage::Format_ARGB32_Premultiplied);
    grey.fill(QColor(100, 120, 140));
    view->setImage(grey);
    EXPECT_EQ(view->image().pixelColor(0, 0), QColor(100, 120, 140));
    auto* background = new QWidget;
    view->setBackgroundView(background);
    EXPECT_EQ(background->geometry(), view->rect());
    const QObjectList children = view->children();
    // Qt paints children in list order, later ones on top, so a lower index means further back.
    // The background was added after the picture and must still end up behind it.
    EXPECT_LT(children.indexOf(background), children.indexOf(view->imageView())) << "below the picture";
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    // Checks the running animation's length and end value, then jumps to its end so that the test
    // does not wait for real seconds. A failed assertion leaves just this lambda, not the test.
    const auto finishAnimation = [&](int milliseconds, double opacity) {
        auto* animation = view->findChild<QPropertyAnimation*>();
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(animation->duration(), milliseconds);
        EXPECT_EQ(animation->endValue().toDouble(), opacity);
        animation->setCurrentTime(milliseconds);
    };
    QTest::mouseClick(view, Qt::LeftButton);
    EXPECT_EQ(view->findChild<QPropertyAnimation*>(), nullptr) << "not full screen: a tap does nothing";
    view->fullScreen = true;
    QTest::mouseClick(view, Qt::LeftButton);
    finishAnimation(1000, 0);
    EXPECT_EQ(view->opacity(), 0);
    view->fadeIn();
    // The fade starts from nothing: the opacity is still 0 until the animation moves on.
    EXPECT_EQ(view->opacity(), 0);
    finishAnimation(1000, 1);
    EXPECT_EQ(view->opacity(), 1);

    // In night vision the picture keeps its brightness in red.
    AppTheme::setAppTheme(AppTheme::kNightVision);
    // The picture is set again after the theme change, so the recolouring is checked on an image
    // handed over at night. The same grey came back unchanged by day.
    view->setImage(grey);
    const QColor red = view->image().pixelColor(0, 0);
    EXPECT_EQ(red.green(), 0);
    EXPECT_EQ(red.blue(), 0);
    EXPECT_GT(red.red(), 0);

    view->removeViewWithAnimation(true);
    finishAnimation(750, 0);
    // The view asks for its deletion when the animation ends, 750 ms here against 1000 for the
    // fades. Delivering the request completes the removal.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
}

// Feeds touches straight to the recognisers and moves time by hand, so the limits of 0.1 seconds
// and 20 points can be tested closely on both sides.
TEST(ChartButtons, PressesBeginAfterATenthOfASecondWithinTwentyPoints)
{
    // With the virtual clock, time passes in runFor alone. 0.09 seconds are then exactly that,
    // however slow the machine is.
    fnd::RunLoop::main().useVirtualClock();
    using S = ui::GestureState;
    // Builds an event with one touch at height 10. Just the phase and x vary, so the distance
    // moved is the difference in x.
    const auto touch = [](ui::TouchPhase phase, double x) {
        return ui::TouchEvent{{ui::Touch{1, {x, 10}, phase, 1}}, 0};
    };
    std::vector<S> states;
    ui::View button;
    auto owned = std::make_unique<kit::ChartButtonGestureRecognizer>(
        [&](ui::GestureRecognizer& g) { states.push_back(g.state()); });
    // The button takes ownership of the recogniser in the next line. This raw pointer stays valid
    // as long as the button does.
    auto* press = owned.get();
    button.addGestureRecognizer(std::move(owned));

    press->touchesBegan(touch(ui::TouchPhase::kBegan, 10));
    fnd::RunLoop::main().runFor(0.09);
    press->touchesEnded(touch(ui::TouchPhase::kEnded, 10));
    // Together with the 0.09 above, this runs past the moment the press would have begun. That
    // nothing is reported shows that lifting the finger cancelled the wait.
    fnd::RunLoop::main().runFor(0.1);
    EXPECT_TRUE(states.empty()) << "too short";

    press->touchesBegan(touch(ui::TouchPhase::kBegan, 10));
    press->touchesMoved(touch(ui::TouchPhase::kMoved, 31));
    fnd::RunLoop::main().runFor(0.2);
    press->touchesEnded(touch(ui::TouchPhase::kEnded, 31));
    EXPECT_TRUE(states.empty()) << "moved 21 points before the tenth of a second";

    press->touchesBegan(touch(ui::TouchPhase::kBegan, 10));
    // From 10 to 30 is exactly 20, which is still allowed; the 21 above was too much. The limit
    // itself belongs to the permitted range.
    press->touchesMoved(touch(ui::TouchPhase::kMoved, 30));
    fnd::RunLoop::main().runFor(0.11);
    press->touchesEnded(touch(ui::TouchPhase::kEnded, 30));
    // The press begins after a tenth of a second, within the 0.11 run here, and ends with the
    // finger. The move in between adds no state of its own.
    EXPECT_EQ(states, (std::vector<S>{S::kBegan, S::kEnded}));

    // The zoom buttons' recogniser starts and stops the zoom, and sends nothing once the chart
    // screen is gone.
    struct Chart : kit::ZoomGestureRecognizer::Controller {
        std::vector<std::pair<char, ui::View*>> calls;
        void startZoom(ui::View* b) override { calls.emplace_back('+', b); }
        void stopZoom(ui::View* b) override { calls.emplace_back('-', b); }
    };
    auto chart = std::make_shared<Chart>();
    auto zoomOwned = std::make_unique<kit::ZoomGestureRecognizer>();
    auto* zoom = zoomOwned.get();
    zoom->chartViewController = chart;
    button.addGestureRecognizer(std::move(zoomOwned));
    zoom->touchesBegan(touch(ui::TouchPhase::kBegan, 10));
    // No time passes after the touch begins, so the zoom starts at once and not after a tenth of a
    // second. A cancelled touch must stop it as well, or the chart would go on zooming with no
    // finger down.
    zoom->touchesEnded(touch(ui::TouchPhase::kCancelled, 10));
    EXPECT_EQ(chart->calls, (std::vector<std::pair<char, ui::View*>>{{'+', &button}, {'-', &button}}));
    EXPECT_EQ(zoom->state(), S::kPossible);
    // A weak reference shows whether the chart is really gone. Had the recogniser kept it alive,
    // expired() would be false.
    std::weak_ptr<Chart> gone = chart;
    chart.reset();
    zoom->touchesBegan(touch(ui::TouchPhase::kBegan, 10));
    EXPECT_TRUE(gone.expired());
}

// A generator that counts what it was asked to do.
struct CountingGenerator : kit::HapticGenerator {
    CountingGenerator(Kind k, int s) : kindValue(k), style(s) {}
    Kind kind() const override { return kindValue; }
    void prepare() override { ++prepared; }
    // Keeps the values in order, so a test can compare the whole sequence and not just the number
    // of impacts.
    void fire(int value) override { fired.push_back(value); }
    Kind kindValue;
    int style;
    int prepared = 0;
    std::vector<int> fired;
};

// Replaces the device's generators with counting ones to see when the wrappers make, prepare and
// fire them. Generators appear in made in order of creation, which is what the indices below rely
// on.
TEST(TapticEngine, GeneratorsAreMadePerStyleAndKeptPrepared)
{
    std::vector<std::shared_ptr<CountingGenerator>> made;
    // The factory refers to the local list, so it must be taken out again before the test ends.
    // The call with nullptr near the end does that.
    kit::TapticEngine::setGeneratorFactory([&](kit::HapticGenerator::Kind kind, int style) {
        made.push_back(std::make_shared<CountingGenerator>(kind, style));
        return made.back();
    });
    using Style = kit::TapticEngine::Impact::ImpactStyle;
    kit::TapticEngine::Impact impact;
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->style, 0) << "a new wrapper starts light";
    EXPECT_EQ(made[0]->prepared, 1) << "and prepared";
    impact.play(Style::medium);
    impact.play(Style::medium);
    ASSERT_EQ(made.size(), 2u) << "one generator for medium, not two";
    EXPECT_EQ(made[1]->fired, (std::vector<int>{1, 1}));
    // One preparation at creation and one after each of the two impacts makes 3. A generator is
    // thus ready again before the next impact is asked for.
    EXPECT_EQ(made[1]->prepared, 3) << "prepared when made and after each impact";
    impact.prepare(Style::heavy);
    EXPECT_EQ(impact.style(), Style::heavy);

    kit::TapticEngine::Notification notification;
    notification.play(kit::TapticEngine::Notification::NotificationType::warning);
    // made.back() is the notification's generator, the last one created. A warning reaches it as
    // the value 1.
    EXPECT_EQ(made.back()->fired, (std::vector<int>{1}));
    // A wrapper holding a generator of another kind does nothing.
    notification.setGenerator(std::make_shared<CountingGenerator>(kit::HapticGenerator::Kind::Selection, 0));
    notification.play(kit::TapticEngine::Notification::NotificationType::error);
    kit::TapticEngine::Selection selection;
    selection.setGenerator(nullptr);
    selection.play();
    kit::TapticEngine::setGeneratorFactory(nullptr);
    // Two calls give the same address, so the shared selection is one object and not a copy for
    // each caller.
    EXPECT_EQ(&kit::TapticEngine::sharedSelection(), &kit::TapticEngine::sharedSelection());
}

// Checks the two orientation tables against each other and at their edges, then tinting, then the
// turning of an image stored sideways.
TEST(Sizing, OrientationsAndTints)
{
    kittest::TestApplication();
    using kit::Sizing;
    // Going there and back must return each of the eight orientations. That alone would hold for
    // any one-to-one table, so the pair 2 and 8 is pinned down separately below.
    for (long long image = 0; image < 8; ++image) {
        EXPECT_EQ(Sizing::UIImageOrientationForCGImagePropertyOrientation(
                      Sizing::CGImagePropertyOrientationForUIImageOrientation(image)),
                  image);
    }
    EXPECT_EQ(Sizing::CGImagePropertyOrientationForUIImageOrientation(2), 8u);
    EXPECT_EQ(Sizing::UIImageOrientationForCGImagePropertyOrientation(8), 2);
    // Values outside the tables do not fail: 9 falls back to 1 one way, and 0 falls back to 0 the
    // other way.
    EXPECT_EQ(Sizing::CGImagePropertyOrientationForUIImageOrientation(9), 1u);
    EXPECT_EQ(Sizing::UIImageOrientationForCGImagePropertyOrientation(0), 0);

    QImage black(10, 10, QImage::Format_ARGB32_Premultiplied);
    black.fill(Qt::black);
    EXPECT_EQ(Sizing::tintedImageUsingColor(black, Qt::red).pixelColor(5, 5), QColor(Qt::red));
    // The opaque variant leaves black black, where the plain tint above turned it red.
    EXPECT_EQ(Sizing::tintedOpaqueImageUsingColor(black, Qt::red).pixelColor(5, 5), QColor(Qt::black));
    const QImage half = Sizing::tintedImageUsingColor_inRect(black, Qt::red, QRectF(0, 0, 5, 10));
    // The rectangle covers columns 0 to 4, so column 2 is tinted and column 7 keeps its black.
    EXPECT_EQ(half.pixelColor(2, 5), QColor(Qt::red));
    EXPECT_EQ(half.pixelColor(7, 5), QColor(Qt::black));
    QImage clear(8, 8, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    clear.setDevicePixelRatio(2);
    const QImage tintedClear = Sizing::tintedImageUsingColor(clear, Qt::red);
    // Tinting leaves clear pixels clear, and the result keeps the scale of 2 that the source was
    // given.
    EXPECT_EQ(tintedClear.pixelColor(3, 3).alpha(), 0);
    EXPECT_EQ(tintedClear.devicePixelRatio(), 2);

    // An image stored sideways (right): 100 x 50 upright, its first row from the stored left column.
    QImage stored(50, 100, QImage::Format_ARGB32_Premultiplied);
    stored.fill(Qt::black);
    for (int y = 0; y < 100; ++y) stored.setPixelColor(0, y, Qt::white);
    // Width and height change places, 50 by 100 to 100 by 50. The white left column becomes the
    // top row, so (50, 0) is white, while (50, 49) comes from the black right side.
    const QImage upright = Sizing::reOrientIfNeeded(stored, 3);
    EXPECT_EQ(upright.size(), QSize(100, 50));
    EXPECT_EQ(upright.pixelColor(50, 0), QColor(Qt::white));
    EXPECT_EQ(upright.pixelColor(50, 49), QColor(Qt::black));
}

}  // namespace

namespace {

// Compares the blur with the formula pixel by pixel, then looks at edges, a radius of 0 and the
// scale of the result.
TEST(Sizing, BlurSpreadsLikeAGaussianAndFadesAtTheEdges)
{
    kittest::TestApplication();
    using kit::Sizing;
    // One opaque white pixel: the result follows the 2-D Gaussian 1 / (2 pi s^2) exp(-r^2 / 2 s^2)
    // of standard deviation s = radius, and the light spread out adds up to the light put in.
    QImage dot(21, 21, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    dot.setPixelColor(10, 10, Qt::white);
    dot.setDevicePixelRatio(2);
    const double s = 1.5;
    const QImage blurred = Sizing::blur_withRadius(dot, static_cast<float>(s));
    EXPECT_EQ(blurred.size(), dot.size());
    EXPECT_EQ(blurred.devicePixelRatio(), 1);
    int total = 0;
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 21; ++x) {
            const int alpha = blurred.pixelColor(x, y).alpha();
            total += alpha;
            const double r2 = (x - 10) * (x - 10) + (y - 10) * (y - 10);
            // At the centre the formula gives 255 / (2 pi 2.25), about 18.0, and one pixel to the
            // side about 14.4. The tolerance of 1 leaves room for rounding to whole alpha values.
            EXPECT_NEAR(alpha, 255 / (2 * M_PI * s * s) * std::exp(-r2 / (2 * s * s)), 1.0) << x << "," << y;
            // The stored values are premultiplied, so white at a given alpha has red equal to that
            // alpha. A difference would mean that the blur had shifted the colour.
            EXPECT_EQ(qAlpha(blurred.pixel(x, y)), qRed(blurred.pixel(x, y))) << "still white";
        }
    }
    // Small rounding errors add up over the 441 pixels, hence the wider tolerance of 12 for the
    // sum.
    EXPECT_NEAR(total, 255, 12);

    // A uniform opaque picture keeps its inside and turns transparent towards its corners, where
    // the clear margin beyond the edge was blurred in and then cut away.
    QImage plain(20, 20, QImage::Format_ARGB32_Premultiplied);
    plain.fill(Qt::white);
    const QImage soft = Sizing::blur_withRadius(plain, 2);
    // This pixel is at least nine pixels from the last one on each side, more than four standard
    // deviations, so practically none of the clear margin reaches it.
    EXPECT_EQ(soft.pixelColor(10, 10), QColor(Qt::white));
    // At a corner about 0.6 of the weight falls inside the picture along each axis, so the alpha
    // is near 0.6 x 0.6 x 255, about 92. That lies well between the two bounds.
    EXPECT_LT(soft.pixelColor(0, 0).alpha(), 128);
    EXPECT_GT(soft.pixelColor(0, 0).alpha(), 64);
    // A radius of 0 gives back the same picture and must not lead to a division by zero.
    EXPECT_EQ(Sizing::blur_withRadius(plain, 0), plain);

    // This screen has scale 1: the bitmap comes back at scale 1 whatever it had.
    EXPECT_EQ(Sizing::scaleIfNeeded(dot).devicePixelRatio(), 1);
}

// Covers two helpers that deal with an image's scale: one changes just the scale to fit a button,
// the other redraws the pixels.
TEST(Utility, ImagesFitButtonsAndRedrawAtScaleOne)
{
    kittest::TestApplication();
    QWidget square;
    square.resize(50, 50);
    // The scale is the longer side divided by the button's 50: 200 / 50 = 4, whichever way the
    // image lies. At 4, 200 by 100 shows as 50 by 25. An image of 25 gets 0.5 and is enlarged to
    // fill the button.
    const struct {
        QSize image;
        double scale;
    } fits[] = {{{200, 100}, 4}, {{100, 200}, 4}, {{25, 25}, 0.5}};
    for (const auto& fit : fits) {
        // The pixels are left unset, because the test reads nothing but sizes and scales.
        QImage image(fit.image, QImage::Format_ARGB32_Premultiplied);
        const QImage scaled = kit::Utility::getScaledImage_insideButton(image, square);
        EXPECT_EQ(scaled.devicePixelRatio(), fit.scale) << fit.image.width() << "x" << fit.image.height();
        EXPECT_EQ(scaled.size(), image.size()) << "the same bitmap";
    }

    // Two red columns and two blue ones at scale 2 become one red and one blue pixel at scale 1,
    // whatever orientation is asked for.
    QImage halves(4, 2, QImage::Format_ARGB32_Premultiplied);
    halves.fill(Qt::blue);
    for (int y = 0; y < 2; ++y) {
        halves.setPixelColor(0, y, Qt::red);
        halves.setPixelColor(1, y, Qt::red);
    }
    // At scale 2 the 4 by 2 pixels stand for 2 by 1 points, which is the size in pixels expected
    // of the copy.
    halves.setDevicePixelRatio(2);
    for (long long orientation : {0, 3}) {
        const QImage copy = kit::Utility::rotate_andOrientation(halves, orientation);
        // The size is 2 by 1 for both orientations. If orientation 3 were applied as a quarter
        // turn, it would come out as 1 by 2.
        EXPECT_EQ(copy.size(), QSize(2, 1));
        EXPECT_EQ(copy.devicePixelRatio(), 1);
        EXPECT_EQ(copy.pixelColor(0, 0), QColor(Qt::red));
        EXPECT_EQ(copy.pixelColor(1, 0), QColor(Qt::blue));
    }
}

}  // namespace
