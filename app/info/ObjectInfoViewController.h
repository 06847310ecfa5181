// The object information screen: everything the sky engine knows about one object. A header with
// the object's name, its one-line summary, its picture and its rise, transit, set, magnitude,
// distance and size; a sectioned table of the engine's label and value pairs; and, when one
// exists, a description page (a bundle HTML file, or the engine's own page). The object shown is
// always the chart's selection: the screen selects its object on the chart when it loads, and the
// pairs are rebuilt (at most every 0.25 s) whenever the chart's time changes. A toolbar acts on
// the object (centre, orbit or go to, align, help and a More menu); in the two picking modes of
// the observing screens the toolbar gives way to one bar button that completes the pick.
#pragma once

#include "AudioPlayer.h"
#include "CObjectInfo.h"
#include "InfoScreens.h"
#include "KVViewController.h"
#include "SkyObjectID.h"

#include <QPointer>
#include <QUrl>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class CSkyChart;
class CSkyObject;
namespace app {
class ObservingList;
class ZNPFObject;
}  // namespace app
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTextBrowser;
class QToolBar;

namespace kit {
class KVTableView;
}

namespace info {

class ObjectInfoRowDelegate;

class ObjectInfoViewController : public kit::KVViewController, public dev::AudioPlayer::Delegate {
public:
    static constexpr int kMaxPairs = kObjectInfoCapacity;
    static constexpr int kNameCount = 16;
    static constexpr int kNameSize = 256;
    static constexpr double kRefreshInterval = 0.25;
    static constexpr int kTitleRowHeight = 44;
    static constexpr int kSectionHeaderHeight = 28;
    static constexpr const char* kShowDescriptionsKey = "ShowDescriptions";

    explicit ObjectInfoViewController(const InfoContext& context, QWidget* parent = nullptr);
    ~ObjectInfoViewController() override;
    // A new screen; the opener then gives it the object with setObjectID.
    static ObjectInfoViewController* create(const InfoContext& context, QWidget* parent = nullptr);

    void setObjectID(const SkyObjectID& id);
    const SkyObjectID& currentObjID() const { return currentObjID_; }

    // Rebuilds the pairs from the chart's selection; a full load also finds the description and
    // fills the header, a refresh lays out the rows and the header's six values.
    void loadObjectInfo(bool full);
    // Sections and row heights from the pairs.
    void formatSkyObjectInfo();
    // Places the pages and reloads the description.
    void layoutViews();
    // The chart's time changed: a refresh, unless one ran less than 0.25 s ago (run-loop clock).
    void timeDateChanged();

    // Pages: the description (when there is one), then the data.
    void forwardOnePage();
    void backOnePage();
    void updateCurrentPageAnimated(bool animated);
    // The user moved to a page (the pager's own change): stores "ShowDescriptions".
    void pageScrolledTo(int page);
    int currentPage() const { return currentPage_; }
    int numPages() const { return numPages_; }
    int dataPage() const { return dataPage_; }
    int descriptionPage() const { return descriptionPage_; }

    // The pairs, sections and row heights.
    int numPairs() const { return numPairs_; }
    const SkyObjectInfoString& infoPair(int i) const { return infoPairs_[i]; }
    int numSections() const { return numSections_; }
    int sectionStart(int s) const { return sectionStarts_[s]; }
    float rowHeight(int pair) const { return rowHeights_[pair]; }
    int tableView_numberOfInfoPairsInSection(int section) const;
    // Rows of a section: its pairs and one title row, or none at all without pairs.
    int tableView_numberOfRowsInSection(int section) const;
    // The height of a row of the given value text (line layout in the table's width).
    float measuredRowHeight(const char* value, bool hasTime) const;
    const std::map<std::string, std::string>& infoPairsDictionary() const { return infoPairsDictionary_; }
    kit::KVTableView* mainTableView() const { return mainTableView_; }
    ObjectInfoRowDelegate* rowDelegate() const { return rowDelegate_; }

    // Header.
    QLabel* objectNameLabel() const { return objectNameLabel_; }
    QLabel* objectDescriptionLabel() const { return objectDescriptionLabel_; }
    QLabel* objectImageView() const { return objectImageView_; }
    // The value label of the caption ("Rises", "Transits", "Sets", "Magnitude", "Distance", "Size").
    QLabel* valueLabel(const std::string& caption) const;

    // --- Description and pronunciation -------------------------------------------------------
    // The file of the object in the bundle folder parent/folder: by the number ("%05d", when 1 or
    // more), by the name, then by any entry whose comma-separated names hold one of the two;
    // null when none.
    static std::optional<std::string> findFilenameForObject_number_inDirectory_parentDirectory_extension(
        const std::string& name, int number, const std::string& directory, const std::string& parent,
        const std::string& extension);
    // The full path of an object's file in a top folder of the bundle, found by one designation
    // with the rules above (no number): the application's sounds find pronunciations and audio
    // tours with it.
    static std::optional<std::string> bundleFileForDesignation(const std::string& designation,
                                                               const std::string& directory,
                                                               const std::string& extension);
    // The bundle's folder (the application's; tests put their own).
    static std::string bundleDirectory();
    static void setBundleDirectory(std::string path);
    // The kind folder of a type code ("Stars", "DeepSky", ...; "" for the locale folder itself).
    static std::string descriptionFolderForType(int type);
    QTextBrowser* descriptionWebView() const { return descriptionWebView_; }
    // The description file's address with its style sheet query; empty for the engine's page.
    const QString& descriptionAddress() const { return descriptionAddress_; }
    // The file of the description page shown or being read and sanitised (off the window's
    // thread); empty for the engine's page.
    const QUrl& descriptionSource() const { return descriptionSource_; }
    // The pronunciation text found in the bundle's table (empty: none).
    const QString& pronunciationText() const { return pronunciationText_; }
    QPushButton* pronunciationBtn() const { return pronunciationBtn_; }
    // --- Audio tour and recorded pronunciation, played by the application delegate ----------
    QPushButton* audioBtn() const { return audioBtn_; }
    // The tour button: pause this object's playing tour (stop another's), else resume or start.
    void playAudioTourTouched();
    void playPronunciationTouched();
    void setAudioBtnPlaying(bool playing);
    void setPronunciationBtnPlaying(bool playing);
    bool audioBtnPlaying() const { return audioBtnPlaying_; }
    // The tour ended while this screen was its player's delegate.
    void audioPlayerDidFinishPlaying_successfully(dev::AudioPlayer& player, bool successfully) override;
    // A link of the description: pictures show in the application's viewer and the page stays;
    // pages of the description folder open in place; web pages (http and https only) open in the
    // desktop's browser; anything else is refused. True when the description moved to the link.
    bool webView_decidePolicyForNavigationAction(const QUrl& url);
    // Seams: the desktop's browser and the picture viewer (tests record instead).
    static void setURLOpener(std::function<bool(const QUrl&)> opener);
    static void setImageViewer(std::function<void(const QImage&)> viewer);

    // --- Actions and modes ------------------------------------------------------------------
    QToolBar* toolbar() const { return toolbar_; }
    QAction* centerButton() const { return centerButton_; }
    QAction* goToButton() const { return goToButton_; }
    QAction* alignButton() const { return alignButton_; }
    QAction* galaxyButton() const { return galaxyButton_; }
    QAction* helpButton() const { return helpButton_; }
    QAction* moreButton() const { return moreButton_; }
    QMenu* moreMenu() const { return moreMenu_; }
    QAction* doneBtn() const { return doneBtn_; }
    // The bar above the screen: Cancel (picking modes) on the left, Done or the mode's button on the right.
    QToolBar* navigationBar() const { return navigationBar_; }
    bool goToBtnDoesOther() const { return goToBtnDoesOther_; }

    void setObservingListToEdit(const std::shared_ptr<app::ObservingList>& list) { observingListToEdit_ = list; }
    std::shared_ptr<app::ObservingList> observingListToEdit() const { return observingListToEdit_.lock(); }
    void setChoosingObjectForNewObservation(bool on) { choosingObjectForNewObservation_ = on; }
    bool choosingObjectForNewObservation() const { return choosingObjectForNewObservation_; }

    void centerObject();
    void gotoObject();
    void alignOnObject();
    void showHelp();
    void addToObservingList();
    // "Create Observation" of the new-observation mode: the chart makes an observation of the
    // object, the user's data takes it, and the pick ends at the observations screen with it
    // (with none when it could not be stored, after saying why). Outside the mode: the More
    // menu's "Create New Observation".
    void createObservationNavButtonTapped();
    // Back down the stack to the observations screen, handing it the observation; without one
    // on the stack a stack of more than one screen loses its top screen.
    void popBackToObservationsView(const std::shared_ptr<app::ZNPFObject>& observation);
    QAction* modeButton() const { return modeButton_; }
    void cancelButtonTapped();
    // From a row's clock button: the chart leaves real time, moves to the instant, centres the
    // object, and the screen closes.
    void setToInfoJDAndCenterObject(double jd);
    // Closes the screen (its dialog, or pops it from its navigation stack).
    void doneTouched();
    // The application's passing message; a seam for tests.
    static void showMessage(const QString& title, const QString& text, double seconds);
    static void setMessageHandler(std::function<void(const QString&, const QString&, double)> handler);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    InfoContext context_;

    CSkyChart* chart() const;
    void freePairs();
    void buildPairs(CSkyChart* chart, bool portrait);
    void reloadData();
    void fillHeader(CSkyChart* chart, CSkyObject* object);
    void findDescription(CSkyChart* chart, CSkyObject* object);
    // Reads and sanitises a description page (the file at path, else the HTML given) off the
    // window's thread, then lays it out with the description sheet, scrolled to the fragment's
    // anchor (the last page asked for only).
    void showDescription(const QString& path, std::string html, const QString& fragment = {});
    void setUpToolbar();
    void setUpModeButtons();
    bool portrait() const;
    double tableWidth_() const;
    void dismissScreen();
    void popBack();
    // The delayed alignment once the screen has gone: the telescope is synced on the object.
    void alignScopeOnObject();
    // Actions whose screens this program does not have yet: present, disabled, with the reason.
    QAction* unavailableAction(const QString& title, const QString& reason);
    void viewDidLayoutSubviews();

    int numPairs_ = 0;
    std::array<SkyObjectInfoString, kMaxPairs> infoPairs_{};
    std::map<std::string, std::string> infoPairsDictionary_;
    int numSections_ = 0;
    std::array<int, kMaxPairs> sectionStarts_{};
    std::array<float, kMaxPairs> rowHeights_{};
    bool hasTips_ = false;
    int currentPage_ = 0;
    int numPages_ = 0;
    int dataPage_ = 0;
    int descriptionPage_ = -1;
    bool goToBtnDoesOther_ = false;
    bool delayedAlign_ = false;
    SkyObjectID currentObjID_{};
    double lastUpdateTime_ = -1e300;
    int lastViewWidth_ = -1;
    double measuredWidth_ = 0;
    bool choosingObjectForNewObservation_ = false;
    std::weak_ptr<app::ObservingList> observingListToEdit_;
    QString descriptionAddress_;
    QUrl descriptionSource_;
    QString descriptionSheetPath_;
    unsigned descriptionGeneration_ = 0;
    QString pronunciationText_;

    QToolBar* navigationBar_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QAction* cancelBtn_ = nullptr;
    QAction* centerButton_ = nullptr;
    QAction* goToButton_ = nullptr;
    QAction* alignButton_ = nullptr;
    QAction* galaxyButton_ = nullptr;
    QAction* helpButton_ = nullptr;
    QAction* moreButton_ = nullptr;
    QMenu* moreMenu_ = nullptr;
    QAction* doneBtn_ = nullptr;
    QAction* modeButton_ = nullptr;
    QPushButton* audioBtn_ = nullptr;
    QPushButton* pronunciationBtn_ = nullptr;
    bool audioBtnPlaying_ = false;
    // Finds the object's sound files and shows the buttons of those it has.
    void showSoundButtons();
    // While shown the screen is told when a playing tour ends; afterwards the delegate is.
    void takeAudioTour(bool take);
    QStackedWidget* pages_ = nullptr;
    QWidget* descriptionView_ = nullptr;
    QTextBrowser* descriptionWebView_ = nullptr;
    QWidget* mainTableViewContainer_ = nullptr;
    kit::KVTableView* mainTableView_ = nullptr;
    QStandardItemModel* rows_ = nullptr;
    ObjectInfoRowDelegate* rowDelegate_ = nullptr;
    QPushButton* backOnePageButton_ = nullptr;
    QPushButton* forwardOnePageButton_ = nullptr;
    QLabel* objectNameLabel_ = nullptr;
    QLabel* objectDescriptionLabel_ = nullptr;
    QLabel* objectVisibilityLabel_ = nullptr;
    QLabel* objectImageView_ = nullptr;
    std::map<std::string, QLabel*> valueLabels_;
};

}  // namespace info
