// The event detail screen: one sky event with its start and end in local time and a live preview
// chart (a second chart, in view-settings mode, over the main chart's settings) that replays the
// event. The playback control steps or runs the preview's time; the time-step menu sets its pace;
// "View in SkyChart" moves the main chart to the event and closes the screen. The preview is
// built each time the screen appears and torn down each time it disappears. A solar eclipse, or a
// saved event with a settings document of its own, can be seen from orbit; an event with a
// viewing guide opens it in the in-app browser; sharing stores the preview's settings as a saved
// settings record of the user, publishes it and offers its link.
#pragma once

#include "EventsFinder.h"
#include "KVViewController.h"
#include "NotificationCenter.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

#include <string>

class QAction;
class QMenu;
class QWidget;

namespace kit {
class KVLabel;
class KVRoundedButton;
class KVSegmentedControl;
class KVView;
}  // namespace kit

namespace app {
class ChartModel;
class SavedSkyEvent;
class ChartViewController;
class ViewSettingsChartScreen;
}  // namespace app

namespace events {

class EventDetailViewController : public kit::KVViewController {
public:
    // Playback segments and time-step codes.
    enum Segment { kStepBackward = 0, kRunBackward, kStop, kRunForward, kStepForward };
    enum TimeStep { kOneHour = 3, kOneMinute = 4, kOneSecond = 5, kTenSeconds = 101 };

    // The screen opens the preview at julianDate (UT). The main chart's model (borrowed, null
    // for none) gives the preview its settings and is what "View in SkyChart" moves; without it
    // the screen shows the event's times and no preview.
    EventDetailViewController(app::ChartModel* mainChart, const SkyEvent& event, double julianDate,
                              QWidget* parent = nullptr);
    // At the event's maximum, or its start when the maximum is not known.
    EventDetailViewController(app::ChartModel* mainChart, const SkyEvent& event, QWidget* parent = nullptr);
    // A saved sky event at its maximum, with its settings document, map and viewing guide; the
    // event's objects are checked against the catalogues first (at the main chart's date, or
    // now without one). A null record gives an event whose times and place are all 0.
    static EventDetailViewController* initWithSavedSkyEvent(app::ChartModel* mainChart,
                                                            const std::shared_ptr<app::SavedSkyEvent>& record,
                                                            QWidget* parent = nullptr);
    ~EventDetailViewController() override;

    // A saved event's settings document text, map overlay name (a folder and file of the
    // bundle's "SkyData/KMLFiles") and viewing-guide address; set before the screen is shown.
    const std::string& eventSkySetData() const { return eventSkySetData_; }
    void setEventSkySetData(std::string text) { eventSkySetData_ = std::move(text); }
    const std::string& eventKMLFilePath() const { return eventKMLFilePath_; }
    void setEventKMLFilePath(std::string name) { eventKMLFilePath_ = std::move(name); }
    const std::string& eventDescriptiveHTMLURL() const { return eventDescriptiveHTMLURL_; }
    void setEventDescriptiveHTMLURL(std::string url) { eventDescriptiveHTMLURL_ = std::move(url); }

    // Shows a copy of the event: pushed onto the parent's navigation stack when it is in one,
    // otherwise as the root of a new stack presented over the parent.
    static EventDetailViewController* showEvent_parent(app::ChartModel* mainChart, const SkyEvent& event,
                                                       QWidget* parent);

    const SkyEvent& event() const { return event_; }
    double initialJD() const { return initialJD_; }
    // Type 1 with a solar kind; a place when the maximum's longitude and latitude are finite;
    // the duration in seconds (end - start).
    bool isSolarEclipse() const;
    bool hasPlace() const;
    bool hasViewingGuide() const { return !eventDescriptiveHTMLURL_.empty(); }
    double durationSeconds() const;

    // The date of the preview chart.
    void setJulianDate(double jd);
    // The preview's chart screen controller while the screen is shown; null otherwise.
    app::ChartViewController* chartViewController() const;
    const std::string& savedInitialSettingsPath() const { return savedInitialSettingsPath_; }

    // Actions.
    void doneTouched();
    void viewInSkyChart();
    void timeFlowValueChanged(int segment);
    void timeStepChanged(QAction* item);
    void readEventAndUpdateUI();
    // Toggles the preview between the ground and the view from orbit.
    void viewFromOrbitTouched();
    // The viewing guide in the in-app browser, pushed on this screen's stack.
    void showViewingGuideTapped();
    // The preview's settings as a new saved settings record named by the event's description,
    // published; its link is offered by the link sharer.
    void shareTouched();
    // Offers a shared link: by default a sheet that copies it or mails it with the desktop's
    // mail program; tests put their own here.
    using LinkSharer = std::function<void(const QString& link, const QString& name, QWidget* parent)>;
    static void setLinkSharer(LinkSharer sharer);
    static void showShareSheet(const QString& link, const QString& name, QWidget* parent);
    // The image name the orbit button shows: "857-rocket" on the ground, "CloseIcon" in orbit.
    const QString& orbitButtonImageName() const { return orbitImageName_; }

    // The screen's parts, for the screen's owners and tests.
    kit::KVLabel* startLabel() const { return startLabel_; }
    kit::KVLabel* startDateLabel() const { return startDateLabel_; }
    kit::KVLabel* startTimeLabel() const { return startTimeLabel_; }
    kit::KVLabel* endLabel() const { return endLabel_; }
    kit::KVLabel* endDateLabel() const { return endDateLabel_; }
    kit::KVLabel* endTimeLabel() const { return endTimeLabel_; }
    kit::KVLabel* currentDateTimeLabel() const { return currentDateTimeLabel_; }
    kit::KVRoundedButton* viewInSkyChartButton() const { return viewInSkyChartButton_; }
    kit::KVRoundedButton* timeStepSizeButton() const { return timeStepSizeButton_; }
    kit::KVRoundedButton* viewFromOrbitButton() const { return viewFromOrbitButton_; }
    kit::KVRoundedButton* viewEventDescriptiveHTMLButton() const { return viewEventDescriptiveHTMLButton_; }
    QAction* shareButton() const { return share_; }
    kit::KVView* beginDateContainer() const { return beginDateContainer_; }
    kit::KVView* endDateContainer() const { return endDateContainer_; }
    kit::KVSegmentedControl* playbackControls() const { return playbackControls_; }
    // The time-step menu's item titles in order (empty when no menu was built).
    QStringList timeStepTitles() const;
    // Opens the menu under the button.
    void showTimeStepMenu();

    void applyTheme() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildPreview();
    void tearDownPreview();
    void setupChartUIForEventPreview();
    void setupSkyChartForEventPreview();
    void readFromEvent();
    void initTimeStepButton();
    void setTimeFlowRate(int code);
    void updateCurrentDateTime();
    void setOrbitButtonImage(const char* name);
    void setDateBoxesShown(bool shown);
    void enterOrbitView();
    void returnToGround();

    SkyEvent event_;
    // The main chart's model, while it lasts.
    QPointer<app::ChartModel> mainChart_;
    double initialJD_;
    std::string savedInitialSettingsPath_;
    app::ViewSettingsChartScreen* preview_ = nullptr;
    QWidget* skyViewContainer_;
    kit::KVView *beginDateContainer_, *endDateContainer_;
    kit::KVLabel *startLabel_, *startDateLabel_, *startTimeLabel_;
    kit::KVLabel *endLabel_, *endDateLabel_, *endTimeLabel_;
    kit::KVLabel* currentDateTimeLabel_;
    kit::KVRoundedButton *viewInSkyChartButton_, *timeStepSizeButton_;
    kit::KVRoundedButton *viewFromOrbitButton_, *viewEventDescriptiveHTMLButton_;
    QAction* share_;
    QString orbitImageName_;
    std::string eventSkySetData_, eventKMLFilePath_, eventDescriptiveHTMLURL_;
    kit::KVSegmentedControl* playbackControls_;
    QMenu* timeStepMenu_ = nullptr;
    fnd::NotificationCenter::ObserverId timeObserver_ = 0;
};

}  // namespace events
